#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tds/tds_buffer.h"
#include "value.h"

namespace tds {

// Named parameters in the order they are declared and sent; names without the "@".
using MssqlParams = std::vector<std::pair<std::u16string, MssqlValue>>;

// SQL batches and calls of sp_executesql (procedure id 10).
class RpcRequest {
public:
    // The name and its "@" go in one length byte; SQL Server allows 128 characters.
    static constexpr std::size_t kMaxParamNameChars = 127;
    // Misuse is refused before anything is written.
    static void checkParams(const MssqlParams& params);
    static void sendBatch(TdsBuffer& buf, std::u16string_view sql);
    static void sendExecuteSql(TdsBuffer& buf, std::u16string_view sql, const MssqlParams& params);

    // "@a bigint, @b nvarchar(4000)"
    static std::u16string buildParamDecl(const MssqlParams& params);
    static const char16_t* sqlTypeOf(const MssqlValue& value);
    static std::int64_t daysSinceYear1(int year, int month, int day);

private:
    static void _writeAllHeaders(TdsBuffer& buf);
    static void _writeParam(TdsBuffer& buf, std::u16string_view name, const MssqlValue& value);
    static void _writeNVarCharParam(TdsBuffer& buf, std::u16string_view name,
                                    std::u16string_view text, bool skipName);
    static void _writeBinaryParam(TdsBuffer& buf, const MssqlBytes& bytes);
    static void _writeDateTimeParam(TdsBuffer& buf, const MssqlDateTime& value);
    static void _writeCollation(TdsBuffer& buf);
    static void _writeName(TdsBuffer& buf, std::u16string_view name);
};

}  // namespace tds
