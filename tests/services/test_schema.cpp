#include <gtest/gtest.h>

#include <QFile>

#include "platform/paths.h"
#include "services/database_helper.h"
#include "services/schema.h"
#include "store/sqlite_store.h"
#include "support/temp_env.h"

namespace {

// Loads the configuration before the first open. Callers create their TempEnv before calling this.
std::shared_ptr<Store> openStore() {
    DatabaseHelper::loadDbConfig();
    return DatabaseHelper::instance().database();
}

QStringList columnNames(Store& db, const QString& table) {
    QStringList names;
    for (const Row& r : db.rawQuery("PRAGMA table_info(" + table + ")")) {
        names << r.value(u"name").toString();
    }
    return names;
}

QStringList tableNames(Store& db) {
    QStringList names;
    // SQLite's own tables are left out, such as sqlite_sequence, which appears as soon as a table
    // uses AUTOINCREMENT. The order by name lets the result be compared with a sorted list.
    for (const Row& r : db.rawQuery("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                    "name NOT LIKE 'sqlite_%' ORDER BY name")) {
        names << r.value(u"name").toString();
    }
    return names;
}

int count(Store& db, const QString& table) {
    // COUNT(*) without GROUP BY gives exactly one row even for an empty table, so front() has a
    // row to read.
    return db.rawQuery("SELECT COUNT(*) AS n FROM " + table).front().value(u"n").toInt();
}

// Every table's rows and the schema text: what "changes nothing" is compared against.
QStringList snapshot(Store& db) {
    QStringList out;
    // The sql column holds the CREATE text, so a table or index rebuilt with different text shows
    // up even when no row has changed.
    for (const Row& r : db.rawQuery("SELECT type, name, sql FROM sqlite_master ORDER BY name")) {
        out << rowToDebugString(r);
    }
    for (const QString& t : tableNames(db)) {
        // Sorting by id makes two snapshots comparable whatever order the rows are stored in. It
        // also means that each table must have an id column, or this query fails.
        for (const Row& r : db.rawQuery("SELECT * FROM " + t + " ORDER BY id")) {
            // The table name goes in front so that equal rows of two tables stay distinct.
            out << t + rowToDebugString(r);
        }
    }
    return out;
}

TEST(Schema, NewStoreHasEveryTableAndColumnAndTheSeed) {
    TempEnv env;
    LogCapture log;
    auto db = openStore();
    EXPECT_FALSE(log.contains("Database auto-migration failed"));

    // The summary tables are not part of schema::tables(), so both lists are joined. The
    // comparison below is for equality: an extra table fails it just as a missing one does.
    QStringList expected = schema::summaryTables();
    for (const auto& t : schema::tables()) expected << t.name;
    expected.sort();
    EXPECT_EQ(tableNames(*db), expected);
    for (const auto& t : schema::tables()) {
        // The order of columns counts here, because a new table is created in one go. The repair
        // test further down has to sort both lists instead.
        QStringList cols;
        for (const auto& c : t.columns) cols << c.name;
        EXPECT_EQ(columnNames(*db, t.name), cols) << t.name.toStdString();
    }
    // The old-shaped file below carries version 1 as well, so this number does not tell the two
    // shapes apart.
    EXPECT_EQ(db->rawQuery("PRAGMA user_version").front().valueAt(0).toInt(), 1);
    // SQLite keeps foreign key enforcement per connection and not in the file, so each open has to
    // switch it on.
    EXPECT_EQ(db->rawQuery("PRAGMA foreign_keys").front().valueAt(0).toInt(), 1);

    // Row counts the seed must produce. A table not listed here is expected to be empty, so a new
    // seeded table needs an entry.
    const struct {
        const char* table;
        int rows;
    } seed[] = {{"app_config", 1},
                {"users", 4},
                {"accounts", 3},
                {"categories", 6},
                {"suppliers", 2},
                {"items", 11},
                {"addons", 2},
                {"expense_categories", 5},
                {"customers", 3},
                {"customer_ledger", 2},
                {"report_summary_state", 1}};
    for (const auto& s : seed) EXPECT_EQ(count(*db, s.table), s.rows) << s.table;
    // Walks the tables really present in the file, so a table added to the schema later is checked
    // for emptiness without being named here.
    for (const QString& t : tableNames(*db)) {
        bool inSeed = false;
        for (const auto& s : seed) inSeed = inSeed || t == QLatin1String(s.table);
        if (!inSeed) {
            EXPECT_EQ(count(*db, t), 0) << t.toStdString();
        }
    }

    const Row cfg = db->query("app_config").front();
    EXPECT_EQ(cfg.value(u"restaurant_name").toString(), "Velka Retail Store");
    EXPECT_EQ(cfg.value(u"receipt_printer_address").toString(), "USB001");
    EXPECT_EQ(cfg.value(u"scale_barcode_length").toInt(), 7);
    EXPECT_EQ(cfg.value(u"print_receipt_barcode").toInt(), 1);
    // The PIN is checked through pinMatches and not against the stored text, so the test does not
    // depend on the form in which it is stored.
    EXPECT_TRUE(DatabaseHelper::pinMatches("3749", cfg.value(u"super_admin_pin").toString()));

    // Ordering by id makes the indexes below follow the order in which the accounts were numbered.
    const Rows accounts = db->query("accounts", {.orderBy = "id"});
    EXPECT_EQ(accounts[0].value(u"balance").toDouble(), 0.0);
    EXPECT_EQ(accounts[0].value(u"is_default").toInt(), 1);
    EXPECT_EQ(accounts[1].value(u"balance").toDouble(), 500.0);
    EXPECT_EQ(accounts[2].value(u"balance").toDouble(), 25000.0);
    EXPECT_TRUE(accounts[2].value(u"name").toString().contains("Bank"));

    // Barcodes sort as text, which agrees with number order here because the codes checked have
    // the same length.
    const Rows weighed = db->query("items", {.where = "is_weighted = 1", .orderBy = "barcode"});
    // ASSERT and not EXPECT: the lines below index into the result, so the test must stop if the
    // size is wrong.
    ASSERT_EQ(weighed.size(), 3);
    EXPECT_EQ(weighed[0].value(u"barcode").toString(), "200001");
    EXPECT_EQ(weighed[2].value(u"barcode").toString(), "200003");
    for (const Row& r : weighed) EXPECT_EQ(r.value(u"unit").toString(), "Kg");

    // Customer Two owes 250 - 100.
    const Rows owed = db->rawQuery(
        "SELECT c.name, SUM(CASE l.type WHEN 'sale' THEN l.amount ELSE -l.amount END) AS due "
        "FROM customer_ledger l JOIN customers c ON c.id = l.customer_id GROUP BY c.name");
    // The inner join drops customers without ledger rows, so one group remains out of the three
    // seeded customers.
    ASSERT_EQ(owed.size(), 1);
    EXPECT_EQ(owed[0].value(u"name").toString(), "Customer Two");
    EXPECT_DOUBLE_EQ(owed[0].value(u"due").toDouble(), 150.0);

    // Expense categories are numbered 1 to 5 in order.
    const Rows ec = db->query("expense_categories", {.orderBy = "id"});
    // With five rows sorted by id, index 0 is the first category and index 4 the last.
    EXPECT_EQ(ec[0].value(u"id").toInt(), 1);
    EXPECT_EQ(ec[4].value(u"name").toString(), "Petty Operations");
}

TEST(Schema, SecondOpenChangesNothingAndNeverSeedsAgain) {
    TempEnv env;
    auto db = openStore();
    // Two seeded tables are emptied, users from 4 rows and addons from 2. A seed step that looked
    // only at whether a table is empty would fill them again on the next open.
    db->remove("users");
    db->remove("addons");
    // Taken after the deletions and before the close, so it describes exactly what the second open
    // finds.
    const QStringList before = snapshot(*db);
    DatabaseHelper::closeAndReset();
    // Created between the close and the second open, so it holds only messages from that point on.
    LogCapture log;
    db = DatabaseHelper::instance().database();
    // Compares schema text and rows of all tables, so an unneeded rebuild with changed text or a
    // stray insert fails here.
    EXPECT_EQ(snapshot(*db), before);
    EXPECT_FALSE(log.contains("Database auto-migration failed"));
    EXPECT_EQ(count(*db, "users"), 0);
}

TEST(Schema, FractionalQuantityKeepsItsValue) {
    TempEnv env;
    auto db = openStore();
    // insert returns the id of the new row, which the order line below needs as its order_id.
    const qint64 order = db->insert("orders", Row{{"order_type", "Takeaway"},
                                                  {"status", "Completed"},
                                                  {"subtotal", 10.0},
                                                  {"tax", 0.5},
                                                  {"total", 10.5},
                                                  {"created_at", "2025-03-01T10:00:00.000"},
                                                  {"updated_at", "2025-03-01T10:00:00.000"}});
    // The figures agree with the order: 1.25 at 8.00 is the subtotal of 10.00, and 0.50 tax makes
    // 10.50.
    db->insert("order_items", Row{{"order_id", order},
                                  {"item_id", 9},
                                  {"item_name", "Bulk Bananas"},
                                  {"price", 8.0},
                                  {"cost", 5.0},
                                  {"quantity", 1.25}});
    // A quantity turned into an integer anywhere on the way in or out would read back as 1. The
    // value 1.25 has an exact binary form, so storage itself adds no rounding.
    EXPECT_DOUBLE_EQ(db->query("order_items").front().value(u"quantity").toDouble(), 1.25);
}

// A file of an earlier edition: version 1, tables missing later columns, the restaurant
// tables with rows pointing at each other, and the ingredient-based wastage and purchase
// lines.
void writeOldShapedFile(const QString& path) {
    // The callbacks are left empty, so the file gets its content from the script below.
    auto db = SqliteStore::open(path, SqliteOpenCallbacks{});
    // Foreign keys are on while the script runs, so parent rows must be inserted before the rows
    // that point at them. The literal 1 in those references is the id that AUTOINCREMENT gives to
    // the first row of a table. The purchase names account 1 although accounts stays empty, which
    // works because account_id has no foreign key. The version set at the end equals that of a new
    // store, so a repair has to look at the tables themselves.
    db->execute(R"(
        PRAGMA foreign_keys = ON;
        CREATE TABLE app_config (id INTEGER PRIMARY KEY AUTOINCREMENT, super_admin_pin TEXT NOT NULL,
            restaurant_name TEXT NOT NULL DEFAULT 'My Restaurant',
            restaurant_address TEXT NOT NULL DEFAULT '123 Restaurant St',
            restaurant_phone TEXT NOT NULL DEFAULT '', trn TEXT NOT NULL DEFAULT '',
            vat_percentage REAL NOT NULL DEFAULT 5.0, is_vat_inclusive INTEGER NOT NULL DEFAULT 1,
            kot_printer_address TEXT DEFAULT '', receipt_printer_address TEXT DEFAULT '',
            language TEXT NOT NULL DEFAULT 'en');
        INSERT INTO app_config (super_admin_pin, restaurant_name) VALUES ('1234', 'Old Shop');
        CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE NOT NULL,
            pin TEXT NOT NULL, role TEXT NOT NULL);
        INSERT INTO users (username, pin, role) VALUES ('Owner', '1234', 'Super Admin');
        CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
            icon TEXT NOT NULL, color TEXT NOT NULL);
        INSERT INTO categories (name, icon, color) VALUES ('Food', 'restaurant', 'FF0000');
        CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, category_id INTEGER NOT NULL,
            name TEXT NOT NULL, price REAL NOT NULL, cost REAL NOT NULL,
            is_available INTEGER DEFAULT 1, FOREIGN KEY (category_id) REFERENCES categories (id));
        INSERT INTO items (category_id, name, price, cost) VALUES (1, 'Burger', 20.0, 9.0);
        CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
            phone TEXT, trn TEXT, created_at TEXT NOT NULL);
        INSERT INTO customers (name, created_at) VALUES ('Regular', '2024-01-01T10:00:00.000');
        CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER,
            customer_name TEXT, customer_phone TEXT, customer_trn TEXT, table_number TEXT,
            order_type TEXT NOT NULL, status TEXT NOT NULL, payment_method TEXT,
            cash_amount REAL DEFAULT 0.0, card_amount REAL DEFAULT 0.0, bank_ref TEXT,
            subtotal REAL NOT NULL, discount REAL DEFAULT 0.0, tax REAL NOT NULL,
            total REAL NOT NULL, vat_rate REAL DEFAULT 5.0, vat_type TEXT DEFAULT 'inclusive',
            created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
            FOREIGN KEY (customer_id) REFERENCES customers (id) ON DELETE SET NULL);
        INSERT INTO orders (order_type, status, subtotal, tax, total, created_at, updated_at)
            VALUES ('Dine-In', 'Completed', 19.05, 0.95, 20.0, '2024-01-02T12:00:00.000',
                    '2024-01-02T12:00:00.000');
        CREATE TABLE order_items (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL,
            item_id INTEGER NOT NULL, item_name TEXT NOT NULL, price REAL NOT NULL,
            cost REAL NOT NULL, quantity INTEGER NOT NULL, notes TEXT,
            FOREIGN KEY (order_id) REFERENCES orders (id) ON DELETE CASCADE);
        INSERT INTO order_items (order_id, item_id, item_name, price, cost, quantity)
            VALUES (1, 1, 'Burger', 20.0, 9.0, 1);
        CREATE TABLE order_item_addons (id INTEGER PRIMARY KEY AUTOINCREMENT,
            order_item_id INTEGER NOT NULL, addon_id INTEGER NOT NULL, addon_name TEXT NOT NULL,
            price REAL NOT NULL, FOREIGN KEY (order_item_id) REFERENCES order_items (id) ON DELETE CASCADE);
        CREATE TABLE addons (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
            price REAL NOT NULL, is_available INTEGER DEFAULT 1);
        CREATE TABLE suppliers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
            phone TEXT, email TEXT, address TEXT, balance REAL NOT NULL DEFAULT 0.0);
        CREATE TABLE purchases (id INTEGER PRIMARY KEY AUTOINCREMENT, supplier_id INTEGER,
            supplier_name TEXT, total_amount REAL NOT NULL, amount_paid REAL NOT NULL DEFAULT 0.0,
            due_amount REAL NOT NULL DEFAULT 0.0, payment_method TEXT NOT NULL,
            account_id INTEGER NOT NULL, notes TEXT, created_at TEXT NOT NULL,
            FOREIGN KEY (supplier_id) REFERENCES suppliers (id) ON DELETE SET NULL);
        INSERT INTO purchases (total_amount, payment_method, account_id, created_at)
            VALUES (50.0, 'Cash', 1, '2024-01-01T09:00:00.000');
        CREATE TABLE expense_categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
        CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, category_id INTEGER NOT NULL,
            supplier_id INTEGER, title TEXT NOT NULL, amount REAL NOT NULL,
            amount_paid REAL NOT NULL DEFAULT 0.0, due_amount REAL NOT NULL DEFAULT 0.0,
            payment_method TEXT NOT NULL, account_id INTEGER NOT NULL, notes TEXT,
            created_at TEXT NOT NULL);
        CREATE TABLE accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
            balance REAL NOT NULL DEFAULT 0.0, is_default INTEGER DEFAULT 0);
        CREATE TABLE account_transactions (id INTEGER PRIMARY KEY AUTOINCREMENT,
            account_id INTEGER NOT NULL, type TEXT NOT NULL, amount REAL NOT NULL,
            reference_id INTEGER, reference_type TEXT, notes TEXT, created_at TEXT NOT NULL,
            FOREIGN KEY (account_id) REFERENCES accounts (id) ON DELETE CASCADE);
        CREATE TABLE daily_closings (id INTEGER PRIMARY KEY AUTOINCREMENT, closed_at TEXT NOT NULL,
            total_sales REAL NOT NULL, total_purchases REAL NOT NULL, total_expenses REAL NOT NULL,
            expected_cash REAL NOT NULL, actual_cash REAL NOT NULL, difference REAL NOT NULL,
            notes TEXT);
        CREATE TABLE supplier_payments (id INTEGER PRIMARY KEY AUTOINCREMENT,
            supplier_id INTEGER NOT NULL, amount REAL NOT NULL, payment_method TEXT NOT NULL,
            account_id INTEGER NOT NULL, notes TEXT, created_at TEXT NOT NULL);
        CREATE TABLE raw_ingredients (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
        INSERT INTO raw_ingredients (name) VALUES ('Flour');
        CREATE TABLE recipes (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL,
            ingredient_id INTEGER NOT NULL,
            FOREIGN KEY (ingredient_id) REFERENCES raw_ingredients (id));
        INSERT INTO recipes (item_id, ingredient_id) VALUES (1, 1);
        CREATE TABLE floors (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
        INSERT INTO floors (name) VALUES ('Ground');
        CREATE TABLE restaurant_tables (id INTEGER PRIMARY KEY AUTOINCREMENT,
            floor_id INTEGER NOT NULL, FOREIGN KEY (floor_id) REFERENCES floors (id));
        INSERT INTO restaurant_tables (floor_id) VALUES (1);
        CREATE TABLE wastage_logs (id INTEGER PRIMARY KEY AUTOINCREMENT,
            ingredient_id INTEGER NOT NULL, quantity REAL NOT NULL, created_at TEXT NOT NULL,
            FOREIGN KEY (ingredient_id) REFERENCES raw_ingredients (id));
        INSERT INTO wastage_logs (ingredient_id, quantity, created_at) VALUES (1, 2, '2024-01-01');
        CREATE TABLE purchase_items (id INTEGER PRIMARY KEY AUTOINCREMENT,
            purchase_id INTEGER NOT NULL, ingredient_id INTEGER NOT NULL, quantity REAL NOT NULL,
            unit_cost REAL NOT NULL,
            FOREIGN KEY (purchase_id) REFERENCES purchases (id) ON DELETE CASCADE,
            FOREIGN KEY (ingredient_id) REFERENCES raw_ingredients (id));
        INSERT INTO purchase_items (purchase_id, ingredient_id, quantity, unit_cost) VALUES (1, 1, 5, 10);
        PRAGMA user_version = 1;
    )");
    // Closed here so that the application's own open finds a finished file that no other
    // connection holds.
    db->close();
}

TEST(Schema, OldShapedFileIsRepairedToTheCurrentShapeAndKeepsItsRows) {
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    // The file must be in place before the first database() call, otherwise that call would create
    // and seed a new store.
    writeOldShapedFile(paths::databaseFile());

    LogCapture log;
    auto db = DatabaseHelper::instance().database();
    EXPECT_FALSE(log.contains("Database auto-migration failed"))
        << log.lines().join("\n").toStdString();

    // recipes and wastage_logs point at raw_ingredients, and restaurant_tables at floors. With
    // enforcement on, SQLite refuses to drop a parent whose rows are still referenced, so the
    // removal has to respect that order or suspend the check.
    for (const char* gone : {"recipes", "raw_ingredients", "floors", "restaurant_tables"}) {
        EXPECT_TRUE(columnNames(*db, gone).isEmpty()) << gone;
    }
    for (const auto& t : schema::tables()) {
        QStringList want;
        for (const auto& c : t.columns) want << c.name;
        QStringList have = columnNames(*db, t.name);
        // Both lists are sorted because ALTER TABLE ADD COLUMN puts a new column at the end, so a
        // repaired table may hold the right columns in another order.
        want.sort();
        have.sort();
        EXPECT_EQ(have, want) << t.name.toStdString();
    }
    // Compared unsorted on purpose: item_id stands third, where ingredient_id was. Added columns
    // would come last, so adding alone cannot give this result.
    EXPECT_EQ(columnNames(*db, "purchase_items"),
              (QStringList{"id", "purchase_id", "item_id", "quantity", "unit_cost",
                           "pcs_in_packing", "item_packing_id", "previous_qty", "new_qty"}));

    // Rows kept; new columns read their defaults.
    const Row cfg = db->query("app_config").front();
    // The name comes from the old row; the seed would have written a different one.
    EXPECT_EQ(cfg.value(u"restaurant_name").toString(), "Old Shop");
    // None of the columns from here to print_receipt_barcode is in the old CREATE TABLE, so their
    // values can come only from the repair.
    EXPECT_EQ(cfg.value(u"loyalty_enabled").toInt(), 0);
    EXPECT_EQ(cfg.value(u"points_per_aed").toDouble(), 1.0);
    EXPECT_EQ(cfg.value(u"points_per_voucher_aed").toDouble(), 100.0);
    EXPECT_EQ(cfg.value(u"barcode_sticker_width").toDouble(), 50.0);
    EXPECT_EQ(cfg.value(u"barcode_sticker_height").toDouble(), 30.0);
    EXPECT_EQ(cfg.value(u"scale_barcode_length").toInt(), 7);
    EXPECT_EQ(cfg.value(u"print_receipt_barcode").toInt(), 1);
    // One user as in the old file, where a seeded store would have four.
    EXPECT_EQ(count(*db, "users"), 1);
    EXPECT_EQ(count(*db, "orders"), 1);
    EXPECT_EQ(count(*db, "order_items"), 1);
    // The purchase itself stays, although its ingredient line of 5 at 10, which made up the total
    // of 50, is dropped.
    EXPECT_EQ(count(*db, "purchases"), 1);
    EXPECT_EQ(count(*db, "wastage_logs"), 0);  // the ingredient shape is not carried over
    EXPECT_EQ(count(*db, "purchase_items"), 0);
    // The old items table had neither unit nor stock, so the existing item must get both from
    // defaults. The same holds for the customer's group and credit limit below.
    const Row item = db->query("items").front();
    EXPECT_EQ(item.value(u"unit").toString(), "Pcs");
    EXPECT_EQ(item.value(u"stock").toDouble(), 0.0);
    const Row customer = db->query("customers").front();
    EXPECT_EQ(customer.value(u"customer_group").toString(), "Retail");
    EXPECT_EQ(customer.value(u"credit_limit").toDouble(), 5000.0);
    // Enforcement must be on when the store is handed out, even if the repair had to suspend it
    // while changing tables.
    EXPECT_EQ(db->rawQuery("PRAGMA foreign_keys").front().valueAt(0).toInt(), 1);
    // SQLite answers with the single row "ok" when it finds no damage. This check does not cover
    // foreign key violations.
    EXPECT_TRUE(db->rawQuery("PRAGMA integrity_check").front().valueAt(0).toString() == "ok");
    // The old file is never seeded.
    EXPECT_EQ(count(*db, "accounts"), 0);

    // A second repair changes nothing.
    const QStringList before = snapshot(*db);
    DatabaseHelper::closeAndReset();
    db = DatabaseHelper::instance().database();
    EXPECT_EQ(snapshot(*db), before);
}

TEST(Schema, FailingRepairStepIsLoggedAndTheStoreStillOpens) {
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    // The first open creates a complete, seeded store, which the block below then damages in two
    // places.
    DatabaseHelper::instance().database();
    DatabaseHelper::closeAndReset();
    {
        // `customers` replaced by a view: the column check finds columns missing and its
        // ALTER fails.
        auto raw = SqliteStore::open(paths::databaseFile());
        // Enforcement is switched off so that rows pointing at customers do not stop the drop. The
        // view offers only id and name, so other columns count as missing, and SQLite does not
        // allow ALTER TABLE to add them to a view. Dropping tiered_pricing leaves a trace: it
        // would be back if the repair had carried on after the failure.
        raw->execute(R"(
            PRAGMA foreign_keys = OFF;
            DROP TABLE customers;
            CREATE VIEW customers AS SELECT 1 AS id, 'x' AS name;
            DROP TABLE tiered_pricing;
        )");
    }
    LogCapture log;
    auto db = DatabaseHelper::instance().database();
    // The colon and space belong to the expected text, so the message must have the form that
    // introduces the cause.
    EXPECT_TRUE(log.contains("Database auto-migration failed: "));
    // Later steps did not run, and the store answers.
    EXPECT_TRUE(columnNames(*db, "tiered_pricing").isEmpty());
    // The eleven seeded items can still be read, so the failed step cost neither the connection
    // nor this data.
    EXPECT_EQ(count(*db, "items"), 11);
}

}  // namespace
