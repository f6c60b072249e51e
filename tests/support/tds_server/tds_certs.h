#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace tdsfixture {

// Certificates made when the fixture starts, so nothing committed can expire: a test CA,
// leaves it signed (localhost and 127.0.0.1; another host; one already expired), a leaf of
// a CA no client trusts, and a self-signed one.
struct TestPki {
    TestPki();
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    struct Pair {
        X509* cert = nullptr;
        EVP_PKEY* key = nullptr;
    };
    Pair ca, good, otherHost, expired, unknownCa, unknownCaLeaf, selfSigned;
    std::string dir;     // a fresh temporary folder holding the PEM files
    std::string caFile;  // the test CA
    // The good leaf and its key, for peers that want files.
    std::string goodCertFile, goodKeyFile;
};

const TestPki& testPki();

}  // namespace tdsfixture
