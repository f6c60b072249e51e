/*
 * Starts the real program in a throwaway home folder and judges it by the lines it prints. One
 * test runs copies on the same store, the other takes away write access and expects a refusal that
 * leaves the file unchanged. Each start waits for a known line before the next step, so the order
 * does not depend on timing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "child_process.h"

namespace {

// A home folder for velka-pos: its documents folder, and so its store, lie under it.
struct Home {
    QTemporaryDir dir;
    QString appDir() const { return QDir(dir.path()).filePath("Documents/orvane-retail"); }
    QString store() const { return QDir(appDir()).filePath("velka_pos-retail.db"); }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        // These variables would take precedence over HOME and could lead the program out of the
        // temporary folder.
        env.remove("XDG_CONFIG_HOME");
        env.remove("XDG_DATA_HOME");
        env.insert("XDG_RUNTIME_DIR", dir.path());
        // Lets the program run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
};

const QString kStarted = QStringLiteral("[AppState.init] System initialized successfully.");
const QString kAlreadyRunning = QStringLiteral("Velka Retail POS is already running");

TEST(Instances, ASecondCopyOnTheSameStoreSaysSoAndStartsNothing) {
    Home home;
    ChildProcess first;
    first.setEnvironment(home.environment());
    ASSERT_TRUE(first.start(VELKA_POS_EXE, {}));
    ASSERT_TRUE(first.waitForOutput(kStarted)) << first.output().toStdString();

    ChildProcess second;
    second.setEnvironment(home.environment());
    ASSERT_TRUE(second.start(VELKA_POS_EXE, {}));
    ASSERT_TRUE(second.waitForOutput(kAlreadyRunning)) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains("[AppState.init]")) << second.output().toStdString();
    second.kill();

    // A copy that was killed holds the store no longer.
    first.kill();
    ChildProcess third;
    third.setEnvironment(home.environment());
    ASSERT_TRUE(third.start(VELKA_POS_EXE, {}));
    EXPECT_TRUE(third.waitForOutput(kStarted)) << third.output().toStdString();
    EXPECT_FALSE(third.output().contains(kAlreadyRunning));
}

TEST(Instances, AStoreThatCannotBeWrittenStopsTheStartWithAClearMessage) {
    const struct {
        const char* name;
        bool folderReadOnly;
    } cases[] = {{"read-only file", false}, {"read-only folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        {
            // The end of this scope kills the child, so no process uses the store while its owner
            // and modes are changed.
            ChildProcess setUp;  // a first start creates the store
            setUp.setEnvironment(home.environment());
            ASSERT_TRUE(setUp.start(VELKA_POS_EXE, {}));
            ASSERT_TRUE(setUp.waitForOutput(kStarted)) << setUp.output().toStdString();
        }
        QFile::remove(home.store() + ".lock");
        // File modes do not bind root. Under root the files therefore change owner here, and the
        // program later runs as that owner.
        handToUnprivileged(home.dir.path());
        QFile::setPermissions(home.store(), QFileDevice::ReadOwner | QFileDevice::ReadUser);
        if (c.folderReadOnly) {
            // Makes the file writable again, so that in this case the folder alone is what stops
            // the start.
            QFile::setPermissions(home.store(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // The folder can still be entered and listed, but no file can be created in it, such
            // as the journal SQLite keeps beside a database.
            QFile::setPermissions(home.appDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        QFile before(home.store());
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();

        ChildProcess pos;
        pos.setUnprivileged(true);
        pos.setEnvironment(home.environment());
        ASSERT_TRUE(pos.start(VELKA_POS_EXE, {}));
        const QString failed = QStringLiteral("[AppState.init] DB initialization failed: ");
        ASSERT_TRUE(pos.waitForOutput(failed)) << pos.output().toStdString();
        const QString out = pos.output();
        EXPECT_TRUE(out.contains(QStringLiteral("The database file %1 cannot be written")
                                     .arg(QDir::toNativeSeparators(home.store()))))
            << out.toStdString();
        // The two cases must be told apart: the message blames either the folder or the file.
        EXPECT_TRUE(out.contains(c.folderReadOnly ? "its folder" : "the file is read-only"))
            << out.toStdString();
        pos.kill();

        QFile after(home.store());
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        // Gives the folder its write permission back, without which the temporary folder could not
        // be emptied at the end of the round.
        QFile::setPermissions(home.appDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
    }
}

}  // namespace
