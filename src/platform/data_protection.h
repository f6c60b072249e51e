#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Protection of secrets for the current user. On Windows this is the per-user data
// protection of the system; elsewhere AES-256-GCM with a per-user key file that only its
// owner can read. Tests may install their own.
class DataProtector {
public:
    virtual ~DataProtector() = default;
    // Throws AppError when the secret cannot be protected.
    virtual QByteArray protect(const QByteArray& plain) = 0;
    // nullopt when the bytes are not something this protector made (for example a plain
    // value written by hand) or were altered.
    virtual std::optional<QByteArray> unprotect(const QByteArray& protectedBytes) = 0;
};

// The protector in use: the platform's own unless a test installed another.
std::shared_ptr<DataProtector> dataProtector();
void setDataProtectorForTesting(std::shared_ptr<DataProtector> protector);  // null: default

// AES-256-GCM with the key in `keyFile` (32 random bytes, created with owner-only access
// when missing).
std::shared_ptr<DataProtector> makeKeyFileProtector(const QString& keyFile);
