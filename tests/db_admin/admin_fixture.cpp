#include "admin_fixture.h"

#include <QFile>

AdminTest::AdminTest() {
    DatabaseHelper::loadDbConfig();
    h.database();
}

int AdminTest::count(const QString& table) {
    return db()->rawQuery("SELECT COUNT(*) AS n FROM " + table).front().value(u"n").toInt();
}

double AdminTest::balance(qint64 accountId) {
    return db()
        ->rawQuery("SELECT balance FROM accounts WHERE id = ?", {accountId})
        .front()
        .value(u"balance")
        .toDouble();
}

QStringList AdminTest::rowsOf(const QString& table) {
    QStringList out;
    for (const Row& r : db()->rawQuery("SELECT * FROM " + table + " ORDER BY rowid")) {
        out << rowToDebugString(r);
    }
    return out;
}

QStringList AdminTest::snapshot() {
    QStringList out;
    for (const Row& t :
         db()->rawQuery("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const QString name = t.value(u"name").toString();
        for (const QString& r : rowsOf(name)) out << name + r;
    }
    return out;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw AppError("cannot write " + path);
    f.write(bytes);
}
