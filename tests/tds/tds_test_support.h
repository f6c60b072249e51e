#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mssql.h"
#include "tds/tds_buffer.h"
#include "tds/token_stream.h"
#include "tds_fixture.h"
#include "transport/memory_transport.h"

namespace tdstest {

using Bytes = std::vector<std::uint8_t>;

// A server message cut into packets of `packetSize` bytes (header included).
inline Bytes frame(const Bytes& payload, std::size_t packetSize = 4096, std::uint8_t type = 0x04) {
    return tdsfixture::frameMessage(payload, packetSize, type);
}

// Runs `f` and expects a state error with exactly this message.
inline void expectStateError(const std::function<void()>& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no error; expected: " << message;
    } catch (const tds::MssqlStateError& e) {
        EXPECT_EQ(e.message(), message);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other error: " << e.what() << "; expected: " << message;
    }
}

// Decodes one query answer held in memory, read `chunk` bytes at a time.
inline tds::MssqlResult decodeAnswer(const Bytes& framed, std::size_t chunk = 0) {
    tds::ScriptedTransport transport(framed, chunk);
    tds::TdsBuffer buf(&transport);
    buf.setDeadline(tds::Clock::now() + std::chrono::seconds(10));
    return tds::MssqlResult::fromInternal(tds::TokenStream(buf).processQueryResponse());
}

// A fixture server and connections to it that trust its test CA.
class FixtureTest : public ::testing::Test {
protected:
    explicit FixtureTest(tdsfixture::ServerOptions options = {}) : server(options) {}

    tds::MssqlOptions clientOptions() {
        tds::MssqlOptions o;
        o.extraRootsFile = server.caFile();
        o.log = [this](const std::string& line) { logged.push_back(line); };
        return o;
    }
    std::unique_ptr<tds::MssqlConnection> connect(const std::string& host = "127.0.0.1") {
        return connect(clientOptions(), host);
    }
    std::unique_ptr<tds::MssqlConnection> connect(const tds::MssqlOptions& o,
                                                  const std::string& host = "127.0.0.1") {
        return tds::MssqlConnection::connect(host, server.port(), u"cashier_login", u"S3cret-pass",
                                             u"velka", o);
    }

    tdsfixture::TdsServer server;
    std::vector<std::string> logged;
};

}  // namespace tdstest
