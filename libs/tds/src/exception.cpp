/*
 * Builds the texts of the client's errors, putting the server's number or the exceeded limit into
 * what().
 */
#include "exception.h"

#include "tds/text.h"

namespace tds {

// The base is initialized first, so message is converted before it is moved into _message.
MssqlException::MssqlException(std::int64_t number, std::u16string message)
    : MssqlError("MssqlException(" + std::to_string(number) + "): " + utf16ToUtf8(message)),
      _number(number),
      _message(std::move(message)) {}

MssqlStateError answerTooLarge(std::size_t limit) {
    // Takes the largest unit that divides the limit evenly: 1572864 becomes 1536 KiB, 1500 stays
    // in bytes.
    std::string size;
    if (limit % (1u << 20) == 0)
        size = std::to_string(limit >> 20) + " MiB";
    else if (limit % (1u << 10) == 0)
        size = std::to_string(limit >> 10) + " KiB";
    else
        size = std::to_string(limit) + " bytes";
    return MssqlStateError("The server's answer is larger than " + size +
                           ", the most one query may read; the connection was closed");
}

}  // namespace tds
