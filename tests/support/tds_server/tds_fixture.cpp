/*
 * Plays the server side of the TDS protocol on a loopback port, so clients can be tested against
 * scripted answers. An accept thread gives each connection a thread and a Conn, which goes through
 * prelogin, optional TLS, login and then a loop of requests. Each request is decoded, logged and
 * passed to the handler, whose Reply is cut into packets and sent. The connections share the
 * handler and the logs in Impl under one mutex. A connection ends by throwing ConnectionEnded from
 * wherever it is.
 */
#include "tds_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

#include "tds_certs.h"

namespace tdsfixture {

namespace {

// Unwinds a connection's thread when the peer has gone, a message does not parse or the script
// closes the connection. serve() drops it silently, while it prints a std::exception.
struct ConnectionEnded {};

// Little-endian: the bytes 34 12 give 0x1234. Too few bytes end the connection instead of reading
// past the buffer.
std::uint16_t rd16(const Bytes& b, std::size_t at) {
    if (at + 2 > b.size()) throw ConnectionEnded{};
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t rd32(const Bytes& b, std::size_t at) {
    if (at + 4 > b.size()) throw ConnectionEnded{};
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// The length counts UTF-16 units, so 5 characters need 10 bytes from `at`.
std::u16string ucs2At(const Bytes& b, std::size_t at, std::size_t chars) {
    if (at + 2 * chars > b.size()) throw ConnectionEnded{};
    std::u16string s;
    for (std::size_t i = 0; i < chars; ++i)
        s += static_cast<char16_t>(b[at + 2 * i] | (b[at + 2 * i + 1] << 8));
    return s;
}

// A cursor over a request payload; running off its end ends the connection.
struct Cursor {
    // Held by reference, so the payload must outlive the cursor.
    const Bytes& b;
    std::size_t at = 0;
    std::uint8_t u8() {
        if (at >= b.size()) throw ConnectionEnded{};
        return b[at++];
    }
    std::uint16_t u16() {
        auto v = rd16(b, at);
        at += 2;
        return v;
    }
    std::uint32_t u32() {
        auto v = rd32(b, at);
        at += 4;
        return v;
    }
    Bytes take(std::size_t n) {
        if (at + n > b.size()) throw ConnectionEnded{};
        Bytes out(b.begin() + static_cast<std::ptrdiff_t>(at),
                  b.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        return out;
    }
    bool done() const { return at >= b.size(); }
};

// An odd last byte is ignored by the division.
std::u16string ucs2Of(const Bytes& data) {
    return ucs2At(data, 0, data.size() / 2);
}

// Reads up to 8 bytes, lowest first; the caller must make sure that they exist.
std::uint64_t le(const Bytes& d, std::size_t from, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(d[from + i]) << (8 * i);
    return v;
}

// Days count from 0001-01-01. They are moved to a calendar whose years start in March, so the leap
// day falls at a year's end, and split into 400-year eras of 146097 days. Day 0 gives z 306, year
// 0, month index 10 and day 1; January and February belong to the next year, so the result is
// 0001-01-01.
DateTime fromDays(std::int64_t days, std::uint64_t micros) {
    std::int64_t z = days - 719162 + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    DateTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    t.hour = static_cast<int>(micros / 3600000000ULL);
    t.minute = static_cast<int>(micros / 60000000ULL % 60);
    t.second = static_cast<int>(micros / 1000000 % 60);
    t.microsecond = static_cast<int>(micros % 1000000);
    return t;
}

// Reads one RPC argument's TYPE_INFO and value as a client sends them.
void readParam(Cursor& c, Param& p) {
    // Marks where the type description starts, so its raw bytes can be kept beside the decoded
    // value.
    std::size_t tiStart = c.at;
    std::uint8_t t = c.u8();
    p.typeId = t;
    // Stays -1 for types that state their own length; 0 is a type with no value bytes, which is
    // read as null.
    int fixed = -1;
    switch (t) {
        case 0x1F:
            fixed = 0;
            break;
        case 0x30:
        case 0x32:
            fixed = 1;
            break;
        case 0x34:
            fixed = 2;
            break;
        case 0x38:
        case 0x3B:
        case 0x7A:
        case 0x3A:
            fixed = 4;
            break;
        case 0x7F:
        case 0x3E:
        case 0x3C:
        case 0x3D:
            fixed = 8;
            break;
    }
    int scale = 0;
    bool plp = false, shortLen = false, longLen = false;
    if (fixed >= 0) {
    } else if (t == 0x28) {
    } else if (t == 0x29 || t == 0x2A || t == 0x2B) {
        scale = c.u8();
    } else if (t == 0x6A || t == 0x6C) {
        // Two bytes before the scale are skipped; the value's own length byte is used instead.
        c.u8();
        c.u8();
        scale = c.u8();
    } else if (t == 0x24 || t == 0x26 || t == 0x68 || t == 0x6D || t == 0x6E || t == 0x6F) {
        c.u8();
    } else if (t == 0xA5 || t == 0xAD || t == 0xA7 || t == 0xAF || t == 0xE7 || t == 0xEF) {
        // A declared length of 0xFFFF means the value comes in chunks; otherwise a 2-byte length
        // stands before it.
        plp = c.u16() == 0xFFFF;
        shortLen = !plp;
        // For the other types of this branch five more bytes follow the length; left unread, they
        // would be taken for the value.
        if (t != 0xA5 && t != 0xAD) c.take(5);
    } else if (t == 0x22 || t == 0x23 || t == 0x63) {
        c.u32();
        if (t != 0x22) c.take(5);
        longLen = true;
    } else if (t == 0xF1) {
        if (c.u8() == 1) throw ConnectionEnded{};  // typed XML parameters are not scripted
        plp = true;
    } else {
        throw ConnectionEnded{};
    }
    p.typeInfo.assign(c.b.begin() + static_cast<std::ptrdiff_t>(tiStart),
                      c.b.begin() + static_cast<std::ptrdiff_t>(c.at));
    std::size_t valueStart = c.at;
    Bytes data;
    bool null = false;
    if (fixed >= 0) {
        data = c.take(static_cast<std::size_t>(fixed));
        null = fixed == 0;
    } else if (plp) {
        // The 8-byte total matters only when all ones, which means null. Otherwise chunks are
        // joined until one of length zero: chunks of 3, 2 and 0 give 5 bytes.
        std::uint32_t lo = c.u32(), hi = c.u32();
        if (lo == 0xFFFFFFFF && hi == 0xFFFFFFFF) {
            null = true;
        } else {
            for (std::uint32_t n; (n = c.u32()) != 0;) {
                Bytes chunk = c.take(n);
                data.insert(data.end(), chunk.begin(), chunk.end());
            }
        }
    } else if (shortLen) {
        std::uint16_t n = c.u16();
        // Null has its own mark here, so a length of 0 is an empty value.
        if (n == 0xFFFF)
            null = true;
        else
            data = c.take(n);
    } else if (longLen) {
        std::uint8_t ptr = c.u8();
        if (ptr == 0) {
            // Clients send TEXT-like parameters as a 4-byte length alone.
            c.at -= 1;
            std::uint32_t n = c.u32();
            if (n == 0xFFFFFFFF)
                null = true;
            else
                data = c.take(n);
        } else {
            c.take(ptr + 8u);
            data = c.take(c.u32());
        }
    } else {
        std::uint8_t n = c.u8();
        // With a 1-byte length, zero means null.
        if (n == 0)
            null = true;
        else
            data = c.take(n);
    }
    // The kept bytes include the length prefixes, and are stored for nulls as well.
    p.valueBytes.assign(c.b.begin() + static_cast<std::ptrdiff_t>(valueStart),
                        c.b.begin() + static_cast<std::ptrdiff_t>(c.at));
    if (null) return;
    switch (t) {
        case 0x26:
        case 0x30:
        case 0x34:
        case 0x38:
        case 0x7F: {
            std::uint64_t v = le(data, 0, data.size());
            std::size_t bits = 8 * data.size();
            // tinyint is unsigned; the wider integers are two's complement of their width
            bool signedWidth = t != 0x30 && data.size() > 1 && bits < 64;
            // Fills the upper bits of a negative number: FE FF reads as 0xFFFE, its bit 15 is set,
            // and the result is -2. An 8-byte value is left out because a shift by 64 is
            // undefined.
            if (signedWidth && ((v >> (bits - 1)) & 1)) v |= ~0ULL << bits;
            p.value = static_cast<std::int64_t>(v);
            break;
        }
        case 0x68:
        case 0x32:
            p.value = data.at(0) != 0;
            break;
        case 0x6D:
        case 0x3B:
        case 0x3E:
            // The same types arrive as 8-byte or 4-byte floats, so the data's length decides;
            // another length leaves the value unset.
            if (data.size() == 8) {
                double d;
                std::memcpy(&d, data.data(), 8);
                p.value = d;
            } else if (data.size() == 4) {
                float f;
                std::memcpy(&f, data.data(), 4);
                p.value = static_cast<double>(f);
            }
            break;
        case 0xE7:
        case 0xEF:
        case 0x63:
        case 0xF1:
            p.value = ucs2Of(data);
            break;
        case 0xA7:
        case 0xAF:
        case 0x23: {
            std::u16string s;
            // Each byte becomes the character of the same number, with no code page applied.
            for (auto b : data) s += static_cast<char16_t>(b);
            p.value = s;
            break;
        }
        case 0x2A:
        case 0x28:
        case 0x29:
        case 0x2B: {
            std::size_t dateAt = t == 0x28 ? 0 : (t == 0x2B ? data.size() - 5 : data.size() - 3);
            std::size_t timeBytes = t == 0x28 ? 0 : dateAt;
            std::uint64_t units = timeBytes ? le(data, 0, timeBytes) : 0;
            std::uint64_t div = 1;
            for (int i = 0; i < scale; ++i) div *= 10;
            // Units are 10^-scale seconds: at scale 7, 10000000 units give 1000000 microseconds.
            // Multiplying first keeps the digits, and a whole day at that scale still fits, at
            // 8.64e17.
            std::uint64_t micros = units * 1000000 / div;
            std::int64_t days = t == 0x29 ? 0 : static_cast<std::int64_t>(le(data, dateAt, 3));
            p.value = fromDays(days, micros);
            break;
        }
        case 0x6A:
        case 0x6C: {
            double m = 0;
            // Byte 0 is the sign, with 0 for negative, and the rest is the magnitude, lowest byte
            // first: 01 39 30 at scale 2 is 12345, so 123.45. A double holds it, so very long
            // decimals lose digits.
            for (std::size_t i = data.size(); i > 1; --i) m = m * 256 + data[i - 1];
            for (int i = 0; i < scale; ++i) m /= 10;
            p.value = data[0] == 0 ? -m : m;
            break;
        }
        default:
            p.value = data;
            break;
    }
}

std::string hexOf(const Bytes& b) {
    std::string s;
    char x[3];
    for (auto v : b) {
        std::snprintf(x, sizeof x, "%02x", v);
        s += x;
    }
    return s;
}

// Right for ASCII only, which is what the number and hex texts passed to it are.
std::u16string widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Switches on the position of the type within Value, so the cases must follow the order of its
// alternatives.
std::u16string describe(const Value& v) {
    char text[64];
    switch (v.index()) {
        case 0:
            return u"NULL";
        case 1:
            return widen(std::to_string(std::get<std::int64_t>(v)));
        case 2:
            // Seventeen digits are enough to tell any two doubles apart; 0.1 therefore shows as
            // 0.10000000000000001.
            std::snprintf(text, sizeof text, "%.17g", std::get<double>(v));
            return widen(text);
        case 3:
            return std::get<bool>(v) ? u"true" : u"false";
        case 4:
            return std::get<std::u16string>(v);
        case 5:
            return widen("0x" + hexOf(std::get<Bytes>(v)));
        case 6: {
            const auto& d = std::get<DateTime>(v);
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d", d.year, d.month,
                          d.day, d.hour, d.minute, d.second, d.microsecond);
            return widen(text);
        }
        default:
            return u"raw";
    }
}

std::u16string upper(std::u16string s) {
    for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return s;
}

}  // namespace

// State shared by the accept thread, the connection threads and the test. The mutex guards the
// options, the handlers, the thread and socket lists and the logs. The listening socket and port
// are set before the accept thread starts, and `stopping` is atomic because it is also read
// without the lock.
struct TdsServer::Impl {
    ServerOptions options;
    Handler handler;
    std::function<void(int)> onEnd;
    mutable std::mutex mutex;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;
    std::vector<std::thread> threads;
    // Sockets stay open here until the destructor, so a finished connection's number cannot be
    // reused by another socket that the destructor would then shut down.
    std::vector<int> fds;
    std::vector<Request> requests;
    std::vector<Login> logins;
    std::vector<WireChunk> wire;
    std::vector<int> clientEncryption;
    int connectionCount = 0;

    void acceptLoop();
    void serve(int fd, int id);
};

namespace {

// One client connection, on its own thread.
class Conn {
public:
    Conn(TdsServer::Impl& srv, int fd, int id, ServerOptions options)
        : _srv(srv), _fd(fd), _id(id), _opt(std::move(options)) {}
    ~Conn() {
        if (_ssl) SSL_free(_ssl);
        if (_ctx) SSL_CTX_free(_ctx);
    }

    // Returns early when the first messages are not the expected types; after login only an
    // exception leaves the loop.
    void run() {
        std::uint8_t type;
        Bytes payload;
        readMessage(type, payload);
        if (type != 0x12) return;
        // The value kept when the client names no encryption option.
        int clientEnc = 2;
        // Each table entry is 5 bytes: the option, a big-endian offset from the payload's start
        // and a big-endian length. 0xFF ends the table.
        for (std::size_t at = 0; at + 5 <= payload.size() && payload[at] != 0xFF; at += 5) {
            std::size_t off = (payload[at + 1] << 8) | payload[at + 2];
            if (payload[at] == 0x01 && off < payload.size()) clientEnc = payload[off];
        }
        {
            std::lock_guard lock(_srv.mutex);
            _srv.clientEncryption.push_back(clientEnc);
        }
        sendPrelogin();
        if (_opt.encryption == 1 || _opt.encryption == 3) startTls();
        readMessage(type, payload);
        if (type != 0x10) return;
        login(payload);
        for (;;) {
            readMessage(type, payload);
            handle(type, payload);
        }
    }

private:
    void record(bool fromClient, const std::uint8_t* p, std::size_t n) {
        // Recording sits at the socket, so with TLS the log holds the encrypted bytes.
        if (!_opt.recordWire || n == 0) return;
        std::lock_guard lock(_srv.mutex);
        _srv.wire.push_back(WireChunk{_id, fromClient, Bytes(p, p + n)});
    }
    std::size_t rawReadSome(std::uint8_t* p, std::size_t max) {
        ssize_t n = ::recv(_fd, p, max, 0);
        // Zero is an orderly close and a negative result an error; the destructor's shutdown
        // arrives here too and frees a waiting thread.
        if (n <= 0) throw ConnectionEnded{};
        record(true, p, static_cast<std::size_t>(n));
        return static_cast<std::size_t>(n);
    }
    void rawWrite(const std::uint8_t* p, std::size_t n) {
        // Logged before sending, so bytes of a write that fails are in the log as well.
        record(false, p, n);
        while (n) {
            // Without MSG_NOSIGNAL a client that has gone would raise SIGPIPE and end the test
            // program. One call may take only part of the data, hence the loop.
            ssize_t w = ::send(_fd, p, n, MSG_NOSIGNAL);
            if (w <= 0) throw ConnectionEnded{};
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    // OpenSSL writes into a memory buffer, so its output reaches the client only when moved to the
    // socket here.
    void flushTls() {
        std::uint8_t chunk[16384];
        int n;
        while ((n = BIO_read(_out, chunk, sizeof chunk)) > 0)
            rawWrite(chunk, static_cast<std::size_t>(n));
    }
    void readExact(std::uint8_t* p, std::size_t n) {
        while (n) {
            std::size_t got;
            if (!_tls) {
                got = rawReadSome(p, n);
            } else {
                // Asks OpenSSL first, because earlier socket reads may have left data in its
                // buffer. Only when it wants more is the socket read and the loop repeated.
                int r = SSL_read(_ssl, p, static_cast<int>(n));
                if (r <= 0) {
                    if (SSL_get_error(_ssl, r) != SSL_ERROR_WANT_READ) throw ConnectionEnded{};
                    std::uint8_t chunk[16384];
                    std::size_t m = rawReadSome(chunk, sizeof chunk);
                    BIO_write(_in, chunk, static_cast<int>(m));
                    continue;
                }
                got = static_cast<std::size_t>(r);
            }
            p += got;
            n -= got;
        }
    }
    void writeStream(const std::uint8_t* p, std::size_t n) {
        if (!_tls) return rawWrite(p, n);
        // Cuts the data into separate TLS records: 10000 bytes with a setting of 4096 leave as
        // 4096, 4096 and 1808. Zero sends it as one piece.
        std::size_t piece = _opt.tlsRecordBytes ? _opt.tlsRecordBytes : n;
        for (std::size_t at = 0; at < n; at += piece) {
            SSL_write(_ssl, p + at, static_cast<int>(std::min(piece, n - at)));
            flushTls();
        }
    }
    // Joins packets until one has the end bit in its second byte. The big-endian length includes
    // the 8 header bytes, so 0x0208, or 520, brings 512 bytes of payload; below 8 it cannot be a
    // packet.
    void readMessage(std::uint8_t& type, Bytes& payload) {
        payload.clear();
        for (;;) {
            std::uint8_t h[8];
            readExact(h, 8);
            type = h[0];
            std::size_t len = (h[2] << 8) | h[3];
            if (len < 8) throw ConnectionEnded{};
            std::size_t old = payload.size();
            payload.resize(old + len - 8);
            readExact(payload.data() + old, len - 8);
            if (h[1] & 0x01) return;
        }
    }
    Bytes frame(std::uint8_t type, const Bytes& payload, std::size_t packetSize) {
        return frameMessage(payload, packetSize, type);
    }
    // Each packet leaves with its own write (so with TLS, its own records).
    void sendFramed(const Bytes& framed, std::size_t limit = SIZE_MAX) {
        // The limit counts header bytes too, and may stop the answer in the middle of a packet.
        std::size_t total = std::min(limit, framed.size());
        std::size_t at = 0;
        while (at < total) {
            std::size_t len = framed.size() - at >= 4 ? ((framed[at + 2] << 8) | framed[at + 3])
                                                      : framed.size() - at;
            // A scripted length below 8 is raised to 8, since a length of 0 would keep the loop in
            // place forever.
            if (len < 8) len = 8;
            std::size_t n = std::min(len, total - at);
            writeStream(framed.data() + at, n);
            at += n;
        }
    }

    void sendPrelogin() {
        Bytes opts;
        std::vector<std::pair<std::uint8_t, Bytes>> o = {
            {0x00, {0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00}}};
        // A negative setting leaves the option out of the answer altogether.
        if (_opt.encryption >= 0) o.push_back({0x01, {static_cast<std::uint8_t>(_opt.encryption)}});
        o.push_back({0x02, {0x00}});
        o.push_back({0x03, {}});
        o.push_back({0x04, {0x00}});
        // The data follows the table: five entries of 5 bytes and the end mark put the first value
        // at offset 26, or at 21 without the encryption option.
        std::size_t off = 5 * o.size() + 1;
        Bytes data;
        for (auto& [tok, d] : o) {
            opts.insert(opts.end(), {tok, static_cast<std::uint8_t>(off >> 8),
                                     static_cast<std::uint8_t>(off & 0xFF),
                                     static_cast<std::uint8_t>(d.size() >> 8),
                                     static_cast<std::uint8_t>(d.size() & 0xFF)});
            off += d.size();
            data.insert(data.end(), d.begin(), d.end());
        }
        opts.push_back(0xFF);
        opts.insert(opts.end(), data.begin(), data.end());
        sendFramed(frame(_opt.preloginType, opts, 4096));
    }

    void startTls() {
        const TestPki& pki = testPki();
        const TestPki::Pair* leaf = &pki.good;
        switch (_opt.certificate) {
            case Certificate::Good:
                break;
            case Certificate::OtherHost:
                leaf = &pki.otherHost;
                break;
            case Certificate::Expired:
                leaf = &pki.expired;
                break;
            case Certificate::UnknownCa:
                leaf = &pki.unknownCaLeaf;
                break;
            case Certificate::SelfSigned:
                leaf = &pki.selfSigned;
                break;
        }
        _ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_min_proto_version(_ctx, _opt.tlsMinVersion);
        SSL_CTX_set_max_proto_version(_ctx, _opt.tlsMaxVersion);
        SSL_CTX_use_certificate(_ctx, leaf->cert);
        SSL_CTX_use_PrivateKey(_ctx, leaf->key);
        _ssl = SSL_new(_ctx);
        _in = BIO_new(BIO_s_mem());
        _out = BIO_new(BIO_s_mem());
        // The handshake travels inside TDS packets, so OpenSSL gets memory buffers instead of the
        // socket. They belong to _ssl from here on and are freed with it.
        SSL_set_bio(_ssl, _in, _out);
        SSL_set_accept_state(_ssl);
        for (;;) {
            std::uint8_t type;
            Bytes flight;
            readMessage(type, flight);
            if (type != 0x12) throw ConnectionEnded{};
            BIO_write(_in, flight.data(), static_cast<int>(flight.size()));
            int rc = SSL_do_handshake(_ssl);
            Bytes answer;
            std::uint8_t chunk[16384];
            int n;
            while ((n = BIO_read(_out, chunk, sizeof chunk)) > 0)
                answer.insert(answer.end(), chunk, chunk + n);
            // A result other than 1 is normal while more client data is needed; any other error
            // means the handshake has failed.
            const bool refused = rc != 1 && SSL_get_error(_ssl, rc) != SSL_ERROR_WANT_READ;
            if (!answer.empty()) {
                // A failed handshake's alert goes out in a TDS packet, as bare bytes or not at
                // all, as the options script it.
                if (!refused || _opt.tlsRefusal == TlsRefusal::Wrapped)
                    sendFramed(frame(0x12, answer, 4096));
                else if (_opt.tlsRefusal == TlsRefusal::Bare)
                    rawWrite(answer.data(), answer.size());
            }
            // Tested after the answer is sent, because the client still needs the server's last
            // handshake bytes.
            if (rc == 1) break;
            if (refused) throw ConnectionEnded{};
        }
        // From here on readExact() and writeStream() go through OpenSSL.
        _tls = true;
    }

    void login(const Bytes& p) {
        Login l;
        l.connection = _id;
        l.overTls = _tls;
        l.tdsVersion = rd32(p, 4);
        l.packetSize = rd32(p, 8);
        // Fixed places in the message hold pairs: a byte offset from the payload's start and a
        // length in characters.
        auto field = [&](std::size_t at) { return ucs2At(p, rd16(p, at), rd16(p, at + 2)); };
        l.host = field(36);
        l.user = field(40);
        Bytes pw(p.begin() + rd16(p, 44), p.begin() + rd16(p, 44) + 2 * rd16(p, 46));
        for (auto& b : pw) {
            // Undoes the client's scrambling, a swap of half-bytes and then an XOR: B3 becomes 16
            // and then 61, the letter a.
            b ^= 0xA5;
            b = static_cast<std::uint8_t>((b << 4) | (b >> 4));
        }
        l.password = ucs2Of(pw);
        l.app = field(48);
        l.server = field(52);
        l.database = field(68);
        {
            std::lock_guard lock(_srv.mutex);
            // Logged before the answer, so refused logins are counted as well.
            _srv.logins.push_back(l);
        }
        Reply r;
        if (_opt.loginError) {
            r.error(_opt.loginError, u"Login failed for user '" + l.user + u"'.", 14).done(0x02, 0);
        } else {
            r.envChange(1, _opt.loginDatabase.empty() ? l.database : _opt.loginDatabase, u"master");
            r.raw({0xE3, 0x08, 0x00, 0x07, 0x05, 0x09, 0x04, 0xD0, 0x00, 0x34, 0x00});  // collation
            if (_opt.loginInfo) r.info(5701, u"Changed database context to '" + l.database + u"'.");
            if (!_opt.loginPacketSize.empty()) r.envChange(4, _opt.loginPacketSize, u"4096");
            const std::uint32_t v = _opt.loginTdsVersion;  // high byte first
            // The closing 7 is the number of characters in the name added below; change both
            // together.
            Bytes ack = {0x01,
                         static_cast<std::uint8_t>(v >> 24),
                         static_cast<std::uint8_t>(v >> 16),
                         static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v),
                         7};
            for (char16_t c : std::u16string(u"fixture"))
                ack.insert(ack.end(), {static_cast<std::uint8_t>(c), 0});
            ack.insert(ack.end(), {0x0F, 0x00, 0x07, 0xD0});
            // The upper length byte is fixed at 0, so the block must stay under 256 bytes; it has
            // 24 now.
            r.raw({0xAD, static_cast<std::uint8_t>(ack.size()), 0x00}).raw(ack);
            if (_opt.loginFeatureExtAck) r.raw({0xAE, 0x04, 0x01, 0x00, 0x00, 0x00, 0x01, 0xFF});
            r.done(0, 0);
        }
        // Sent at 4096 because a negotiated packet size takes effect only after this answer.
        sendFramed(frame(0x04, r.bytes(), 4096));
        if (_opt.loginError) throw ConnectionEnded{};
        std::u16string size = _opt.loginPacketSize;
        int negotiated = 0;
        // A character that is not a digit makes the number negative, and later digits cannot bring
        // it back. So "8192" is used, while "100", "x5" and an empty text fall back to 4096.
        for (char16_t c : size)
            negotiated =
                c >= u'0' && c <= u'9' && negotiated < 100000 ? negotiated * 10 + (c - u'0') : -1;
        _packetSize =
            negotiated >= 512 && negotiated <= 32767 ? static_cast<std::size_t>(negotiated) : 4096;
    }

    void handle(std::uint8_t type, const Bytes& payload) {
        Request req;
        req.packetType = type;
        req.connection = _id;
        req.payload = payload;
        Cursor c{payload};
        if (type == 0x01 || type == 0x03) {
            // These two message types begin with a block of headers whose total includes its own 4
            // bytes. A single header of 18 bytes makes a total of 22.
            std::uint32_t total = c.u32();
            while (c.at < total) {
                std::size_t start = c.at;
                std::uint32_t len = c.u32();
                std::uint16_t htype = c.u16();
                if (htype == 2) req.transactionDescriptor = le(payload, c.at, 8);
                // Each header is at least its own length and type, 6 bytes; a zero here would
                // repeat the loop without end.
                if (len < 6) throw ConnectionEnded{};
                c.at = start + len;
            }
            c.at = total;
        }
        if (type == 0x01) {
            req.kind = Request::Kind::Batch;
            req.sql = ucs2At(payload, c.at, (payload.size() - c.at) / 2);
        } else if (type == 0x03) {
            req.kind = Request::Kind::Rpc;
            std::uint16_t nameLen = c.u16();
            // A name length of 0xFFFF means a procedure number follows in place of a name.
            if (nameLen == 0xFFFF)
                req.procId = c.u16();
            else {
                req.procName = ucs2At(payload, c.at, nameLen);
                c.at += 2u * nameLen;
            }
            c.u16();  // option flags
            std::vector<Param> args;
            while (!c.done()) {
                Param p;
                std::uint8_t n = c.u8();
                p.name = ucs2At(payload, c.at, n);
                c.at += 2u * n;
                p.status = c.u8();
                readParam(c, p);
                args.push_back(std::move(p));
            }
            // This procedure takes the statement first and its parameter declaration second, so
            // only later arguments count as parameters: four arguments leave two. The minimum
            // keeps the range valid when just one was sent.
            if (req.procId == 10 && !args.empty()) {
                if (auto* s = std::get_if<std::u16string>(&args[0].value)) req.sql = *s;
                if (args.size() > 1)
                    if (auto* d = std::get_if<std::u16string>(&args[1].value)) req.declaration = *d;
                req.params.assign(args.begin() + std::min<std::ptrdiff_t>(
                                                     2, static_cast<std::ptrdiff_t>(args.size())),
                                  args.end());
            } else {
                req.params = std::move(args);
            }
        }
        Handler handler;
        {
            std::lock_guard lock(_srv.mutex);
            // Logged before the handler runs, so a test can see a request whose answer is held
            // back.
            _srv.requests.push_back(req);
            // Copied so that it runs without the lock; a handler can then call requests() or
            // setHandler() without a deadlock.
            handler = _srv.handler;
        }
        Reply reply;
        if (handler)
            handler(req, reply);
        else
            TdsServer::defaultHandler(req, reply);
        // Never answers: input is read and thrown away until the client closes, which ends the
        // connection by exception.
        if (reply.stalls()) {
            std::uint8_t sink[4096];
            for (;;) rawReadSome(sink, sizeof sink);
        }
        // A handler that adds nothing still gets an answer sent, so the client does not wait for
        // one.
        if (reply.bytes().empty() && !reply.endlessMore()) reply.done(0, 0);
        // The reply's own size wins, then the server option, then the size agreed at login.
        std::size_t size = reply.packetSizeOverride()
                               ? reply.packetSizeOverride()
                               : (_opt.answerPacketSize ? _opt.answerPacketSize : _packetSize);
        // Packets end at the reply's breaks; the last ends the message unless it is endless.
        const Bytes& all = reply.bytes();
        const bool endless = static_cast<bool>(reply.endlessMore());
        Bytes framed;
        std::size_t from = 0;
        // Breaks are byte positions in the reply: 10 bytes with a break at 4 become the pieces 0
        // to 4 and 4 to 10, and only the last carries the end mark.
        std::vector<std::size_t> ends = reply.packetBreaks();
        ends.push_back(all.size());
        for (std::size_t i = 0; i < ends.size(); ++i) {
            // A break that lies before the previous one gives an empty piece instead of a backward
            // range.
            const std::size_t to = std::max(from, ends[i]);
            const bool last = i + 1 == ends.size();
            Bytes piece(all.begin() + static_cast<std::ptrdiff_t>(from),
                        all.begin() + static_cast<std::ptrdiff_t>(to));
            Bytes packets = frameMessage(piece, size, reply.answerPacketType(), last && !endless);
            framed.insert(framed.end(), packets.begin(), packets.end());
            from = to;
        }
        sendFramed(framed, reply.closeAfterBytes());
        if (reply.closeAfterBytes() != SIZE_MAX) {
            ::shutdown(_fd, SHUT_RDWR);
            throw ConnectionEnded{};
        }
        if (endless) {
            // The copy keeps the reply's settings. Each round empties it, lets the callback fill
            // it and sends packets without an end mark.
            Reply more = reply;
            for (;;) {  // until the client goes and a write fails
                more.clearBytes();
                reply.endlessMore()(more);
                sendFramed(frameMessage(more.bytes(), size, reply.answerPacketType(), false));
            }
        }
    }

    TdsServer::Impl& _srv;
    int _fd;
    int _id;
    ServerOptions _opt;
    SSL_CTX* _ctx = nullptr;
    SSL* _ssl = nullptr;
    // Encrypted bytes from the client go into _in, and those for the client come out of _out; both
    // are owned by _ssl.
    BIO* _in = nullptr;
    BIO* _out = nullptr;
    bool _tls = false;
    std::size_t _packetSize = 4096;
};

}  // namespace

void TdsServer::Impl::serve(int fd, int id) {
    // Options are copied as the connection starts, so setOptions() affects later connections only.
    ServerOptions snapshot;
    {
        std::lock_guard lock(mutex);
        snapshot = options;
    }
    try {
        Conn(*this, fd, id, snapshot).run();
    } catch (const ConnectionEnded&) {
    } catch (const std::exception& e) {
        // An exception that left the thread would end the whole program, so it is reported and the
        // connection closed.
        std::fprintf(stderr, "tds fixture: connection %d: %s\n", id, e.what());
    }
    ::shutdown(fd, SHUT_RDWR);
    std::function<void(int)> ended;
    {
        std::lock_guard lock(mutex);
        // Copied under the lock and called outside it, so the callback may use the server's other
        // methods.
        ended = onEnd;
    }
    if (ended) ended(id);
}

void TdsServer::Impl::acceptLoop() {
    for (;;) {
        int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) {
            // The destructor's shutdown makes accept() fail, and this flag tells that apart from a
            // real error.
            if (stopping) return;
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        int one = 1;
        // Small packets leave at once instead of waiting to be merged, so the scripted split into
        // writes has more effect.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex);
        // Catches a client accepted just as the server stops, before a thread is made for it.
        if (stopping) {
            ::close(fd);
            return;
        }
        int id = connectionCount++;
        fds.push_back(fd);
        threads.emplace_back([this, fd, id] { serve(fd, id); });
    }
}

TdsServer::TdsServer(ServerOptions options, Handler handler) : _impl(std::make_unique<Impl>()) {
    _impl->options = std::move(options);
    _impl->handler = std::move(handler);
    // Makes the certificates before any thread starts, so a failure reaches the caller, and a
    // static server is destroyed before them.
    testPki();
    _impl->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so servers running side by side do not clash;
    // getsockname() then reads it back.
    addr.sin_port = 0;
    if (::bind(_impl->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(_impl->listenFd, 16) != 0)
        throw std::runtime_error("tds fixture: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    getsockname(_impl->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    _impl->port = ntohs(addr.sin_port);
    // Started last, since the loop uses the listening socket at once.
    _impl->acceptThread = std::thread([this] { _impl->acceptLoop(); });
}

TdsServer::~TdsServer() {
    // Set before the shutdown, so the accept loop finds it when it wakes. Joining that thread
    // first means no connection is added while the lists are emptied.
    _impl->stopping = true;
    ::shutdown(_impl->listenFd, SHUT_RDWR);
    _impl->acceptThread.join();
    ::close(_impl->listenFd);
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(_impl->mutex);
        for (int fd : _impl->fds) ::shutdown(fd, SHUT_RDWR);
        // Taken out so the joins run without the lock, which the ending threads still need in
        // serve().
        threads.swap(_impl->threads);
    }
    for (auto& t : threads) t.join();
    // Closed only after the threads have ended, as they use these sockets until then.
    for (int fd : _impl->fds) ::close(fd);
}

int TdsServer::port() const {
    return _impl->port;
}
std::string TdsServer::caFile() const {
    return testPki().caFile;
}
// Looked up for each request, so open connections use the new handler from their next request on.
void TdsServer::setHandler(Handler handler) {
    std::lock_guard lock(_impl->mutex);
    _impl->handler = std::move(handler);
}
void TdsServer::setConnectionEndHandler(std::function<void(int)> handler) {
    std::lock_guard lock(_impl->mutex);
    _impl->onEnd = std::move(handler);
}
void TdsServer::setOptions(const ServerOptions& options) {
    std::lock_guard lock(_impl->mutex);
    _impl->options = options;
}
// Like the other log getters, returns a copy that the caller can read while connections go on
// adding.
std::vector<Request> TdsServer::requests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->requests;
}
std::vector<Login> TdsServer::logins() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->logins;
}
std::vector<WireChunk> TdsServer::wire() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->wire;
}
int TdsServer::connections() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->connectionCount;
}
std::vector<int> TdsServer::clientEncryption() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->clientEncryption;
}

// Batches are matched in upper case, from the top, and the first match answers. Text that matches
// nothing gets one row with the value 1, so simple clients need no script.
void TdsServer::defaultHandler(const Request& request, Reply& reply) {
    const std::u16string sql = upper(request.sql);
    if (request.kind == Request::Kind::Rpc) {
        // Echo each parameter: its decoded value and the bytes it arrived as.
        std::vector<ColumnSpec> cols;
        std::vector<Value> vals;
        for (const auto& p : request.params) {
            // Drops the leading @: a parameter @id gives the columns id and id_bytes.
            std::u16string name = p.name.empty() || p.name[0] != u'@' ? p.name : p.name.substr(1);
            cols.push_back(ColumnSpec::nvarchar(name));
            vals.emplace_back(describe(p.value));
            cols.push_back(ColumnSpec::nvarchar(name + u"_bytes"));
            vals.emplace_back(widen(hexOf(p.valueBytes)));
        }
        // A call without parameters still returns a row, since an answer without columns would
        // hold no result set.
        if (cols.empty()) {
            cols.push_back(ColumnSpec::intN(u"value", 4));
            vals.emplace_back(std::int64_t{1});
        }
        reply.columns(cols).row(vals).doneCount(1);
    } else if (sql.rfind(u"SET ", 0) == 0) {
        reply.done(0, 0);  // session options, as clients send after the login
    } else if (sql.rfind(u"BEGIN TRAN", 0) == 0) {
        reply.beginTransaction(0x0102030405060708ULL).done(0, 0);
    } else if (sql.rfind(u"COMMIT", 0) == 0) {
        reply.commitTransaction().done(0, 0);
    } else if (sql.rfind(u"ROLLBACK", 0) == 0) {
        reply.rollbackTransaction().done(0, 0);
    } else if (sql.find(u"ALL_TYPES_FOR_DISSECTOR") != std::u16string::npos) {
        // tshark's dissector reads a null TEXT's absent pointer as present and a variant as TEXT.
        replyAllTypes(reply, {"text_null", "variant_"});
    } else if (sql.find(u"ALL_TYPES") != std::u16string::npos) {
        // Comes after the longer name, which contains this text and would otherwise be answered
        // here.
        replyAllTypes(reply);
    } else if (sql.find(u"RAISE_ERROR") != std::u16string::npos) {
        reply.error(50000, u"scripted error").done(0x02, 0);
    } else {
        reply.columns({ColumnSpec::intN(u"value", 4)}).row({std::int64_t{1}}).doneCount(1);
    }
}

// Wraps the recorded bytes in made-up Ethernet, IP and TCP headers, so a packet analyser can read
// the conversation.
void TdsServer::writePcap(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    // Numbers are written in the machine's own byte order; a reader tells which from the first
    // word of the file.
    auto put32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto put16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    put32(0xa1b2c3d4);
    put16(2);
    put16(4);
    put32(0);
    put32(0);
    put32(65535);
    put32(1);  // Ethernet
    std::map<std::pair<int, bool>, std::uint32_t> seq;
    std::uint32_t tick = 0;
    for (const auto& chunk : wire()) {
        // Cuts chunks to fit usual packet sizes: 3000 bytes become 1400, 1400 and 200.
        for (std::size_t at = 0; at < chunk.bytes.size(); at += 1400) {
            std::size_t n = std::min<std::size_t>(1400, chunk.bytes.size() - at);
            Bytes pkt(14 + 20 + 20, 0);
            pkt[12] = 0x08;  // IPv4
            std::uint8_t* ip = pkt.data() + 14;
            ip[0] = 0x45;
            std::uint16_t total = static_cast<std::uint16_t>(40 + n);
            ip[2] = total >> 8;
            ip[3] = total & 0xFF;
            ip[8] = 64;
            ip[9] = 6;  // TCP
            // The two sides get different addresses, so the direction of a packet shows.
            std::uint8_t cli[4] = {127, 0, 0, 1}, srv[4] = {127, 0, 0, 2};
            std::memcpy(ip + 12, chunk.fromClient ? cli : srv, 4);
            std::memcpy(ip + 16, chunk.fromClient ? srv : cli, 4);
            std::uint32_t sum = 0;
            // The header checksum adds ten 16-bit words, folds the carries back in and inverts the
            // result. Its own two bytes must still be zero at this point.
            for (int i = 0; i < 20; i += 2) sum += (ip[i] << 8) | ip[i + 1];
            while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
            ip[10] = static_cast<std::uint8_t>(~sum >> 8);
            ip[11] = static_cast<std::uint8_t>(~sum & 0xFF);
            std::uint8_t* tcp = ip + 20;
            // Each connection has its own client port, 50003 for connection 3, which keeps the
            // streams apart.
            std::uint16_t cport = static_cast<std::uint16_t>(50000 + chunk.connection),
                          sport = 1433;
            std::uint16_t from = chunk.fromClient ? cport : sport,
                          to = chunk.fromClient ? sport : cport;
            tcp[0] = from >> 8;
            tcp[1] = from & 0xFF;
            tcp[2] = to >> 8;
            tcp[3] = to & 0xFF;
            // Counts the bytes sent so far per connection and direction, from 0; the other
            // direction's count serves as the acknowledgement. A map keeps this reference valid
            // when the next line adds an entry.
            std::uint32_t& s = seq[{chunk.connection, chunk.fromClient}];
            std::uint32_t ack = seq[{chunk.connection, !chunk.fromClient}];
            for (int i = 0; i < 4; ++i) {
                tcp[4 + i] = static_cast<std::uint8_t>(s >> (24 - 8 * i));
                tcp[8 + i] = static_cast<std::uint8_t>(ack >> (24 - 8 * i));
            }
            // Moved on after the header is filled, so a packet carries the position of its first
            // byte: 0, then 1400.
            s += static_cast<std::uint32_t>(n);
            tcp[12] = 0x50;
            tcp[13] = 0x18;  // PSH, ACK
            tcp[14] = 0xFF;
            tcp[15] = 0xFF;
            pkt.insert(pkt.end(), chunk.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       chunk.bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
            // Timestamps go up by one second per packet; they show order, not real time.
            put32(++tick);
            put32(0);
            put32(static_cast<std::uint32_t>(pkt.size()));
            put32(static_cast<std::uint32_t>(pkt.size()));
            std::fwrite(pkt.data(), 1, pkt.size(), f);
        }
    }
    std::fclose(f);
}

}  // namespace tdsfixture
