// Nothing but SQLite opens the store's files: a file dialog that lists the store's folder must
// not drop the application's locks (on POSIX, closing any descriptor of a file drops every lock
// the process holds on it), or the next outside reader takes itself for the store's only user,
// checkpoints and deletes the live log, and the sales written afterwards are lost in a crash.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/paths.h"
#include "services/database_helper.h"
#include "support/store_variant.h"
#include "support/temp_env.h"

namespace {

// One read and a checkpoint by another program, as a backup script would do them.
void readFromOutside(const QString& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM orders", -1, &st, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_GE(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

qint64 readId(QProcess& child) {
    while (child.canReadLine() || child.waitForReadyRead(30000)) {
        bool ok = false;
        const qint64 id = child.readLine().trimmed().toLongLong(&ok);
        if (ok) return id;
    }
    return -1;
}

}  // namespace

TEST(StoreLocks, FileDialogsOnTheStoresFolderLeaveItsLocksAndASaleSurvivesAKill) {
    VELKA_SQLITE_ONLY("the locks are those of the local file");
    TempEnv env;
    const QString store = paths::databaseFile();

    QProcess child;
    child.start(QStringLiteral(VELKA_STORE_LOCKS_CHILD), {env.documents()});
    ASSERT_TRUE(child.waitForStarted(10000));
    const qint64 first = readId(child);
    ASSERT_GT(first, 0) << child.readAllStandardError().toStdString();
    // Every kind of dialog has listed the folder that holds the store and its log.
    while (!child.readLine().startsWith("listed")) {
        ASSERT_TRUE(child.waitForReadyRead(120000)) << child.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(QFileInfo::exists(store + "-wal"));

    readFromOutside(store);
    // The application still holds the store: its log is where it was.
    EXPECT_TRUE(QFileInfo::exists(store + "-wal"));
    EXPECT_TRUE(QFileInfo::exists(store + "-shm"));

    child.write("sell\n");
    child.waitForBytesWritten(5000);
    const qint64 second = readId(child);
    ASSERT_GT(second, first) << child.readAllStandardError().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));

    // The sale made after the dialogs and the outside read is in the store after the kill.
    DatabaseHelper::loadDbConfig();
    const std::optional<Order> sold = DatabaseHelper::instance().getOrderById(second);
    ASSERT_TRUE(sold);
    EXPECT_DOUBLE_EQ(sold->total, 20.0);
    DatabaseHelper::closeAndReset();
}
