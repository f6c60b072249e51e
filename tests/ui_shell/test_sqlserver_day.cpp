// The application in SQL Server mode, from an empty database on the SQLite-backed test server
// to the close of its first day: start-up, the set-up wizard, a catalogue entry, a cash sale,
// the close of day, and a restart that finds it all.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QtTest/QTest>

#include "platform/paths.h"
#include "screens/shell/my_app.h"
#include "services/database_helper.h"
#include "shell_helpers.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/store_variant.h"
#include "support/temp_env.h"

using shell::Window;

TEST(SqlServerDay, AnEmptyDatabaseIsSetUpSellsAndClosesItsDay) {
    TempEnv env;
    tdsfixture::SqliteTdsServer& server = sqlserver_test::server();
    server.setFile(env.file("shop.db").toStdString());
    sqlserver_test::writeProviderFile(sqlserver_test::connectionString());
    DatabaseHelper::loadDbConfig();
    ASSERT_TRUE(DatabaseHelper::useSqlServer());
    DatabaseHelper& h = DatabaseHelper::instance();
    {
        Window w;
        await(w.state.init());
        ASSERT_EQ(w.app.home(), MyApp::Home::Signup);
        shell::completeWizard(w.app, QStringLiteral("482915"), {});
        ASSERT_TRUE(w.state.currentUser.has_value());

        await(w.state.addMenuCategory(Category("Drinks", "local_drink", "#3366cc")));
        await(w.state.refreshData());
        ASSERT_EQ(w.state.categories.size(), 1);
        Item water(*w.state.categories.first().id, "Water / ماء", 2.5, 1.0);
        water.stock = 10;
        await(w.state.addMenuItem(water));
        await(w.state.refreshData());
        ASSERT_EQ(w.state.items.size(), 1);

        w.state.addToCart(w.state.items.first(), {}, std::nullopt, 2);
        const double total = w.state.cartTotal();
        EXPECT_DOUBLE_EQ(total, 5.0);
        const CheckoutOutcome sold =
            await(w.state.checkoutCart(std::nullopt, "Cash", "Completed", 0, total));
        EXPECT_GT(sold.invoiceNumber, 0);
        EXPECT_EQ(sold.laterFailure, "");

        await(w.state.refreshData());
        const double drawer = h.getAccounts().first().balance;
        EXPECT_DOUBLE_EQ(drawer, total);  // the seed's cash drawer took the sale
        await(w.state.performCloseDay("first day", drawer, drawer));
    }
    DatabaseHelper::closeAndReset();
    {
        // A restart over the same database asks who signs in; the day's records are there.
        Window w;
        await(w.state.init());
        ASSERT_TRUE(w.waitFor(MyApp::Home::Login));
        const auto orders = h.getOrders(DateTime::fromDate(QDate::currentDate()),
                                        DateTime::fromDate(QDate::currentDate().addDays(1)));
        ASSERT_EQ(orders.size(), 1);
        EXPECT_EQ(orders.first().items.size(), 1);
        EXPECT_EQ(orders.first().items.first().item_name, "Water / ماء");
        EXPECT_DOUBLE_EQ(h.getItems().first().stock, 8.0);
        const auto closing = h.getDailyClosingForDate(QDate::currentDate().toString(Qt::ISODate));
        ASSERT_TRUE(closing.has_value());
        EXPECT_DOUBLE_EQ(closing->total_sales, 5.0);
        EXPECT_EQ(closing->notes.value_or(""), "first day");
    }
    DatabaseHelper::closeAndReset();
    EXPECT_FALSE(QFileInfo::exists(paths::databaseFile()));  // nothing went to a local store
    server.waitUntilIdle(std::chrono::seconds(10));
}
