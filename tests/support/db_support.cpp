#include "db_support.h"

int rowCount(Store& db, const QString& table) {
    return db.rawQuery("SELECT COUNT(*) AS n FROM " + quoteIdentifier(table))
        .front()
        .value(u"n")
        .toInt();
}

QStringList tableRows(Store& db, const QString& table) {
    QStringList out;
    for (const Row& r :
         db.rawQuery("SELECT * FROM " + quoteIdentifier(table) + " ORDER BY rowid")) {
        out << rowToDebugString(r);
    }
    return out;
}

QStringList storeSnapshot(Store& db) {
    QStringList out;
    for (const Row& t :
         db.rawQuery("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const QString name = t.value(u"name").toString();
        for (const QString& r : tableRows(db, name)) out << name + r;
    }
    return out;
}

quint32 crashSeed(quint32 fallback) {
    return qEnvironmentVariableIsSet("VELKA_CRASH_SEED")
               ? static_cast<quint32>(qEnvironmentVariableIntValue("VELKA_CRASH_SEED"))
               : fallback;
}
