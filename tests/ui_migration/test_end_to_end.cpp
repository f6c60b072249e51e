// The whole way through the tool's screens: the foreign source into a clean copy of the
// application's store, which then opens in the application as the shop's store.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>

#include "platform/paths.h"
#include "screens/migration/mapping_screen.h"
#include "screens/migration/migration_screen.h"
#include "services/database_helper.h"
#include "support/screenshot.h"
#include "tool_fixture.h"

namespace {

using Side = ConnectionPanel::Side;

class EndToEndTest : public ToolTest {};

TEST_F(EndToEndTest, TheForeignSourceBecomesACleanCopyOfTheStore) {
    const QString source = foreignSource();
    const QString store = appStore();
    const QByteArray sourceBytes = fileBytes(source);
    const QByteArray storeBytes = fileBytes(store);
    openTool();

    dialogs->answer(source);
    click("sourcePickFile");
    WAIT_UNTIL(panel(Side::Source)->pathField()->text() == source);
    click("sourceConnect");
    waitIdle();
    QTest::keyClicks(panel(Side::Target)->pathField(), store);
    click("targetConnect");
    waitIdle();
    saveScreenshot(tool, "migration_e2e_connection");
    click("analyzeButton");
    WAIT_UNTIL(tool->depth() == 2);
    ASSERT_EQ(notifier().mappings.size(), 9);
    EXPECT_TRUE(notifier().useCleanCopy());
    saveScreenshot(tool, "migration_e2e_mapping");

    click("executeMigration");
    WAIT_UNTIL(tool->depth() == 3);
    waitForRunEnd();
    ASSERT_FALSE(notifier().progress->error) << notifier().progress->error->toStdString();
    EXPECT_EQ(find<QLabel>("overallFigure")->text(), "9 of 9 Tables Complete (100%)");
    saveScreenshot(tool, "migration_e2e_progress");
    EXPECT_EQ(fileBytes(source), sourceBytes);
    EXPECT_EQ(fileBytes(store), storeBytes);
    click("backToStart");
    WAIT_UNTIL(tool.isNull());
    AppNotifier::worker()->waitForDone();

    // The copy, put where the application keeps its store, opens as the shop's store.
    const QString copy = QDir(QFileInfo(store).path()).filePath("velka_pos-retail_migrated.db");
    ASSERT_TRUE(QFile::exists(copy));
    const QString shop = path("Shop");
    ASSERT_TRUE(QDir().mkpath(shop));
    paths::setDocumentsDirForTesting(shop);
    ASSERT_TRUE(QFile::copy(copy, paths::databaseFile()));
    DatabaseHelper::closeAndReset();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    EXPECT_EQ(h.getAppConfig().restaurant_name, "Corner Grocery");
    // Every sale of the source reads back, the one dated "yesterday" too (its date became
    // the moment of the run).
    QStringList sales;
    for (const Order& o :
         h.getOrders(DateTime::fromDate({1, 1, 1}), DateTime::fromDate({9999, 1, 1}))) {
        sales << QString("%1 %2").arg(o.total).arg(o.items.size());
        EXPECT_TRUE(h.getOrderById(*o.id)) << *o.id;
    }
    sales.sort();
    EXPECT_EQ(sales, QStringList({"12.5 1", "21 2", "50 1", "8 1"}))
        << sales.join(", ").toStdString();
}

}  // namespace
