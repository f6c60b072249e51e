// DatabaseHelper in SQL Server mode on the SQLite-backed test server: the connection
// settings, the schema on a new, a complete and an older database, the configuration row,
// and the faults a till meets (refused logins, a drop or a stall mid-sale).
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <thread>

#include "services/schema.h"
#include "sqlserver_fixture.h"
#include "state/app_state.h"
#include "store/sqlserver_executor.h"
#include "support/await.h"

namespace {

using nlohmann::ordered_json;
using tdsfixture::Reply;
using tdsfixture::Request;

// Builds the configuration that `_sqlServerSettings` reads: the pairs become string members under
// "sql_server", beside the provider's name. With no pairs the section is still there, only empty,
// which differs from a configuration without the section; that one is refused. A key given twice
// keeps its last value.
ordered_json section(std::initializer_list<std::pair<const char*, const char*>> members) {
    ordered_json server = ordered_json::object();
    for (const auto& [k, v] : members) server[k] = v;
    ordered_json config = ordered_json::object();
    config["provider"] = "sql_server";
    config["sql_server"] = server;
    return config;
}

// A request holds its SQL as UTF-16. Converted to UTF-8, it can be compared with plain literals
// and searched with `find`.
std::string sqlOf(const Request& r) {
    return QString::fromStdU16String(r.sql).toStdString();
}

// Runs without a server: `_sqlServerSettings` works on the configuration alone. The table pins
// which source wins for a value (the connection string, the section or the default) and when a
// port counts as given.
TEST(SqlServerSettings, ConnectionStringsAndTheSection) {
    struct Case {
        const char* name;
        ordered_json config;
        SqlServerSettings want;
    };
    // The base expectation. `instance`, `portGiven` and `trustServerCertificate` stay as the
    // struct initialises them, so a case that expects an instance or a given port has to wrap this
    // in one of the two helpers below.
    auto want = [](QString host, int port, QString database, QString user, QString password) {
        SqlServerSettings s;
        s.host = host;
        s.port = port;
        s.database = database;
        s.user = user;
        s.password = password;
        return s;
    };
    // `portGiven` is passed in, because an instance comes with or without a port:
    // "db01\SALES,1450" expects 1450 and true, "db01\SALES" expects 1433 and false.
    auto withInstance = [](SqlServerSettings s, QString instance, bool portGiven) {
        s.instance = instance;
        s.portGiven = portGiven;
        return s;
    };
    // For a port that was really written out. One that merely falls back to 1433 does not get
    // this: "db01,70000" expects the plain `want` with 1433, just as "port=abc" does.
    auto withPort = [](SqlServerSettings s) {
        s.portGiven = true;
        return s;
    };
    // What a string leaves out comes from the section, then from the defaults 1433, velka_pos, sa
    // and an empty password. A key that is present but empty still counts: "password=" beats the
    // section's password in the first case, while the third case has no password key and so takes
    // "s3cret".
    const std::vector<Case> cases = {
        {"the default string: an instance, an empty password",
         section({{"password", "section"},
                  {"connection_string",
                   "server=localhost\\SQLEXPRESS;database=velka_pos;user id=sa;password="}}),
         withInstance(want("localhost", 1433, "velka_pos", "sa", ""), "SQLEXPRESS", false)},
        {"the backslash written twice",
         section({{"connection_string",
                   "server=localhost\\\\SQLEXPRESS;database=velka_pos;user id=sa;password="}}),
         withInstance(want("localhost", 1433, "velka_pos", "sa", ""), "SQLEXPRESS", false)},
        {"synonyms; the section's password",
         section({{"password", "s3cret"},
                  {"connection_string", "Data Source=db01,1444;Initial Catalog=shop;UID=pos"}}),
         withPort(want("db01", 1444, "shop", "pos", "s3cret"))},
        {"an unreadable port key resets the port",
         section({{"connection_string", "server=db01,1444;port=abc"}}),
         want("db01", 1433, "velka_pos", "sa", "")},
        {"a port key wins", section({{"connection_string", "server=db01,1444;port=1555"}}),
         withPort(want("db01", 1555, "velka_pos", "sa", ""))},
        {"a port out of range is no port", section({{"connection_string", "server=db01,70000"}}),
         want("db01", 1433, "velka_pos", "sa", "")},
        {"an instance with its port", section({{"connection_string", "server=db01\\SALES,1450"}}),
         withInstance(want("db01", 1450, "velka_pos", "sa", ""), "SALES", true)},
        {"an instance alone", section({{"connection_string", "server=db01\\SALES"}}),
         withInstance(want("db01", 1433, "velka_pos", "sa", ""), "SALES", false)},
        {"no string: the section's host and its port", section({{"host", "db02,1500"}}),
         withPort(want("db02", 1500, "velka_pos", "sa", ""))},
        {"keys without case, blanks around; pieces without '=' skipped",
         section({{"connection_string", " Server = db03 ;junk;;DATABASE=x"}}),
         want("db03", 1433, "x", "sa", "")},
        {"a value holding '='", section({{"connection_string", "server=h;password=a=b;=c;pwd"}}),
         want("h", 1433, "velka_pos", "sa", "a=b")},
        {"the first synonym present wins, also when empty",
         section({{"user", "section"}, {"connection_string", "server=h;user id=;uid=other"}}),
         want("h", 1433, "velka_pos", "", "")},
        {"a later piece replaces an earlier one",
         section({{"connection_string", "server=a;server=b"}}),
         want("b", 1433, "velka_pos", "sa", "")},
    };
    // The trace names the case in a failure, and EXPECT rather than ASSERT lets one run report
    // every field that differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SqlServerSettings got = DatabaseHelper::_sqlServerSettings(c.config);
        EXPECT_EQ(got.host, c.want.host);
        EXPECT_EQ(got.port, c.want.port);
        EXPECT_EQ(got.database, c.want.database);
        EXPECT_EQ(got.user, c.want.user);
        EXPECT_EQ(got.password, c.want.password);
        EXPECT_EQ(got.instance, c.want.instance);
        EXPECT_EQ(got.portGiven, c.want.portGiven);
    }
    // The loop does not compare this flag, so it has its own check: the value "Yes" turns it on.
    EXPECT_TRUE(DatabaseHelper::_sqlServerSettings(
                    section({{"connection_string", "server=h;TrustServerCertificate=Yes"}}))
                    .trustServerCertificate);
    // The provider is named but its section is absent. That must end in an error with this text,
    // not in a connection to the default host.
    EXPECT_EQ(appErrorOf([] {
                  DatabaseHelper::_sqlServerSettings(ordered_json{{"provider", "sql_server"}});
              }),
              "SQL Server configuration is missing!");
    // Keys are lowered and trimmed, and a piece is split at its first '=', so " a = x=y " gives
    // "a" and "x=y". The later "b=2" replaces the value of "B=1" but keeps its place at the front;
    // "none" has no '=' and is dropped.
    EXPECT_EQ(DatabaseHelper::_parseConnectionString("B=1; a = x=y ;b=2;none"),
              (QList<std::pair<QString, QString>>{{"b", "2"}, {"a", "x=y"}}));
}

// ---- The schema ---------------------------------------------------------------------------

// The tables and columns of the test server's database, lower case, with their types.
QHash<QString, QString> columnTypes(Store& db) {
    // Keyed "table.column", so that one lookup such as "items.is_weighted" answers both whether
    // the column exists and what type it has. Lowering both names keeps the lookup independent of
    // how the schema spells them.
    QHash<QString, QString> out;
    for (const Row& r :
         db.rawQuery("SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS")) {
        out.insert(r.valueAt(0).toString().toLower() + "." + r.valueAt(1).toString().toLower(),
                   r.valueAt(2).toString());
    }
    return out;
}

// The first `h.database()` on an empty database creates the tables and the first rows. The test
// then goes on to sell and to update, since a schema can look right and still refuse the store's
// own statements.
TEST_F(SqlServerTest, ANewDatabaseGetsTheSchemaTheBooksAndTheConfigurationRow) {
    useEmptyDatabase();
    auto db = h.database();
    QSet<QString> tables;
    const auto types = columnTypes(*db);
    // The part before the dot is the table; the set folds a table's many columns into one entry.
    for (auto it = types.begin(); it != types.end(); ++it)
        tables.insert(it.key().section('.', 0, 0));
    // The report summaries' tables are listed apart from the main ones, so both lists count
    // towards the total.
    EXPECT_EQ(tables.size(), schema::tables().size() + schema::summaryTables().size());
    EXPECT_EQ(types.value("wastage_logs.reason"), "nvarchar");
    // Amounts are 8 bytes, as the local REAL; weighed quantities are fractional.
    EXPECT_EQ(types.value("accounts.balance"), "float");
    EXPECT_EQ(types.value("order_items.quantity"), "float");
    EXPECT_EQ(types.value("items.is_weighted"), "int");

    const AppConfig config = h.getAppConfig();
    EXPECT_EQ(config.id, 1);
    EXPECT_EQ(config.restaurant_name, "Velka Retail Store");
    EXPECT_EQ(config.receipt_printer_address, "USB001");
    EXPECT_EQ(config.scale_barcode_length, 7);
    EXPECT_TRUE(config.print_receipt_barcode);
    // The stored PIN is not the plain text, so a comparison with "3749" has to fail and
    // `pinMatches` has to be the way to check it.
    EXPECT_NE(config.super_admin_pin, "3749");  // protected
    EXPECT_TRUE(DatabaseHelper::pinMatches("3749", config.super_admin_pin));

    // A sale posts to the cash drawer: the seed's books are there, no users.
    QStringList accounts;
    for (const Account& a : h.getAccounts()) accounts << a.name;
    EXPECT_EQ(accounts.size(), 3);
    EXPECT_EQ(db->rawQuery("SELECT name FROM expense_categories ORDER BY id").size(), 5);
    EXPECT_TRUE(h.getAllUsers().isEmpty());
    // 0.75 of an item at 10.0 makes 7.5, which is also 7.14 plus 0.36 tax. Paid in cash, it takes
    // the first account from 0 to 7.5. A quantity column of whole numbers would lose the 0.75.
    OrderItem line(1, "Tea", 10.0, 4.0, 0.75);
    Order sale("Takeaway", "Completed", 7.14, 0.36, 7.5, DateTime::now(), DateTime::now());
    sale.payment_method = "Cash";
    sale.items = {line};
    const qint64 id = h.insertOrder(sale);
    EXPECT_DOUBLE_EQ(h.getOrderById(id)->items.front().quantity, 0.75);
    EXPECT_DOUBLE_EQ(h.getAccounts().front().balance, 7.5);

    // A logo of several kilobytes, Arabic text, money beyond seven digits.
    AppConfig withLogo = h.getAppConfig();
    // 12,000 characters are 24,000 bytes in UTF-16, beyond the 4,000 characters a sized NVARCHAR
    // can have, so both the column and the parameter must be of the max kind.
    withLogo.restaurant_logo = QString(12000, u'A');
    withLogo.restaurant_name = QString::fromUtf8("متجر فيلكا");
    h.updateAppConfig(withLogo);
    EXPECT_EQ(h.getAppConfig().restaurant_logo, withLogo.restaurant_logo);
    EXPECT_EQ(h.getAppConfig().restaurant_name, withLogo.restaurant_name);
    // Nine significant digits: an 8-byte FLOAT returns them unchanged, a 4-byte REAL cannot, as
    // the older database further down shows.
    db->rawUpdate("UPDATE accounts SET balance = ? WHERE id = 1", {1234567.89});
    EXPECT_DOUBLE_EQ(h.getAccounts().front().balance, 1234567.89);
}

// Goes through `AppState` instead of the helper. Having no users is a normal start and not an
// error: `initError` stays empty, `needsSignup` is set, and the configuration and the three
// accounts are loaded all the same.
TEST_F(SqlServerTest, ANewDatabaseWithoutUsersLeadsToTheSetUp) {
    useEmptyDatabase();
    AppState s;
    await(s.init());
    EXPECT_TRUE(s.isInitialized);
    EXPECT_FALSE(s.initError.has_value());
    EXPECT_TRUE(s.needsSignup);
    ASSERT_TRUE(s.config.has_value());
    EXPECT_EQ(s.accounts.size(), 3);
}

// Pins the exact traffic of a connect to a database that lacks nothing. A statement added to the
// connect path fails here and has to be counted in the tests below that expect three requests.
TEST_F(SqlServerTest, ACompleteDatabaseIsOnlyReadWhenConnecting) {
    useSeededStore();
    h.database();
    // Drops the open connection, so that the next `database()` connects and checks the schema
    // afresh.
    DatabaseHelper::closeAndReset();
    // The server's request log runs on across connections, so the test remembers its length and
    // looks at what follows.
    const std::size_t before = server().server().requests().size();
    h.database();
    const auto requests = server().server().requests();
    std::vector<std::string> sent;
    for (std::size_t i = before; i < requests.size(); ++i) sent.push_back(sqlOf(requests[i]));
    // The schema's read, the configuration row, the report summaries' check (one read).
    ASSERT_EQ(sent.size(), 3u);
    // One read of all columns. Nullability, length and default come with it, so the same answer
    // shows a missing column as well as a logo column of an old shape.
    EXPECT_EQ(sent[0],
              "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
              "COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS");
    // SQL Server has no LIMIT; OFFSET and FETCH do its work, and they are allowed only after an
    // ORDER BY.
    EXPECT_EQ(sent[1],
              "SELECT * FROM [app_config] WHERE id = @p1 ORDER BY [id] OFFSET 0 ROWS FETCH NEXT 1 "
              "ROWS ONLY");
    // Only the start is compared, so the rest of this query can change without breaking the test.
    EXPECT_TRUE(sent[2].starts_with("SELECT (SELECT MAX(version) FROM report_summary_state)"))
        << sent[2];
}

// Creates, through a connection of its own, a database of an older version: REAL amounts, no
// daily-closing balances, no packings, and a configuration row that is not id 1.
void makeOlderDatabase(int port) {
    tds::MssqlOptions options;
    // A session made by hand keeps `DatabaseHelper` out of it: its first access would create the
    // full schema, and there would be nothing old left to upgrade.
    auto session = std::make_shared<SqlServerSession>(
        tds::MssqlConnection::connect("127.0.0.1", port, u"sa", u"pw", u"velka_pos", options));
    SqlServerExecutorWrapper db(session);
    db.execute(
        "CREATE TABLE daily_closings (id INT IDENTITY(1,1) PRIMARY KEY, closed_at NVARCHAR(100) "
        "NOT NULL, total_sales REAL NOT NULL, total_purchases REAL NOT NULL, total_expenses REAL "
        "NOT NULL, expected_cash REAL NOT NULL, actual_cash REAL NOT NULL, difference REAL NOT "
        "NULL, notes NVARCHAR(max))");
    db.execute(
        "CREATE TABLE accounts (id INT IDENTITY(1,1) PRIMARY KEY, name NVARCHAR(200) NOT "
        "NULL, balance REAL NOT NULL DEFAULT 0.0, is_default INT DEFAULT 0)");
    db.insert("accounts", Row{{"name", "Old Drawer"}, {"balance", 10.0}, {"is_default", 1}});
    db.execute(
        "CREATE TABLE app_config (id INT IDENTITY(1,1) PRIMARY KEY, super_admin_pin "
        "NVARCHAR(100) NOT NULL, restaurant_name NVARCHAR(500) NOT NULL DEFAULT 'My "
        "Restaurant')");
    // Inserted and deleted again to use up id 1. A DELETE does not reset an IDENTITY counter, so
    // the row "Kept" below gets id 2, and the upgrade has to add a row with id 1 itself.
    db.insert("app_config", Row{{"super_admin_pin", "1111"}});
    db.execute("DELETE FROM app_config");
    db.insert("app_config", Row{{"super_admin_pin", "2222"}, {"restaurant_name", "Kept"}});
    db.execute(
        "INSERT INTO daily_closings (closed_at, total_sales, total_purchases, "
        "total_expenses, expected_cash, actual_cash, difference) VALUES ('2024-01-01', 1, "
        "2, 3, 4, 5, 6)");
    session->close();
}

// The upgrade only adds: missing tables, missing columns and the configuration row that the store
// reads by id. Existing columns of type REAL and existing rows stay as they are.
TEST_F(SqlServerTest, AnOlderDatabaseGetsWhatItLacksAndKeepsWhatItHas) {
    useEmptyDatabase();
    makeOlderDatabase(server().port());
    auto db = h.database();
    const auto types = columnTypes(*db);
    // A column added by the upgrade has the type a new database gives it, so one table may mix
    // `float` and `real` afterwards.
    EXPECT_EQ(types.value("daily_closings.main_cash_balance"), "float");
    EXPECT_EQ(types.value("accounts.balance"), "real");  // never changed
    EXPECT_TRUE(types.contains("product_packings.barcode"));
    // The closing of before reads with the new columns' default.
    const Row closing = db->query("daily_closings").front();
    EXPECT_EQ(closing.value(u"bank_balance").toDouble(), 0.0);
    EXPECT_EQ(closing.value(u"total_sales").toDouble(), 1.0);
    // The old accounts and configuration rows are kept; the row with id 1 is added beside them.
    EXPECT_EQ(h.getAccounts().size(), 1);
    const Rows configs = db->query("app_config");
    // ASSERT, because the two lines below index into the list.
    ASSERT_EQ(configs.size(), 2);
    EXPECT_EQ(configs[0].value(u"id").toLongLong(), 1);
    EXPECT_EQ(configs[1].value(u"restaurant_name").toString(), "Kept");
    // A REAL column keeps about seven digits: 1,234,567.89 reads 1,234,567.875.
    db->rawUpdate("UPDATE accounts SET balance = ? WHERE id = 1", {1234567.89});
    EXPECT_DOUBLE_EQ(h.getAccounts().front().balance, 1234567.875);
    // Between 2^20 and 2^21 a REAL moves in steps of 0.125, which is why .89 became .875 above.
    // Adding 0.25 is two whole steps, so 1,234,567.875 becomes exactly 1,234,568.125 with no
    // further loss.
    db->rawUpdate("UPDATE accounts SET balance = balance + ? WHERE id = 1", {0.25});
    EXPECT_DOUBLE_EQ(h.getAccounts().front().balance, 1234568.125);

    // The next connect finds it whole and changes nothing.
    DatabaseHelper::closeAndReset();
    // The same three reads as for a complete database. An upgrade step that did not recognise its
    // own result would run at every connect and raise this count.
    const std::size_t before = server().server().requests().size();
    h.database();
    EXPECT_EQ(server().server().requests().size(), before + 3);  // and the summaries' check
}

// Runs `statements` on the test server through a connection of its own.
void onServer(int port, const std::function<void(Store&)>& statements) {
    // Bypasses `DatabaseHelper`, so a test can lay out tables before the helper's first access
    // sees the database. The session is closed once the statements have run.
    auto session = std::make_shared<SqlServerSession>(
        tds::MssqlConnection::connect("127.0.0.1", port, u"sa", u"pw", u"velka_pos", {}));
    SqlServerExecutorWrapper db(session);
    statements(db);
    session->close();
}

// What INFORMATION_SCHEMA says of one column: "float NO -1 ('')" (type, nullable, length,
// default).
QString columnShape(Store& db, const QString& table, const QString& column) {
    const Rows rows = db.rawQuery(
        "SELECT DATA_TYPE, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, COLUMN_DEFAULT FROM "
        "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? AND COLUMN_NAME = ?",
        {table, column});
    // A word instead of an error, so that a comparison with the expected shape fails with readable
    // text.
    if (rows.isEmpty()) return QStringLiteral("missing");
    const Row& r = rows.front();
    // A NULL is written as "-". A weighed quantity gives "float NO - -", having neither a length
    // nor a default, and the logo column gives "nvarchar NO -1 ('')", where -1 is the length
    // reported for max.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(r.valueAt(0).toString(), r.valueAt(1).toString(),
             r.valueAt(2).isNull() ? QStringLiteral("-") : r.valueAt(2).toString(),
             r.valueAt(3).isNull() ? QStringLiteral("-") : r.valueAt(3).toString());
}

// Both old logo columns must end in the same shape as a new database's. Other old tables come
// along, to cover a type that has to be widened and columns that are missing from tables with rows
// in them.
TEST_F(SqlServerTest, AnOldShapeDatabaseIsWidenedAndItsRowsGetTheNewColumnsDefaults) {
    // The logo column as two older versions made it: short and nullable, or nullable with
    // its default.
    for (const char* logo : {"NVARCHAR(500)", "NVARCHAR(max) DEFAULT ''"}) {
        SCOPED_TRACE(logo);
        // The helper may still hold the connection to the previous pass's database, so it is
        // dropped before the next one is set up.
        DatabaseHelper::closeAndReset();
        // The length of the type's text serves as a file name: 13 characters give old-13.db and 24
        // give old-24.db, so the second pass does not start from the first one's upgraded tables.
        useEmptyDatabase(QStringLiteral("old-%1.db").arg(QString::fromLatin1(logo).size()));
        onServer(server().port(), [&](Store& db) {
            db.execute(QStringLiteral("CREATE TABLE app_config (id INT IDENTITY(1,1) PRIMARY "
                                      "KEY, super_admin_pin NVARCHAR(100) NOT NULL, "
                                      "restaurant_logo %1)")
                           .arg(QString::fromLatin1(logo)));
            // SQL Server takes an explicit value for an IDENTITY column only while this is on for
            // the table. The row needs id 1, the one the store reads, and its NULL logo is what
            // the upgrade has to turn into ''.
            db.execute("SET IDENTITY_INSERT app_config ON");
            db.execute(
                "INSERT INTO app_config (id, super_admin_pin, restaurant_logo) VALUES (1, "
                "'1111', NULL)");
            db.execute("SET IDENTITY_INSERT app_config OFF");
            db.execute(
                "CREATE TABLE order_items (id INT IDENTITY(1,1) PRIMARY KEY, order_id INT NOT "
                "NULL, item_id INT NOT NULL, item_name NVARCHAR(200) NOT NULL, price REAL NOT "
                "NULL, cost REAL NOT NULL, quantity INT NOT NULL, notes NVARCHAR(max))");
            // Written while `quantity` is still INT. The 3 has to come through the change of type
            // as 3.0.
            db.execute(
                "INSERT INTO order_items (order_id, item_id, item_name, price, cost, "
                "quantity) VALUES (999, 1, 'Tea', 5, 2, 3)");
            // Lacks `image`, `unit`, `stock` and others that the store reads, and already holds a
            // row, so the added columns need a value for it.
            db.execute(
                "CREATE TABLE items (id INT IDENTITY(1,1) PRIMARY KEY, category_id INT NOT NULL, "
                "name NVARCHAR(200) NOT NULL, price REAL NOT NULL, cost REAL NOT NULL, "
                "is_available INT DEFAULT 1)");
            db.execute(
                "INSERT INTO items (category_id, name, price, cost) VALUES (1, 'Tea', 5, "
                "2)");
            db.execute(
                "CREATE TABLE customers (id INT IDENTITY(1,1) PRIMARY KEY, name NVARCHAR(200) "
                "NOT NULL, phone NVARCHAR(100), trn NVARCHAR(50), created_at NVARCHAR(100) NOT "
                "NULL)");
            db.execute("INSERT INTO customers (name, created_at) VALUES ('Old', '2024-01-01')");
        });

        // The whole upgrade happens in this first access.
        auto db = h.database();
        // Weighed quantities keep their fraction; the old line reads as it was.
        EXPECT_EQ(columnShape(*db, "order_items", "quantity"), "float NO - -");
        EXPECT_EQ(db->query("order_items").front().value(u"quantity").toDouble(), 3.0);

        // The rows there were hold the new columns' defaults, nullable ones too.
        const struct {
            const char* table;
            const char* column;
            // A null QVariant expects NULL. `item_packing_id` and `price_small` have no default,
            // and an invented 0 would read as a real packing or price.
            QVariant want;
        } defaults[] = {
            {"order_items", "discount", 0.0},
            {"order_items", "discount_type", "amount"},
            {"order_items", "pcs_in_packing", 1.0},
            {"order_items", "item_packing_id", QVariant()},
            {"items", "image", ""},
            {"items", "unit", "Pcs"},
            {"items", "stock", 0.0},
            {"items", "is_weighted", 0},
            {"items", "price_small", QVariant()},
            {"customers", "address", ""},
            {"customers", "credit_limit", 5000.0},
            {"customers", "customer_group", "Retail"},
            {"app_config", "loyalty_enabled", 0},
            {"app_config", "barcode_sticker_width", 50.0},
            {"app_config", "restaurant_logo", ""},
        };
        for (const auto& d : defaults) {
            SCOPED_TRACE(std::string(d.table) + "." + d.column);
            // Each of these tables holds exactly one row here, the one written before the upgrade,
            // so the first row is the old one.
            const QVariant got = db->query(d.table).front().value(QString::fromLatin1(d.column));
            // Compared before the text, since a NULL also turns into an empty string and would
            // pass for the '' expected of `image` or `address`.
            EXPECT_EQ(got.isNull(), d.want.isNull());
            if (!d.want.isNull()) {
                // Compared as text, so that it does not matter whether a number arrives as an
                // integer or a double: 0 and 0.0 both give "0".
                EXPECT_EQ(got.toString(), d.want.toString());
            }
        }
        // 40.0 times 0.75 is 30, the sale's total, and 28.57 plus 1.43 is 30 as well. The insert
        // also writes the columns just added to `order_items`.
        OrderItem line(1, "Cheese", 40.0, 30.0, 0.75);
        Order sale("Takeaway", "Completed", 28.57, 1.43, 30, DateTime::now(), DateTime::now());
        sale.payment_method = "Cash";
        sale.items = {line};
        const qint64 id = h.insertOrder(sale);
        EXPECT_DOUBLE_EQ(h.getOrderById(id)->items.front().quantity, 0.75);
        // The logo column as a new database has it: never NULL, '' by default.
        EXPECT_EQ(columnShape(*db, "app_config", "restaurant_logo"), "nvarchar NO -1 ('')");
        EXPECT_EQ(h.getAppConfig().restaurant_logo, "");
        // Names no logo. As the column is NOT NULL, the insert succeeds only if the default is
        // really in place.
        db->execute("INSERT INTO app_config (super_admin_pin) VALUES ('2222')");
        EXPECT_EQ(db->rawQuery("SELECT restaurant_logo FROM app_config WHERE super_admin_pin = "
                               "'2222'")
                      .front()
                      .valueAt(0)
                      .toString(),
                  "");

        // The next connect finds it whole and only reads (and checks the report summaries).
        DatabaseHelper::closeAndReset();
        // The logo column was rebuilt and the quantity widened above; doing either again at each
        // connect would show here as extra requests.
        const std::size_t before = server().server().requests().size();
        h.database();
        EXPECT_EQ(server().server().requests().size(), before + 3);
    }
    // A new database has the same logo column.
    DatabaseHelper::closeAndReset();
    useEmptyDatabase(QStringLiteral("new.db"));
    EXPECT_EQ(columnShape(*h.database(), "app_config", "restaurant_logo"), "nvarchar NO -1 ('')");
}

// The tables exist before the helper connects, and their types are neither its own nor changed by
// it. Reading and writing must therefore convert between these types and the fields of `Item` and
// `Order`.
TEST_F(SqlServerTest, ADecimalBitAndDatetime2DatabaseReadsAsTheStoreExpects) {
    // A database whose tables someone typed by hand: money as DECIMAL, flags as BIT, times
    // as DATETIME2, ids as BIGINT.
    useEmptyDatabase();
    const struct {
        const char* table;
        QList<std::pair<const char*, const char*>> types;
    } typed[] = {
        {"items",
         {{"category_id", "BIGINT"},
          {"price", "DECIMAL(10,2)"},
          {"cost", "NUMERIC(10,2)"},
          {"stock", "DECIMAL(12,3)"},
          {"is_available", "BIT"},
          {"is_weighted", "BIT"}}},
        {"orders",
         {{"subtotal", "DECIMAL(18,2)"},
          {"tax", "DECIMAL(18,2)"},
          {"total", "DECIMAL(18,2)"},
          {"created_at", "DATETIME2"},
          {"updated_at", "DATETIME2(3)"}}},
        {"order_items", {{"order_id", "DECIMAL(18,0)"}, {"quantity", "DECIMAL(12,3)"}}},
    };
    onServer(server().port(), [&](Store& db) {
        for (const auto& t : typed) {
            // Starts from the helper's own CREATE statement and swaps only the types, so no column
            // is missing and the test is about types alone.
            QString create = DatabaseHelper::_sqlServerCreateStatement(t.table);
            for (const auto& [column, type] : t.types) {
                // Matches the bracketed name and its type: "[price] FLOAT" becomes "[price]
                // DECIMAL(10,2)", while NOT NULL or a default behind it stays. The closing bracket
                // keeps "price" from matching "price_small".
                const QRegularExpression declared(
                    QStringLiteral(R"(\[%1\] (INT|FLOAT|NVARCHAR\(\w+\)))").arg(column));
                // Without a match `replace` would do nothing, and the test would go on with the
                // ordinary type and prove nothing.
                ASSERT_TRUE(declared.match(create).hasMatch()) << column;
                create.replace(declared, QStringLiteral("[%1] %2").arg(column, type));
            }
            db.execute(create);
        }
    });

    auto db = h.database();
    // Read after the connect: the helper took the DECIMAL as it is instead of making it FLOAT.
    EXPECT_EQ(columnShape(*db, "items", "price"), "decimal NO - -");
    const qint64 category = h.insertCategory(Category("Deli", "star", "#ffffff"));
    Item cheese(category, "Cheese", 12.345, 7.25);  // a third decimal the column cannot hold
    cheese.stock = 3.5;
    cheese.is_weighted = true;
    cheese.barcode = "200001";
    cheese.id = h.insertItem(cheese);
    const std::optional<Item> read = h.findItemByBarcode("200001");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->category_id, category);
    EXPECT_DOUBLE_EQ(read->price, 12.35);  // rounded by the column, as the server does
    EXPECT_DOUBLE_EQ(read->cost, 7.25);
    EXPECT_DOUBLE_EQ(read->stock, 3.5);
    // Not set above, so this is the model's own value after a trip through a BIT column.
    EXPECT_TRUE(read->is_available);
    EXPECT_TRUE(read->is_weighted);

    const DateTime at = *DateTime::parse("2024-03-01T10:15:30.123456");
    Order sale("Takeaway", "Completed", 28.57, 1.43, 30, at, at);
    sale.payment_method = "Cash";
    sale.items = {OrderItem(*cheese.id, "Cheese", 40.0, 30.0, 0.75)};
    const qint64 id = h.insertOrder(sale);
    const std::optional<Order> order = h.getOrderById(id);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->created_at, at);  // DATETIME2(7) keeps the microseconds
    // This column is DATETIME2(3), so .123456 is cut to .123, while `created_at` in the same row
    // keeps all six digits.
    EXPECT_EQ(order->updated_at.toIso(), "2024-03-01T10:15:30.123");
    EXPECT_DOUBLE_EQ(order->total, 30.0);
    // `order_id` is DECIMAL(18,0) in this table, so finding the line at all shows that a decimal
    // matches the integer id of its order.
    EXPECT_DOUBLE_EQ(order->items.front().quantity, 0.75);
    const QList<Order> march = h.getOrders(*DateTime::parse("2024-03-01T00:00:00"),
                                           *DateTime::parse("2024-03-02T00:00:00"));
    ASSERT_EQ(march.size(), 1);
    EXPECT_EQ(march.front().id, id);
    // Starts less than a second after the sale at 10:15:30.123456, so the sale must drop out. The
    // bounds have to compare as times, whatever text form they are sent in.
    EXPECT_TRUE(h.getOrders(*DateTime::parse("2024-03-01T10:15:31"),
                            *DateTime::parse("2024-03-02T00:00:00"))
                    .isEmpty());
}

// Checks the test server itself with the bare client. The tests above rely on it for column types,
// rounding and refusals, so a wrong answer here would make their results meaningless.
TEST_F(SqlServerTest, TheTestServerSendsEachDeclaredTypeAsTheServerDoes) {
    useEmptyDatabase();
    const struct {
        const char* declared;
        const char* written;  // a literal
        std::uint8_t typeId;
        // For DECIMAL and NUMERIC the bytes grow with the precision: 5 for 9 digits, 9 for 10 or
        // 18, 17 for 38. NVARCHAR(20) counts two bytes a character, hence 40, and max gives
        // 0xFFFF. The DATETIME2 rows carry their scale here.
        std::int64_t maxLength;
        int precision, scale;
        // Shows what the column and the client do to a value. A REAL 0.1 shows its 4-byte error
        // once widened, 12.5 at scale 4 gets no trailing zeros, and a BIT written as 5 is true.
        // The seventh digit of a DATETIME2 is dropped by the client, whereas .6 at scale 0 is
        // rounded up to the next second.
        const char* read;  // the client's text form of the value
    } cases[] = {
        {"INT", "7", 0x26, 4, 0, 0, "7"},
        {"BIGINT", "5000000000", 0x26, 8, 0, 0, "5000000000"},
        {"SMALLINT", "-2", 0x26, 2, 0, 0, "-2"},
        {"TINYINT", "255", 0x26, 1, 0, 0, "255"},
        {"REAL", "0.1", 0x6D, 4, 0, 0, "0.10000000149011612"},
        {"FLOAT", "0.1", 0x6D, 8, 0, 0, "0.1"},
        {"BIT", "5", 0x68, 1, 0, 0, "true"},
        {"DECIMAL(10,2)", "-1234.567", 0x6A, 9, 10, 2, "-1234.57"},
        {"DECIMAL(9,3)", "1.0005", 0x6A, 5, 9, 3, "1.001"},
        {"DECIMAL(38,4)", "12.5", 0x6A, 17, 38, 4, "12.5"},
        {"NUMERIC(18,0)", "42", 0x6C, 9, 18, 0, "42"},
        {"DATETIME2", "'2024-03-01T10:15:30.1234567'", 0x2A, 7, 0, 7,
         "2024-03-01T10:15:30.123456Z"},
        {"DATETIME2(0)", "'2024-03-01 10:15:30.6'", 0x2A, 0, 0, 0, "2024-03-01T10:15:31.000000Z"},
        {"NVARCHAR(20)", "N'\u0634\u0627\u064A'", 0xE7, 40, 0, 0, "\u0634\u0627\u064A"},
        {"NVARCHAR(max)", "'long'", 0xE7, 0xFFFF, 0, 0, "long"},
    };
    tds::MssqlOptions options;
    // One connection serves all the cases, so the table is dropped and made anew for each type.
    auto c = tds::MssqlConnection::connect("127.0.0.1", server().port(), u"sa", u"pw", u"velka_pos",
                                           options);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.declared);
        c->execute(u"DROP TABLE IF EXISTS typed");  // the backend's own form, for the test
        c->execute(QStringLiteral("CREATE TABLE typed (v %1)")
                       .arg(QString::fromLatin1(k.declared))
                       .toStdU16String());
        c->execute(QStringLiteral("INSERT INTO typed (v) VALUES (%1)")
                       .arg(QString::fromUtf8(k.written))
                       .toStdU16String());
        const tds::MssqlResult r = c->query(u"SELECT v FROM typed");
        // ASSERT, because the checks below take the first row and its columns.
        ASSERT_EQ(r.rows.size(), 1u);
        // The type comes from the column's description in the answer, not from the value.
        const tds::TypeInfo& type = r[0].columns()[0].typeInfo;
        EXPECT_EQ(type.typeId, k.typeId);
        EXPECT_EQ(type.maxLength, k.maxLength);
        EXPECT_EQ(type.precision, k.precision);
        EXPECT_EQ(type.scale, k.scale);
        EXPECT_EQ(tds::toString(r[0][0]), k.read);
    }
    // What the column cannot hold is refused as the server refuses it.
    const struct {
        const char* declared;
        const char* written;
        // The error number to expect, as callers can tell errors apart by it. 123.4 needs three
        // digits before the point, where DECIMAL(4,2) has room for two.
        int number;
    } refused[] = {
        {"DECIMAL(4,2)", "123.4", 8115},
        {"DATETIME2", "'next tuesday'", 241},
        {"INT", "'abc'", 245},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.declared);
        // The connection is used again after a refusal, so an error answer must not leave it
        // broken or half read.
        c->execute(u"DROP TABLE IF EXISTS typed");
        c->execute(QStringLiteral("CREATE TABLE typed (v %1)")
                       .arg(QString::fromLatin1(k.declared))
                       .toStdU16String());
        try {
            c->execute(QStringLiteral("INSERT INTO typed (v) VALUES (%1)")
                           .arg(QString::fromUtf8(k.written))
                           .toStdU16String());
            // Reached only if the server took the value; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const tds::MssqlException& e) {
            EXPECT_EQ(e.number(), k.number);
        }
    }
}

// The upgrade must be all or nothing: a till that fails once here simply tries again at its next
// access, and must find neither half the tables nor rows that would then be added twice.
TEST_F(SqlServerTest, AFailingSchemaStepLeavesNothingHalfMadeAndIsTriedAgain) {
    useEmptyDatabase();
    server().setInterceptor([](const Request& r, Reply& reply) {
        // False hands the request on to the real backend; true means that `reply` is the answer.
        // Only the statement for this one table fails, the others really run.
        if (sqlOf(r).find("CREATE TABLE [shifts]") == std::string::npos) return false;
        reply.error(1105, u"Could not allocate space for object 'shifts'").done(0x02, 0);
        return true;
    });
    // The server's own text reaches the caller unchanged.
    EXPECT_EQ(appErrorOf([&] { h.database(); }), "Could not allocate space for object 'shifts'");
    // With the fault gone, the next access starts the schema work again without any reset in
    // between.
    server().setInterceptor({});
    auto db = h.database();
    EXPECT_EQ(h.getAccounts().size(), 3);  // not twice: the first run's rows were rolled back
    EXPECT_EQ(h.getAppConfig().id, 1);
}

// IDENTITY_INSERT is a setting of the session, and SQL Server allows it for one table at a time.
// Left on after a failure, it would stand in the way of later statements on the same connection.
TEST_F(SqlServerTest, AFailedConfigurationRowSwitchesIdentityInsertOffAgain) {
    useEmptyDatabase();
    server().setInterceptor([](const Request& r, Reply& reply) {
        if (sqlOf(r).find("INSERT INTO [app_config]") == std::string::npos) return false;
        reply.error(515, u"Cannot insert the value NULL").done(0x02, 0);
        return true;
    });
    EXPECT_THROW(h.database(), StoreError);
    std::vector<std::string> tail;
    for (const Request& r : server().server().requests()) tail.push_back(sqlOf(r));
    ASSERT_GE(tail.size(), 2u);
    // The very last request of the failed attempt, so it was sent after the refused insert and not
    // skipped by the exception.
    EXPECT_EQ(tail.back(), "SET IDENTITY_INSERT app_config OFF");
    server().setInterceptor({});
    EXPECT_EQ(h.getAppConfig().id, 1);
}

TEST_F(SqlServerTest, RefusedConnectionsSayWhy) {
    useSeededStore();
    tdsfixture::ServerOptions refusing;
    // The login itself is refused, although the port answers. The user should read the server's
    // reason and not a general connection error.
    refusing.loginError = 18456;
    server().server().setOptions(refusing);
    const int before = server().server().connections();
    EXPECT_EQ(appErrorOf([&] { h.database(); }), "Login failed for user 'sa'.");
    server().server().setOptions({});
    EXPECT_NO_THROW(h.database());  // tried again at the next access
    // A refused login counts as a connection too: one for the refusal and one for the retry that
    // succeeded.
    EXPECT_EQ(server().server().connections(), before + 2);

    // An instance name is not looked up: a refused port says so.
    QTcpServer closed;
    // Listening for a moment lets the system pick a free port; once closed, nothing answers on it,
    // and the connect is refused at once.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close();
    // The connection from the retry is still open and would be used again, so the new settings
    // would not be read.
    DatabaseHelper::closeAndReset();
    writeProvider(QStringLiteral(";server=127.0.0.1\\SQLEXPRESS;port=%1").arg(port));
    QString message = appErrorOf([&] { h.database(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot connect to 127.0.0.1:%1").arg(port)))
        << message.toStdString();
    EXPECT_FALSE(message.contains("looked up")) << message.toStdString();  // its port was given
    // Without a port it goes to 1433, where no server listens here.
    writeProvider(QStringLiteral(";server=127.0.0.1\\SQLEXPRESS"));
    message = appErrorOf([&] { h.database(); });
    EXPECT_TRUE(message.contains("127.0.0.1:1433")) << message.toStdString();
    // The message shows how to write the port behind the instance name, which helps where the
    // instance listens elsewhere than on 1433.
    EXPECT_TRUE(message.contains("127.0.0.1\\SQLEXPRESS,port")) << message.toStdString();
}

// Neither call throws in this mode: each returns false and leaves the reason in the log, so a
// caller has to look at the result.
TEST_F(SqlServerTest, BackupAndRestoreAreTheServersBusiness) {
    useSeededStore();
    LogCapture log;
    EXPECT_FALSE(h.backupDatabase(true));
    EXPECT_TRUE(log.contains("Database backup failed: "));
    EXPECT_FALSE(h.restoreDatabase(env.file("any.db")));
    EXPECT_TRUE(log.contains("Error restoring database: "));
}

TEST_F(SqlServerTest, TextsAsTheServerKeepsThem) {
    useSeededStore();
    Customer c(QString::fromUtf8("عميل عربي"), DateTime::now());
    c.phone = "+971 50 000 0000";
    c.id = h.insertCustomer(c);
    bool found = false;
    // Id and name are checked together over the whole list, so the test does not depend on its
    // order, and an Arabic name stored as question marks would not match.
    for (const Customer& k : h.getCustomers()) found |= k.id == c.id && k.name == c.name;
    EXPECT_TRUE(found);

    // Too long for its column: the server's error, nothing stored.
    const int customers = h.getCustomers().size();
    Customer tooLong(QString(201, u'x'), DateTime::now());
    // Declared outside the `try`, so that its code can be checked after the handler has ended.
    StoreError error("");
    try {
        h.insertCustomer(tooLong);
    } catch (const StoreError& e) {
        error = e;
    }
    EXPECT_EQ(error.code(), 2628);
    EXPECT_EQ(h.getCustomers().size(), customers);

    // Equality and uniqueness ignore case and trailing blanks, as the server's collation.
    User admin("Front Cashier  ", "9999", "Cashier");
    EXPECT_THROW(h.insertUser(admin), StoreError);
    // Barcode lookups follow the same rule: the extra blank still finds the seeded item.
    EXPECT_TRUE(h.findItemByBarcode("100001 "));
}

// ---- Faults mid-sale -------------------------------------------------------------------------

class SaleFaultTest : public SqlServerTest {
protected:
    // A stalled request ends only when a timeout runs out, so the times are set short enough for
    // the stall cases to finish soon.
    SaleFaultTest() {
        useSeededStore();
        DatabaseHelper::setSqlServerTimeoutsForTesting(std::chrono::seconds(10),
                                                       std::chrono::milliseconds(800));
    }
    // The timeouts are static and outlive this object; without this the tests that run later would
    // inherit them.
    ~SaleFaultTest() override { DatabaseHelper::setSqlServerTimeoutsForTesting({}, {}); }
    // Two at 7.5 make 15, which is 14.29 plus 0.71 and is paid in cash, so the sale touches the
    // order, its line, the stock, the drawer and the postings. The item is looked up before the
    // sale's transaction begins, so `faultAt` does not count that request.
    Order sale() {
        const Item milk = *h.findItemByBarcode("100001");
        Order o("Takeaway", "Completed", 14.29, 0.71, 15, DateTime::now(), DateTime::now());
        o.payment_method = "Cash";
        o.cash_amount = 15;
        o.items = {OrderItem(*milk.id, milk.name, 7.5, 5, 2)};
        return o;
    }
    // Every figure a sale moves.
    QString books() {
        // One string for five figures: a single comparison covers them all, and a failure prints
        // which one moved. Called after a fault, it also makes the helper connect again.
        auto db = h.database();
        return QStringLiteral("orders %1 lines %2 stock %3 drawer %4 postings %5")
            .arg(rowCount(*db, "orders"))
            .arg(rowCount(*db, "order_items"))
            .arg(h.findItemByBarcode("100001")->stock)
            .arg(h.getAccounts().front().balance)
            .arg(rowCount(*db, "account_transactions"));
    }
    // Faults the `n`-th request of the sale (counted from its BEGIN TRANSACTION).
    void faultAt(int n, std::function<void(Reply&)> fault) {
        // Shared, because the lambda is stored as a copy and cannot change a captured int. -1
        // means that no sale has begun, so requests before the transaction pass untouched.
        auto count = std::make_shared<int>(-1);
        server().setInterceptor([=](const Request& r, Reply& reply) {
            if (sqlOf(r) == "BEGIN TRANSACTION") *count = 0;
            // Compares first and counts afterwards, so BEGIN TRANSACTION is number 0. For n = 2
            // the counter reads 0, then 1, then 2, and the third request is hit. It then moves on
            // to 3, so whatever follows in that transaction is let through.
            if (*count < 0 || (*count)++ != n) return false;
            fault(reply);
            return true;
        });
    }
};

// A sale is one transaction: when its connection fails, the caller gets a StoreError, and nothing
// of the sale may remain, be it order, line, stock or money.
TEST_F(SaleFaultTest, ADropOrAStallMidSaleFailsTheSaleWholeAndTheNextAccessReconnects) {
    const QString before = books();
    const struct {
        const char* name;
        // Three ways to lose an answer: closed before a byte of it, closed after 12 bytes so that
        // the client holds a fragment, and left open in silence until the timeout.
        std::function<void(Reply&)> fault;
    } faults[] = {{"drop", [](Reply& r) { r.closeAfter(0); }},
                  {"drop inside the answer", [](Reply& r) { r.doneCount(1).closeAfter(12); }},
                  {"stall", [](Reply& r) { r.stall(); }}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        // By then the transaction already holds the order, and at 3 the line as well, so there is
        // something to undo in both places.
        for (int at : {2, 3}) {  // the first line, its stock
            faultAt(at, f.fault);
            EXPECT_THROW(h.insertOrder(sale()), StoreError);
            // Taken out before `books()`, so that the new connection and its reads meet the plain
            // server.
            server().setInterceptor({});
            EXPECT_EQ(books(), before);
        }
    }
    // After six failed attempts the same sale goes through, with no restart or reset by the
    // caller.
    const qint64 id = h.insertOrder(sale());
    EXPECT_TRUE(h.getOrderById(id));
}

// Several parts of the program may ask for the database at once before it is open. They must wait
// for one connect, or the schema work could run several times side by side.
TEST_F(SaleFaultTest, OverlappingFirstAccessesShareOneConnect) {
    // All four threads have to start without a connection, or there would be no first access to
    // share.
    DatabaseHelper::closeAndReset();
    const int before = server().server().connections();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            try {
                h.getAccounts();
            } catch (...) {
                // An exception that left a thread's function would end the whole program, so it is
                // counted here and checked after the joins. The counter is atomic because four
                // threads may raise it.
                ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(server().server().connections(), before + 1);
    // Two accesses, two executors over one connection.
    EXPECT_NE(h.database(), h.database());
}

}  // namespace
