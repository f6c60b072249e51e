/*
 * Protects small secrets as byte strings and hands out the protector in use. Callers get it from
 * dataProtector, which prefers an installed override and otherwise builds the platform's default
 * on first need and keeps it. The key-file protector loads its key lazily: protect may create the
 * key file, while unprotect only reads an existing one. Failure to protect throws AppError,
 * whereas unprotect answers any failure with nullopt. One mutex guards the shared pointers, and
 * another, inside each key-file protector, guards its cached key.
 */
#include "data_protection.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include "models/app_error.h"
#include "paths.h"

#ifdef _WIN32
#include <windows.h>

// Needs the types of windows.h, so it comes after it.
#include <wincrypt.h>
#endif

namespace {

// Protected data is laid out as magic (4 bytes), nonce (12), ciphertext (as long as the plain
// text) and tag (16), so 5 plain bytes become 37. Changing any of these sizes makes stored secrets
// unreadable.
const QByteArray kMagic = QByteArrayLiteral("VPS1");
constexpr int kKeyLen = 32;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;

class KeyFileProtector final : public DataProtector {
public:
    explicit KeyFileProtector(QString keyFile) : _keyFile(std::move(keyFile)) {}

    QByteArray protect(const QByteArray& plain) override {
        const QByteArray key = loadKey(true);
        // GCM must never use a nonce twice with one key, so each call draws a new one. It is not
        // secret and travels in front of the ciphertext.
        QByteArray nonce(kNonceLen, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceLen) != 1) {
            throw AppError("No random source for protecting a secret");
        }
        QByteArray out = kMagic + nonce;
        QByteArray cipher(plain.size(), '\0');
        QByteArray tag(kTagLen, '\0');
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int len = 0;
        // The order matters: the cipher is chosen first, then the nonce length, and only then are
        // key and nonce set. The tag exists only after the final step. The chain stops at the
        // first failure, including a null context, which the free call below accepts.
        bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) &&
                  EVP_EncryptInit_ex(ctx, nullptr, nullptr, ukey(key), unonce(nonce)) &&
                  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                                    reinterpret_cast<const unsigned char*>(plain.constData()),
                                    static_cast<int>(plain.size())) &&
                  EVP_EncryptFinal_ex(ctx, nullptr, &len) &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, tag.data());
        EVP_CIPHER_CTX_free(ctx);
        if (!ok) throw AppError("Protecting a secret failed");
        return out + cipher + tag;
    }

    std::optional<QByteArray> unprotect(const QByteArray& data) override {
        // The shortest valid input is 32 bytes, an empty secret with its magic, nonce and tag.
        // Anything shorter would give the slices below a negative length.
        if (data.size() < kMagic.size() + kNonceLen + kTagLen || !data.startsWith(kMagic)) {
            return std::nullopt;
        }
        QByteArray key;
        try {
            key = loadKey(false);
        } catch (const AppError&) {
            // An unreadable or damaged key file counts as data that cannot be opened, so callers
            // of unprotect need not handle AppError for it.
            return std::nullopt;
        }
        if (key.isEmpty()) return std::nullopt;
        const QByteArray nonce = data.mid(kMagic.size(), kNonceLen);
        // For 37 bytes the ciphertext starts at 16 and is 37 - 4 - 12 - 16 = 5 bytes long.
        const QByteArray cipher =
            data.mid(kMagic.size() + kNonceLen, data.size() - kMagic.size() - kNonceLen - kTagLen);
        QByteArray tag = data.right(kTagLen);
        QByteArray plain(cipher.size(), '\0');
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int len = 0;
        // The tag has to be set before the final step, which checks it. Until then the bytes in
        // plain are unverified, so they are returned only when the whole chain succeeds.
        bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) &&
                  EVP_DecryptInit_ex(ctx, nullptr, nullptr, ukey(key), unonce(nonce)) &&
                  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                                    reinterpret_cast<const unsigned char*>(cipher.constData()),
                                    static_cast<int>(cipher.size())) &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) &&
                  EVP_DecryptFinal_ex(ctx, nullptr, &len) > 0;
        EVP_CIPHER_CTX_free(ctx);
        if (!ok) return std::nullopt;
        return plain;
    }

private:
    static const unsigned char* ukey(const QByteArray& k) {
        return reinterpret_cast<const unsigned char*>(k.constData());
    }
    static const unsigned char* unonce(const QByteArray& n) {
        return reinterpret_cast<const unsigned char*>(n.constData());
    }

    // Returns the key, from memory after the first success, so later changes to the file go
    // unnoticed by this object. Without a key file, the result is empty unless create is set.
    QByteArray loadKey(bool create) {
        QMutexLocker lock(&_mutex);
        if (!_key.isEmpty()) return _key;
        QFile f(_keyFile);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly)) throw AppError("Cannot read the secret key file");
            const QByteArray k = f.readAll();
            // A file of the wrong size is an error and is not replaced: a new key could not open
            // anything protected with the old one.
            if (k.size() != kKeyLen) throw AppError("The secret key file is damaged");
            _key = k;
            return _key;
        }
        if (!create) return {};
        const QString dir = QFileInfo(_keyFile).absolutePath();
        // The folder must exist before QSaveFile can open its temporary file there.
        if (!QDir().mkpath(dir)) throw AppError("Cannot create the folder of the secret key");
        QFile::setPermissions(
            dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QByteArray k(kKeyLen, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(k.data()), kKeyLen) != 1) {
            throw AppError("No random source for the secret key");
        }
        // QSaveFile puts the file in place only on commit, so an interrupted write leaves no
        // partial key behind. The key is cached only after that, so nothing gets protected with a
        // key that was not saved.
        QSaveFile out(_keyFile);
        if (!out.open(QIODevice::WriteOnly)) throw AppError("Cannot write the secret key file");
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(k);
        if (!out.commit()) throw AppError("Cannot write the secret key file");
        QFile::setPermissions(_keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        _key = k;
        return _key;
    }

    QString _keyFile;
    QMutex _mutex;
    QByteArray _key;
};

#ifdef _WIN32
class WindowsProtector final : public DataProtector {
public:
    QByteArray protect(const QByteArray& plain) override {
        // The API takes a non-const pointer even for input, hence the cast.
        DATA_BLOB in{static_cast<DWORD>(plain.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(plain.constData()))};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) {
            throw AppError("Protecting a secret failed");
        }
        // The system allocated the result, so it is copied before LocalFree releases it.
        QByteArray r(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
        LocalFree(out.pbData);
        return r;
    }
    std::optional<QByteArray> unprotect(const QByteArray& data) override {
        DATA_BLOB in{static_cast<DWORD>(data.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(data.constData()))};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) {
            return std::nullopt;
        }
        QByteArray r(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
        LocalFree(out.pbData);
        return r;
    }
};
#endif

QMutex g_mutex;
std::shared_ptr<DataProtector> g_override;
std::shared_ptr<DataProtector> g_default;
QString g_defaultKeyFile;

}  // namespace

std::shared_ptr<DataProtector> makeKeyFileProtector(const QString& keyFile) {
    return std::make_shared<KeyFileProtector>(keyFile);
}

// Returns a shared pointer, so a protector already handed out stays alive when another replaces
// it. The lock is held throughout and is not recursive, so nothing called from here may call back
// into this function.
std::shared_ptr<DataProtector> dataProtector() {
    QMutexLocker lock(&g_mutex);
    if (g_override) return g_override;
#ifdef _WIN32
    if (!g_default) g_default = std::make_shared<WindowsProtector>();
#else
    // The key follows the secrets folder, which tests move with the documents folder.
    const QString keyFile = QDir(paths::secretsDir()).filePath(QStringLiteral("secret.key"));
    // A changed path gets a new protector, because the old one may have cached the key of the
    // previous folder.
    if (!g_default || keyFile != g_defaultKeyFile) {
        g_default = makeKeyFileProtector(keyFile);
        g_defaultKeyFile = keyFile;
    }
#endif
    return g_default;
}

void setDataProtectorForTesting(std::shared_ptr<DataProtector> protector) {
    QMutexLocker lock(&g_mutex);
    // The default is left alone, so clearing the override brings back the same object with its
    // cached key.
    g_override = std::move(protector);
}
