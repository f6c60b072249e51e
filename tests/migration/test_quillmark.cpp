// A whole run of the preset mappings from a source in the foreign schema into a store made
// by the application's own schema code, read back through DatabaseHelper.
#include <gtest/gtest.h>

#include <QFile>

#include "migration_fixture.h"
#include "models/qt_printers.h"
#include "platform/paths.h"
#include "services/database_helper.h"
#include "services/migration/mapping_service.h"
#include "services/migration/target_preparation.h"
#include "support/temp_env.h"

namespace {

class QuillmarkRunTest : public MigrationTest {
protected:
    void SetUp() override {
        DatabaseHelper::loadDbConfig();
        h.database();
        DatabaseHelper::closeAndReset();
        store = paths::databaseFile();
        src = path("quillmark.db");
        execSql(src, fixtureText("quillmark_source.sql"));
        sourceBytes = fileBytes(src);
    }
    void migrate() {
        auto source = connectedSource(src);
        auto target = connectedTarget(store);
        MigrationService service(source, target, MappingService::automap(*source, *target));
        ASSERT_EQ(service.mappings().size(), 9);
        ProgressRecorder recorder(service);
        service.execute();
        log = recorder.messages();
        warnings = recorder.warnings();
        last = recorder.last();
    }
    // The lines' totals of each migrated order, by order id.
    QMap<qint64, double> lineTotals() {
        QMap<qint64, double> out;
        for (const Row& r : h.database()->rawQuery("SELECT * FROM order_items")) {
            out[r.value(u"order_id").toLongLong()] += OrderItem::fromMap(r).itemTotal();
        }
        return out;
    }

    TempEnv env;
    DatabaseHelper& h = DatabaseHelper::instance();
    QString store, src;
    QByteArray sourceBytes;
    QStringList log, warnings;
    MigrationProgress last;
};

TEST_F(QuillmarkRunTest, AnEmptiedStoreBecomesTheShopsStore) {
    MigrationTargetPreparation::emptyDatabase(store);
    migrate();
    ASSERT_FALSE(last.error) << last.error->toStdString();
    EXPECT_EQ(fileBytes(src), sourceBytes);
    EXPECT_EQ(last.completedTables, 9);

    // Settings: keys in any case with blanks, empty values left out.
    const AppConfig config = h.getAppConfig();
    EXPECT_EQ(config.restaurant_name, "Corner Grocery");
    EXPECT_EQ(config.trn, "100300500700003");
    EXPECT_EQ(config.restaurant_address, "Ajman, UAE");
    EXPECT_EQ(config.restaurant_phone, "");
    EXPECT_TRUE(DatabaseHelper::pinMatches("3749", config.super_admin_pin));
    EXPECT_NE(config.super_admin_pin, "3749");
    EXPECT_TRUE(
        log.contains("Created initial company config record with migrated values: "
                     "{restaurant_name: Corner Grocery, trn: 100300500700003}"));

    // Users sign in with their source passwords, stored protected.
    const std::optional<User> owner = h.verifyUserPin("1234");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->username, "owner");
    EXPECT_EQ(owner->role, "Cashier");
    for (const User& u : h.getAllUsers())
        EXPECT_TRUE(u.pin.startsWith("$scrypt$")) << u.username.toStdString();
    EXPECT_TRUE(
        warnings.contains("PIN warning: user \"temp\" has a PIN that is not 4 to 6 "
                          "digits and cannot be typed at sign-in."));
    EXPECT_TRUE(
        warnings.contains("PIN warning: users \"cashier1\" and \"relief\" share a PIN; "
                          "sign-in finds only one of them."));
    EXPECT_TRUE(
        warnings.contains("Validation - No migrated user has the role \"Super Admin\"; "
                          "only a Super Admin can manage users."));

    // Catalogue: the unknown category goes to "Uncategorized", a text price to 0.0.
    QStringList items;
    for (const Item& i : h.getItems()) {
        items << QStringLiteral("%1 %2 %3 %4")
                     .arg(i.name)
                     .arg(i.price)
                     .arg(i.category_id)
                     .arg(i.is_weighted ? "w" : "-");
    }
    EXPECT_EQ(items, QStringList({"Rice 1kg 5 1 -", "Orange Juice 11 2 -", "Dates (loose) 5 3 w",
                                  "Gift Box 0 4 -"}));
    EXPECT_EQ(h.getCategories().back().name, "Uncategorized");
    EXPECT_TRUE(
        warnings.contains("Value Default: Table items row [id = 7] kept. Column [price = "
                          "fifty] is not a finite number; stored as 0."));

    // Parties and accounts, each from its own filter of one source table.
    EXPECT_EQ(h.getCustomers().size(), 2);
    EXPECT_EQ(h.getSuppliers().size(), 1);
    QStringList accounts;
    for (const Account& a : h.getAccounts()) accounts << a.name;
    EXPECT_EQ(accounts, QStringList({"Main Cash", "Emirates Bank"}));

    // Sales: payment, customer and lines as in the source.
    QStringList sales;
    for (qint64 id = 1; id <= 4; ++id) {
        const Row r = h.database()->rawQuery("SELECT * FROM orders WHERE id = ?", {id}).front();
        sales << QStringLiteral("%1 %2/%3 %4 c%5")
                     .arg(r.value(u"payment_method").toString())
                     .arg(r.value(u"cash_amount").toDouble())
                     .arg(r.value(u"card_amount").toDouble())
                     .arg(r.value(u"order_type").toString(), r.value(u"customer_id").toString());
    }
    EXPECT_EQ(sales, QStringList({"Cash 21/0 Takeaway c", "Card 0/12.5 Takeaway c1",
                                  "Split 30/20 Takeaway c", "Cash 8/0 Delivery c2"}));
    const QMap<qint64, double> totals = lineTotals();
    EXPECT_EQ(totals.value(1), 21.0);
    EXPECT_EQ(totals.value(2), 12.5);
    EXPECT_EQ(totals.value(3), 50.0);
    EXPECT_EQ(totals.value(4), 8.0);
    const Order first = *h.getOrderById(1);
    EXPECT_EQ(first.items[0].item_name, "Rice 1kg");
    EXPECT_EQ(first.items[0].item_id, 1);
    // A line whose product is gone keeps its row; a line of a sale that is gone does not.
    EXPECT_EQ(h.database()
                  ->rawQuery("SELECT item_id FROM order_items WHERE order_id = 4")
                  .front()
                  .value(u"item_id"),
              qint64(0));
    EXPECT_TRUE(
        warnings.contains("Orphan Keep: Table order_items row kept. Reference [item_id "
                          "= 99] points to non-existent parent in items; stored as 0."));
    EXPECT_TRUE(
        warnings.contains("Orphan Skip: Table order_items row skipped. Non-nullable "
                          "foreign key [order_id = 77] points to non-existent parent in "
                          "orders."));
    EXPECT_TRUE(log.contains(
        "Validation - Table [order_items]: Source count = 6, Target count = 5 (Diff: -1)"));
    EXPECT_TRUE(
        log.contains("Validation - Column [orders.total] Mapped Sum: Source = 91.50, "
                     "Target = 91.50 (Diff: 0.00)"));
    // The delivery's date "yesterday" has no known form: it becomes the moment of the run,
    // and every sale reads back as an order.
    for (const char* column : {"created_at", "updated_at"}) {
        const QString head = QStringLiteral(
                                 "Value Default: Table orders row [tid = 14] kept. "
                                 "Column [%1 = yesterday] is not a date-time; stored "
                                 "as ")
                                 .arg(column);
        EXPECT_EQ(warnings.filter(head).size(), 1) << column;
    }
    EXPECT_EQ(h.getOrders(DateTime::fromDate({1, 1, 1}), DateTime::fromDate({9999, 1, 1})).size(),
              4);
    for (qint64 id = 1; id <= 4; ++id) EXPECT_TRUE(h.getOrderById(id)) << id;
    EXPECT_TRUE(
        log.contains("Database migration completed with warnings: 1 source row was not "
                     "migrated."));
    EXPECT_TRUE(
        log.contains("Validation - Rows of [TblTransactionsDetails -> order_items]: 6 "
                     "read, 5 migrated (0 with defaulted values), 1 left out"));
    EXPECT_TRUE(last.completed);
    EXPECT_EQ(last.rowsNotMigrated, 1);
    EXPECT_EQ(log.filter("Validation - Read back through the application: ").size(), 1);
}

// Migrated dates keep the UTC form with "Z". Records read them as local time, but period
// reads compare the stored text, so at UTC+4 a sale of 00:00-03:59 local falls on the
// previous day in day and period reports.
TEST_F(QuillmarkRunTest, MigratedDatesAreUtcTextsThatPeriodReadsCompareAsText) {
    MigrationTargetPreparation::emptyDatabase(store);
    migrate();
    ASSERT_FALSE(last.error);
    const Row split = h.database()->rawQuery("SELECT created_at FROM orders WHERE id = 3").front();
    EXPECT_EQ(split.value(u"created_at"), "2024-03-04T22:30:00.000Z");
    const Order order = *h.getOrderById(3);
    EXPECT_EQ(order.created_at.toIso(), "2024-03-05T02:30:00.000");  // local again

    auto idsOn = [&](const QDate& day) {
        QList<qint64> ids;
        for (const Order& o :
             h.getOrders(DateTime::fromDate(day), DateTime::fromDate(day.addDays(1)))) {
            ids << *o.id;
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(idsOn(QDate(2024, 3, 5)), QList<qint64>({1, 2}));
    EXPECT_EQ(idsOn(QDate(2024, 3, 4)), QList<qint64>({3}));
    const Row customer = h.database()->rawQuery("SELECT created_at FROM customers").front();
    EXPECT_TRUE(customer.value(u"created_at").toString().endsWith(u'Z'));
}

TEST_F(QuillmarkRunTest, IntoTheSeededStoreTheConfigurationRowIsUpdated) {
    migrate();
    ASSERT_FALSE(last.error) << last.error->toStdString();
    const AppConfig config = h.getAppConfig();
    EXPECT_EQ(config.restaurant_name, "Corner Grocery");
    EXPECT_EQ(config.trn, "100300500700003");
    EXPECT_EQ(config.restaurant_address, "Sheikh Zayed Road, Dubai, UAE");  // kept
    EXPECT_EQ(h.database()->rawQuery("SELECT COUNT(*) AS n FROM app_config").front().value(u"n"),
              qint64(1));
    EXPECT_TRUE(
        log.contains("Successfully migrated company configuration settings: "
                     "{restaurant_name: Corner Grocery, trn: 100300500700003}"));
    // Seeded users and migrated ones sit side by side; the seed's Super Admin stays.
    EXPECT_EQ(h.getAllUsers().size(), 8);
}

TEST_F(QuillmarkRunTest, WithoutSettingsTheStoreStillGetsItsConfigurationRow) {
    execSql(src, "DELETE FROM TblSettings WHERE ID LIKE '%BusinessName%' OR ID = 'TaxNumber'");
    MigrationTargetPreparation::emptyDatabase(store);
    migrate();
    ASSERT_FALSE(last.error);
    EXPECT_TRUE(log.filter("company config").size() == 1);
    EXPECT_EQ(h.getAppConfig().restaurant_name, "Velka Retail Store");
}

}  // namespace
