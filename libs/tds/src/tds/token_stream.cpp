/*
 * Turns one server answer, a run of tagged tokens, into a LoginResult or a QueryResult. Both
 * public methods start a read on the shared TdsBuffer and then loop: one byte names the token, and
 * its case or a private helper must consume exactly the bytes that belong to it, because the next
 * tag is expected right behind. Column metadata has to come before rows, since its types say how
 * to cut row bytes into values. Transaction changes are written back to the buffer object.
 */
#include "tds/token_stream.h"

#include <cstdio>
#include <limits>

#include "tds/byte_reader.h"

namespace tds {

namespace {

std::string hex(unsigned byte) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", byte);
    return text;
}

constexpr std::uint8_t kColMetadata = 0x81, kRow = 0xD1, kNbcRow = 0xD2, kDone = 0xFD,
                       kDoneProc = 0xFE, kDoneInProc = 0xFF, kError = 0xAA, kInfo = 0xAB,
                       kEnvChange = 0xE3, kOrder = 0xA9, kReturnValue = 0xAC, kReturnStatus = 0x79,
                       kLoginAck = 0xAD, kFeatureExtAck = 0xAE;

// The negotiated packet size: a decimal text; anything else, or a size the framing
// cannot use (8 or less never ends a message, over 65535 overflows the length), keeps 4096.
int parsePacketSize(const std::u16string& text) {
    // Nine digits at most keep the value below 10^9, which fits even a 32-bit long, so the loop
    // needs no overflow check.
    if (text.empty() || text.size() > 9) return 4096;
    long value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return 4096;
        value = value * 10 + (c - u'0');
    }
    return value >= 512 && value <= 32767 ? static_cast<int>(value) : 4096;
}

constexpr std::uint32_t kTds74 = 0x74000004;

// "7.1" for 0x71000001; another value in hexadecimal.
std::string tdsVersionText(std::uint32_t version) {
    const unsigned major = version >> 24;
    if ((major & 0xF0) == 0x70) return "7." + std::to_string(major & 0x0F);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", version);
    return text;
}

// Row counts add without overflowing: a count past 2^63 from the wire stays at the maximum.
long long addCount(long long total, std::int64_t count) {
    // A wire count with its top bit set arrives here as negative. Testing that first keeps the
    // subtraction on a non-negative count, so it cannot overflow.
    if (count < 0 || total > std::numeric_limits<long long>::max() - count)
        return std::numeric_limits<long long>::max();
    return total + count;
}

}  // namespace

// Column entries carry no length of their own, so one field read at the wrong width shifts the
// columns after it. 0xFFFF gives an empty list, not a null pointer, which the caller uses to mean
// that no COLMETADATA has come yet.
std::shared_ptr<const MssqlColumns> TokenStream::_readColMetadata() {
    auto columns = std::make_shared<MssqlColumns>();
    std::uint16_t count = _buf.readUint16LE();
    if (count == 0xFFFF) return columns;
    for (unsigned i = 0; i < count; ++i) {
        MssqlColumn column;
        _buf.skip(4);  // user type
        _buf.skip(2);  // flags
        column.typeInfo = TypeInfo::read(_buf);
        std::uint8_t t = column.typeInfo.typeId;
        // These types put a table name, in counted parts of two-byte characters, before the column
        // name.
        if (t == 0x22 || t == 0x23 || t == 0x63) {
            std::uint8_t parts = _buf.readUint8();
            for (unsigned p = 0; p < parts; ++p) _buf.skip(2u * _buf.readUint16LE());
        }
        std::uint8_t chars = _buf.readUint8();
        column.name = decodeUcs2(_buf.view(2u * chars), 2u * chars);
        columns->push_back(std::move(column));
    }
    return columns;
}

// A row has no length or null marker of its own; the values bring theirs, so they must be read in
// metadata order.
void TokenStream::_readRow(const MssqlColumns& columns, RowStore& row) {
    for (const auto& c : columns) c.typeInfo.readInto(_buf, row);
}

void TokenStream::_readNbcRow(const MssqlColumns& columns, RowStore& row) {
    std::size_t bitmapBytes = (columns.size() + 7) / 8;
    std::vector<std::uint8_t> bitmap = _buf.readBytes(bitmapBytes);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Bits count from the lowest: with 10 columns the bitmap has 2 bytes, and column 9 is bit
        // 1 of byte 1. A null has no bytes in the row, so reading one would eat into the next
        // value.
        if (bitmap[i / 8] & (1u << (i % 8)))
            row.addNull();
        else
            columns[i].typeInfo.readInto(_buf, row);
    }
}

void TokenStream::_expectEndOfMessage() {
    // A server that sends more after its final DONE would have it read as the next answer.
    if (!_buf.atEndOfMessage())
        throw MssqlStateError("The answer continues after its final DONE token");
}

// The view takes the whole token by its length prefix, so a case may leave bytes in `r` unread
// without putting the next token out of step.
TokenStream::EnvChange TokenStream::_readEnvChange() {
    std::uint16_t length = _buf.readUint16LE();
    ByteReader r(_buf.view(length), length, "ENVCHANGE token");
    EnvChange change;
    change.type = r.u8();
    switch (change.type) {
        case 8:
            // Ten bytes are the type, the length byte and the 8-byte descriptor; anything shorter
            // leaves the current descriptor in place.
            if (length >= 10 && r.u8() == 8) {
                const std::uint8_t* d = r.take(8);
                std::uint64_t v = 0;
                for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(d[i]) << (8 * i);
                _buf.setTransactionDescriptor(static_cast<std::int64_t>(v));
            }
            break;
        case 9:
        case 10:
            // After a commit or rollback, zero stands for no transaction.
            _buf.setTransactionDescriptor(0);
            break;
        // Collation, routing and the types whose values are bytes, not texts.
        case 7:
        case 11:
        case 12:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
            break;
        default:
            change.newValue = r.bVarchar();
            change.oldValue = r.bVarchar();
            break;
    }
    return change;
}

// Builds the exception without throwing it, since the callers variously raise, collect or discard
// it. Fields after the message are dropped with the view.
MssqlException TokenStream::_readInfoOrError() {
    std::uint16_t length = _buf.readUint16LE();
    ByteReader r(_buf.view(length), length, "INFO or ERROR token");
    std::uint32_t number = r.u32();
    r.take(2);  // state, class
    std::u16string message = r.ucs2(r.u16());
    return MssqlException(number, std::move(message));
}

void TokenStream::_skipOrder() {
    _buf.skip(_buf.readUint16LE());
}

// Only the type tells how long the value is, so it is decoded like a column value and the result
// discarded.
void TokenStream::_skipReturnValue() {
    _buf.skip(2);                      // ordinal
    _buf.skip(2u * _buf.readUint8());  // name
    _buf.skip(1 + 4 + 2);              // status, user type, flags
    TypeInfo::read(_buf).readValue(_buf);
}

// Database and packet size may arrive before or after the LOGINACK, and a repeated ENVCHANGE
// overwrites the earlier value; hence the acknowledgement is checked only at the final DONE.
LoginResult TokenStream::processLoginResponse() {
    _buf.beginRead();
    LoginResult result;
    bool acknowledged = false;
    for (;;) {
        std::uint8_t token = _buf.readUint8();
        switch (token) {
            case kEnvChange: {
                EnvChange change = _readEnvChange();
                if (change.type == 1) result.database = change.newValue;
                if (change.type == 4) result.packetSize = parsePacketSize(change.newValue);
                break;
            }
            case kLoginAck: {
                std::uint16_t length = _buf.readUint16LE();
                ByteReader r(_buf.view(length), length, "LOGINACK token");
                r.take(1);  // interface
                const std::uint8_t* v = r.take(4);
                r.bVarchar();  // program name
                r.take(4);     // program version
                // The version comes high byte first: 0x74000004 is TDS 7.4.
                const std::uint32_t version =
                    (static_cast<std::uint32_t>(v[0]) << 24) | (v[1] << 16) | (v[2] << 8) | v[3];
                // The major version sits in the top byte, so integers compare correctly:
                // 0x73000000 is lower and is reported as 7.3.
                if (version < kTds74)
                    throw MssqlStateError("The server speaks TDS " + tdsVersionText(version) +
                                          "; this client needs TDS 7.4 (SQL Server 2012 or later)");
                acknowledged = true;
                break;
            }
            case kFeatureExtAck:
                // There is no total length: entries of an id byte, a 4-byte length and data follow
                // one another until the id 0xFF.
                for (;;) {
                    if (_buf.readUint8() == 0xFF) break;
                    _buf.skip(_buf.readUint32LE());
                }
                break;
            case kInfo:
                _readInfoOrError();
                break;
            case kError:
                throw _readInfoOrError();
            case kDone:
            case kDoneProc:
            case kDoneInProc: {
                std::uint16_t status = _buf.readUint16LE();
                _buf.skip(2 + 8);
                if (token == kDoneInProc || (status & 0x01)) break;
                _expectEndOfMessage();
                if (!acknowledged)
                    throw MssqlStateError("The server did not acknowledge the login");
                return result;
            }
            default:
                throw MssqlStateError("Unexpected token 0x" + hex(token) + " during login");
        }
    }
}

// `columns` describes the rows now arriving, `kept` stores the first set, and `inFirst` says
// whether that set is still open. Refusing rows until `columns` is set also ensures that `kept`
// exists when readRow dereferences it.
QueryResult TokenStream::processQueryResponse() {
    _buf.beginRead();
    const std::size_t limit = _buf.messageLimit();
    std::shared_ptr<const MssqlColumns> columns;  // of the set being read
    // The first result set is kept; the rows of later ones are read into `dropped` and
    // never stored, so an answer of many sets holds no more than its first.
    std::shared_ptr<RowStore> kept;
    RowStore dropped(std::make_shared<MssqlColumns>(), limit);
    bool inFirst = true;
    std::vector<MssqlException> errors;
    long long count = 0;
    auto readRow = [&](bool nbc) {
        RowStore& target = inFirst ? *kept : dropped;
        target.beginRow();
        if (nbc)
            _readNbcRow(*columns, target);
        else
            _readRow(*columns, target);
        if (inFirst) target.endRow();
    };
    for (;;) {
        std::uint8_t token = _buf.readUint8();
        switch (token) {
            case kColMetadata:
                // An empty list does not use up the first place: after one, a 3-column list still
                // becomes the kept set, and the list after that is dropped.
                if (columns && !columns->empty()) inFirst = false;  // the set before closes
                columns = _readColMetadata();
                // Rows under a list without columns (0xFFFF) hold nothing and are not kept.
                if (inFirst) kept = std::make_shared<RowStore>(columns, limit);
                break;
            case kRow:
                if (!columns) throw MssqlStateError("ROW token before COLMETADATA");
                readRow(false);
                break;
            case kNbcRow:
                if (!columns) throw MssqlStateError("NBCROW token before COLMETADATA");
                readRow(true);
                break;
            case kDone:
            case kDoneProc:
            case kDoneInProc: {
                std::uint16_t status = _buf.readUint16LE();
                _buf.skip(2);
                std::int64_t rowCount = _buf.readUint64LE();
                // 0x10 marks the count as valid; statements reporting 3 and 2 rows give 5.
                if (status & 0x10) count = addCount(count, rowCount);
                // A procedure's statements end with DONEINPROC; its DONEPROC follows.
                if (token == kDoneInProc || (status & 0x01)) break;
                _expectEndOfMessage();
                // Raised only now, so the message has been read to its end before the caller sees
                // the failure.
                if (!errors.empty()) throw errors.back();
                QueryResult result;
                result.rowCount = count;
                if (kept && !kept->columns().empty()) {
                    // Must precede the move, which leaves `kept` null.
                    result.columns = kept->sharedColumns();
                    result.rows = MssqlRows(std::move(kept));
                } else {
                    result.columns = std::make_shared<MssqlColumns>();
                }
                return result;
            }
            case kError:
                errors.push_back(_readInfoOrError());
                break;
            case kInfo:
                _readInfoOrError();
                break;
            case kEnvChange:
                // The returned change is not needed, but the call keeps the buffer's transaction
                // descriptor current.
                _readEnvChange();
                break;
            case kOrder:
                _skipOrder();
                break;
            case kReturnValue:
                _skipReturnValue();
                break;
            case kReturnStatus:
                _buf.skip(4);
                break;
            default:
                throw MssqlStateError("Unexpected token 0x" + hex(token) + " in query response");
        }
    }
}

}  // namespace tds
