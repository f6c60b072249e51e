/*
 * Tests backup, restore and factory reset on real database files in a temporary folder. A test
 * usually changes the live store, notes its rows or the bytes of a file, runs the operation
 * through DatabaseHelper, and then compares the store, the chosen file and the folders around
 * them. Helper functions build the files to restore, from old but usable ones to damaged or
 * incomplete ones. The store is reached through one shared instance, so tests that swap its files
 * by hand call closeAndReset first, and the next read opens the store again.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <functional>

#include "admin_fixture.h"
#include "platform/paths.h"
#include "services/schema.h"
#include "store/sqlite_store.h"

namespace {

// A finished backup has this start and the end below, with its date and time between them. A copy
// still being written ends in ".part", so backupsIn does not list it.
const QString kPrefix = QStringLiteral("velka_pos_backup_");
const QString kSuffix = QStringLiteral("-retail.db");

// Hidden files are included so that a forgotten probe file or partial copy shows up. Sorting by
// name puts backups in order of age, because their names hold date and time from the largest unit
// down.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList backupsIn(const QString& folder) {
    QStringList out;
    for (const QString& n : filesIn(folder)) {
        if (n.startsWith(kPrefix) && n.endsWith(kSuffix)) out << n;
    }
    return out;
}

// Rows of `table` in the database file at `path`, read without changing it.
int countIn(const QString& path, const QString& table) {
    auto store = SqliteStore::open(path);
    const int n = store->rawQuery("SELECT COUNT(*) AS n FROM " + table).front().value(u"n").toInt();
    store->close();
    return n;
}

// Creates a database by running the statements in the callback for a new file. Version 0 leaves
// the file without a stored version, so a later open takes it for one whose schema has yet to be
// created.
void makeDatabase(const QString& path, const QStringList& statements, int version = 1) {
    SqliteOpenCallbacks callbacks;
    callbacks.version = version;
    callbacks.create = [&](Store& s) {
        for (const QString& sql : statements) s.execute(sql);
    };
    // Closing folds the write-ahead log into the file, so the tests can copy the file or read its
    // bytes and have everything.
    SqliteStore::open(path, callbacks)->close();
}

// A database as an early version of the system wrote it: none of the tables the repair
// adds and none of the columns it adds (loyalty, labels, packings, sizes, balances).
void makeOldDatabase(const QString& path) {
    // The old database is the current schema minus these tables and columns. Something the repair
    // learns to add must be listed here as well, or the old file would already have it and the
    // repair would go untested.
    static const QSet<QString> laterTables = {
        "vouchers",        "shifts",           "wastage_logs",   "purchase_items",
        "customer_ledger", "product_packings", "tiered_pricing", "customer_group_pricing",
        "promotions"};
    static const QHash<QString, QStringList> laterColumns = {
        {"app_config",
         {"is_backup_enabled", "backup_directory", "restaurant_logo", "loyalty_enabled",
          "points_per_aed", "points_per_voucher_aed", "barcode_printer_address",
          "barcode_sticker_width", "barcode_sticker_height", "scale_barcode_length",
          "print_receipt_barcode"}},
        {"items",
         {"image", "price_small", "price_medium", "price_large", "cost_small", "cost_medium",
          "cost_large", "barcode", "stock", "unit", "sku", "low_stock_alert", "supplier_id",
          "is_weighted"}},
        {"customers", {"address", "credit_limit", "loyalty_points", "customer_group"}},
        {"order_items", {"discount", "discount_type", "pcs_in_packing", "item_packing_id"}},
        {"orders", {"customer_address", "voucher_code", "voucher_discount", "promo_discount"}},
        {"daily_closings", {"main_cash_balance", "petty_cash_balance", "bank_balance"}},
    };
    QStringList statements;
    // Each table is taken by value, so removing columns below does not alter the shared schema.
    for (schema::Table t : schema::tables()) {
        if (laterTables.contains(t.name)) continue;
        // A table without an entry gets an empty list and keeps all its columns.
        const QStringList drop = laterColumns.value(t.name);
        t.columns.removeIf([&](const schema::Column& c) { return drop.contains(c.name); });
        statements << schema::createStatement(t, false);
    }
    // The inserts use only columns that are left after the removal. The user is needed as well as
    // the configuration, because a restore refuses a store without users.
    statements << "INSERT INTO app_config (super_admin_pin, restaurant_name) VALUES "
                  "('1111', 'Old Shop')"
               << "INSERT INTO categories (name, icon, color) VALUES ('Tea', 'cup', '795548')"
               << "INSERT INTO items (category_id, name, price, cost) VALUES (1, 'Karak', 1, 0.4)"
               << "INSERT INTO users (username, pin, role) VALUES ('Old Owner', '1111', "
                  "'Super Admin')";
    makeDatabase(path, statements);
}

QStringList columnsOf(Store& db, const QString& table) {
    QStringList out;
    for (const Row& r : db.rawQuery("PRAGMA table_info(" + table + ")"))
        out << r.value(u"name").toString();
    return out;
}

class BackupTest : public AdminTest {
protected:
    void SetUp() override { VELKA_SQLITE_ONLY("backups and restores copy the local file"); }
    QString defaultFolder() const { return QDir(env.appDir()).filePath("backups"); }
    QString dbFile() const { return paths::databaseFile(); }

    // Reads the configuration, changes two fields and writes it back, so the others keep their
    // values. An empty folder stands for the default one.
    void setBackups(bool enabled, const QString& folder = {}) {
        AppConfig c = h.getAppConfig();
        c.is_backup_enabled = enabled;
        c.backup_directory = folder;
        h.updateAppConfig(c);
    }
    qint64 addCustomer(const QString& name) {
        return db()->insert("customers",
                            Row{{"name", name}, {"created_at", DateTime::now().toIso()}});
    }
    // The files beside the database that a restore works with.
    QStringList restoreLeftovers() const {
        // ".restoring" marks the copy about to be swapped in and ".before-restore" the store it
        // replaces. Matching any part of the name also finds side files such as a "-wal" beside
        // either of them.
        QStringList out;
        for (const QString& n : filesIn(env.appDir())) {
            if (n.contains(".before-restore") || n.contains(".restoring")) out << n;
        }
        return out;
    }
};

// ---- Backup ------------------------------------------------------------------------------

TEST_F(BackupTest, DisabledAndNotForcedTakesNoBackup) {
    LogCapture log;
    EXPECT_FALSE(h.backupDatabase());
    // The folder is not created either, so a disabled backup leaves no trace on disk.
    EXPECT_FALSE(QFileInfo::exists(defaultFolder()));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// Takes one backup by force while backups are disabled and one without force after enabling them;
// both must land in the default folder.
TEST_F(BackupTest, BackupIsACompleteCopyNamedByItsTime) {
    addCustomer("Before Backup");
    const auto forced = h.backupDatabase(true);  // disabled, but asked for
    ASSERT_TRUE(forced);
    const QFileInfo file(*forced);
    EXPECT_EQ(file.absolutePath(), QFileInfo(defaultFolder()).absoluteFilePath());
    EXPECT_TRUE(QRegularExpression("^velka_pos_backup_\\d{8}_\\d{6}-retail\\.db$")
                    .match(file.fileName())
                    .hasMatch())
        << file.fileName().toStdString();
    // Eleven seeded items, and three seeded customers plus the one just added: the latest write is
    // in the copy although the store is still open.
    EXPECT_EQ(countIn(*forced, "items"), 11);
    EXPECT_EQ(countIn(*forced, "customers"), 4);
    EXPECT_EQ(filesIn(defaultFolder()), QStringList{file.fileName()});  // nothing else left

    setBackups(true);
    const auto enabled = h.backupDatabase();
    ASSERT_TRUE(enabled);
    EXPECT_EQ(QFileInfo(*enabled).absolutePath(), file.absolutePath());
}

// Ten backups are kept. The eleventh removes the one whose name is oldest, and only names that fit
// the backup pattern are counted or removed.
TEST_F(BackupTest, EleventhBackupDropsTheOldestAndKeepsOtherFiles) {
    QDir().mkpath(defaultFolder());
    QStringList old;
    for (int i = 0; i < 10; ++i) {
        // Gives seconds 00 to 09 of one minute in 2020, so name order and age agree and any backup
        // made now sorts after them.
        old << QStringLiteral("velka_pos_backup_20200101_0000%1-retail.db")
                   .arg(i, 2, 10, QChar('0'));
        writeFile(QDir(defaultFolder()).filePath(old.back()), "old");
    }
    // Each of these misses the pattern in a different way. The first carries a 2019 date, so a
    // check of the prefix alone would take it for the oldest backup and remove it.
    const QStringList others = {"velka_pos_backup_20190101_000000-retail.db.old",
                                "velka_pos_backup_notes.txt", "aaa.db"};
    for (const QString& n : others) writeFile(QDir(defaultFolder()).filePath(n), "keep");

    const auto made = h.backupDatabase(true);
    ASSERT_TRUE(made);

    // The file for second 00 is gone, the nine others stay and the new one comes last.
    QStringList expected = old.mid(1);
    expected << QFileInfo(*made).fileName();
    EXPECT_EQ(backupsIn(defaultFolder()), expected);
    for (const QString& n : others) EXPECT_TRUE(QFile::exists(QDir(defaultFolder()).filePath(n)));
}

TEST_F(BackupTest, ConfiguredFolderIsUsedWhenWritableElseTheDefaultSilently) {
    const QString mine = env.file("my backups/nested");
    // The folder is stored with spaces around it and used without them. Neither "my backups" nor
    // "nested" exists yet, so the backup has to create both.
    setBackups(true, "  " + mine + "  ");
    const auto there = h.backupDatabase();
    ASSERT_TRUE(there);
    EXPECT_EQ(QFileInfo(*there).absolutePath(), QFileInfo(mine).absoluteFilePath());
    EXPECT_EQ(filesIn(mine), QStringList{QFileInfo(*there).fileName()});  // no .test_write

    // A folder cannot be made below a plain file, so this path can never become writable and the
    // backup goes to the default folder.
    writeFile(env.file("plain"), "a file, not a folder");
    setBackups(true, env.file("plain/sub"));
    LogCapture log;
    const auto fallback = h.backupDatabase();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(QFileInfo(*fallback).absolutePath(), QFileInfo(defaultFolder()).absoluteFilePath());
    // The change of folder is not logged, and the caller learns of it only from the path returned.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// Names go down to the second, so two backups within one second share a name. The later copy must
// replace the earlier one completely and leave no partial file.
TEST_F(BackupTest, TwoForcedBackupsInOneSecondLeaveOneFileWithTheLaterCopy) {
    std::optional<QString> first, second;
    for (int attempt = 0; attempt < 5; ++attempt) {  // the second may tick over in between
        // Starts each attempt with no folder, so the file list at the end holds only what the last
        // attempt made.
        QDir(defaultFolder()).removeRecursively();
        first = h.backupDatabase(true);
        addCustomer(QStringLiteral("Between %1").arg(attempt));
        second = h.backupDatabase(true);
        // Equal paths mean that both backups fell in the same second. After five attempts without
        // that, the comparison below fails the test.
        if (first == second) break;
    }
    ASSERT_TRUE(first);
    ASSERT_EQ(first, second);
    EXPECT_EQ(filesIn(defaultFolder()), QStringList{QFileInfo(*second).fileName()});
    // The live count includes the customer added between the two backups, so an equal count shows
    // that the file holds the second copy.
    EXPECT_EQ(countIn(*second, "customers"), count("customers"));
}

// Asking whether a folder is writable creates it with its missing parents and tries a write there,
// so the question itself changes the disk. The probe file has to be gone afterwards.
TEST_F(BackupTest, IsWritableCreatesTheFolderAndLeavesNoProbe) {
    const QString fresh = env.file("a/b/c");
    EXPECT_TRUE(DatabaseHelper::isWritable(fresh));
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    EXPECT_TRUE(filesIn(fresh).isEmpty());
    writeFile(env.file("file"), "x");
    // A path that is a plain file is refused, and so is one that would lie below it.
    EXPECT_FALSE(DatabaseHelper::isWritable(env.file("file")));
    EXPECT_FALSE(DatabaseHelper::isWritable(env.file("file/sub")));
}

TEST_F(BackupTest, SqlServerModeNeitherBacksUpNorRestores) {
    // Taken while the store is still SQLite, so the later refusal to restore is due to the mode
    // and not to a bad file.
    const auto backup = h.backupDatabase(true);
    ASSERT_TRUE(backup);
    auto config = DatabaseHelper::defaultDbConfig();
    config["provider"] = "sql_server";
    DatabaseHelper::writeDbConfig(config);
    // The order matters: the store is closed first so that its file no longer changes, then the
    // bytes are read, and only then is the new provider loaded.
    DatabaseHelper::closeAndReset();
    const QByteArray bytes = fileBytes(dbFile());  // closed: the log is folded into the file
    DatabaseHelper::loadDbConfig();
    ASSERT_TRUE(DatabaseHelper::useSqlServer());

    LogCapture log;
    EXPECT_FALSE(h.backupDatabase(true));
    EXPECT_TRUE(log.contains("Database backup failed: "));
    // The one backup is the one taken before the switch.
    EXPECT_EQ(backupsIn(defaultFolder()).size(), 1);

    log.clear();
    EXPECT_FALSE(h.restoreDatabase(*backup));
    EXPECT_TRUE(log.contains("Error restoring database: "));
    EXPECT_EQ(fileBytes(dbFile()), bytes);
}

// ---- Restore -----------------------------------------------------------------------------

TEST_F(BackupTest, RestoreBringsBackTheBackupAndOpensTheStoreAgain) {
    const auto backup = h.backupDatabase(true);
    ASSERT_TRUE(backup);
    const QByteArray backupBytes = fileBytes(*backup);
    addCustomer("After Backup");
    // Holding the old store keeps the object alive after the helper lets go of it, so the test can
    // see that the restore closed it.
    const auto storeBefore = db();

    EXPECT_TRUE(h.restoreDatabase(*backup));

    EXPECT_FALSE(storeBefore->isOpen());
    EXPECT_TRUE(db()->isOpen());
    // The three seeded customers are back and the one added after the backup is gone.
    EXPECT_EQ(count("customers"), 3);
    EXPECT_EQ(h.getAppConfig().restaurant_name, "Velka Retail Store");
    EXPECT_EQ(fileBytes(*backup), backupBytes);  // the chosen file is left as it was
    EXPECT_TRUE(restoreLeftovers().isEmpty()) << restoreLeftovers().join(", ").toStdString();
}

// Every refusal must leave four things as they were: the database file, its rows, the chosen file
// and the folder, which may hold no leftovers. The message has to name the path and the reason.
TEST_F(BackupTest, RestoreRefusesWhatIsNotASoundDatabaseOfThisSystem) {
    // An empty file counts as a valid SQLite database without tables, so it is refused for its
    // missing app_config table and not for its format. A folder is reported as not existing.
    const struct {
        const char* name;
        std::function<void(const QString&)> make;  // empty: nothing at the path
        const char* reason;                        // what the refusal says after the path
    } cases[] = {
        {"missing", {}, " does not exist"},
        {"text", [](const QString& p) { writeFile(p, "name,price\nmilk,7.5\n"); },
         " is not a usable database: file is not a database"},
        {"empty", [](const QString& p) { writeFile(p, ""); },
         " has no app_config table: it is not a database of this system"},
        {"folder", [](const QString& p) { QDir().mkpath(p); }, " does not exist"},
        {"no app_config",
         [](const QString& p) {
             // A sound database, but of some other program: it has an items table and no
             // configuration.
             makeDatabase(p, {"CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)"});
         },
         " has no app_config table: it is not a database of this system"},
        {"damaged",
         [](const QString& p) {
             // The file has an app_config table, so it gets past that check and only the damage
             // can refuse it. The many rows and the index make it large enough to have pages at
             // the end that can be spoiled.
             QStringList sql = {"CREATE TABLE app_config (id INTEGER PRIMARY KEY, x TEXT)",
                                "CREATE TABLE t (a TEXT)", "CREATE INDEX t_a ON t (a)"};
             for (int i = 0; i < 2000; ++i)
                 sql << QStringLiteral("INSERT INTO t VALUES ('v%1')").arg(i, 5, 10, QChar('0'));
             makeDatabase(p, sql);
             QByteArray bytes = fileBytes(p);
             const qsizetype pageSize = 4096;
             // Makes sure the page overwritten below lies well away from the first one, which
             // holds the database header and the schema. Inside the lambda this assertion leaves
             // only the lambda.
             ASSERT_GT(bytes.size(), 4 * pageSize);
             // Overwrites the last page except its first 8 bytes. The file can still be opened and
             // its tables are listed, so a check of the contents is needed to notice.
             for (qsizetype k = bytes.size() - pageSize + 8; k < bytes.size(); ++k)
                 bytes[k] = char(0xAB);
             writeFile(p, bytes);
         },
         " is damaged: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString chosen = env.file(QStringLiteral("chosen-%1.db").arg(c.name));
        if (c.make) c.make(chosen);
        // For the missing file and for the folder this is empty both before and after, so the
        // comparison below holds for them too.
        const QByteArray chosenBytes = fileBytes(chosen);
        // Makes the store differ from a freshly seeded one, so starting again with an empty or
        // seeded store would not pass for having kept it.
        addCustomer(QStringLiteral("Kept %1").arg(c.name));
        const QStringList before = snapshot();
        const QByteArray dbBytes = fileBytes(dbFile());

        LogCapture log;
        // restoreDatabase reports failure as false and logs it; restoreDatabaseFrom throws the
        // reason. Both are run on each file, so a refusal must also leave things fit for another
        // try.
        EXPECT_FALSE(h.restoreDatabase(chosen));
        // The same refusal, saying why, for the screen.
        const QString why = appErrorOf([&] { h.restoreDatabaseFrom(chosen); });
        EXPECT_TRUE(why.contains(chosen + QString::fromLatin1(c.reason))) << why.toStdString();

        EXPECT_TRUE(log.contains("Error restoring database: "));
        EXPECT_EQ(fileBytes(dbFile()), dbBytes);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(fileBytes(chosen), chosenBytes);
        EXPECT_TRUE(restoreLeftovers().isEmpty()) << restoreLeftovers().join(", ").toStdString();
    }
}

// An old file is accepted as it is, and the missing tables and columns are added when it is opened
// as the live store. The test then reads through the usual methods, which depend on those columns.
TEST_F(BackupTest, RestoredOldBackupIsRepairedOnOpen) {
    const QString old = env.file("old-backup.db");
    makeOldDatabase(old);

    ASSERT_TRUE(h.restoreDatabase(old));

    auto store = db();
    const QStringList config = columnsOf(*store, "app_config");
    for (const char* c :
         {"loyalty_enabled", "points_per_aed", "points_per_voucher_aed", "scale_barcode_length"})
        EXPECT_TRUE(config.contains(QString::fromLatin1(c))) << c;
    EXPECT_TRUE(columnsOf(*store, "customers").contains("loyalty_points"));
    EXPECT_TRUE(columnsOf(*store, "order_items").contains("pcs_in_packing"));
    EXPECT_FALSE(columnsOf(*store, "product_packings").isEmpty());

    const AppConfig read = h.getAppConfig();
    EXPECT_EQ(read.restaurant_name, "Old Shop");
    EXPECT_FALSE(read.loyalty_enabled);
    // The old file has no such column, so this value is the default given by the repair; the unit
    // "Pcs" below comes about in the same way.
    EXPECT_EQ(read.points_per_voucher_aed, 100.0);
    const QList<Item> items = h.getItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, "Karak");
    EXPECT_EQ(items[0].unit, "Pcs");
    EXPECT_TRUE(h.getItemPackings().isEmpty());
    EXPECT_EQ(h.verifyUserPin("1111")->username, "Old Owner");
}

// This file fails only once it has taken the place of the live one, so the restore has to undo the
// swap and not just refuse.
TEST_F(BackupTest, RestoredFileThatDoesNotOpenIsReplacedByThePreviousOne) {
    // Passes the checks, but with no stored version its open tries to create the schema.
    const QString odd = env.file("version-zero.db");
    makeDatabase(odd, {"CREATE TABLE app_config (id INTEGER PRIMARY KEY, super_admin_pin TEXT)"},
                 0);
    addCustomer("Still Here");
    const QStringList before = snapshot();
    const QByteArray dbBytes = fileBytes(dbFile());

    LogCapture log;
    EXPECT_FALSE(h.restoreDatabase(odd));

    EXPECT_TRUE(log.contains("Error restoring database: "));
    // Equal bytes show that the previous file itself is back, not a store rebuilt from its rows.
    EXPECT_EQ(fileBytes(dbFile()), dbBytes);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(restoreLeftovers().isEmpty()) << restoreLeftovers().join(", ").toStdString();
}

// The current schema with its configuration row, for a file that is a store but for what
// `extra` changes.
QStringList storeStatements(const QStringList& extra) {
    // The extra statements run last, so they can fill, drop or replace what the schema statements
    // made.
    QStringList sql;
    for (const schema::Table& t : schema::tables()) sql << schema::createStatement(t, false);
    sql << "INSERT INTO app_config (super_admin_pin, restaurant_name) VALUES ('1111', 'Odd')";
    return sql + extra;
}

// Each file is a readable database with an app_config table, so it gets past the simpler checks.
// What is missing is a configuration that can be read, a user, or a schema that the repair can
// complete.
TEST_F(BackupTest, RestoreSwapsInOnlyAFileProvenToBeAStoreOfThisSystem) {
    const struct {
        const char* name;
        QStringList statements;
        // The version stored in the file: with 1 it opens as an existing store, with 0 as one
        // still to be created. The first two cases have the same content and differ only in this.
        int version;
    } cases[] = {
        // Opened anywhere, it would replace the shop with an empty store.
        {"only an app_config table", {"CREATE TABLE app_config(id INTEGER PRIMARY KEY)"}, 1},
        {"only an app_config table, no version",
         {"CREATE TABLE app_config(id INTEGER PRIMARY KEY)"},
         0},
        {"a configuration without users", storeStatements({}), 1},
        {"a configuration the record cannot read",
         {"CREATE TABLE app_config(id INTEGER PRIMARY KEY, restaurant_name TEXT)",
          "INSERT INTO app_config (restaurant_name) VALUES ('No PIN column')",
          "CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT, pin TEXT, role TEXT)",
          "INSERT INTO users (username, pin, role) VALUES ('A', '1', 'Super Admin')"},
         1},
        // The repair cannot add a column to a view: an upgrade that fails refuses the file.
        {"a repair that fails",
         storeStatements({"INSERT INTO users (username, pin, role) VALUES ('A', '1', 'Manager')",
                          "DROP TABLE customers",
                          "CREATE VIEW customers AS SELECT 1 AS id, 'x' AS name"}),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString chosen = env.file(QStringLiteral("chosen-%1.db").arg(c.name));
        makeDatabase(chosen, c.statements, c.version);
        const QByteArray chosenBytes = fileBytes(chosen);
        addCustomer(QStringLiteral("Kept %1").arg(c.name));
        const QStringList before = snapshot();

        LogCapture log;
        EXPECT_FALSE(h.restoreDatabase(chosen));

        EXPECT_TRUE(log.contains("Error restoring database: "))
            << log.lines().join('\n').toStdString();
        EXPECT_EQ(snapshot(), before);
        // One of the files names its shop "Odd", so the seeded name shows that no configuration
        // came over from the chosen file.
        EXPECT_EQ(h.getAppConfig().restaurant_name, "Velka Retail Store");
        EXPECT_EQ(fileBytes(chosen), chosenBytes);
        EXPECT_TRUE(restoreLeftovers().isEmpty()) << restoreLeftovers().join(", ").toStdString();
    }
}

// The backup is good here, and the failure is injected at each of four points of the restore. Even
// at the last one, with the restored store already open, the previous store has to come back.
TEST_F(BackupTest, RestoreThatFailsOnTheLivePathPutsThePreviousStoreBack) {
    const auto backup = h.backupDatabase(true);
    ASSERT_TRUE(backup);
    for (const char* step : {"staged", "saved", "swapped", "reopened"}) {
        SCOPED_TRACE(step);
        // Adds a customer who is not in the backup, so the backup's content cannot be mistaken for
        // the previous store.
        addCustomer(QStringLiteral("Sold before %1").arg(step));
        const QStringList before = snapshot();
        // The hook gets the name of the point just reached and throws at the chosen one. The step
        // is captured by value, and qstrcmp compares the text, not the pointers.
        DatabaseHelper::setRestoreStepHookForTesting([step](const char* at) {
            if (qstrcmp(at, step) == 0) throw AppError(QStringLiteral("injected at %1").arg(at));
        });

        LogCapture log;
        EXPECT_FALSE(h.restoreDatabase(*backup));
        // The hook is static and would outlive this round, so it is removed before the store is
        // used again.
        DatabaseHelper::setRestoreStepHookForTesting(nullptr);

        EXPECT_TRUE(log.contains(QStringLiteral("injected at %1").arg(step)));
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(restoreLeftovers().isEmpty()) << restoreLeftovers().join(", ").toStdString();
        // The store takes sales again.
        addCustomer(QStringLiteral("Sold after %1").arg(step));
    }
}

// Imitates a program that stopped in the middle of a restore: the store is closed, files are left
// as each stage would leave them, and the next open has to choose which database is the right one.
TEST_F(BackupTest, LeftOversOfAnInterruptedRestoreAreSettledAtTheNextOpen) {
    const auto backup = h.backupDatabase(true);
    ASSERT_TRUE(backup);
    addCustomer("Sold after the backup");
    // Taken once for all cases: each of the first three must end with this same content, which is
    // also where the next one starts.
    const QStringList current = snapshot();
    const QString staged = dbFile() + ".restoring";
    const QString saved = dbFile() + ".before-restore";
    const struct {
        const char* name;
        std::function<void()> leave;
        const char* logged;
        bool currentKept;  // else the backup's content is the store afterwards
    } cases[] = {
        {"a copy that was never swapped in", [&] { QFile::copy(*backup, staged); },
         "Interrupted restore: removed the unfinished copy", true},
        {"the previous store beside one that opens", [&] { QFile::copy(*backup, saved); },
         "Interrupted restore: the database opens", true},
        {"the previous store beside one that does not open",
         [&] {
             // Moves the store aside and removes its log files, which belong to the moved file,
             // before a broken file takes its place. Since that file does not open, the saved one
             // has to return.
             QFile::rename(dbFile(), saved);
             QFile::remove(dbFile() + "-wal");
             QFile::remove(dbFile() + "-shm");
             writeFile(dbFile(), "half of a copied file");
         },
         "the previous database was put back", true},
        // Last: it leaves the backup's content as the store.
        {"both, the swap done",
         [&] {
             // The state after a finished swap: the backup is the database, the previous store is
             // saved beside it and the staged copy is still there. The database opens, so it is
             // kept and both other files are removed.
             QFile::copy(*backup, staged);
             QFile::rename(dbFile(), saved);
             QFile::copy(*backup, dbFile());
         },
         "Interrupted restore: the database opens", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files may be moved only while the store is closed; closing also brings the last
        // writes into the main file before it is copied or renamed.
        DatabaseHelper::closeAndReset();
        c.leave();

        LogCapture log;
        const QStringList after = snapshot();  // opens the store

        EXPECT_TRUE(log.contains(c.logged)) << log.lines().join('\n').toStdString();
        if (c.currentKept) {
            EXPECT_EQ(after, current);
        } else {
            // Three customers are the seeded ones; the fourth was added after the backup.
            EXPECT_EQ(count("customers"), 3);  // the backup's
        }
        EXPECT_TRUE(restoreLeftovers().isEmpty()) << restoreLeftovers().join(", ").toStdString();
    }
}

// A restore first saves the store it is about to replace, so the user can go back. Runs once with
// the default folder and once with a configured one.
TEST_F(BackupTest, RestoreKeepsTheReplacedStoreAsABackupBesideTheChosenOne) {
    const QString configured = env.file("shop backups");
    for (const QString& folder : {QString(), configured}) {
        SCOPED_TRACE(folder.toStdString());
        // Backups are switched off here, yet the restore still keeps its copy, in the folder that
        // the configuration names.
        setBackups(false, folder);
        const QString keptIn = folder.isEmpty() ? defaultFolder() : folder;
        const auto backup = h.backupDatabase(true);
        ASSERT_TRUE(backup);
        const QByteArray backupBytes = fileBytes(*backup);
        addCustomer("Sold after the backup");
        const int customers = count("customers");
        const QStringList before = backupsIn(keptIn);

        // Often within the second of the chosen backup: the kept copy takes a name of its own.
        const std::optional<QString> kept = h.restoreDatabaseFrom(*backup);

        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(QFileInfo(*kept).absolutePath(), QFileInfo(keptIn).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(*kept).fileName().startsWith(kPrefix));
        EXPECT_TRUE(QFileInfo(*kept).fileName().endsWith(kSuffix));
        // One file more, not the same number: had the kept copy taken the name of the chosen
        // backup, it would have overwritten it.
        EXPECT_EQ(backupsIn(keptIn).size(), before.size() + 1);
        EXPECT_EQ(fileBytes(*backup), backupBytes);
        // In the first round the kept copy has four customers, the three seeded and the new one,
        // and the restored store has three.
        EXPECT_EQ(countIn(*kept, "customers"), customers);
        EXPECT_EQ(count("customers"), customers - 1);
        EXPECT_TRUE(restoreLeftovers().isEmpty()) << restoreLeftovers().join(", ").toStdString();
    }
}

// Before a restore the user is told the age of the file and how many sales would be lost. The time
// comes from the file name if that holds one, otherwise from the modification time.
TEST_F(BackupTest, ABackupToldWhenItWasTakenAndWhatItsRestoreLoses) {
    const auto sale = [&](const char* at) {
        db()->insert("orders", Row{{"order_type", "Takeaway"},
                                   {"status", "Completed"},
                                   {"subtotal", 1.0},
                                   {"tax", 0.0},
                                   {"total", 1.0},
                                   {"created_at", at},
                                   {"updated_at", at}});
    };
    // Removes the seeded orders, so only the three sales below are counted.
    db()->execute("DELETE FROM orders");
    // The sales lie exactly at the time in the file name, one millisecond after it and on the next
    // morning. The first is not later than the backup, so two remain.
    sale("2025-03-01T18:00:00.000");
    sale("2025-03-01T18:00:00.001");
    sale("2025-03-02T09:00:00.000");
    const QString named = env.file("velka_pos_backup_20250301_180000-retail.db");
    const QString other = env.file("copy from the till.db");
    for (const QString& p : {named, other}) ASSERT_TRUE(QFile::copy(dbFile(), p));
    {
        // The inner block closes the file once its time is set. This name holds no date, so the
        // modification time decides.
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2025, 3, 2), QTime(8, 0)),
                                  QFileDevice::FileModificationTime));
    }

    const BackupFileInfo a = h.describeBackupFile(named);
    EXPECT_EQ(a.fileName, "velka_pos_backup_20250301_180000-retail.db");
    EXPECT_TRUE(a.takenAtFromName);
    EXPECT_EQ(a.takenAt, QDateTime(QDate(2025, 3, 1), QTime(18, 0)));
    EXPECT_EQ(a.laterSales, 2);  // strictly after 18:00:00

    const BackupFileInfo b = h.describeBackupFile(other);
    EXPECT_FALSE(b.takenAtFromName);
    EXPECT_EQ(b.takenAt, QDateTime(QDate(2025, 3, 2), QTime(8, 0)));
    // Counted from 08:00 on 2 March, only the sale at 09:00 is later.
    EXPECT_EQ(b.laterSales, 1);

    EXPECT_EQ(appErrorOf([&] { h.describeBackupFile(env.file("gone.db")); }),
              "The file " + env.file("gone.db") + " does not exist");
}

// A backup is written under a ".part" name first. If the program is killed meanwhile, that file
// and its journal stay behind, and the next backup or open has to remove them and nothing else.
TEST_F(BackupTest, CopiesAKilledBackupLeftAreRemovedAtTheNextBackupAndOpen) {
    const QString configured = env.file("shop backups");
    QDir().mkpath(configured);
    QDir().mkpath(defaultFolder());
    const QStringList unfinished = {"velka_pos_backup_20240101_101010-retail.db.part",
                                    "velka_pos_backup_20240101_101010-retail.db.part-journal"};
    // Names that come close: a finished backup, a partial file of another kind, and one with the
    // right start but no date and time. The single finished backup is also well below the limit of
    // ten, so it is not dropped for its age.
    const QStringList others = {"velka_pos_backup_20240101_101011-retail.db", "notes.db.part",
                                "velka_pos_backup_old.part"};
    const auto leave = [&](const QString& folder) {
        for (const QString& n : unfinished + others) writeFile(QDir(folder).filePath(n), "x");
    };
    const auto unfinishedIn = [&](const QString& folder) {
        QStringList out;
        for (const QString& n : filesIn(folder)) {
            if (unfinished.contains(n)) out << n;
        }
        return out;
    };
    const auto othersStay = [&](const QString& folder) {
        for (const QString& n : others)
            EXPECT_TRUE(QFile::exists(QDir(folder).filePath(n))) << n.toStdString();
    };

    // The next backup clears its own folder and the default one.
    leave(configured);
    leave(defaultFolder());
    // With another folder configured, the default one is still cleared, since earlier backups may
    // have been written there.
    setBackups(true, configured);
    {
        LogCapture log;
        ASSERT_TRUE(h.backupDatabase(true));
        EXPECT_TRUE(log.contains("Removed an unfinished backup: "));
    }
    EXPECT_TRUE(unfinishedIn(configured).isEmpty())
        << unfinishedIn(configured).join(", ").toStdString();
    EXPECT_TRUE(unfinishedIn(defaultFolder()).isEmpty());
    othersStay(configured);
    othersStay(defaultFolder());

    // The next open clears the default folder.
    DatabaseHelper::closeAndReset();
    // The store was closed first, so the snapshot below really opens it again and the clearing is
    // the work of that open.
    leave(defaultFolder());
    static_cast<void>(snapshot());  // opens the store
    EXPECT_TRUE(unfinishedIn(defaultFolder()).isEmpty());
    othersStay(defaultFolder());
}

#ifdef Q_OS_UNIX
TEST_F(BackupTest, StoreBackupsAndRestoredStoreAreReadableByTheirOwnerOnly) {
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // A missing file gives false, so the check cannot pass merely because there is nothing to look
    // at.
    auto ownerOnly = [&](const QString& path) {
        return QFileInfo::exists(path) && (QFileInfo(path).permissions() & others) == 0;
    };
    EXPECT_TRUE(ownerOnly(dbFile()));
    const auto backup = h.backupDatabase(true);
    ASSERT_TRUE(backup);
    EXPECT_TRUE(ownerOnly(*backup));
    // A backup someone made readable by all is still restored owner-only.
    QFile::setPermissions(*backup, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The copied file must not take over the wider permissions of the backup.
    ASSERT_TRUE(h.restoreDatabase(*backup));
    EXPECT_TRUE(ownerOnly(dbFile()));
}
#endif

// ---- Factory reset -----------------------------------------------------------------------

class FactoryResetTest : public BackupTest {
protected:
    void SetUp() override {}  // the reset works on either store
    // One row of every kind of business activity, and moved balances and stock.
    void addActivity() {
        // Parents are inserted before their children: the order's id goes into its line and the
        // ledger entry, the line's id into its add-on and the purchase's id into its item.
        auto s = db();
        const QString now = DateTime::now().toIso();
        const qint64 order = s->insert("orders", Row{{"order_type", "Takeaway"},
                                                     {"status", "Completed"},
                                                     {"subtotal", 10.0},
                                                     {"tax", 0.5},
                                                     {"total", 10.5},
                                                     {"created_at", now},
                                                     {"updated_at", now}});
        const qint64 line = s->insert("order_items", Row{{"order_id", order},
                                                         {"item_id", 1},
                                                         {"item_name", "Whole Milk 1L"},
                                                         {"price", 7.5},
                                                         {"cost", 5.0},
                                                         {"quantity", 1}});
        s->insert("order_item_addons", Row{{"order_item_id", line},
                                           {"addon_id", 1},
                                           {"addon_name", "Gift Wrapping"},
                                           {"price", 10.0}});
        const qint64 purchase = s->insert("purchases", Row{{"supplier_id", 1},
                                                           {"total_amount", 50.0},
                                                           {"payment_method", "Cash"},
                                                           {"account_id", 1},
                                                           {"created_at", now}});
        s->insert(
            "purchase_items",
            Row{{"purchase_id", purchase}, {"item_id", 1}, {"quantity", 10.0}, {"unit_cost", 5.0}});
        s->insert("expenses", Row{{"category_id", 2},
                                  {"supplier_id", 2},
                                  {"title", "Power"},
                                  {"amount", 300.0},
                                  {"payment_method", "Cash"},
                                  {"account_id", 2},
                                  {"created_at", now}});
        s->insert("vouchers", Row{{"code", "VCH-123456"}, {"amount", 5.0}, {"created_at", now}});
        s->insert("supplier_payments", Row{{"supplier_id", 1},
                                           {"amount", 20.0},
                                           {"payment_method", "Cash"},
                                           {"account_id", 1},
                                           {"created_at", now}});
        s->insert("customer_ledger", Row{{"customer_id", 1},
                                         {"type", "sale"},
                                         {"amount", 10.5},
                                         {"order_id", order},
                                         {"created_at", now}});
        h.insertShift(Shift(3, "Front Cashier", DateTime::now(), 100.0, "Open"));
        h.insertWastageLog(WastageLog(2, 1.0, DateTime::now()));
        // Set directly, so the balance is not 0 before the reset whatever the inserts above did to
        // it.
        s->rawUpdate("UPDATE accounts SET balance = 830.0 WHERE id = 1");
        h.insertDailyClosing(DailyClosing(DateTime::now(), 10.5, 50, 300, 830, 800, -30));
    }
};

// Splits the tables into three groups: those emptied, those compared row by row as unchanged, and
// accounts and items, which stay but lose their balances, stock and supplier.
TEST_F(FactoryResetTest, ResetEmptiesActivityAndKeepsTheSetUp) {
    addActivity();
    const QStringList kept = {"app_config",     "users",
                              "categories",     "product_packings",
                              "addons",         "expense_categories",
                              "tiered_pricing", "customer_group_pricing",
                              "promotions"};
    // Fills tables that are to be kept, so that finding them unchanged means more than that they
    // were empty all along.
    h.insertItemPacking(ProductPacking(1, "Crate", "CR-1", 12.0, 80.0));
    h.insertTieredPricingRule(TieredPriceRule(1, 5, 7, "unit").toMap());
    h.insertCustomerGroupPricingRule(CustomerGroupPriceRule("VIP", "markup_on_cost").toMap());
    h.insertPromotion(PromoCampaignRule("P", "BOGO_FREE", "2024-01-01", "2024-12-31").toMap());
    QHash<QString, QStringList> before;
    for (const QString& t : kept) before[t] = rowsOf(t);
    // Read before the reset, to build the items expected after it.
    const QList<Item> items = h.getItems();
    const int orders = count("orders");

    const std::optional<QString> backup = h.factoryResetTransactions();

    // Taken first, of the store as it was (SQL Server mode has no local file to copy).
    if (sqlServerVariant()) {
        EXPECT_FALSE(backup.has_value());
    } else {
        ASSERT_TRUE(backup.has_value());
        EXPECT_EQ(QFileInfo(*backup).absolutePath(), QFileInfo(defaultFolder()).absoluteFilePath());
        // The backup has as many orders as the store had before the reset, so it was taken before
        // anything was deleted.
        EXPECT_EQ(countIn(*backup, "orders"), orders);
        EXPECT_GT(countIn(*backup, "customers"), 0);
    }

    for (const char* t :
         {"orders", "order_items", "order_item_addons", "purchases", "purchase_items", "expenses",
          "daily_closings", "shifts", "vouchers", "wastage_logs", "customer_ledger",
          "supplier_payments", "account_transactions", "customers", "suppliers"}) {
        EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
    }
    for (const QString& t : kept) EXPECT_EQ(rowsOf(t), before[t]) << t.toStdString();

    const QList<Account> accounts = [&] {
        QList<Account> out;
        for (const Row& r : db()->query("accounts")) out << Account::fromMap(r);
        return out;
    }();
    ASSERT_EQ(accounts.size(), 3);
    for (const Account& a : accounts) EXPECT_EQ(a.balance, 0.0) << a.name.toStdString();

    const QList<Item> after = h.getItems();
    // The loop below indexes both lists with the same number, so their sizes must agree first.
    ASSERT_EQ(after.size(), items.size());
    for (int i = 0; i < after.size(); ++i) {
        // The suppliers are deleted, so an item may no longer refer to one. Every other field,
        // such as price, barcode and category, is compared with its old value.
        Item expected = items[i];
        expected.stock = 0.0;
        expected.supplier_id.reset();
        EXPECT_EQ(after[i], expected);
    }
}

// A trigger makes updates of an item's stock fail. The rows deleted and the balances cleared by
// the same reset have to be back after the error, so the statements must stand or fall together.
TEST_F(FactoryResetTest, ResetFailingAtItsLastStatementChangesNothing) {
    addActivity();
    const FailingTrigger fail(*db(), "BEFORE UPDATE OF stock ON items");
    const QStringList before = snapshot();

    EXPECT_THROW(h.factoryResetTransactions(), StoreError);

    EXPECT_EQ(snapshot(), before);
}

// Without a backup the reset could not be undone, so a failed backup stops it before the first
// change, and the reason is passed on to the user.
TEST_F(FactoryResetTest, NoResetWithoutTheBackupTakenFirst) {
    VELKA_SQLITE_ONLY("the backup is of the local file");
    addActivity();
    // The default backup folder cannot be made: a file holds its name.
    writeFile(defaultFolder(), "not a folder");
    // Taken after the folder is blocked and before the attempt, so it holds the activity that must
    // survive.
    const QStringList before = snapshot();

    const QString refusal = appErrorOf([&] { h.factoryResetTransactions(); });

    EXPECT_TRUE(refusal.startsWith("No backup could be taken first, so nothing was reset: "))
        << refusal.toStdString();
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
