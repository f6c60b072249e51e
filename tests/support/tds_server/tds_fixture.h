#pragma once

// A TDS 7.4 server for tests, written from the protocol and sharing no code with the client:
// PRELOGIN with any encryption answer, TLS (1.2 unless told otherwise) inside PRELOGIN
// packets, LOGIN7 read by its offset table, SQL batches and sp_executesql calls decoded and
// recorded, and answers that a test scripts token by token (or a built-in script for the
// peer checks).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace tdsfixture {

using Bytes = std::vector<std::uint8_t>;

struct DateTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0, microsecond = 0;
};
// Bytes written into a ROW as they stand (length prefix included): for odd or hostile values.
struct RawValue {
    Bytes bytes;
};
using Value = std::variant<std::monostate, std::int64_t, double, bool, std::u16string, Bytes,
                           DateTime, RawValue>;

// One result column: its name and its TYPE_INFO bytes (from the type byte on). ROW values
// are encoded by the type byte: integers, floats, bits, (n)varchar, varbinary, PLP
// (max) types, datetime2, decimal (an integer Value is the unscaled number); RawValue for
// anything else.
struct ColumnSpec {
    std::u16string name;
    Bytes typeInfo;
    std::size_t plpChunk = 0;  // PLP values in chunks of this many bytes (0: one chunk)

    static ColumnSpec intN(std::u16string name, int bytes = 8);
    static ColumnSpec floatN(std::u16string name, int bytes = 8);
    static ColumnSpec bit(std::u16string name);
    static ColumnSpec nvarchar(std::u16string name, int chars = 4000);
    static ColumnSpec nvarcharMax(std::u16string name, std::size_t chunk = 0);
    static ColumnSpec varchar(std::u16string name, int bytes, const Bytes& collation);
    static ColumnSpec varbinary(std::u16string name, int bytes = 8000);
    static ColumnSpec varbinaryMax(std::u16string name);
    static ColumnSpec datetime2(std::u16string name, int scale = 7);
    static ColumnSpec decimal(std::u16string name, int precision, int scale);
    static ColumnSpec raw(std::u16string name, Bytes typeInfo);
};

// The collation SQL Server sends for SQL_Latin1_General_CP1_CI_AS.
extern const Bytes kLatin1Collation;

// One decoded RPC argument.
struct Param {
    std::u16string name;  // with its "@"
    std::uint8_t status = 0;
    std::uint8_t typeId = 0;
    Bytes typeInfo;    // TYPE_INFO bytes as received
    Bytes valueBytes;  // the value as received, length prefix and PLP chunks included
    Value value;       // decoded (texts, integers, floats, bits, bytes, datetime2 and date)
};

struct Request {
    enum class Kind { Batch, Rpc, Other } kind = Kind::Other;
    std::uint8_t packetType = 0;
    int connection = 0;
    std::uint64_t transactionDescriptor = 0;
    std::u16string sql;          // the batch, or sp_executesql's statement
    std::u16string declaration;  // sp_executesql's declaration
    std::uint16_t procId = 0;    // 10 for sp_executesql; 0 when called by name
    std::u16string procName;
    std::vector<Param> params;  // sp_executesql: the arguments after statement and declaration
    Bytes payload;
};

struct Login {
    int connection = 0;
    bool overTls = false;
    std::uint32_t tdsVersion = 0;
    std::uint32_t packetSize = 0;
    std::u16string host, user, password, app, server, database;
};

// An answer, token by token.
class Reply {
public:
    Reply& columns(std::vector<ColumnSpec> columns);
    Reply& row(const std::vector<Value>& values);
    Reply& nbcRow(const std::vector<Value>& values);  // nulls go into the bitmap
    Reply& done(std::uint16_t status, std::uint64_t count, std::uint8_t token = 0xFD);
    Reply& doneCount(std::uint64_t count) { return done(0x10, count); }
    Reply& error(std::uint32_t number, const std::u16string& message, std::uint8_t cls = 16);
    Reply& info(std::uint32_t number, const std::u16string& message);
    Reply& envChange(std::uint8_t type, const std::u16string& newValue,
                     const std::u16string& oldValue);
    Reply& beginTransaction(std::uint64_t descriptor);
    Reply& commitTransaction();
    Reply& rollbackTransaction();
    Reply& raw(const Bytes& bytes);

    // Faults and framing of this answer.
    Reply& closeAfter(
        std::size_t wireBytes);           // only the first bytes of the framed answer, then close
    Reply& stall();                       // nothing at all; wait until the client goes
    Reply& packetSize(std::size_t size);  // packets of this many bytes, header included (>8)
    Reply& packetType(std::uint8_t type);
    // Ends the packet here (without end of message when more follows): tokens after this
    // point go in the next packet.
    Reply& packetBreak();
    // The message never ends: after what was written, `more` is called again and again for
    // the next bytes (with the current columns), each sent as packets without end of
    // message, until the client goes.
    Reply& endless(std::function<void(Reply&)> more);
    // Drops the bytes written so far and keeps the columns (for the next piece of an
    // endless answer).
    Reply& clearBytes();

    const Bytes& bytes() const { return _bytes; }
    const std::vector<ColumnSpec>& currentColumns() const { return _columns; }
    std::size_t closeAfterBytes() const { return _closeAfter; }
    bool stalls() const { return _stall; }
    std::size_t packetSizeOverride() const { return _packetSize; }
    std::uint8_t answerPacketType() const { return _packetType; }
    const std::vector<std::size_t>& packetBreaks() const { return _breaks; }
    const std::function<void(Reply&)>& endlessMore() const { return _endless; }

private:
    void _value(const ColumnSpec& column, const Value& value);
    Bytes _bytes;
    std::vector<ColumnSpec> _columns;
    std::size_t _closeAfter = SIZE_MAX;
    bool _stall = false;
    std::size_t _packetSize = 0;
    std::uint8_t _packetType = 0x04;
    std::vector<std::size_t> _breaks;
    std::function<void(Reply&)> _endless;
};

using Handler = std::function<void(const Request&, Reply&)>;

enum class Certificate { Good, OtherHost, UnknownCa, Expired, SelfSigned };

// How the server ends a TLS handshake it refuses: its alert in a PRELOGIN packet, the alert
// as a bare TLS record, or nothing (it closes).
enum class TlsRefusal { Wrapped, Bare, Silent };

struct ServerOptions {
    int encryption = 1;                // the PRELOGIN answer's ENCRYPTION byte; -1 leaves it out
    std::uint8_t preloginType = 0x04;  // packet type of the PRELOGIN answer
    Certificate certificate = Certificate::Good;
    std::u16string loginPacketSize = u"4096";  // the ENVCHANGE 4 text; empty sends none
    std::u16string loginDatabase = u"";        // ENVCHANGE 1 value; empty: the requested one
    std::uint32_t loginError = 0;              // e.g. 18456: refuse every login
    bool loginFeatureExtAck = true;
    bool loginInfo = true;
    std::size_t answerPacketSize = 4096;  // packets the server sends, header included
    std::size_t tlsRecordBytes = 0;       // >0: each packet leaves in TLS records this small
    int tlsMinVersion = 0x0303;           // TLS versions offered (0x0303 1.2, 0x0304 1.3)
    int tlsMaxVersion = 0x0303;
    TlsRefusal tlsRefusal = TlsRefusal::Wrapped;
    std::uint32_t loginTdsVersion = 0x74000004;  // LOGINACK's TDS version (0x71000001: 7.1)
    bool recordWire = true;                      // keep every wire chunk (off for long benchmarks)
};

// A wire chunk as it crossed the TCP connection (encrypted when TLS was on).
struct WireChunk {
    int connection = 0;
    bool fromClient = false;
    Bytes bytes;
};

class TdsServer {
public:
    explicit TdsServer(ServerOptions options = {}, Handler handler = {});
    ~TdsServer();

    int port() const;
    // PEM file of the test CA that signed the good, other-host and expired certificates.
    std::string caFile() const;
    void setHandler(Handler handler);
    void setOptions(const ServerOptions& options);
    // Called on a connection's own thread once it has ended, however it ended (the client
    // went, a scripted fault closed it), with the connection's number.
    void setConnectionEndHandler(std::function<void(int connection)> handler);

    std::vector<Request> requests() const;
    std::vector<Login> logins() const;
    std::vector<WireChunk> wire() const;
    int connections() const;
    // PRELOGIN ENCRYPTION bytes the clients announced, one per connection.
    std::vector<int> clientEncryption() const;
    // Plain (unencrypted) exchanges as a pcap file, for a dissector check by hand.
    void writePcap(const std::string& path) const;

    // The built-in answers of the executable (peer checks): see defaultHandler in the .cpp.
    static void defaultHandler(const Request& request, Reply& reply);

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

// A server message cut into packets of `packetSize` bytes, header included; without
// `endOfMessage` its last packet does not end the message.
Bytes frameMessage(const Bytes& payload, std::size_t packetSize = 4096, std::uint8_t type = 0x04,
                   bool endOfMessage = true);

// Every type the client decodes, as TYPE_INFO and one value's bytes (see tds_types.cpp).
struct TypeCase {
    const char* name;
    Bytes typeInfo;
    Bytes value;
};
const std::vector<TypeCase>& typeCatalogue();
// The catalogue as one result set with one ROW and one NBCROW of nulls; cases whose names
// begin with one of `skip` are left out.
void replyAllTypes(Reply& reply, const std::vector<std::string>& skip = {});

}  // namespace tdsfixture
