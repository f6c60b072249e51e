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

    // The login answer up to its final DONE; a login ERROR fails at once.
    LoginResult processLoginResponse();
    // The whole answer: the first result set's columns and rows with the counts of all
    // sets; server errors are raised (the last one) after the final DONE.
    QueryResult processQueryResponse();
    std::vector<QueryResult> processAllQueryResponses();

private:
    std::shared_ptr<const MssqlColumns> _readColMetadata();
    std::vector<MssqlValue> _readRow(const MssqlColumns& columns);
    std::vector<MssqlValue> _readNbcRow(const MssqlColumns& columns);
    EnvChange _readEnvChange();
    MssqlException _readInfoOrError();
    void _skipOrder();
    void _skipReturnValue();

    TdsBuffer& _buf;
};

}  // namespace tds
