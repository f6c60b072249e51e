/*
 * Drives AppState through start-up, catalogue loading and search against a real store in a
 * temporary environment. Tests prepare the store through DatabaseHelper, then let init or
 * refreshData bring it into the state and watch the lists and the changed signal. A reload
 * installs the first 50 items, then the other lists, and a pre-fetch adds the remaining items in
 * pages. Since the pre-fetch outlives the awaited reload, tests that look at the full catalogue
 * wait for it first. DatabaseHelper is shared by the process, so a second start within one test
 * closes it before a new state is made.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>

#include "platform/paths.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/db_support.h"
#include "support/store_variant.h"
#include "support/temp_env.h"

namespace {

// Adds `n` items to the seeded catalogue (which has 11) in one transaction.
void addItems(int n) {
    // The configuration is loaded before the instance is used, because this helper can be the
    // first to touch the store in a test.
    DatabaseHelper::loadDbConfig();
    auto db = DatabaseHelper::instance().database();
    db->transaction([&](Store& tx) {
        for (int i = 0; i < n; ++i) {
            tx.insert("items", Row{{"category_id", 1},
                                   {"name", QString("Extra %1").arg(i, 4, 10, QChar('0'))},
                                   {"price", 1.0},
                                   {"cost", 0.5},
                                   {"barcode", QString::number(500000 + i)}});
        }
    });
}

// An item without an id shows up as -1, which matches no expected id.
QList<qint64> ids(const QList<Item>& items) {
    QList<qint64> out;
    for (const Item& i : items) out << i.id.value_or(-1);
    return out;
}

// Waits until the pre-fetch has ended.
void waitPreFetch(AppState& s) {
    (void)QTest::qWaitFor([&] { return !s.isPreFetching; }, 20000);
    // The result of the wait is dropped because this line checks the same condition. A failure
    // here returns from the helper only, and the calling test goes on.
    ASSERT_FALSE(s.isPreFetching);
}

// Three starts share one environment: no file yet, a file without the set-up marker, and a file
// with it. Only the third may skip the sign-up.
TEST(AppStateInit, FirstRunThenSecondStart) {
    VELKA_SQLITE_ONLY("a first run is told by the missing local file");
    TempEnv env;
    {
        AppState s;
        LogCapture log;
        await(s.init());
        EXPECT_TRUE(s.isInitialized);
        EXPECT_TRUE(s.needsSignup);
        ASSERT_TRUE(s.config.has_value());
        EXPECT_EQ(s.config->restaurant_name, "Velka Retail Store");
        EXPECT_TRUE(log.contains("[AppState.init] SQLite file exists: false"));
        EXPECT_TRUE(log.contains("[AppState.init] System initialized successfully."));
        EXPECT_EQ(s.users.size(), 4);
        EXPECT_EQ(s.accounts.size(), 3);
        waitPreFetch(s);
        EXPECT_EQ(s.items.size(), 11);
    }
    // The state above is already destroyed. Closing the shared helper makes the next init open the
    // existing file as a new start would.
    DatabaseHelper::closeAndReset();
    {
        // The set-up was never completed: the sample users with their known PINs must not
        // become the way in.
        AppState s;
        await(s.init());
        EXPECT_TRUE(s.needsSignup);
    }
    DatabaseHelper::closeAndReset();
    {
        // The marker is left empty, since its existence alone is enough to tell that the set-up
        // was completed.
        QFile marker(paths::setupMarkerFile());
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        AppState s;
        LogCapture log;
        await(s.init());
        EXPECT_FALSE(s.needsSignup);
        EXPECT_TRUE(log.contains("[AppState.init] SQLite file exists: true"));
    }
}

TEST(AppStateInit, StoreWithoutUsersLeadsToTheSetUp) {
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    // No condition is given, so all users go. The marker is written as well, which leaves the
    // missing users as the only reason for the sign-up.
    DatabaseHelper::instance().database()->remove("users");
    QFile marker(paths::setupMarkerFile());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    AppState s;
    await(s.init());
    EXPECT_TRUE(s.needsSignup);
}

TEST(AppStateInit, FailureIsLoggedAndStillInitialised) {
    // SQL Server mode puts the configuration row back on every connect.
    VELKA_SQLITE_ONLY("a local store that lost its configuration row");
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    DatabaseHelper::instance().database()->remove("app_config");
    // The helper is closed so that init has to connect again and meets the store without its
    // configuration row.
    DatabaseHelper::closeAndReset();
    AppState s;
    LogCapture log;
    QSignalSpy spy(&s, &AppState::changed);
    await(s.init());
    // A failed start still counts as initialised and still notifies, so listeners are not left
    // waiting. The missing config is what tells it apart from a good start.
    EXPECT_TRUE(s.isInitialized);
    EXPECT_FALSE(s.config.has_value());
    EXPECT_TRUE(
        log.contains("[AppState.init] DB initialization failed: AppConfig not found in database"));
    EXPECT_GE(spy.count(), 1);
}

TEST(AppStateCatalogue, FirstPageThenPreFetchInPages) {
    TempEnv env;
    addItems(109);  // 120 items in all
    AppState s;
    QSignalSpy spy(&s, &AppState::changed);
    await(s.refreshData());
    EXPECT_EQ(s.items.size(), 50);
    EXPECT_EQ(s.visibleItemCount, 50);
    EXPECT_EQ(spy.count(), 2);  // the first page, then the rest of the reload
    waitPreFetch(s);
    EXPECT_EQ(s.items.size(), 120);
    EXPECT_EQ(spy.count(), 3);  // and one page of 70
    const QList<qint64> got = ids(s.items);
    // The seeded and added items have the ids 1 to 120. Comparing each position finds a gap, a
    // repeat and a wrong order alike.
    for (int i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i + 1);
}

// The reload is stopped between its two parts, and the listener records what the state holds at
// each notification. The first must show 50 items with no orders and no customers, the second the
// rest.
TEST(AppStateCatalogue, TheFirstPageIsInstalledBeforeTheOrdersAreRead) {
    TempEnv env;
    addItems(109);
    Order sale(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 9.5, 0.5, 10,
               DateTime::now(), DateTime::now());
    sale.payment_method = QStringLiteral("Cash");
    sale.cash_amount = 10;
    DatabaseHelper::instance().insertOrder(sale);
    AppState s;
    // What the state holds when it first tells its listeners.
    struct Seen {
        qsizetype items, orders, customers;
        quint64 reloads;
    };
    QList<Seen> seen;
    // Once the first page is in, the second read of the reload waits in line behind a gate.
    auto gate = std::make_shared<QSemaphore>(0);
    // If an ASSERT returns early, the worker would stay blocked on the gate, so the destructor
    // releases it. On the normal path this is a second release that nobody waits for. The shared
    // pointer keeps the semaphore alive for the queued job.
    struct Open {
        std::shared_ptr<QSemaphore> gate;
        ~Open() { gate->release(); }
    } openAtLast{gate};
    // The gate is queued during the first notification only, while seen is still empty. Queuing it
    // there puts it ahead of the next read of the same reload.
    QObject::connect(&s, &AppState::changed, &s, [&] {
        if (seen.isEmpty()) s.onStoreWorker([gate] { gate->acquire(); });
        seen.append({s.items.size(), s.orders.size(), s.customers.size(), s.reloadCount});
    });
    QFuture<void> reload = s.refreshData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 10000));
    // Events run for a moment so that a second notification, if one could slip past the gate,
    // would be recorded before the count is checked.
    pumpEvents(50);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].items, 50);
    EXPECT_EQ(seen[0].orders, 0);
    EXPECT_EQ(seen[0].customers, 0);
    // The reload counter moves only when the whole reload is in: 0 after the first page, 1 after
    // the rest.
    EXPECT_EQ(seen[0].reloads, 0u);
    EXPECT_FALSE(reload.isFinished());
    gate->release();
    await(reload);
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen[1].orders, 1);
    EXPECT_GT(seen[1].customers, 0);
    EXPECT_EQ(seen[1].reloads, 1u);
}

TEST(AppStateCatalogue, ReloadDuringPreFetchNeitherLosesNorRepeats) {
    TempEnv env;
    addItems(589);  // 600 items: several pages
    AppState s;
    await(s.refreshData());
    // Reload a few times while the pages are arriving.
    for (int k = 0; k < 3; ++k) {
        (void)QTest::qWaitFor([&] { return s.items.size() > 150 + k * 100; }, 5000);
        // The reloads start once more than 150, 250 and 350 items are loaded, each at a different
        // depth of the pre-fetch. If a threshold is not reached in time the reload runs anyway, as
        // the final check holds in either case.
        await(s.refreshData());
    }
    waitPreFetch(s);
    const QList<qint64> got = ids(s.items);
    ASSERT_EQ(got.size(), 600);
    for (int i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i + 1) << "at " << i;
}

TEST(AppStateCatalogue, FailedPageEndsThePreFetchAndTheNextReloadStartsAgain) {
    TempEnv env;
    addItems(60);  // 71 items; the 61st cannot be read as a record
    auto db = DatabaseHelper::instance().database();
    // Row 61 belongs to the second page, items 51 to 71. The page fails as a whole, so the ten
    // good rows before it are not added either and the count stays at 50.
    writeBehindTheStore(*db, "UPDATE items SET price = 'not a price' WHERE id = 61");
    AppState s;
    LogCapture log;
    await(s.refreshData());
    waitPreFetch(s);
    EXPECT_EQ(s.items.size(), 50);
    EXPECT_TRUE(log.contains("Catalogue pre-fetch failed: "));

    // With a readable price again, the next reload must begin a new pre-fetch: the failure is not
    // remembered.
    db->rawUpdate("UPDATE items SET price = 1.5 WHERE id = 61", {});
    await(s.refreshData());
    waitPreFetch(s);
    EXPECT_EQ(s.items.size(), 71);
}

TEST(AppStateCatalogue, ShowMoreItemsStopsAtTheLoadedCount) {
    TempEnv env;
    AppState s;
    await(s.refreshData());
    waitPreFetch(s);
    QSignalSpy spy(&s, &AppState::changed);
    s.showMoreItems();  // 11 loaded, 50 visible: nothing to add
    // The visible count stays at 50 although only 11 items are loaded; it is not cut down to the
    // loaded count.
    EXPECT_EQ(s.visibleItemCount, 50);
    EXPECT_EQ(spy.count(), 0);
}

TEST(AppStateSearch, BlankClearsAndTheNewestSearchWins) {
    TempEnv env;
    AppState s;
    await(s.refreshData());
    // The blanks around the term are ignored and the match does not depend on case: milk finds
    // Whole Milk 1L.
    await(s.performSearch("  milk ", std::nullopt));
    EXPECT_TRUE(s.isSearching);
    ASSERT_EQ(s.searchResults.size(), 1);
    EXPECT_EQ(s.searchResults[0].name, "Whole Milk 1L");

    await(s.performSearch("   ", std::nullopt));
    EXPECT_FALSE(s.isSearching);
    EXPECT_TRUE(s.searchResults.isEmpty());

    // Two overlapping searches: only the later one's results stay.
    auto first = s.performSearch("Chocolate", std::nullopt);
    auto second = s.performSearch("Bread", std::nullopt);
    // Both searches were started before either was awaited. The first may finish at any time, and
    // its results must not replace those of the second.
    await(first);
    await(second);
    ASSERT_EQ(s.searchResults.size(), 1);
    EXPECT_EQ(s.searchResults[0].name, "White Bread Loaf");
}

}  // namespace
