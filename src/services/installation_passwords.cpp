/*
 * Checks and changes two passwords kept as hashes in one JSON file, with a built-in default for a
 * kind that has no entry. Checking and changing both start with readFile, which reads the file
 * afresh and throws when it is unreadable or damaged. Only a missing file or entry therefore
 * brings a default into force, never a broken one.
 */
#include "installation_passwords.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <optional>

#include "models/app_error.h"
#include "platform/password_hash.h"
#include "platform/paths.h"

namespace installation_passwords {
namespace {

const char* keyOf(Kind kind) {
    return kind == Kind::Supervisor ? "supervisor" : "maintenance";
}

// The file's object, or nullopt when there is no file. Each value is a hash.
std::optional<QJsonObject> readFile() {
    const QString path = paths::installationPasswordsFile();
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw AppError(QStringLiteral("%1 is damaged; the passwords cannot be checked").arg(path));
    }
    const QJsonObject object = doc.object();
    // Both entries are checked whichever kind was asked for, so one bad hash stops both. A missing
    // key is allowed, a JSON null is not.
    for (const Kind kind : {Kind::Supervisor, Kind::Maintenance}) {
        const QJsonValue v = object.value(QLatin1String(keyOf(kind)));
        if (!v.isUndefined() && !(v.isString() && password_hash::isHash(v.toString()))) {
            throw AppError(
                QStringLiteral("%1 is damaged; the passwords cannot be checked").arg(path));
        }
    }
    return object;
}

}  // namespace

QString installedDefault(Kind kind) {
    return kind == Kind::Supervisor ? QStringLiteral("qolt7w41BRAVE") : QStringLiteral("qolt7w41");
}

bool isInstalledDefault(Kind kind) {
    const std::optional<QJsonObject> stored = readFile();
    // Tells whether an entry exists, not what it holds: a password changed to the default's own
    // text counts as changed.
    return !stored || !stored->contains(QLatin1String(keyOf(kind)));
}

bool verify(Kind kind, const QString& typed) {
    const std::optional<QJsonObject> stored = readFile();
    const QJsonValue hash =
        stored ? stored->value(QLatin1String(keyOf(kind))) : QJsonValue(QJsonValue::Undefined);
    if (hash.isUndefined()) return typed == installedDefault(kind);
    return password_hash::verify(typed, hash.toString());
}

void change(Kind kind, const QString& next) {
    if (next.isEmpty()) throw AppError(QStringLiteral("The new password cannot be empty"));
    // Starting from the stored object keeps the other kind's hash, and a damaged file throws here
    // instead of being overwritten.
    QJsonObject object = readFile().value_or(QJsonObject());
    object.insert(QLatin1String(keyOf(kind)), password_hash::hash(next));

    const QString path = paths::installationPasswordsFile();
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
    // leaves the old passwords in force.
    QSaveFile file(path);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly)) {
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
    // Set before the write, so the hashes go into a file already narrowed to its owner.
    file.setPermissions(ownerOnly);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
    QFile::setPermissions(path, ownerOnly);
}

}  // namespace installation_passwords
