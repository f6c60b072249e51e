#pragma once

#include <QString>

// The two passwords kept with the installation rather than in the store: the supervisor
// password (asked when a save changes the shop's address or phone) and the maintenance
// password (unlocks the database settings, confirms a factory reset). They live hashed in
// their own file beside the provider file; while the file holds none, the installed default
// holds. Each test costs a hash: call these off the UI thread (password_hash::pool()).
namespace installation_passwords {

enum class Kind { Supervisor, Maintenance };

QString installedDefault(Kind kind);

// True while `kind` is still the installed default (the file holds no password of its own for
// it). Throws AppError as verify does.
bool isInstalledDefault(Kind kind);

// True when `typed` is the password of `kind`, compared exactly (case and blanks count).
// Throws AppError when the file exists but cannot be read or is damaged: nothing is then
// accepted, rather than falling back to the widely known default.
bool verify(Kind kind, const QString& typed);

// Stores `next` as the password of `kind`, hashed; the other password is kept. The file is
// replaced whole and readable by its owner only. Throws AppError on failure (nothing changed).
void change(Kind kind, const QString& next);

}  // namespace installation_passwords
