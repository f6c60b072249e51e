/*
 * Writes SQL batches (message type 0x01) and sp_executesql calls (type 0x03) into a TdsBuffer.
 * Both start with the same transaction header; a call then carries the statement, a declaration of
 * the parameters and one typed value for each. The declaration and the values come from two
 * separate switches over the variant index of MssqlValue, so a new alternative has to be added to
 * both.
 */
#include "tds/rpc_request.h"

#include <cstring>

namespace tds {

void RpcRequest::_writeAllHeaders(TdsBuffer& buf) {
    // The total of 22 is its own 4 bytes plus one header of 18: length 4, type 2, descriptor 8 and
    // request count 4.
    buf.writeUint32LE(22);
    buf.writeUint32LE(18);
    buf.writeUint16LE(2);  // transaction descriptor
    buf.writeUint64LE(static_cast<std::uint64_t>(buf.transactionDescriptor()));
    buf.writeUint32LE(1);  // outstanding requests
}

void RpcRequest::sendBatch(TdsBuffer& buf, std::u16string_view sql) {
    buf.beginPacket();
    _writeAllHeaders(buf);
    buf.writeUcs2(sql);
    buf.finishPacket(0x01);
}

void RpcRequest::checkParams(const MssqlParams& params) {
    for (const auto& [name, value] : params)
        if (name.empty() || name.size() > kMaxParamNameChars)
            throw MssqlStateError("A parameter name must have 1 to 127 characters");
}

void RpcRequest::sendExecuteSql(TdsBuffer& buf, std::u16string_view sql,
                                const MssqlParams& params) {
    // Must come before beginPacket, so that a refused name leaves the buffer as it was.
    checkParams(params);
    buf.beginPacket();
    _writeAllHeaders(buf);
    // 0xFFFF in the place of a name length says that a procedure number follows instead of a name.
    buf.writeUint16LE(0xFFFF);
    buf.writeUint16LE(10);  // sp_executesql
    // Option flags, none set.
    buf.writeUint16LE(0);
    // The statement and the declaration are sent with empty names, so they bind by position and
    // must come first, in this order.
    _writeNVarCharParam(buf, u"", sql, false);
    // Without parameters the declaration is left out as well, and the call has the statement as
    // its sole argument.
    if (!params.empty()) {
        _writeNVarCharParam(buf, u"", buildParamDecl(params), false);
        for (const auto& [name, value] : params) _writeParam(buf, u"@" + name, value);
    }
    buf.finishPacket(0x03);
}

const char16_t* RpcRequest::sqlTypeOf(const MssqlValue& value) {
    switch (value.index()) {
        case 1:
            return u"bigint";
        case 2:
            return u"float";
        case 3:
            return u"bit";
        // 4000 characters are 8000 bytes, the same limit at which _writeNVarCharParam changes to
        // the long form; keep the two in step.
        case 4:
            return std::get<std::u16string>(value).size() <= 4000 ? u"nvarchar(4000)"
                                                                  : u"nvarchar(max)";
        case 5:
            return u"varbinary(max)";
        case 6:
            return u"datetime2";
        // Null (index 0) lands here: it has no type of its own, so it is declared as text.
        default:
            return u"nvarchar(max)";
    }
}

std::u16string RpcRequest::buildParamDecl(const MssqlParams& params) {
    std::u16string decl;
    for (const auto& [name, value] : params) {
        // For a long long "a" and a bool "b" the result is "@a bigint, @b bit"; the test on decl
        // keeps a comma from leading the list.
        if (!decl.empty()) decl += u", ";
        decl += u"@" + name + u" " + sqlTypeOf(value);
    }
    return decl;
}

void RpcRequest::_writeName(TdsBuffer& buf, std::u16string_view name) {
    // The length byte counts characters, not bytes, and includes the "@": the longest accepted
    // name of 127 gives 128.
    buf.writeByte(static_cast<unsigned>(name.size()));
    buf.writeUcs2(name);
    buf.writeByte(0);  // status: input by value
}

void RpcRequest::_writeCollation(TdsBuffer& buf) {
    const std::uint8_t collation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};
    buf.writeBytes(collation, 5);
}

void RpcRequest::_writeNVarCharParam(TdsBuffer& buf, std::u16string_view name,
                                     std::u16string_view text, bool skipName) {
    if (!skipName) _writeName(buf, name);
    const std::size_t n = 2 * text.size();
    buf.writeByte(0xE7);
    // Up to 8000 bytes the value has a 16-bit length. Beyond that, 0xFFFF as maximum size
    // announces the chunked form: 64-bit total, chunk length, data, then a zero chunk length as
    // the end. 4001 characters, for example, go as one chunk of 8002 bytes.
    if (n <= 8000) {
        buf.writeUint16LE(8000);
        _writeCollation(buf);
        buf.writeUint16LE(static_cast<unsigned>(n));
        buf.writeUcs2(text);
    } else {
        buf.writeUint16LE(0xFFFF);
        _writeCollation(buf);
        buf.writeUint64LE(n);
        buf.writeUint32LE(static_cast<std::uint32_t>(n));
        buf.writeUcs2(text);
        buf.writeUint32LE(0);
    }
}

void RpcRequest::_writeBinaryParam(TdsBuffer& buf, const MssqlBytes& bytes) {
    buf.writeByte(0xA5);
    buf.writeUint16LE(0xFFFF);
    buf.writeUint64LE(bytes.size());
    // A chunk of length zero is itself the end mark, so empty data must skip the chunk; otherwise
    // the end mark would be written twice.
    if (!bytes.empty()) {
        buf.writeUint32LE(static_cast<std::uint32_t>(bytes.size()));
        buf.writeBytes(bytes.data(), bytes.size());
    }
    buf.writeUint32LE(0);
}

std::int64_t RpcRequest::daysSinceYear1(int year, int month, int day) {
    return MssqlDateTime::daysSinceYear1(year, month, day);
}

// Writes scale 7 and a value of 8 bytes: 5 for the time of day in units of 100 ns, then 3 for the
// day number, both little-endian. 01:00:00.000001 becomes 36000000010. A full day is 864000000000
// units, which fits in 40 bits. The ULL factors make the products 64-bit.
void RpcRequest::_writeDateTimeParam(TdsBuffer& buf, const MssqlDateTime& v) {
    buf.writeByte(0x2A);
    buf.writeByte(7);
    buf.writeByte(8);
    std::uint64_t time = v.hour * 36000000000ULL + v.minute * 600000000ULL +
                         v.second * 10000000ULL + static_cast<std::uint64_t>(v.microsecond) * 10;
    for (int i = 0; i < 5; ++i) buf.writeByte((time >> (8 * i)) & 0xFF);
    auto days = static_cast<std::uint64_t>(daysSinceYear1(v.year, v.month, v.day));
    for (int i = 0; i < 3; ++i) buf.writeByte((days >> (8 * i)) & 0xFF);
}

void RpcRequest::_writeParam(TdsBuffer& buf, std::u16string_view name, const MssqlValue& value) {
    switch (value.index()) {
        case 0:  // null
            _writeName(buf, name);
            buf.writeByte(0xE7);
            buf.writeUint16LE(2);
            _writeCollation(buf);
            // 0xFFFF as the value length marks null, as distinct from 0, which is an empty string.
            buf.writeUint16LE(0xFFFF);
            break;
        case 1:
            _writeName(buf, name);
            buf.writeByte(0x26);
            // The first 8 is the declared maximum size, the second the length of this value; the
            // float and bit cases follow the same pattern.
            buf.writeByte(8);
            buf.writeByte(8);
            buf.writeUint64LE(static_cast<std::uint64_t>(std::get<long long>(value)));
            break;
        case 2: {
            _writeName(buf, name);
            buf.writeByte(0x6D);
            buf.writeByte(8);
            buf.writeByte(8);
            std::uint64_t bits;
            double d = std::get<double>(value);
            // Copies the bit pattern without converting the number: 1.0 is sent as
            // 0x3FF0000000000000.
            std::memcpy(&bits, &d, 8);
            buf.writeUint64LE(bits);
            break;
        }
        case 3:
            _writeName(buf, name);
            buf.writeByte(0x68);
            buf.writeByte(1);
            buf.writeByte(1);
            buf.writeByte(std::get<bool>(value) ? 1 : 0);
            break;
        case 4:
            _writeName(buf, name);
            // The name is already written, so true keeps it from going out twice.
            _writeNVarCharParam(buf, name, std::get<std::u16string>(value), true);
            break;
        case 5:
            _writeName(buf, name);
            _writeBinaryParam(buf, std::get<MssqlBytes>(value));
            break;
        case 6:
            _writeName(buf, name);
            _writeDateTimeParam(buf, std::get<MssqlDateTime>(value));
            break;
    }
}

}  // namespace tds
