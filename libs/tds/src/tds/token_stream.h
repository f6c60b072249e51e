#pragma once

#include <string>
#include <vector>

#include "result.h"
#include "tds/tds_buffer.h"

namespace tds {

struct LoginResult {
    std::u16string database;
    int packetSize = 4096;
};

// Reads one server answer token by token.
class TokenStream {
public:
    struct EnvChange {
        int type = 0;
        std::u16string newValue;
        std::u16string oldValue;
    };

    explicit TokenStream(TdsBuffer& buf) : _buf(buf) {}

    // The login answer up to its final DONE; a login ERROR fails at once, and a server
    // older than TDS 7.4 is refused.
    LoginResult processLoginResponse();
    // The whole answer, to the end of its message: the first result set's columns and rows
    // with the counts of all sets (the rows of later sets are read and dropped); server
    // errors are raised (the last one) after the final DONE. DONEINPROC never ends an
    // answer, and the message must end with the final DONE or DONEPROC.
    QueryResult processQueryResponse();

private:
    std::shared_ptr<const MssqlColumns> _readColMetadata();
    void _readRow(const MssqlColumns& columns, RowStore& row);
    void _readNbcRow(const MssqlColumns& columns, RowStore& row);
    // After the final DONE: anything more in the message is a protocol fault.
    void _expectEndOfMessage();
    EnvChange _readEnvChange();
    MssqlException _readInfoOrError();
    void _skipOrder();
    void _skipReturnValue();

    TdsBuffer& _buf;
};

}  // namespace tds
