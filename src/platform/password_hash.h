#pragma once

#include <QString>

// Salted one-way hashing of short secrets (PINs) with scrypt. The text form
// "$scrypt$ln=12,r=8,p=1$<salt>$<hash>" carries its parameters and salt and stays under
// 100 characters.
namespace password_hash {

QString hash(const QString& secret);
bool isHash(const QString& text);
// True when `secret` hashes to `stored`; false for a malformed stored text.
bool verify(const QString& secret, const QString& stored);

}  // namespace password_hash
