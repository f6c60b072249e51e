/*
 * Checks the two ways to ready a target database for a migration: an emptied copy beside the
 * original, or emptying the original in place. A helper builds a small shop database, a
 * preparation runs on it, and row counts, new keys or raw file bytes then show what changed. The
 * copy loses every row, whereas the wipe keeps app_config. Failures must leave the files and rows
 * as they were.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "migration_fixture.h"
#include "models/qt_printers.h"
#include "services/migration/target_preparation.h"
#include "support/db_support.h"

namespace {

class PreparationTest : public MigrationTest {
protected:
    // Opens the file anew and read only, so counting cannot alter what is being checked.
    qint64 count(const QString& file, const QString& table) {
        SqliteEngine e(file, SqliteEngine::Access::ReadOnly);
        e.connect();
        return e.getRecordCount(table);
    }
    // AUTOINCREMENT on two tables makes SQLite keep their last keys in sqlite_sequence, and the
    // line refers to an item, so emptying has to deal with both.
    void makeTarget(const QString& file) {
        execSql(file,
                "CREATE TABLE app_config (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);"
                "INSERT INTO app_config (name) VALUES ('shop');"
                "CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);"
                "INSERT INTO items (name) VALUES ('a'), ('b');"
                "CREATE TABLE lines (id INTEGER PRIMARY KEY, item_id INTEGER REFERENCES items);"
                "INSERT INTO lines VALUES (1, 1);");
    }
};

// The suffix goes before the last dot only, so "a.b.sqlite" keeps "a.b" whole; without an
// extension it goes at the end.
TEST(MigrationTargetPreparation, CleanCopyPath) {
    EXPECT_EQ(MigrationTargetPreparation::cleanCopyPath("/shop/pos.db"), "/shop/pos_migrated.db");
    EXPECT_EQ(MigrationTargetPreparation::cleanCopyPath("/shop/pos"), "/shop/pos_migrated");
    EXPECT_EQ(MigrationTargetPreparation::cleanCopyPath("/shop/a.b.sqlite"),
              "/shop/a.b_migrated.sqlite");
}

TEST_F(PreparationTest, CleanCopyIsAnEmptiedCopyBesideTheTarget) {
    const QString pos = path("pos.db");
    makeTarget(pos);
    const QByteArray before = fileBytes(pos);
    // An existing copy is replaced.
    QFile stale(path("pos_migrated.db"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    const QString copy = MigrationTargetPreparation::prepareCleanCopy(pos);
    EXPECT_EQ(copy, path("pos_migrated.db"));
    EXPECT_EQ(fileBytes(pos), before);
    for (const char* t : {"app_config", "items", "lines"}) EXPECT_EQ(count(copy, t), 0) << t;
    SqliteEngine e(copy);
    e.connect();
    EXPECT_EQ(e.getTables(), QStringList({"app_config", "items", "lines"}));
    // The copied table had keys 1 and 2. Getting 1 again shows that the stored sequence was
    // cleared too; otherwise the key would be 3.
    EXPECT_EQ(e.insertRecord("items", Row{{"name", "new"}}), QVariant(qint64(1)));

    // A target that does not exist yet gives an empty database.
    const QString none = MigrationTargetPreparation::prepareCleanCopy(path("none.db"));
    EXPECT_TRUE(QFile::exists(none));
    // Preparing a copy must not create the missing original.
    EXPECT_FALSE(QFile::exists(path("none.db")));
}

TEST_F(PreparationTest, WipeKeepsTheConfigurationAndRestartsKeys) {
    const QString pos = path("pos.db");
    makeTarget(pos);
    // Renaming by way of c changes just the letter case, to show that the configuration table is
    // recognised in any case.
    execSql(pos, "ALTER TABLE app_config RENAME TO c; ALTER TABLE c RENAME TO APP_CONFIG;");
    MigrationTargetPreparation::wipe(pos);
    EXPECT_EQ(count(pos, "APP_CONFIG"), 1);
    EXPECT_EQ(count(pos, "items"), 0);
    EXPECT_EQ(count(pos, "lines"), 0);
    SqliteEngine e(pos);
    e.connect();
    EXPECT_EQ(e.insertRecord("items", Row{{"name", "x"}}), QVariant(qint64(1)));

    // Without sqlite_sequence the emptying works alike.
    const QString plain = path("plain.db");
    // No table here uses AUTOINCREMENT, so SQLite never creates sqlite_sequence.
    execSql(plain, "CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (5);");
    MigrationTargetPreparation::emptyDatabase(plain);
    EXPECT_EQ(count(plain, "t"), 0);
}

TEST_F(PreparationTest, AFailedPreparationWritesNothing) {
    const QString junk = path("junk.db");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Long enough to be read as a database header, but not a valid one.
        f.write(QByteArray(8192, 'j'));
    }
    EXPECT_EQ(appErrorOf([&] { MigrationTargetPreparation::prepareCleanCopy(junk); }),
              "file is not a database");
    EXPECT_FALSE(QFile::exists(path("junk_migrated.db")));
    EXPECT_THROW(MigrationTargetPreparation::wipe(junk), StoreError);
    EXPECT_EQ(fileBytes(junk), QByteArray(8192, 'j'));

    // A failing delete rolls the whole emptying back.
    const QString pos = path("pos.db");
    makeTarget(pos);
    // The trigger aborts the delete on lines, and its message has to reach the caller.
    execSql(pos,
            "CREATE TRIGGER no_delete BEFORE DELETE ON lines BEGIN SELECT RAISE(ABORT, 'kept'); "
            "END;");
    EXPECT_EQ(appErrorOf([&] { MigrationTargetPreparation::wipe(pos); }), "kept");
    // Both items are still there, whether or not their table was emptied before the failure.
    EXPECT_EQ(count(pos, "items"), 2);
}

}  // namespace
