/*
 * Opens the seeded store for the database administration tests and reads it back as counts,
 * balances and text rows that can be compared before and after an operation.
 */
#include "admin_fixture.h"

#include <QFile>

AdminTest::AdminTest() {
    // The configuration names the provider, so it is read before the store is opened.
    DatabaseHelper::loadDbConfig();
    h.database();
}

int AdminTest::count(const QString& table) {
    return rowCount(*db(), table);
}

double AdminTest::balance(qint64 accountId) {
    return db()
        ->rawQuery("SELECT balance FROM accounts WHERE id = ?", {accountId})
        .front()
        .value(u"balance")
        .toDouble();
}

QStringList AdminTest::rowsOf(const QString& table) {
    return tableRows(*db(), table);
}

QStringList AdminTest::snapshot() {
    return storeSnapshot(*db());
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A missing file and an empty one both give empty bytes.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw AppError("cannot write " + path);
    f.write(bytes);
}
