#include "exception.h"

#include "tds/text.h"

namespace tds {

MssqlException::MssqlException(std::int64_t number, std::u16string message)
    : MssqlError("MssqlException(" + std::to_string(number) + "): " + utf16ToUtf8(message)),
      _number(number),
      _message(std::move(message)) {}

}  // namespace tds
