#include "db_support.h"

#include "services/schema.h"
#include "store/sqlite_store.h"
#include "store_variant.h"

namespace {

// The SQLite file behind the SQL Server variant's store, opened for the test's own reads.
std::shared_ptr<SqliteStore> serverFile() {
    return SqliteStore::open(sqlserver_test::storeFile());
}

// Table and order go into the SQL as they stand, so the caller quotes names that need it.
QStringList rowsOf(Store& db, const QString& table, const QString& order) {
    QStringList out;
    for (const Row& r : db.rawQuery("SELECT * FROM " + table + " ORDER BY " + order)) {
        out << rowToDebugString(r);
    }
    return out;
}

}  // namespace

int rowCount(Store& db, const QString& table) {
    return db.rawQuery("SELECT COUNT(*) AS n FROM " + table).front().value(u"n").toInt();
}

QStringList tableRows(Store& db, const QString& table) {
    // A real server has no rowid, so id gives the order there.
    if (realSqlServerVariant()) return rowsOf(db, table, QStringLiteral("id"));
    if (sqlServerVariant()) return rowsOf(*serverFile(), quoteIdentifier(table), "rowid");
    return rowsOf(db, quoteIdentifier(table), QStringLiteral("rowid"));
}

QStringList storeSnapshot(Store& db) {
    QStringList out;
    if (realSqlServerVariant()) {
        for (const schema::Table& t : schema::tables()) {
            for (const QString& r : rowsOf(db, t.name, QStringLiteral("id"))) out << t.name + r;
        }
        return out;
    }
    // Declared out here so that the file's store outlives the branch: source points into it until
    // the last read.
    std::shared_ptr<SqliteStore> file;
    Store* source = &db;
    if (sqlServerVariant()) {
        file = serverFile();
        source = file.get();
    }
    for (const Row& t :
         source->rawQuery("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        // The name in front keeps equal rows of two tables apart in the snapshot.
        const QString name = t.value(u"name").toString();
        for (const QString& r : rowsOf(*source, quoteIdentifier(name), QStringLiteral("rowid")))
            out << name + r;
    }
    return out;
}

void writeBehindTheStore(Store& db, const QString& sql) {
    if (realSqlServerVariant()) throw AppError("the test server's file is not there to write");
    if (sqlServerVariant()) {
        tdsfixture::SqliteTdsServer::execOnFile(sqlserver_test::storeFile().toStdString(),
                                                sql.toStdString());
    } else {
        db.rawUpdate(sql);
    }
}

qint64 insertWithId(Store& db, const QString& table, const Row& row) {
    if (!sqlServerVariant()) return db.insert(table, row);
    // IDENTITY_INSERT belongs to the session, so the transaction keeps the three statements on one
    // connection.
    return db.transaction([&](Store& tx) {
        tx.execute("SET IDENTITY_INSERT " + table + " ON");
        const qint64 id = tx.insert(table, row);
        tx.execute("SET IDENTITY_INSERT " + table + " OFF");
        return id;
    });
}

// With the event "BEFORE INSERT ON orders" SQLite gets "CREATE TEMP TRIGGER fail_last BEFORE
// INSERT ON orders BEGIN SELECT RAISE(ABORT, 'boom'); END". The trigger name is fixed, so a store
// takes one of these at a time.
FailingTrigger::FailingTrigger(Store& db, const QString& event) : _db(db) {
    if (realSqlServerVariant()) {
        throw AppError(
            "FailingTrigger needs the test server's file; skip the test on a real server");
    }
    const QString body = " BEGIN SELECT RAISE(ABORT, 'boom'); END";
    if (sqlServerVariant()) {
        serverFile()->execute("CREATE TRIGGER fail_last " + event + body);
    } else {
        _db.execute("CREATE TEMP TRIGGER fail_last " + event + body);
    }
}

FailingTrigger::~FailingTrigger() {
    // An exception that left a destructor would end the whole test program, so a failed drop is
    // swallowed.
    try {
        if (sqlServerVariant()) {
            serverFile()->execute("DROP TRIGGER fail_last");
        } else {
            _db.execute("DROP TRIGGER fail_last");
        }
    } catch (...) {
    }
}

quint32 crashSeed(quint32 fallback) {
    // A variable that is set but holds no number gives seed 0, not the fallback.
    return qEnvironmentVariableIsSet("VELKA_CRASH_SEED")
               ? static_cast<quint32>(qEnvironmentVariableIntValue("VELKA_CRASH_SEED"))
               : fallback;
}
