/*
 * Checks how DatabaseHelper loads and writes the provider file and how it opens, shares, refuses
 * and repairs the SQLite store. Each test works in its own TempEnv and calls loadDbConfig before
 * it asks for the database. The configuration, the provider flag and the open store are static
 * state of the helper, so the tests go through resetForTesting or closeAndReset when they need to
 * start afresh. For files that must not be changed, contents or checksums are compared before and
 * after.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include "platform/paths.h"
#include "services/database_helper.h"
#include "store/sqlite_store.h"
#include "support/temp_env.h"

namespace {

// A file that cannot be opened is reported but not fatal, since the ASSERT macros cannot be used
// in a function returning a value; the caller then gets empty bytes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Replaces the whole content, as WriteOnly truncates. The data is on its way to disk when f goes
// out of scope, so a load right after the call reads all of it. A failed ASSERT leaves only this
// helper, not the calling test.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Starts without a provider file: loading has to create it and still leave usable defaults in
// memory.
TEST(ProviderConfig, MissingFileIsWrittenWithDefaultsInKeyOrder) {
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    EXPECT_FALSE(DatabaseHelper::useSqlServer());
    ASSERT_TRUE(DatabaseHelper::dbConfig().has_value());
    EXPECT_EQ(*DatabaseHelper::dbConfig(), DatabaseHelper::defaultDbConfig());

    const QByteArray text = readFile(paths::providerFile());
    // Compact, keys in their fixed order; the connection string is stored protected.
    EXPECT_TRUE(text.startsWith(
        R"({"provider":"sqlite","sql_server":{"host":"localhost","port":1433,"user":"sa","password":"","database":"velka_pos","connection_string":")"))
        << text.toStdString();
    // The server name is part of the default connection string, so its absence shows that the
    // string was not written in plain form.
    EXPECT_FALSE(text.contains("SQLEXPRESS"));
    EXPECT_FALSE(text.contains(' '));

    // Reading the written file gives back the plain defaults.
    DatabaseHelper::resetForTesting();
    DatabaseHelper::loadDbConfig();
    EXPECT_EQ(*DatabaseHelper::dbConfig(), DatabaseHelper::defaultDbConfig());
    const auto cs =
        (*DatabaseHelper::dbConfig())["sql_server"]["connection_string"].get<std::string>();
    // The four backslashes of the literal are two in the string itself.
    EXPECT_EQ(cs, "server=localhost\\\\SQLEXPRESS;database=velka_pos;user id=sa;password=");
}

// Values are protected when written and come back plain when loaded, while a value that was never
// protected is taken as it stands.
TEST(ProviderConfig, SecretsRoundTripProtectedAndPlainValuesStillRead) {
    TempEnv env;
    auto config = DatabaseHelper::defaultDbConfig();
    config["provider"] = "sql_server";
    config["sql_server"]["password"] = "S3cret!pass";
    DatabaseHelper::writeDbConfig(config);
    const QByteArray text = readFile(paths::providerFile());
    // Looks at the raw file, because reading through the helper would show the plain password
    // either way.
    EXPECT_FALSE(text.contains("S3cret!pass"));
#ifdef Q_OS_UNIX
    // It names the server's login: nobody but its owner reads it.
    EXPECT_EQ(QFileInfo(paths::providerFile()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                   QFileDevice::WriteOther),
              0);
#endif

    // Writing alone is not what is tested here; this load brings the provider and the password
    // back from the file.
    DatabaseHelper::loadDbConfig();
    EXPECT_TRUE(DatabaseHelper::useSqlServer());
    EXPECT_EQ((*DatabaseHelper::dbConfig())["sql_server"]["password"], "S3cret!pass");

    // A file written by hand with a plain password.
    writeFile(
        paths::providerFile(),
        R"({"provider":"sqlite","sql_server":{"host":"h","port":1433,"user":"sa","password":"plainpw","database":"d","connection_string":""}})");
    DatabaseHelper::loadDbConfig();
    EXPECT_EQ((*DatabaseHelper::dbConfig())["sql_server"]["password"], "plainpw");
    // An empty string stays empty and is not mistaken for a damaged protected value.
    EXPECT_EQ((*DatabaseHelper::dbConfig())["sql_server"]["connection_string"], "");
}

// Only the exact lower-case "sql_server" selects the server; upper case or a missing provider key
// leaves SQLite in use.
TEST(ProviderConfig, ProviderValueMustMatchExactly) {
    TempEnv env;
    writeFile(paths::providerFile(), R"({"provider":"SQL_SERVER"})");
    DatabaseHelper::loadDbConfig();
    EXPECT_FALSE(DatabaseHelper::useSqlServer());
    writeFile(paths::providerFile(), R"({"sql_server":{}})");
    DatabaseHelper::loadDbConfig();
    EXPECT_FALSE(DatabaseHelper::useSqlServer());
}

// The three contents are valid JSON of the wrong kind (an array and a bare string) and an object
// cut off in the middle.
TEST(ProviderConfig, BadFileFallsBackToSqliteAndIsNotRewritten) {
    for (const QByteArray& bad :
         {QByteArray("[1,2,3]"), QByteArray("{\"provider\": "), QByteArray("\"text\"")}) {
        TempEnv env;
        // A good server configuration is loaded first, so the fall back to SQLite is a visible
        // change and there is an earlier configuration to compare with.
        writeFile(paths::providerFile(), R"({"provider":"sql_server"})");
        DatabaseHelper::loadDbConfig();
        ASSERT_TRUE(DatabaseHelper::useSqlServer());
        const auto before = DatabaseHelper::dbConfig();

        writeFile(paths::providerFile(), bad);
        LogCapture log;
        DatabaseHelper::loadDbConfig();
        EXPECT_FALSE(DatabaseHelper::useSqlServer()) << bad.toStdString();
        EXPECT_TRUE(log.contains("Failed to load db config, defaulting to SQLite: "));
        EXPECT_EQ(readFile(paths::providerFile()), bad);
        // Only the provider flag falls back; the configuration in memory stays the one loaded
        // last, here still naming sql_server.
        EXPECT_EQ(DatabaseHelper::dbConfig(), before);
    }
}

// Six tasks ask for the database at about the same time. If two of them each opened a store, the
// pointers would differ.
TEST(DatabaseAccess, OverlappingFirstAccessesShareOneStore) {
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    QList<QFuture<Store*>> futures;
    for (int i = 0; i < 6; ++i) {
        // The plain pointer is returned for comparison only; the tasks themselves do not use the
        // store.
        futures << QtConcurrent::run([] { return DatabaseHelper::instance().database().get(); });
    }
    Store* first = futures[0].result();
    for (auto& f : futures) EXPECT_EQ(f.result(), first);
    EXPECT_EQ(DatabaseHelper::instance().database().get(), first);
}

// Holding on to the old pointer is allowed but does not keep the store open: it reports itself
// closed, and a caller has to ask the helper again.
TEST(DatabaseAccess, CloseAndResetReopensTheStore) {
    TempEnv env;
    DatabaseHelper::closeAndReset();  // nothing open: nothing happens
    DatabaseHelper::loadDbConfig();
    auto db = DatabaseHelper::instance().database();
    // The row is the proof that the second store reads the same file and is not a freshly seeded
    // one.
    db->insert("addons", Row{{"name", "Kept"}, {"price", 1.0}});
    DatabaseHelper::closeAndReset();
    EXPECT_FALSE(db->isOpen());
    auto again = DatabaseHelper::instance().database();
    EXPECT_TRUE(again->isOpen());
    EXPECT_EQ(again->query("addons", {.where = "name = ?", .args = {"Kept"}}).size(), 1);
}

// A file that SQLite cannot read must be reported by name and left byte for byte as it was, not
// replaced by a new store.
TEST(DatabaseAccess, FileThatIsNoDatabaseIsNeverTouched) {
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    // 1100 bytes of text, long enough not to pass for an empty file, which would be turned into a
    // new store.
    const QByteArray junk = QByteArray("not sqlite ").repeated(100);
    writeFile(paths::databaseFile(), junk);
    try {
        DatabaseHelper::instance().database();
        FAIL() << "opened a file that is no database";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("velka_pos-retail.db")) << e.message().toStdString();
    }
    EXPECT_EQ(readFile(paths::databaseFile()), junk);
    // Nothing was cached: the next access tries again (and fails again).
    EXPECT_THROW(DatabaseHelper::instance().database(), StoreError);
}

// Changes to the content show up as a different hash, including changes that leave the size the
// same.
QByteArray checksum(const QString& path) {
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// Everything beside the file that SQLite could have left: journals, a log, its index.
QStringList besides(const QString& path) {
    const QFileInfo f(path);
    QStringList out;
    for (const QString& name : QDir(f.path()).entryList(QDir::Files)) {
        // SQLite names its side files by adding to the database's name, such as -journal, -wal or
        // -shm, so a shared beginning is enough to find them.
        if (name != f.fileName() && name.startsWith(f.fileName())) out << name;
    }
    return out;
}

// These files are sound SQLite databases but not this system's. Each case fails a different check,
// and the error has to give that reason along with the path.
TEST(DatabaseAccess, AnotherProgramsDatabaseAtTheStorePathIsRefusedAndLeftAsItIs) {
    const struct {
        const char* name;
        const char* sql;
        const char* reason;
    } cases[] = {
        {"no configuration table",
         "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
         "INSERT INTO notes (body) VALUES ('keep me');",
         "it has no app_config table"},
        {"another user_version",
         "CREATE TABLE app_config (id INTEGER PRIMARY KEY, super_admin_pin TEXT NOT NULL);"
         "PRAGMA user_version = 7;",
         "its user_version is 7"},
        {"a version but no tables", "PRAGMA user_version = 3;", "its user_version is 3"},
        {"a table of ours with other columns",
         "CREATE TABLE app_config (id INTEGER PRIMARY KEY AUTOINCREMENT, super_admin_pin TEXT "
         "NOT NULL, restaurant_name TEXT, restaurant_address TEXT, restaurant_phone TEXT, trn "
         "TEXT, vat_percentage REAL, is_vat_inclusive INTEGER, kot_printer_address TEXT, "
         "receipt_printer_address TEXT, language TEXT);"
         "CREATE TABLE items (id INTEGER PRIMARY KEY, title TEXT, qty REAL);"
         "PRAGMA user_version = 1;",
         "its table items has no column category_id, name, price, cost, is_available"},
    };
    // The last case has the right user_version and a suitable app_config; only its items table
    // gives it away, and the reason lists the columns it lacks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempEnv env;
        DatabaseHelper::loadDbConfig();
        const QString file = paths::databaseFile();
        {
            // Opened directly through SqliteStore, which runs the case's SQL without the helper's
            // checks. It is closed again before the checksum, so later differences can come only
            // from the refused attempts.
            auto raw = SqliteStore::open(file);
            raw->execute(QString::fromLatin1(c.sql));
            raw->close();
        }
        const QByteArray before = checksum(file);
        // A side file left by the preparation would be blamed on the helper further down, so there
        // must be none at this point.
        ASSERT_TRUE(besides(file).isEmpty()) << besides(file).join(", ").toStdString();
        // The second attempt shows that a refusal is not remembered as an open store and that the
        // first one did not alter the file into something acceptable.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                DatabaseHelper::instance().database();
                // Not fatal, so the checks of the checksum and the side files still run after a
                // wrong success.
                ADD_FAILURE() << "opened another program's database";
            } catch (const StoreError& e) {
                EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.reason)))
                    << e.message().toStdString();
            }
        }
        EXPECT_EQ(checksum(file), before);
        EXPECT_TRUE(besides(file).isEmpty()) << besides(file).join(", ").toStdString();
    }
}

// A file of zero bytes is treated like a missing one, unlike the foreign files above: it holds
// nothing that could be lost.
TEST(DatabaseAccess, ANewOrEmptyFileBecomesTheSeededStore) {
    for (const bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "empty file" : "no file");
        TempEnv env;
        DatabaseHelper::loadDbConfig();
        if (emptyFile) writeFile(paths::databaseFile(), {});
        auto db = DatabaseHelper::instance().database();
        EXPECT_EQ(db->query("app_config").size(), 1);
        EXPECT_FALSE(db->query("items").isEmpty());
        // Write-ahead logging is switched on for an accepted store; the refused ones above must
        // not even get the log file that comes with it.
        EXPECT_EQ(db->rawQuery("PRAGMA journal_mode").front().valueAt(0).toString(), "wal");
        DatabaseHelper::closeAndReset();
        // And it opens again as this system's store.
        EXPECT_EQ(DatabaseHelper::instance().database()->query("app_config").size(), 1);
    }
}

// A store of this system whose tables lack columns added after its first edition is still
// this system's: it opens and the repair adds them.
TEST(DatabaseAccess, AStoreWithoutLaterColumnsIsStillOurs) {
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    // Creates and seeds a complete store, which is then closed so that the columns can be removed
    // behind the helper's back.
    DatabaseHelper::instance().database();
    DatabaseHelper::closeAndReset();
    {
        auto raw = SqliteStore::open(paths::databaseFile());
        // The index goes first, because SQLite refuses to drop a column that an index still uses.
        raw->execute("DROP INDEX IF EXISTS idx_items_sku");
        raw->execute("ALTER TABLE items DROP COLUMN sku");
        raw->execute("ALTER TABLE customers DROP COLUMN customer_group");
        raw->execute("ALTER TABLE shifts DROP COLUMN notes");
        raw->close();
    }
    // Opening both accepts the file and repairs it; the seeded items must have survived, and their
    // rows must have sku again.
    auto db = DatabaseHelper::instance().database();
    EXPECT_FALSE(db->query("items").isEmpty());
    EXPECT_TRUE(db->query("items").front().contains(u"sku"));
}

}  // namespace
