// What a migration writes into this system's tables: values the records read, the column's
// default for the rest, rows left out where no default can stand; then the store is read
// back through DatabaseHelper.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <ctime>
#include <limits>

#include "migration_fixture.h"
#include "models/qt_printers.h"
#include "platform/paths.h"
#include "services/database_helper.h"
#include "services/migration/migration_values.h"
#include "services/migration/target_preparation.h"
#include "services/migration/target_values.h"
#include "support/temp_env.h"

namespace {

using target_values::Kind;

// SQLite reads a literal too large for a double, such as the 9e999 in the store tests below, as
// this value.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Three outcomes are told apart: a converted value, a null that stays null, and nothing at all
// when the value cannot be read as that kind. The date-time cases count on the process running in
// a zone four hours ahead of UTC.
TEST(TargetValues, WhatEachKindOfColumnTakes) {
    // An empty optional means unreadable. It differs from an optional holding a null QVariant,
    // which is the answer for a null input.
    const std::optional<QVariant> none;
    // Some limits worth knowing: 1e19 is refused as an integer because a qint64 ends near 9.22e18,
    // and 1e309 overflows a double. The text 1e3 is read as 1000, but 12abc is refused whole, not
    // cut to 12. Midnight of 2024-03-05 becomes 20:00 UTC of the day before, while the form
    // 05/03/2024 is day first and taken as midnight UTC, without the shift.
    const struct {
        QVariant value;
        Kind kind;
        std::optional<QVariant> expected;
    } cases[] = {
        // Ids, references, flags and counts.
        {qint64(7), Kind::Integer, qint64(7)},
        {7.0, Kind::Integer, qint64(7)},
        {7.5, Kind::Integer, none},
        {QString(" 12 "), Kind::Integer, qint64(12)},
        {QString("1e3"), Kind::Integer, qint64(1000)},
        {QString("12abc"), Kind::Integer, none},
        {QString("1e309"), Kind::Integer, none},
        {QString(""), Kind::Integer, none},
        {true, Kind::Integer, qint64(1)},
        {1e19, Kind::Integer, none},
        {kInf, Kind::Integer, none},
        {QByteArray("1"), Kind::Integer, none},
        // Amounts and quantities.
        {qint64(4), Kind::Real, 4.0},
        {QString("4.5"), Kind::Real, 4.5},
        {QString("12abc"), Kind::Real, none},
        {QString("1e309"), Kind::Real, none},
        {kInf, Kind::Real, none},
        {-kInf, Kind::Real, none},
        {std::nan(""), Kind::Real, none},
        {QString("nan"), Kind::Real, none},
        {QByteArray("4.5"), Kind::Real, none},
        // Texts.
        {QString("abc"), Kind::Text, QString("abc")},
        {qint64(6291001), Kind::Text, QString("6291001")},
        {2.5, Kind::Text, QString("2.5")},
        {true, Kind::Text, QString("true")},
        {QByteArray("ABC"), Kind::Text, none},
        {kInf, Kind::Text, none},
        // Date-times, four hours ahead of UTC.
        {QString("2024-03-05"), Kind::DateTime, QString("2024-03-04T20:00:00.000Z")},
        {QString("2024-03-05 10:00:00"), Kind::DateTime, QString("2024-03-05T06:00:00.000Z")},
        {QString("2024-03-05T10:00:00.123456"), Kind::DateTime,
         QString("2024-03-05T06:00:00.123456Z")},
        {QString("2024-03-05T10:00:00+02:00"), Kind::DateTime, QString("2024-03-05T08:00:00.000Z")},
        {QString("2024-03-05T06:00:00.000Z"), Kind::DateTime, QString("2024-03-05T06:00:00.000Z")},
        {QString(" 05/03/2024 "), Kind::DateTime, QString("2024-03-05T00:00:00.000Z")},
        {QString("2024-02-30"), Kind::DateTime, none},
        {QString("31/02/2024"), Kind::DateTime, none},
        {QString("31/12/2023 23:59"), Kind::DateTime, none},
        {QString("yesterday"), Kind::DateTime, none},
        {QString(""), Kind::DateTime, none},
        {QString("   "), Kind::DateTime, none},
        {qint64(1709632800), Kind::DateTime, none},  // an epoch: no known form
        {QByteArray("2024-03-05"), Kind::DateTime, none},
        {QString("0001-01-01T02:00:00"), Kind::DateTime, none},  // before the year 1 in UTC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " kind " +
                     std::to_string(static_cast<int>(c.kind)));
        const std::optional<QVariant> got = target_values::readable(c.value, c.kind);
        // Stops the test on a mismatch, since the values cannot be compared when just one side has
        // one.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
            // QVariant compares numbers across types, so 7.0 would equal qint64(7). The type has
            // to be checked separately to be sure a column gets the storage class it should.
            EXPECT_EQ(got->typeId(), c.expected->typeId());
        }
    }
    for (const Kind k : {Kind::Integer, Kind::Real, Kind::Text, Kind::DateTime}) {
        // An empty optional does not equal any QVariant, so this passes only if null comes back as
        // a present, null value.
        EXPECT_EQ(target_values::readable(QVariant(), k), QVariant());
    }
}

TEST(TargetValues, ColumnsOfThisSystemAreKnownByTheirReaders) {
    // The kind follows how the application reads a column, not its declared type:
    // order_items.quantity is declared INTEGER but takes fractions. An empty schemaDefault means
    // the schema gives none, which differs from a default of empty text. The entry ITEMS with Unit
    // shows that letter case is ignored.
    const struct {
        const char* table;
        const char* column;
        Kind kind;
        bool nullable;
        QVariant schemaDefault;
    } cases[] = {
        {"items", "price", Kind::Real, false, {}},
        {"ITEMS", "Unit", Kind::Text, false, QString("Pcs")},
        {"items", "is_available", Kind::Integer, true, qint64(1)},
        {"items", "barcode", Kind::Text, true, {}},
        {"customers", "credit_limit", Kind::Real, false, 5000.0},
        {"customers", "created_at", Kind::DateTime, false, {}},
        {"shifts", "end_time", Kind::DateTime, true, {}},
        {"order_items", "quantity", Kind::Real, false, {}},  // INTEGER, read as a number
        {"order_items", "order_id", Kind::Integer, false, {}},
        {"promotions", "start_time", Kind::Text, false, QString("00:00:00")},
        {"app_config", "restaurant_phone", Kind::Text, false, QString("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const auto col = target_values::ownColumn(c.table, c.column);
        // Must stop the test here, because the checks below dereference the result.
        ASSERT_TRUE(col);
        EXPECT_EQ(col->kind, c.kind);
        EXPECT_EQ(col->nullable, c.nullable);
        EXPECT_EQ(col->schemaDefault, c.schemaDefault);
        // Tells a default of integer 1 from a real 1.0, which the comparison above would accept as
        // equal.
        EXPECT_EQ(col->schemaDefault.typeId(), c.schemaDefault.typeId());
    }
    // An unknown column of a known table and a known column name in an unknown table are both
    // refused.
    EXPECT_FALSE(target_values::ownColumn("items", "colour"));
    EXPECT_FALSE(target_values::ownColumn("widgets", "price"));
    EXPECT_EQ(target_values::shortValue(QByteArray(3, 'x')), "a blob of 3 bytes");
    // Long text is cut to 40 characters in all: 37 of its own and three dots. The checks around
    // this one show that a blob is described by its size, a line break becomes a blank so that a
    // message stays on one line, and empty text is shown as a pair of quotes.
    EXPECT_EQ(target_values::shortValue(QString(50, u'a')), QString(37, u'a') + "...");
    EXPECT_EQ(target_values::shortValue(QString("a\nb")), "a b");
    EXPECT_EQ(target_values::shortValue(QString("")), "\"\"");
}

// A zone with summer time: at 02:00 on the last Sunday of March the clocks go to 03:00.
class SummerTimeZone {
public:
    // The old TZ is read in the initializer, before the body overwrites it. In this POSIX form the
    // sign is reversed, so CET-1 is one hour ahead of UTC, and the change rules are written out in
    // the string. The C library keeps the zone it has read, hence the tzset call after the change.
    SummerTimeZone() : _before(qgetenv("TZ")) {
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }
    // Runs when the object goes out of scope, also after a failed ASSERT. Without the second tzset
    // the C library could go on using the summer time rules.
    ~SummerTimeZone() {
        qputenv("TZ", _before);
        tzset();
    }

private:
    QByteArray _before;
};

TEST(MigrationValues, ALocalTimeTheClocksSkipMovesForward) {
    // Has to be alive before the first conversion and until the last one.
    SummerTimeZone zone;
    // At 02:30 the winter offset still applies: minus one hour gives 01:30 UTC, the moment local
    // clocks show as 03:30. The row for 03:30 uses the summer offset of two hours and gives the
    // same result. A fraction of a second survives the move.
    const struct {
        const char* local;
        const char* utc;
    } cases[] = {
        {"2024-03-31 01:30:00", "2024-03-31T00:30:00.000Z"},
        {"2024-03-31 02:30:00", "2024-03-31T01:30:00.000Z"},  // as 03:30, not read as UTC
        {"2024-03-31 02:00:00.250", "2024-03-31T01:00:00.250Z"},
        {"2024-03-31 03:30:00", "2024-03-31T01:30:00.000Z"},
        {"2024-07-01 12:00:00", "2024-07-01T10:00:00.000Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(migration_values::isoToUtc(c.local), QString(c.utc)) << c.local;
    }
}

// Runs into a fresh store of this system's schema, emptied as a clean copy is.
class StoreRunTest : public MigrationTest {
protected:
    // The order matters. The configuration is loaded first, then asking for the database builds
    // the schema, then the helper closes it so that the file can be emptied through another
    // connection. The source is just a path here; each test creates the file itself.
    void SetUp() override {
        DatabaseHelper::loadDbConfig();
        h.database();
        DatabaseHelper::closeAndReset();
        store = paths::databaseFile();
        MigrationTargetPreparation::emptyDatabase(store);
        src = path("hostile.db");
    }
    // Runs one complete migration and keeps its outcome in the members. The source is opened
    // read-only and the target writable, both on connections of their own, apart from the
    // helper's.
    void migrate(const QList<TableMapping>& mappings) {
        // Has to be read before the run, to be compared with the file afterwards.
        sourceBytes = fileBytes(src);
        auto source = connectedSource(src);
        auto target = connectedTarget(store);
        MigrationService service(source, target, mappings);
        // Attached before execute(), or the first messages would be missed. It lives only in this
        // method, so its results are copied out below.
        ProgressRecorder recorder(service);
        service.execute();
        log = recorder.messages();
        warnings = recorder.warnings();
        last = recorder.last();
        // Makes the helper open the store anew at the next read, so the checks see what is in the
        // file and nothing held from before the run.
        DatabaseHelper::closeAndReset();
    }
    // Gives the first column of the first row. A query that finds no row gives an invalid
    // QVariant, which then fails the comparison with an expected number or text.
    QVariant stored(const QString& sql) {
        const Rows r = h.database()->rawQuery(sql);
        return r.isEmpty() ? QVariant() : r.front().valueAt(0);
    }

    // Members are built in the order of their declaration, so this one is in place before the line
    // below asks for the helper's instance, and it is destroyed after the other members here.
    TempEnv env;
    // One instance serves the whole process, so a connection could outlive a test; SetUp and
    // migrate() therefore close it explicitly.
    DatabaseHelper& h = DatabaseHelper::instance();
    QString store, src;
    QByteArray sourceBytes;
    QStringList log, warnings;
    MigrationProgress last;
};

// In fields the key is the target column and the value the source column; in defaults the key is
// the target column and the value a constant. Swapping the two names in a pair would still
// compile, since both are strings.
TableMapping mapping(const QString& s, const QString& t, FieldMap fields,
                     DefaultMap defaults = {}) {
    return TableMapping{s, t, std::nullopt, fields, defaults, {}};
}

// A shop of another program whose names need quoting and whose values are of every wrong
// kind; each is migrated and the store is then read as the application reads it.
TEST_F(StoreRunTest, HostileValuesBecomeWhatTheApplicationReads) {
    // 5 MiB of text, to show that a long value arrives uncut.
    const QString huge(5 * 1024 * 1024, u'x');
    // Many columns have no declared type, so SQLite keeps each value as written: 12abc stays text,
    // 9e999 becomes infinity and x'01' a blob. Names such as %1 items and %2 would be damaged if
    // SQL were built by chained QString::arg calls, because a later argument would replace the
    // marker inside the name.
    execSql(src, R"(
        CREATE TABLE "cat""s]]; DROP TABLE x" ("id" INTEGER PRIMARY KEY, "na""me" TEXT,
                                              "select" TEXT);
        INSERT INTO "cat""s]]; DROP TABLE x" VALUES (1, 'Drinks', NULL), (2, x'00ff', NULL);
        CREATE TABLE "%1 items" (id INTEGER PRIMARY KEY, cat, "na]]me;", price, stock, code,
                                 avail, weighted);
        INSERT INTO "%1 items" VALUES
            (1, 1, 'Tea', 5, 10, '6291001', 1, 0),
            (2, 1, x'414243', 2, 1, x'01', 1, 0),
            (3, 2, 'Cola', '12abc', '1e309', 6291003, 'yes', 0),
            (4, 1, 'Rice', 9e999, -9e999, NULL, 1, 2.0),
            (5, 1, NULL, '4.5', NULL, 'HUGE', 1, 0),
            (6, '1e309', 'Lost', 1, 1, NULL, 1, 0);
        CREATE TABLE "%2" (id INTEGER PRIMARY KEY, name, created, "limit");
        INSERT INTO "%2" VALUES (1, 'Ann', '2024-01-01', 100), (2, NULL, '', 'abc'),
                                (3, 'Cy', NULL, 9e999), (4, 'Di', 1709632800, 20);
        CREATE TABLE "order" (tid INTEGER PRIMARY KEY, cust, total, tax, created, status);
        INSERT INTO "order" VALUES
            (10, 1, 21, 1, '2024-03-05 10:00:00', 'completed'),
            (11, 'x', '12abc', 9e999, '2024-02-30', 'Completed'),
            (12, 2, 12.5, 0.5, '31/12/2023 23:59', NULL),
            (13, NULL, 8, 0.4, 'yesterday', 'Completed'),
            (14, 3, 6, 0.3, 1709632800, 'Completed'),
            (15, NULL, 5, 0.2, '', 'Completed'),
            (16, NULL, 4, 0.2, '05/03/2024', 'Completed'),
            (17, NULL, 3, 0.1, NULL, 'Completed');
        CREATE TABLE lines (id INTEGER PRIMARY KEY, oid, pid, qty, price, name);
        INSERT INTO lines VALUES
            (1, 10, 1, 2, 5, 'Tea'),
            (2, 10, '1e309', '2.5', NULL, x'00'),
            (3, '12abc', 1, 1, 1, 'gone'),
            (4, x'0a', 1, 1, 1, 'gone too'),
            (5, 11, 3, 1, 'abc', 'Cola');
        CREATE TABLE staff (id INTEGER PRIMARY KEY, name, pin);
        INSERT INTO staff VALUES (1, 'ann', '1234'), (2, 'ann', '5678'), (3, 'bo', x'3132');
    )");
    // The long text takes the place of the HUGE marker here, which keeps it out of the script
    // above.
    execSql(src, "UPDATE \"%1 items\" SET code = '" + huge + "' WHERE code = 'HUGE'");
    migrate({
        mapping("cat\"s]]; DROP TABLE x", "categories", {{"name", "na\"me"}},
                {{"icon", QString("category")}, {"color", QString("#4F46E5")}}),
        mapping("%1 items", "items",
                {{"category_id", "cat"},
                 {"name", "na]]me;"},
                 {"price", "price"},
                 {"cost", "price"},
                 {"stock", "stock"},
                 {"barcode", "code"},
                 {"sku", "code"},
                 {"is_available", "avail"},
                 {"is_weighted", "weighted"}}),
        mapping("%2", "customers",
                {{"name", "name"}, {"created_at", "created"}, {"credit_limit", "limit"}}),
        mapping("order", "orders",
                {{"customer_id", "cust"},
                 {"total", "total"},
                 {"subtotal", "total"},
                 {"tax", "tax"},
                 {"created_at", "created"},
                 {"updated_at", "created"},
                 {"status", "status"}}),
        mapping("lines", "order_items",
                {{"order_id", "oid"},
                 {"item_id", "pid"},
                 {"quantity", "qty"},
                 {"price", "price"},
                 {"cost", "price"},
                 {"item_name", "name"}}),
        mapping("staff", "users", {{"username", "name"}, {"pin", "pin"}},
                {{"role", QString("Cashier")}}),
    });
    // The text after the stream operator is evaluated only when the check fails, so the error is
    // dereferenced only when there is one.
    ASSERT_FALSE(last.error) << last.error->toStdString();
    EXPECT_TRUE(last.completed);
    // The source was read only, its names quoted and its values bound.
    EXPECT_EQ(fileBytes(src), sourceBytes);

    // Every read of the application answers.
    const DateTime first = DateTime::fromDate({1, 1, 1});
    // With the start in the year 1, this range covers each stored order whatever date it was
    // given.
    const DateTime end = DateTime::fromDate({9999, 1, 1});
    QStringList categories;
    for (const Category& c : h.getCategories()) categories << c.name;
    // The second name was a blob and the column takes no null, so it is empty text. Uncategorized
    // is not in the source; the run adds it for the item whose category cannot be resolved.
    EXPECT_EQ(categories, QStringList({"Drinks", "", "Uncategorized"}));
    QStringList items;
    for (const Item& i : h.getItems()) {
        // Passing the texts in one arg() call replaces the markers in a single pass, so a percent
        // sign inside a value cannot be taken for a marker.
        items << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(i.name.left(8), QString::number(i.price), QString::number(i.stock),
                          i.barcode.value_or("null").left(8), i.sku.left(8),
                          QString::number(i.is_weighted));
    }
    // Barcode and sku come from the same source column but differ in what they allow: an
    // unreadable or missing code gives a null barcode and an empty sku. The number 6291003 is kept
    // as text, while the price 12abc and the infinite price of Rice become 0.
    EXPECT_EQ(items, QStringList({"Tea|5|10|6291001|6291001|0", "|2|1|null||0",
                                  "Cola|0|0|6291003|6291003|0", "Rice|0|0|null||0",
                                  "|4.5|0|xxxxxxxx|xxxxxxxx|0", "Lost|1|1|null||0"}));
    // Price 4.5 picks out the item with the long code, and its full length must be stored.
    EXPECT_EQ(stored("SELECT length(barcode) FROM items WHERE price = 4.5"), qint64(huge.size()));
    // The column allows null, yet the unreadable yes becomes the schema's default of 1 and not
    // null.
    EXPECT_EQ(stored("SELECT is_available FROM items WHERE name = 'Cola'"), qint64(1));
    // The source's 2.0 is a whole number, so it is kept as 2 and not defaulted. The list above
    // shows the same item read as 0, so the model does not take every nonzero number as set.
    EXPECT_EQ(stored("SELECT is_weighted FROM items WHERE name = 'Rice'"), qint64(2));
    EXPECT_EQ(stored("SELECT c.name FROM items i JOIN categories c ON c.id = i.category_id "
                     "WHERE i.name = 'Lost'"),
              "Uncategorized");
    // Keyed by name so that the order of the list does not matter. Equal names would collapse into
    // one entry, so the size of 4 also shows that they differ.
    QHash<QString, Customer> customers;
    for (const Customer& c : h.getCustomers()) customers.insert(c.name, c);
    ASSERT_EQ(customers.size(), 4);
    // Stored as UTC and read back as local time, the date returns to midnight.
    EXPECT_EQ(customers["Ann"].created_at.toIso(), "2024-01-01T00:00:00.000");
    EXPECT_EQ(customers[""].credit_limit, 5000.0);  // the schema's default
    EXPECT_EQ(customers["Cy"].credit_limit, 5000.0);
    EXPECT_EQ(customers["Di"].credit_limit, 20.0);
    // An order with unreadable values is kept with defaults, so all eight source rows are here.
    // Their new ids 1 to 8 follow the source ids 10 to 17.
    EXPECT_EQ(h.getOrders(first, end).size(), 8);
    for (qint64 id = 1; id <= 8; ++id) EXPECT_TRUE(h.getOrderById(id)) << id;
    const Order sale = *h.getOrderById(1);
    EXPECT_EQ(sale.created_at.toIso(), "2024-03-05T10:00:00.000");
    // The source wrote completed in lower case; it must arrive in the spelling the application
    // uses.
    EXPECT_EQ(sale.status, "Completed");
    ASSERT_EQ(sale.items.size(), 2);
    EXPECT_EQ(sale.items[1].quantity, 2.5);
    EXPECT_EQ(sale.items[1].item_id, 0);  // the product "1e309" is not there
    EXPECT_EQ(sale.items[1].price, 0.0);
    EXPECT_EQ(sale.items[1].item_name, "");
    const Order second = *h.getOrderById(2);
    // The customer was the text x. This reference may be null, so the order stays without a
    // customer, unlike an order line, which is dropped when its order is unknown.
    EXPECT_EQ(second.customer_id, std::nullopt);
    EXPECT_EQ(second.total, 0.0);
    EXPECT_EQ(second.tax, 0.0);
    // Source order 12 had no status, and the missing value becomes empty text.
    EXPECT_EQ(h.getOrderById(3)->status, "");
    // Source order 16 carries 05/03/2024, taken as midnight UTC and shown four hours later in
    // local time.
    EXPECT_EQ(h.getOrderById(7)->created_at.toIso(), "2024-03-05T04:00:00.000");
    // Eight orders less the one with an empty status.
    EXPECT_EQ(h.getVatReport(first, end).rows.size(), 7);  // completed sales only
    QStringList users;
    for (const User& u : h.getAllUsers()) users << u.username;
    // The second ann breaks the unique username and is left out; the first one stays, and the run
    // goes on to bo.
    EXPECT_EQ(users, QStringList({"ann", "bo"}));
    // No number of the store is infinite.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM items WHERE abs(price) > 1e308 OR abs(stock) > 1e308 "
                     "OR abs(cost) > 1e308"),
              qint64(0));
    // The largest double is about 1.8e308, so this bound catches infinity without naming it, and
    // no real amount comes near it.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM orders WHERE abs(total) > 1e308 OR abs(tax) > 1e308"),
              qint64(0));

    // Each default, each row left out, with its table, row, column and value.
    for (const char* w : {
             "Value Default: Table categories row [id = 2] kept. Column [name = a blob of 2 "
             "bytes] is not text; stored as \"\".",
             "Value Default: Table items row [id = 3] kept. Column [price = 12abc] is not a "
             "finite number; stored as 0.",
             "Value Default: Table items row [id = 3] kept. Column [stock = 1e309] is not a "
             "finite number; stored as 0.",
             "Value Default: Table items row [id = 3] kept. Column [is_available = yes] is not "
             "a whole number; stored as 1.",
             "Value Default: Table customers row [id = 2] kept. Column [credit_limit = abc] is "
             "not a finite number; stored as 5000.",
             "Value Default: Table orders row [tid = 11] kept. Column [tax = inf] is not a "
             "finite number; stored as 0.",
             "Orphan Skip: Table order_items row skipped. Non-nullable foreign key [order_id = "
             "12abc] points to non-existent parent in orders.",
             "Unique Skip: Table users row [id = 2] skipped. It clashes with a row already in "
             "users: UNIQUE constraint failed: users.username.",
         }) {
        // On a list, contains() wants a message equal to the whole text, so a change of wording in
        // the service has to be made here too.
        EXPECT_TRUE(warnings.contains(QString(w))) << w;
    }
    // Like warnings of one column are written once, with a count of the rest.
    const QString badDate =
        "Value Default: Table orders row [tid = 11] kept. Column [created_at "
        "= 2024-02-30] is not a date-time; stored as ";
    // The text ends before the stored value, which this test does not fix. Rows 11 to 15 have an
    // unreadable created_at: row 11 is written in full and the other four are counted. The summary
    // quotes the first warning, so the filter finds two messages. Row 17 is null, which is not in
    // the count.
    EXPECT_EQ(warnings.filter(badDate).size(), 2);
    EXPECT_EQ(warnings.filter("Repeated warning: 4 more like this in orders: " + badDate).size(),
              1);
    // Two limits were unreadable, abc in row 2 and infinity in row 3, so one is written and one
    // counted.
    EXPECT_TRUE(warnings.contains(
        "Repeated warning: 1 more like this in customers: Value Default: Table customers row [id "
        "= 2] kept. Column [credit_limit = abc] is not a finite number; stored as 5000."));
    EXPECT_TRUE(
        log.contains("Validation - Rows of [lines -> order_items]: 5 read, 3 migrated (2 "
                     "with defaulted values), 2 left out"));
    EXPECT_TRUE(
        log.contains("Validation - Rows of [staff -> users]: 3 read, 2 migrated (0 with "
                     "defaulted values), 1 left out"));
    // Two order lines and one user. Rows kept with defaults do not count here.
    EXPECT_EQ(last.rowsNotMigrated, 3);
    // Rows left out do not fail the run, but they change its closing message.
    EXPECT_TRUE(log.contains(
        "Database migration completed with warnings: 3 source rows were not migrated."));
}

// A row of the target that the application cannot read fails the run, which names it.
TEST_F(StoreRunTest, AnUnreadableRowOfTheStoreFailsTheRunNamingIt) {
    // The source is harmless here; the trouble lies in the target. A blob put into a text column
    // stays a blob in SQLite, so the insert into the store below succeeds and the fault shows up
    // only when the row is read.
    execSql(src,
            "CREATE TABLE c (id INTEGER PRIMARY KEY, name TEXT);"
            "INSERT INTO c VALUES (1, 'Drinks');");
    // A row written by something other than this run, whose barcode is a blob.
    execSql(store,
            "INSERT INTO categories (id, name, icon, color) VALUES (5, 'Old', 'x', 'y');"
            "INSERT INTO items (id, category_id, name, price, cost, barcode) VALUES "
            "(9, 5, 'Old', 1, 1, x'01');");
    // One source table feeds two targets. The items get no category, so Uncategorized is added,
    // and with Old and Drinks that makes the three categories counted at the end.
    migrate({mapping("c", "categories", {{"name", "name"}}),
             mapping("c", "items", {{"name", "name"}})});
    // Stops the test if the run reported no error, as the next check dereferences it.
    ASSERT_TRUE(last.error);
    EXPECT_EQ(*last.error,
              "The application cannot read table items, row id 9: Type error: column 'barcode' "
              "expects text, got QByteArray");
    // The copying itself went well, so the log must not claim success once reading the store back
    // has failed.
    EXPECT_FALSE(log.contains("Database migration completed successfully!"));
    EXPECT_FALSE(last.completed);
    // What the run committed stays, as after any failure of a run.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM categories"), qint64(3));  // with "Uncategorized"
}

}  // namespace
