/*
 * Turns a typed connection string into the provider file's JSON, and hides or restores the
 * password in the text shown for it. Reading, masking and unmasking all rest on one splitter,
 * piecesOf, which also records where each value lies. Reading goes on through
 * connectionStringParts, which merges repeated keys, to readConnectionString and providerConfig.
 * Masking and unmasking instead edit the text at the recorded offsets, so spacing, key case and
 * the order of pieces survive. The functions share no state beyond the constant mask.
 */
#include "provider_settings.h"

#include <optional>

#include "models/app_error.h"

using nlohmann::ordered_json;

namespace provider_settings {
namespace {

// One "key=value" piece of a connection string, with where its value lies in the text.
struct Piece {
    QString key;  // trimmed, lower case
    QString value;
    qsizetype valueStart = 0;  // of the trimmed value
    qsizetype valueLength = 0;
};

// Offsets refer to `text` exactly as passed, so they may only be used on an unchanged copy of it.
// Repeated keys stay separate pieces here, which lets masking reach each of them.
QList<Piece> piecesOf(const QString& text) {
    QList<Piece> pieces;
    qsizetype start = 0;
    // With no ";" left, end becomes the text's size and start then passes it, which ends the loop.
    // Empty text makes one pass and yields no pieces.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u';', start);
        if (end < 0) end = text.size();
        // The search may run past this piece and find the "=" of a later one; the eq < end test
        // below rejects that. Only the first "=" splits, so "pwd=a=b" has the value "a=b".
        const qsizetype eq = text.indexOf(u'=', start);
        if (eq >= 0 && eq < end) {
            Piece p;
            p.key = text.mid(start, eq - start).trimmed().toLower();
            // Trimmed by moving both ends, not with trimmed(), because the offsets must point at
            // the value itself: in "Pwd= abc ;" the value starts at 5 and has length 3. A value of
            // spaces alone ends with length 0.
            qsizetype from = eq + 1, to = end;
            while (from < to && text[from].isSpace()) ++from;
            while (to > from && text[to - 1].isSpace()) --to;
            p.valueStart = from;
            p.valueLength = to - from;
            p.value = text.mid(from, to - from);
            pieces.append(p);
        }
        start = end + 1;
    }
    return pieces;
}

// Expects a key already lower-cased by piecesOf. A further password key must also be added to the
// firstOf lists that look the password up, or it would be masked but not read back.
bool isPasswordKey(const QString& key) {
    return key == u"password" || key == u"pwd";
}

// The value of the first of `keys` that the parts hold.
std::optional<QString> firstOf(const QList<std::pair<QString, QString>>& parts,
                               std::initializer_list<const char*> keys) {
    // The order of `keys` decides, not the order in the text: for "server" before "data source",
    // "Data Source=B;Server=A" gives A. A key present with an empty value counts as found and
    // stops the search.
    for (const char* key : keys) {
        for (const auto& [k, v] : parts) {
            if (k == QLatin1String(key)) return v;
        }
    }
    return std::nullopt;
}

// A whole number, or 1433.
int portOr1433(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : 1433;
}

}  // namespace

QList<std::pair<QString, QString>> connectionStringParts(const QString& text) {
    QList<std::pair<QString, QString>> parts;
    for (const Piece& p : piecesOf(text)) {
        // A repeated key keeps its first position and takes the latest value: "a=1;b=2;A=3" gives
        // a=3, then b=2.
        auto it = std::find_if(parts.begin(), parts.end(),
                               [&](const auto& part) { return part.first == p.key; });
        if (it != parts.end()) {
            it->second = p.value;
        } else {
            parts.append({p.key, p.value});
        }
    }
    return parts;
}

SqlServerFields readConnectionString(const QString& connectionString) {
    const auto parts = connectionStringParts(connectionString);
    SqlServerFields f;
    if (const auto server = firstOf(parts, {"server", "data source"})) {
        f.host = *server;
        const qsizetype comma = server->indexOf(u',');
        // "db1 , 1450" gives host "db1" and port 1450. The host is trimmed again because piecesOf
        // removed only the outer spaces, and text after a second comma is ignored.
        if (comma >= 0) {
            f.host = server->left(comma).trimmed();
            f.port = portOr1433(server->mid(comma + 1).section(u',', 0, 0));
        }
    }
    // Must come after the server is read, so that a separate "port" key overrides the port after
    // the comma.
    if (const auto port = firstOf(parts, {"port"})) f.port = portOr1433(*port);
    // value_or falls back only when neither key is present, so "Database=" gives an empty name and
    // not the default.
    f.database = firstOf(parts, {"database", "initial catalog"}).value_or(f.database);
    f.user = firstOf(parts, {"user id", "uid", "user"}).value_or(QString());
    f.password = firstOf(parts, {"password", "pwd"}).value_or(QString());
    return f;
}

// `language` only selects the wording of the error. A provider other than "sql_server" is written
// as "sqlite", and ordered_json keeps the members in the order they are set here.
ordered_json providerConfig(const QString& provider, const QString& connectionString,
                            const QString& language) {
    const QString text = connectionString.trimmed();
    const bool sqlServer = provider == u"sql_server";
    if (sqlServer && text.isEmpty()) {
        throw AppError(language == u"ar"
                           ? QStringLiteral("سلسلة الاتصال لا يمكن أن تكون فارغة لـ SQL Server!")
                           : QStringLiteral("Connection string cannot be empty for SQL Server!"));
    }
    // For SQLite the text is not parsed, so the members are the struct's defaults, yet the trimmed
    // text is still stored as connection_string.
    const SqlServerFields f = sqlServer ? readConnectionString(text) : SqlServerFields();
    ordered_json server = ordered_json::object();
    server["host"] = f.host.toStdString();
    server["port"] = f.port;
    server["user"] = f.user.toStdString();
    server["password"] = f.password.toStdString();
    server["database"] = f.database.toStdString();
    server["connection_string"] = text.toStdString();
    ordered_json config = ordered_json::object();
    config["provider"] = sqlServer ? "sql_server" : "sqlite";
    config["sql_server"] = server;
    return config;
}

QString maskPassword(const QString& connectionString) {
    QString out = connectionString;
    const QList<Piece> pieces = piecesOf(connectionString);
    // From the end, so the offsets of the pieces before stay right.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        // An empty password is left empty; a mask there would suggest that one is stored.
        if (isPasswordKey(it->key) && it->valueLength > 0) {
            out.replace(it->valueStart, it->valueLength, kMask);
        }
    }
    return out;
}

// Works on the text as edited, so a changed server or user is kept while the mask is swapped for
// the stored password.
QString unmaskPassword(const QString& fieldText, const QString& storedConnectionString) {
    const auto stored = connectionStringParts(storedConnectionString);
    const std::optional<QString> storedPassword = firstOf(stored, {"password", "pwd"});
    QString out = fieldText;
    const QList<Piece> pieces = piecesOf(fieldText);
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        // Only a value that is exactly the mask is replaced; "****1" counts as newly typed.
        if (!isPasswordKey(it->key) || it->value != kMask) continue;
        // The same key is tried first, then either password key, so renaming "Password" to "Pwd"
        // in the field still finds the secret. Without a stored password the mask stays in the
        // text. The temporary Latin-1 bytes live until firstOf has returned its own copy.
        std::optional<QString> original = firstOf(stored, {it->key.toLatin1().constData()});
        if (!original) original = storedPassword;
        if (original) out.replace(it->valueStart, it->valueLength, *original);
    }
    return out;
}

}  // namespace provider_settings
