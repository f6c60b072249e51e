#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <utility>

// What the settings screen writes into the provider file: the provider and the SQL Server
// members read from a connection string. The connection itself is made from the stored
// connection string again when the store opens.
namespace provider_settings {

// The SQL Server members of the provider file.
struct SqlServerFields {
    QString host = QStringLiteral("localhost");
    int port = 1433;
    QString user;
    QString password;
    QString database = QStringLiteral("velka_pos");

    bool operator==(const SqlServerFields&) const = default;
};

// The pieces of a connection string: cut at ";", a piece without "=" skipped, the key (before
// the first "=") trimmed and lower-cased, the value (the rest) trimmed with its case kept. A
// later piece of the same key replaces the earlier one.
QList<std::pair<QString, QString>> connectionStringParts(const QString& text);

// The members the provider file stores for `connectionString`: host and port from "server"
// or "data source" ("host,port"), then a "port" key; "database" or "initial catalog"; "user
// id", "uid" or "user"; "password" or "pwd". Absent keys give the defaults; a present key
// with an empty value gives the empty text.
SqlServerFields readConnectionString(const QString& connectionString);

// The whole provider file for `provider` ("sqlite" or "sql_server") and the connection
// string as typed: trimmed; for SQL Server the members read from it, for SQLite the
// defaults with an empty user and password. Throws AppError with the screen's message when
// SQL Server is chosen with an empty connection string.
nlohmann::ordered_json providerConfig(const QString& provider, const QString& connectionString,
                                      const QString& language);

// The text shown in the connection string field: the password's value as "****", so the
// stored secret never appears on the screen. The rest of the text is kept as it stands.
QString maskPassword(const QString& connectionString);
// The connection string to store for what the field holds: a password still shown as
// "****" takes the stored connection string's password back; anything typed is kept.
QString unmaskPassword(const QString& fieldText, const QString& storedConnectionString);

inline const QString kMask = QStringLiteral("****");

}  // namespace provider_settings
