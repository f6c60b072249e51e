#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>

#include "child_process.h"
#include "models/qt_printers.h"
#include "platform/paths.h"
#include "services/database_helper.h"
#include "store/sqlite_store.h"
#include "support/db_support.h"
#include "support/temp_env.h"

namespace {

QStringList leftovers() {
    QStringList out;
    for (const QString& n : QDir(paths::appDir()).entryList(QDir::Files | QDir::Hidden)) {
        if (n.contains(".before-restore") || n.contains(".restoring")) out << n;
    }
    return out;
}

QString integrityOf(Store& db) {
    return db.rawQuery("PRAGMA integrity_check").front().valueAt(0).toString();
}

void rename(DatabaseHelper& h, const QString& name) {
    AppConfig c = h.getAppConfig();
    c.restaurant_name = name;
    h.updateAppConfig(c);
}

// A store "Shop A" and a backup of it as "Shop B", both with enough rows that a restore
// takes a while to copy, prove and swap.
class RestoreFaults : public ::testing::Test {
protected:
    void SetUp() override {
        DatabaseHelper::loadDbConfig();
        auto db = h.database();
        db->transaction([](Store& tx) {
            for (int i = 0; i < 3000; ++i) {
                tx.insert("customers", Row{{"name", QStringLiteral("Regular %1").arg(i)},
                                           {"phone", QStringLiteral("+971 50 %1").arg(i)},
                                           {"created_at", DateTime::now().toIso()}});
            }
        });
        // Backups are named by the second: each is kept under a name of its own.
        rename(h, "Shop B");
        shopB = env.file("shop-b.db");
        ASSERT_TRUE(QFile::rename(*h.backupDatabase(true), shopB));
        rename(h, "Shop A");
        shopA = env.file("shop-a.db");
        ASSERT_TRUE(QFile::rename(*h.backupDatabase(true), shopA));
        DatabaseHelper::closeAndReset();
    }

    // The store as the next start finds it: whole, one of the two shops, nothing beside it.
    QString settledShop() {
        auto db = h.database();  // settles what a restore left
        EXPECT_EQ(integrityOf(*db), "ok");
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
        EXPECT_FALSE(h.getAllUsers().isEmpty());
        EXPECT_EQ(rowCount(*db, "customers"), 3003);
        const QString name = h.getAppConfig().restaurant_name;
        db.reset();
        DatabaseHelper::closeAndReset();
        return name;
    }

    TempEnv env;
    DatabaseHelper& h = DatabaseHelper::instance();
    QString shopA, shopB;
};

TEST_F(RestoreFaults, KilledAtEachStepTheNextStartFinishesOrUndoesTheRestore) {
    const struct {
        const char* step;
        const char* shop;  // what the next start finds
    } cases[] = {
        {"staged", "Shop A"},
        {"saved", "Shop A"},
        {"swapped", "Shop B"},
        {"reopened", "Shop B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ChildProcess child;
        ASSERT_TRUE(child.start(VELKA_FAULT_CHILD, {env.documents(), "restore", shopB, c.step}));
        ASSERT_TRUE(child.waitForFinished());
        ASSERT_EQ(child.process().exitStatus(), QProcess::CrashExit)
            << child.output().toStdString();

        LogCapture log;
        EXPECT_EQ(settledShop(), c.shop);
        EXPECT_TRUE(log.contains("Interrupted restore: ")) << log.lines().join('\n').toStdString();

        if (QString(c.shop) != "Shop A") {
            ASSERT_TRUE(h.restoreDatabase(shopA));
        }
        DatabaseHelper::closeAndReset();
    }
}

TEST_F(RestoreFaults, KilledAtARandomMomentTheStoreIsOneShopOrTheOtherAndWhole) {
    const quint32 seed = crashSeed(20250612u);
    SCOPED_TRACE(testing::Message() << "VELKA_CRASH_SEED=" << seed);
    QRandomGenerator rng(seed);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ChildProcess child;
        ASSERT_TRUE(
            child.start(VELKA_FAULT_CHILD, {env.documents(), "restore-loop", shopB, shopA}));
        ASSERT_TRUE(child.waitForOutput("restored")) << child.output().toStdString();
        QThread::msleep(rng.bounded(1, 120));  // the kill lands anywhere in a later restore
        child.kill();
        ASSERT_EQ(child.process().exitStatus(), QProcess::CrashExit)
            << child.output().toStdString();

        const QString shop = settledShop();
        EXPECT_TRUE(shop == "Shop A" || shop == "Shop B") << shop.toStdString();
    }
}

// One cash sale tagged by its bank reference.
Order taggedSale(const QString& tag) {
    const DateTime now = DateTime::now();
    Order o("Takeaway", "Completed", 10.0, 0.5, 10.5, now, now);
    o.payment_method = "Cash";
    o.cash_amount = 10.5;
    o.bank_ref = tag;
    o.items << OrderItem(1, "Whole Milk 1L", 7.5, 5.0, 1.0) << OrderItem(2, "Bread", 3.0, 2.0, 1.0);
    return o;
}

TEST_F(RestoreFaults, SalesRungUpDuringARestoreAreNeverLost) {
    const QString garbage = env.file("garbage.db");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(50000, 'x'));
    }
    const QString emptyStore = env.file("empty-store.db");
    SqliteStore::open(
        emptyStore,
        {.create =
             [](Store& db) { db.execute("CREATE TABLE app_config(id INTEGER PRIMARY KEY)"); }})
        ->close();
    h.database();

    const struct {
        const char* kind;
        QString file;
        bool replaces;           // the sales before it are gone by design
        const char* failAtStep;  // injected failure on the live path
    } cases[] = {
        {"valid", shopB, true, nullptr},       {"refused", emptyStore, false, nullptr},
        {"bad", garbage, false, nullptr},      {"put back", shopA, false, "reopened"},
        {"valid again", shopA, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        if (c.failAtStep) {
            const QByteArray step = c.failAtStep;
            DatabaseHelper::setRestoreStepHookForTesting([step](const char* at) {
                if (step == at) throw AppError("injected");
            });
        }
        // The cashier's thread: every sale it was told is stored, in order.
        std::mutex m;
        QStringList acked;
        int failed = 0;
        std::atomic<bool> stop = false;
        std::thread cashier([&] {
            for (int n = 0; !stop; ++n) {
                const QString tag = QStringLiteral("%1-%2").arg(c.kind).arg(n);
                try {
                    h.insertOrder(taggedSale(tag));
                    std::lock_guard lock(m);
                    acked << tag;
                } catch (const std::exception&) {
                    std::lock_guard lock(m);
                    ++failed;  // not told it is stored: the cashier rings it again
                }
            }
        });
        // Waits until the cashier was told of `n` stored sales (false after 60 s).
        auto waitForAcked = [&](qsizetype n) {
            QElapsedTimer timer;
            timer.start();
            for (;;) {
                {
                    std::lock_guard lock(m);
                    if (acked.size() >= n) return true;
                }
                if (timer.elapsed() > 60000) return false;
                QThread::yieldCurrentThread();
            }
        };
        const bool before = waitForAcked(20);
        const bool restored = h.restoreDatabase(c.file);
        qsizetype atReturn = 0;
        {
            std::lock_guard lock(m);
            atReturn = acked.size();
        }
        const bool after = waitForAcked(atReturn + 20);
        stop = true;
        cashier.join();
        ASSERT_TRUE(before && after) << failed << " sales refused";
        DatabaseHelper::setRestoreStepHookForTesting(nullptr);

        EXPECT_EQ(restored, c.replaces);
        auto db = h.database();
        EXPECT_EQ(integrityOf(*db), "ok");
        QSet<QString> present;
        for (const Row& r : db->rawQuery("SELECT bank_ref FROM orders WHERE bank_ref LIKE ?",
                                         {QString(c.kind) + "-%"}))
            present.insert(r.value(u"bank_ref").toString());
        // The sales in the store are the acknowledged ones from some point on, all of them:
        // from the first (nothing replaced) or from the swap (a restore replaces those before).
        qsizetype first = 0;
        while (first < acked.size() && !present.contains(acked[first])) ++first;
        QStringList lost;
        for (qsizetype i = first; i < acked.size(); ++i)
            if (!present.contains(acked[i])) lost << acked[i];
        EXPECT_TRUE(lost.isEmpty())
            << lost.join(", ").toStdString() << " (" << failed << " sales refused)";
        EXPECT_LE(first, c.replaces ? atReturn : 0);
        EXPECT_EQ(present.size(), acked.size() - first);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    }
}

}  // namespace
