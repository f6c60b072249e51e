#pragma once

#include <QString>

class QThreadPool;

// Salted one-way hashing of short secrets (PINs) with scrypt. The text form
// "$scrypt$ln=12,r=8,p=1$<salt>$<hash>" carries its parameters and salt and stays under
// 100 characters.
namespace password_hash {

QString hash(const QString& secret);
bool isHash(const QString& text);
// True when `secret` hashes to `stored`; false for a malformed stored text.
bool verify(const QString& secret, const QString& stored);

// Threads for hashing off the UI thread, each ending as soon as it is idle: OpenSSL frees the
// state a thread keeps for its hashing only when that thread ends, and the global pool's
// threads live on until the program exits, after OpenSSL's own clean-up.
QThreadPool* pool();

}  // namespace password_hash
