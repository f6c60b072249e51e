/*
 * Turns a secret into self-describing scrypt text and checks a secret against such text. hash()
 * draws a salt and derives with the constants below; verify() parses the stored text and derives
 * again with the parameters found there. Raising kLogN, kR or kP therefore leaves older texts
 * verifiable, while changing kHashLen makes parse() reject them.
 */
#include "password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include "models/app_error.h"

namespace password_hash {
namespace {

// N = 2^12, r = 8: about 4 MiB and ~10 ms a test, so that checking one PIN against every
// user at sign-in stays quick while each guess stays expensive.
constexpr int kLogN = 12;
constexpr int kR = 8;
constexpr int kP = 1;
constexpr int kSaltLen = 16;
constexpr int kHashLen = 32;
const QString kPrefix = QStringLiteral("$scrypt$");

// The Base64 alphabet has no '$', so the separators stay unambiguous. Without padding, 16 salt
// bytes take 22 characters and 32 hash bytes take 43.
const auto kB64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

QByteArray derive(const QByteArray& secret, const QByteArray& salt, int logN, int r, int p) {
    QByteArray out(kHashLen, '\0');
    const uint64_t n = uint64_t{1} << logN;
    // scrypt needs about 128 * N * r bytes and fails above this limit. For ln=12, r=8 that is 4
    // MiB, doubled to 8 MiB, plus 1 MiB of headroom.
    const uint64_t maxMem = 128 * n * static_cast<uint64_t>(r) * 2 + (1 << 20);
    if (EVP_PBE_scrypt(secret.constData(), static_cast<size_t>(secret.size()),
                       reinterpret_cast<const unsigned char*>(salt.constData()),
                       static_cast<size_t>(salt.size()), n, static_cast<uint64_t>(r),
                       static_cast<uint64_t>(p), maxMem,
                       reinterpret_cast<unsigned char*>(out.data()), kHashLen) != 1) {
        throw AppError("PIN hashing failed");
    }
    return out;
}

struct Parsed {
    int logN = 0, r = 0, p = 0;
    QByteArray salt, hash;
};

// May leave `out` partly filled when it answers false, so use it only after true.
bool parse(const QString& text, Parsed& out) {
    if (!text.startsWith(kPrefix)) return false;
    const QStringList parts = text.mid(kPrefix.size()).split(u'$');
    if (parts.size() != 3) return false;
    const QStringList params = parts[0].split(u',');
    if (params.size() != 3) return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    if (!params[0].startsWith(QStringLiteral("ln=")) ||
        !params[1].startsWith(QStringLiteral("r=")) ||
        !params[2].startsWith(QStringLiteral("p="))) {
        return false;
    }
    out.logN = params[0].mid(3).toInt(&ok1);
    out.r = params[1].mid(2).toInt(&ok2);
    out.p = params[2].mid(2).toInt(&ok3);
    // The bounds keep the shift in derive() valid and cap the work a stored text can ask for.
    if (!ok1 || !ok2 || !ok3 || out.logN < 1 || out.logN > 20 || out.r < 1 || out.r > 32 ||
        out.p < 1 || out.p > 16) {
        return false;
    }
    auto salt = QByteArray::fromBase64Encoding(parts[1].toLatin1(), kB64);
    auto hash = QByteArray::fromBase64Encoding(parts[2].toLatin1(), kB64);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashLen) return false;
    out.salt = salt.decoded;
    out.hash = hash.decoded;
    return true;
}

}  // namespace

QString hash(const QString& secret) {
    QByteArray salt(kSaltLen, '\0');
    // A fresh salt gives equal secrets different texts, so compare through verify() and not by
    // text.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltLen) != 1) {
        throw AppError("No random source for PIN hashing");
    }
    const QByteArray h = derive(secret.toUtf8(), salt, kLogN, kR, kP);
    return kPrefix + QStringLiteral("ln=%1,r=%2,p=%3$").arg(kLogN).arg(kR).arg(kP) +
           QString::fromLatin1(salt.toBase64(kB64)) + u'$' + QString::fromLatin1(h.toBase64(kB64));
}

bool isHash(const QString& text) {
    Parsed p;
    return parse(text, p);
}

bool verify(const QString& secret, const QString& stored) {
    Parsed p;
    if (!parse(stored, p)) return false;
    const QByteArray h = derive(secret.toUtf8(), p.salt, p.logN, p.r, p.p);
    // Takes the same time wherever the bytes differ. parse() has made sure that the stored hash is
    // kHashLen long.
    return CRYPTO_memcmp(h.constData(), p.hash.constData(), kHashLen) == 0;
}

QThreadPool* pool() {
    // The application object owns the pool. Once that is destroyed the pointer reads null, and the
    // next call makes a new pool.
    static QPointer<QThreadPool> threads;
    if (!threads) {
        threads = new QThreadPool(QCoreApplication::instance());
        threads->setExpiryTimeout(0);
    }
    return threads;
}

}  // namespace password_hash
