/*
 * Builds a small certificate authority in memory, with one leaf for each case a client must accept
 * or refuse. make() creates a key and a certificate and signs it with the given issuer or with
 * itself, so an issuer must be made before its leaves. The constructor also writes the authority
 * and the good leaf to files for peers that read PEM; testPki() shares one set across the process.
 */
#include "tds_certs.h"

#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tdsfixture {

namespace {

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("key generation failed");
    return key;
}

void addExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context lets values such as "hash" and "keyid" be computed from the certificates, so the
    // subject's public key must be set before extensions are added.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension failed");
    // The certificate takes its own copy, so the extension is freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// notBefore/notAfter in seconds from now.
TestPki::Pair make(const char* cn, const char* san, const TestPki::Pair* issuer, bool isCa,
                   long notBefore, long notAfter) {
    // Counts up across calls, so no two certificates from one issuer share a serial number.
    static long serial = 1;
    TestPki::Pair p;
    p.key = newKey();
    p.cert = X509_new();
    // Versions count from zero: 2 means X.509 v3, the one that allows extensions.
    X509_set_version(p.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(p.cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(p.cert), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(p.cert), notAfter);
    X509_set_pubkey(p.cert, p.key);
    X509_NAME* name = X509_get_subject_name(p.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    // Without an issuer the certificate names itself, and is signed with its own key below.
    X509* issuerCert = issuer ? issuer->cert : p.cert;
    X509_set_issuer_name(p.cert, X509_get_subject_name(issuerCert));
    addExt(p.cert, issuerCert, NID_basic_constraints,
           isCa ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExt(p.cert, issuerCert, NID_key_usage,
           isCa ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyAgreement");
    addExt(p.cert, issuerCert, NID_subject_key_identifier, "hash");
    if (issuer) addExt(p.cert, issuerCert, NID_authority_key_identifier, "keyid");
    if (!isCa) addExt(p.cert, issuerCert, NID_ext_key_usage, "serverAuth");
    if (san) addExt(p.cert, issuerCert, NID_subject_alt_name, san);
    // Signing comes last because the signature covers the fields and extensions set above.
    X509_sign(p.cert, issuer ? issuer->key : p.key, EVP_sha256());
    return p;
}

void writeCert(const std::string& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    PEM_write_X509(f, cert);
    std::fclose(f);
}

}  // namespace

TestPki::TestPki() {
    const long day = 86400;
    // A start one day back keeps the certificate valid when two clocks differ a little.
    ca = make("Velka Test CA", nullptr, nullptr, true, -day, 30 * day);
    good = make("localhost", "DNS:localhost,IP:127.0.0.1", &ca, false, -day, 30 * day);
    otherHost = make("db.example.invalid", "DNS:db.example.invalid", &ca, false, -day, 30 * day);
    // Valid from 30 days ago until yesterday; name and issuer match the good leaf, so expiry is
    // the one reason to refuse it.
    expired = make("localhost", "DNS:localhost,IP:127.0.0.1", &ca, false, -30 * day, -day);
    unknownCa = make("Unknown CA", nullptr, nullptr, true, -day, 30 * day);
    unknownCaLeaf =
        make("localhost", "DNS:localhost,IP:127.0.0.1", &unknownCa, false, -day, 30 * day);
    selfSigned = make("localhost", "DNS:localhost,IP:127.0.0.1", nullptr, false, -day, 30 * day);

    char pattern[] = "/tmp/tds-fixture-XXXXXX";
    // mkdtemp() writes the chosen name into pattern itself, hence the local array.
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    dir = pattern;
    caFile = dir + "/ca.pem";
    writeCert(caFile, ca.cert);
    goodCertFile = dir + "/server.pem";
    writeCert(goodCertFile, good.cert);
    goodKeyFile = dir + "/server.key";
    FILE* f = std::fopen(goodKeyFile.c_str(), "w");
    PEM_write_PrivateKey(f, good.key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

TestPki::~TestPki() {
    for (Pair* p : {&ca, &good, &otherHost, &expired, &unknownCa, &unknownCaLeaf, &selfSigned}) {
        X509_free(p->cert);
        EVP_PKEY_free(p->key);
    }
    // The overload with an error code does not throw for a failed removal, which would end the
    // program in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

const TestPki& testPki() {
    // Made on the first call, even when threads race for it, and kept until the program exits.
    static TestPki pki;
    return pki;
}

}  // namespace tdsfixture
