// Creation of the local schema, its repair on every open and the first-run seed.
#include <QDebug>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "database_helper.h"
#include "database_helper_detail.h"
#include "schema.h"

namespace {

using ColumnDefs = QList<std::pair<QString, QString>>;

QSet<QString> columnsOf(Store& db, const QString& table) {
    QSet<QString> names;
    const Rows rows =
        db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    for (const Row& r : rows) names.insert(r.value(u"name").toString());
    return names;
}

// Adds each listed column the table lacks; a table that does not exist is skipped.
void columnCheck(Store& db, const QString& table, const ColumnDefs& columns) {
    const QSet<QString> have = columnsOf(db, table);
    if (have.isEmpty()) return;
    for (const auto& [name, definition] : columns) {
        if (!have.contains(name)) {
            // SQLite refuses to add a PRIMARY KEY or UNIQUE column this way, and takes a NOT NULL
            // one only with a default that is not NULL, so a column meant for the repair has to be
            // defined within those limits. The new column lands at the end of the table, so a
            // repaired file can order its columns differently from a new one; read values by name.
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                           .arg(quoteIdentifier(table), name, definition));
        }
    }
}

// Definitions as the current schema has them.
ColumnDefs defsOf(const QString& table, const QStringList& names) {
    // The result follows the order of `names`. A name that the schema's table does not have is
    // left out without an error, so a misspelled one shows only as a column that is not added.
    ColumnDefs out;
    const schema::Table& t = schema::table(table);
    for (const QString& n : names) {
        for (const schema::Column& c : t.columns) {
            if (c.name == n) out << std::make_pair(c.name, c.definition);
        }
    }
    return out;
}

// The whole table goes, with its rows; the column merely marks the old shape. An absent table
// yields an empty set and is left alone. _repairDB creates the table again further down, so a call
// added here needs a matching creation after it.
void dropWhenColumn(Store& db, const QString& table, const QString& column) {
    if (columnsOf(db, table).contains(column)) {
        db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    }
}

// An existing table keeps the shape it has: a column added to the schema later does not reach it
// through this call and needs a columnCheck in _repairDB as well.
void createIfMissing(Store& db, const QString& table) {
    db.execute(schema::createStatement(schema::table(table), true));
}

// Columns that _repairDB adds in one step to the tables of a file of an earlier edition.
const QHash<QString, QStringList>& columnsAddedByRepair() {
    // Built once, at the first call. _repairDB reads it with value(), so a table without an entry
    // yields an empty list and gains nothing. A name added here must also be a column of the
    // schema, since defsOf takes the definition from there.
    static const QHash<QString, QStringList> added = {
        {"app_config",
         {"is_backup_enabled", "backup_directory", "restaurant_logo", "loyalty_enabled",
          "points_per_aed", "points_per_voucher_aed", "barcode_printer_address",
          "barcode_sticker_width", "barcode_sticker_height", "scale_barcode_length",
          "print_receipt_barcode"}},
        {"items",
         {"image", "price_small", "price_medium", "price_large", "cost_small", "cost_medium",
          "cost_large", "barcode", "stock", "unit", "sku", "low_stock_alert", "supplier_id",
          "is_weighted"}},
        {"orders", {"customer_address", "voucher_code", "voucher_discount", "promo_discount"}},
        {"product_packings", {"cost"}},
        {"daily_closings", {"main_cash_balance", "petty_cash_balance", "bank_balance"}},
    };
    return added;
}

// The columns each table of this system has had since its first edition: a file whose
// table of one of these names lacks any of them is another program's. Columns added later
// (by the repair or otherwise) are not asked for, so this list never grows.
const QList<std::pair<QString, QStringList>>& firstEditionColumns() {
    // The order of the tables decides only which mismatch is reported, as the check stops at the
    // first table with a gap.
    static const QList<std::pair<QString, QStringList>> columns = {
        {"app_config",
         {"id", "super_admin_pin", "restaurant_name", "restaurant_address", "restaurant_phone",
          "trn", "vat_percentage", "is_vat_inclusive", "kot_printer_address",
          "receipt_printer_address", "language"}},
        {"users", {"id", "username", "pin", "role"}},
        {"categories", {"id", "name", "icon", "color"}},
        {"items", {"id", "category_id", "name", "price", "cost", "is_available"}},
        {"product_packings", {"id", "item_id", "name", "barcode", "pcs_in_packing", "price"}},
        {"addons", {"id", "name", "price", "is_available"}},
        {"customers", {"id", "name", "phone", "trn", "created_at"}},
        {"orders",
         {"id",           "customer_id", "customer_name", "customer_phone", "customer_trn",
          "table_number", "order_type",  "status",        "payment_method", "cash_amount",
          "card_amount",  "bank_ref",    "subtotal",      "discount",       "tax",
          "total",        "vat_rate",    "vat_type",      "created_at",     "updated_at"}},
        {"order_items",
         {"id", "order_id", "item_id", "item_name", "price", "cost", "quantity", "notes"}},
        {"order_item_addons", {"id", "order_item_id", "addon_id", "addon_name", "price"}},
        {"suppliers", {"id", "name", "phone", "email", "address", "balance"}},
        {"purchases",
         {"id", "supplier_id", "supplier_name", "total_amount", "amount_paid", "due_amount",
          "payment_method", "account_id", "notes", "created_at"}},
        {"expense_categories", {"id", "name"}},
        {"expenses",
         {"id", "category_id", "supplier_id", "title", "amount", "amount_paid", "due_amount",
          "payment_method", "account_id", "notes", "created_at"}},
        {"accounts", {"id", "name", "balance", "is_default"}},
        {"account_transactions",
         {"id", "account_id", "type", "amount", "reference_id", "reference_type", "notes",
          "created_at"}},
        {"daily_closings",
         {"id", "closed_at", "total_sales", "total_purchases", "total_expenses", "expected_cash",
          "actual_cash", "difference", "notes"}},
        {"supplier_payments",
         {"id", "supplier_id", "amount", "payment_method", "account_id", "notes", "created_at"}},
        {"shifts",
         {"id", "user_id", "username", "start_time", "end_time", "starting_cash", "ending_cash",
          "status"}},
        {"purchase_items", {"id", "purchase_id", "item_id", "quantity", "unit_cost"}},
        {"customer_ledger",
         {"id", "customer_id", "type", "amount", "order_id", "notes", "created_at"}},
        {"vouchers", {"id", "code", "amount", "is_used", "created_at"}},
        {"tiered_pricing", {"id", "item_id", "min_qty", "price", "type"}},
        {"customer_group_pricing",
         {"id", "customer_group", "rule_type", "markup_percent", "discount_percent",
          "category_id"}},
        {"promotions",
         {"id", "name", "promo_type", "item_id_buy", "qty_buy", "item_id_get", "qty_get",
          "discount_percent_get", "category_id", "category_qty", "category_price", "start_date",
          "end_date", "start_time", "end_time", "priority", "is_exclusive"}},
        {"wastage_logs", {"id", "item_id", "quantity", "reason", "created_at"}},
    };
    return columns;
}

}  // namespace

namespace database_helper_detail {

// Throws a StoreError on an unexpected user_version, on tables without app_config among them, or
// on a known table that lacks a first-edition column. Further tables and columns are accepted. The
// check has to come before _repairDB, which drops tables with such general names as recipes and
// floors that another program may well own.
void refuseForeignDatabase(Store& db) {
    // Every statement here only reads; a file that is no database fails at the first one.
    QStringList tables;
    // SQLite keeps its own tables under names with this prefix, for example sqlite_sequence for
    // AUTOINCREMENT. They are left out so that a file holding nothing else still counts as empty.
    for (const Row& r : db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                   "'table' AND name NOT LIKE 'sqlite_%'"))) {
        tables << r.valueAt(0).toString();
    }
    const Rows version = db.rawQuery(QStringLiteral("PRAGMA user_version"));
    // SQLite reports 0 for a file in which no program has set a version; a missing row is read the
    // same way.
    const qint64 userVersion = version.isEmpty() ? 0 : version.front().valueAt(0).toLongLong();
    // Throws in every case, so the code after a call to it does not run.
    auto refuse = [](const QString& why) {
        throw StoreError(QStringLiteral("it is an SQLite database of another program, not a "
                                        "store of this system (") +
                         why + QStringLiteral("). The file was left as it is."));
    };
    // This stands before the test for an empty file, so a file without tables but with a
    // user_version of, say, 7 is refused too.
    if (userVersion != 0 && userVersion != 1) {
        refuse(QStringLiteral("its user_version is ") + QString::number(userVersion));
    }
    if (tables.isEmpty()) return;  // a new or empty file becomes the store
    if (!tables.contains(QStringLiteral("app_config"))) {
        refuse(QStringLiteral("it has no app_config table"));
    }
    for (const auto& [table, required] : firstEditionColumns()) {
        // A table that is absent is no reason to refuse: _repairDB creates several of them, such
        // as vouchers and shifts, when they are missing.
        if (!tables.contains(table)) continue;
        const QSet<QString> have = columnsOf(db, table);
        // The ingredient-based tables of an early edition are dropped and made anew.
        if ((table == u"wastage_logs" || table == u"purchase_items") &&
            have.contains(QStringLiteral("ingredient_id"))) {
            // Must name the same tables and column as the dropWhenColumn calls in _repairDB.
            // Without the exception, an early store whose table has ingredient_id in place of
            // item_id would be refused before the repair could replace that table.
            continue;
        }
        // Gathers the gaps of one table, so that the message names them together: a users table
        // with only id and username is refused with "its table users has no column pin, role".
        QStringList missing;
        for (const QString& c : required) {
            if (!have.contains(c)) missing << c;
        }
        if (!missing.isEmpty()) {
            refuse(QStringLiteral("its table ") + table + QStringLiteral(" has no column ") +
                   missing.join(QStringLiteral(", ")));
        }
    }
}

}  // namespace database_helper_detail

// Leaves a file that is not finished: wastage_logs and the lookup indexes come from _repairDB, so
// _onOpenDB has to run afterwards. The tables must exist before the seed writes its rows into
// them.
void DatabaseHelper::_createDB(Store& db) {
    for (const schema::Table& t : schema::tables()) {
        if (t.name == u"wastage_logs") continue;  // made by the repair that follows
        db.execute(schema::createStatement(t, false));
    }
    // The seed first empties its tables, wastage_logs among them, which does not exist yet at this
    // point; _safeDelete swallows that error.
    _seedDatabase(db);
}

// A failed repair is logged and the open goes on. The repair has no surrounding transaction, so
// the steps finished before the failure stay, and the next open starts again from the first step.
void DatabaseHelper::_onOpenDB(Store& db) {
    try {
        _repairDB(db);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Database auto-migration failed: " + QString::fromUtf8(e.what());
    }
    // Outside the try block: an error in preparing the summaries reaches the caller, unlike one in
    // the repair. It comes second because the repair may still add tables and columns.
    _prepareReportSummaries(db, false);
}

// Brings an older file to the current shape, working from what it finds in the file and not from a
// version number. The order matters: old tables are dropped before their successors are created,
// tables are created before later columns are added to them, and the indexes come last because
// they need both. An exception ends the repair at that step and goes to _onOpenDB.
void DatabaseHelper::_repairDB(Store& db) {
    // Tables that gained their columns in one step take them from the list the check of a
    // foreign file uses.
    for (const char* table : {"app_config", "items"}) {
        columnCheck(db, table, defsOf(table, columnsAddedByRepair().value(table)));
    }
    // customer_group is added to the same table further down; the two calls do not depend on each
    // other, since each adds just what is lacking.
    columnCheck(db, "customers",
                defsOf("customers", {"address", "credit_limit", "loyalty_points"}));
    columnCheck(db, "order_items", defsOf("order_items", {"discount", "discount_type"}));
    columnCheck(db, "orders", defsOf("orders", columnsAddedByRepair().value("orders")));

    // Legacy tables may still have rows pointing at each other; with foreign keys on, a
    // drop can then fail and stop every later step. The repair runs outside any
    // transaction, so the checks can be switched off around the drops.
    db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // foreign_keys is a setting of the connection, not of the file, and SQLite ignores a change to
    // it inside a transaction. It has to be switched on again on both ways out of this block, or
    // later deletes on this connection would neither cascade nor be checked.
    try {
        for (const char* legacy : {"recipes", "raw_ingredients", "floors", "restaurant_tables"}) {
            db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(legacy)));
        }
        // These drops must stay ahead of the creation of the same two tables below. The other way
        // round, the creation would find the old table in place, and the drop would then leave the
        // store without one.
        dropWhenColumn(db, "wastage_logs", "ingredient_id");
        dropWhenColumn(db, "purchase_items", "ingredient_id");
    } catch (...) {
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Passed on once the checks are on again, so that _onOpenDB logs the cause.
        throw;
    }
    db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));

    createIfMissing(db, "vouchers");
    createIfMissing(db, "shifts");
    // Fills three cases: a new file, where _createDB left the table out, a file whose
    // ingredient-based table has just been dropped, and an old file that had none.
    createIfMissing(db, "wastage_logs");
    // purchase_items in its earlier five-column shape; later checks add the rest.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS purchase_items (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "purchase_id INTEGER NOT NULL, item_id INTEGER NOT NULL, quantity REAL NOT NULL, "
        "unit_cost REAL NOT NULL, "
        "FOREIGN KEY (purchase_id) REFERENCES purchases (id) ON DELETE CASCADE, "
        "FOREIGN KEY (item_id) REFERENCES items (id) ON DELETE CASCADE)"));
    createIfMissing(db, "customer_ledger");
    // Stands before the check of its columns, because columnCheck skips a table that does not
    // exist. A table made here has cost already; an older one gets it from the next step.
    createIfMissing(db, "product_packings");

    columnCheck(db, "product_packings",
                defsOf("product_packings", columnsAddedByRepair().value("product_packings")));
    columnCheck(db, "order_items", defsOf("order_items", {"pcs_in_packing", "item_packing_id"}));
    // First of two steps that complete purchase_items: a table made above with five columns gets
    // the two packing columns here and previous_qty and new_qty below, which makes nine.
    columnCheck(db, "purchase_items",
                defsOf("purchase_items", {"pcs_in_packing", "item_packing_id"}));
    columnCheck(db, "customers", defsOf("customers", {"customer_group"}));
    createIfMissing(db, "tiered_pricing");
    createIfMissing(db, "customer_group_pricing");
    createIfMissing(db, "promotions");
    // This table is not created by the repair; where a file lacks it, the check does nothing.
    columnCheck(db, "daily_closings",
                defsOf("daily_closings", columnsAddedByRepair().value("daily_closings")));
    columnCheck(db, "purchase_items", defsOf("purchase_items", {"previous_qty", "new_qty"}));

    // Indexes for the store's own lookups; they change no table and no result. The
    // ledgers are read newest or oldest first within one account, customer or supplier,
    // so their index carries the time after the owner (the row id follows by itself).
    static const char* const kIndexes[][3] = {
        {"idx_items_barcode", "items", "barcode"},
        {"idx_items_sku", "items", "sku"},
        {"idx_orders_status", "orders", "status"},
        {"idx_orders_created_at", "orders", "created_at"},
        {"idx_order_items_order_id", "order_items", "order_id"},
        {"idx_order_item_addons_order_item_id", "order_item_addons", "order_item_id"},
        {"idx_purchase_items_purchase_id", "purchase_items", "purchase_id"},
        {"idx_purchases_created_at", "purchases", "created_at"},
        {"idx_expenses_created_at", "expenses", "created_at"},
        {"idx_account_transactions_account_created", "account_transactions",
         "account_id,created_at"},
        {"idx_account_transactions_reference", "account_transactions",
         "reference_id,reference_type"},
        {"idx_customer_ledger_customer_created", "customer_ledger", "customer_id,created_at"},
        // Covers the grouped outstanding amounts: the read never touches the table.
        {"idx_customer_ledger_customer_type_amount", "customer_ledger", "customer_id,type,amount"},
        {"idx_supplier_payments_supplier_created", "supplier_payments", "supplier_id,created_at"},
        // The reports' reads by item and by period over all accounts, customers and
        // suppliers; sales of a period by status and stamp together, so that a day of a
        // long-lived store does not scan every completed order.
        {"idx_order_items_item_id", "order_items", "item_id"},
        {"idx_purchase_items_item_id", "purchase_items", "item_id"},
        {"idx_wastage_logs_created_at", "wastage_logs", "created_at"},
        {"idx_account_transactions_created_at", "account_transactions", "created_at"},
        {"idx_supplier_payments_created_at", "supplier_payments", "created_at"},
        {"idx_customer_ledger_created_at", "customer_ledger", "created_at"},
        // Deleting orders clears the ledger's references to them: without it a reset of a
        // year's orders searches the ledger once per order.
        {"idx_customer_ledger_order_id", "customer_ledger", "order_id"},
        {"idx_orders_status_created_at", "orders", "status,created_at"},
    };
    // An index is made only if its table has all the columns it names. "account_id,created_at" is
    // split into two names and both must be found; for an absent table the set is empty and the
    // test fails. Without this test, one incomplete old table would make CREATE INDEX fail and
    // stop the remaining indexes.
    for (const auto& ix : kIndexes) {
        const QSet<QString> have = columnsOf(db, QLatin1String(ix[1]));
        const QStringList wanted = QString::fromLatin1(ix[2]).split(u',');
        if (std::all_of(wanted.begin(), wanted.end(),
                        [&](const QString& c) { return have.contains(c); })) {
            // IF NOT EXISTS compares the name alone. When an entry's columns change, give it a new
            // name and drop the old one below; under the same name, existing files would keep the
            // index they have.
            db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                           .arg(QLatin1String(ix[0]), QLatin1String(ix[1]), QLatin1String(ix[2])));
        }
    }
    // Single-column indexes of earlier versions that the ones above now lead with.
    for (const char* old :
         {"idx_account_transactions_account_id", "idx_customer_ledger_customer_id"}) {
        // Runs after the loop, so the wider indexes are in place before the old ones go.
        db.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(old)));
    }
}

// Removes without a condition and swallows every error, so that one table that is missing or
// refuses the delete does not stop _purgeAndReseed. The caller cannot tell whether the rows are
// gone.
void DatabaseHelper::_safeDelete(Store& db, const QString& table) {
    try {
        db.remove(table);
    } catch (...) {
    }
}

// Serves both kinds of store. It holds no id: the local insert leaves that to the database, while
// _ensureSqlServerConfigRow puts id 1 in front. Columns not named here take the default of their
// definition. The PIN goes in as protectPin returns it, so a comparison must allow for that form.
Row DatabaseHelper::_seedConfigRow() {
    return Row{{"super_admin_pin", protectPin(defaultSuperAdminPin())},
               {"restaurant_name", "Velka Retail Store"},
               {"restaurant_address", "Sheikh Zayed Road, Dubai, UAE"},
               {"restaurant_phone", "+971 4 123 4567"},
               {"trn", "100246813570003"},
               {"vat_percentage", 5.0},
               {"is_vat_inclusive", 1},
               {"kot_printer_address", ""},
               {"receipt_printer_address", "USB001"},
               {"language", "en"},
               {"is_backup_enabled", 0},
               {"backup_directory", ""}};
}

// The settings row is written here and not in _purgeAndReseed, which can therefore be run again
// without adding a second one.
void DatabaseHelper::_seedDatabase(Store& db) {
    db.insert("app_config", _seedConfigRow());
    _purgeAndReseed(db);
}

// Inserts without looking for existing rows, so it needs an empty table: _purgeAndReseed clears
// accounts first, and _createSqlServerDB calls this only when it has just created the table.
// Exactly one of the rows carries is_default 1; keep it so when changing the list.
void DatabaseHelper::_seedAccounts(Store& db) {
    db.insert("accounts", Row{{"name", "Main Cash Drawer"}, {"balance", 0.0}, {"is_default", 1}});
    db.insert("accounts", Row{{"name", "Petty Cash Fund"}, {"balance", 500.0}, {"is_default", 0}});
    db.insert("accounts",
              Row{{"name", "Business Bank Account"}, {"balance", 25000.0}, {"is_default", 0}});
}

// Like _seedAccounts, this expects an empty table and serves the local store and SQL Server alike.
void DatabaseHelper::_seedExpenseCategories(Store& db) {
    for (const char* e : {"Stock Purchases", "Utility Bills", "Staff Salary", "Rent & Maintenance",
                          "Petty Operations"}) {
        db.insert("expense_categories", Row{{"name", e}});
    }
}

namespace {

// Seed rows refer to each other through ids looked up here, not through fixed numbers:
// AUTOINCREMENT does not start again at 1 after a delete, so a second seed gets higher ids. The
// whole table is read and the first exact match wins, which suits the few rows of a seed. A
// missing name throws and ends the seed.
qint64 idByName(Store& db, const QString& table, const QString& name) {
    for (const Row& r : db.query(table)) {
        if (r.value(u"name").toString() == name) return r.value(u"id").toLongLong();
    }
    throw AppError(QStringLiteral("Seed row %1 missing from %2").arg(name, table));
}

}  // namespace

// Deletes the rows of the listed tables, sales and ledgers included, and writes the starting data
// anew. app_config is not in the list, so the store's settings stay. No transaction is opened
// here; a caller that wants all or nothing has to provide one.
void DatabaseHelper::_purgeAndReseed(Store& db) {
    // Rows that refer to others go first: order_item_addons before order_items before orders,
    // purchase_items before purchases, items before categories. With foreign keys on, a parent
    // deleted too early could be refused, and _safeDelete would hide that. Put a new table ahead
    // of the ones it refers to.
    for (const char* t : {"vouchers",
                          "order_item_addons",
                          "order_items",
                          "orders",
                          "wastage_logs",
                          "customer_ledger",
                          "account_transactions",
                          "purchase_items",
                          "purchases",
                          "expenses",
                          "expense_categories",
                          "daily_closings",
                          "shifts",
                          "supplier_payments",
                          "items",
                          "categories",
                          "addons",
                          "customers",
                          "users",
                          "accounts",
                          "suppliers"}) {
        _safeDelete(db, QString::fromLatin1(t));
    }
    // Taken once, so that the customers and both ledger entries are dated from the same moment.
    const DateTime now = DateTime::now();

    const struct {
        const char* name;
        const char* pin;
        const char* role;
    } users[] = {{"Super Admin Owner", "3749", "Super Admin"},
                 {"Store Manager", "6947", "Manager"},
                 {"Front Cashier", "3749", "Cashier"},
                 {"Sales Associate", "3749", "Cashier"}};
    for (const auto& u : users) {
        // The table above holds the PIN as typed; the row gets what protectPin makes of it.
        db.insert("users", Row{{"username", u.name}, {"pin", protectPin(u.pin)}, {"role", u.role}});
    }
    _seedAccounts(db);

    const char* const categories[][3] = {
        {"Grocery", "shopping_basket", "2ECC71"}, {"Beverages", "local_drink", "3498DB"},
        {"Snacks", "cookie", "E67E22"},           {"Produce (Weighted)", "eco", "27AE60"},
        {"Electronics", "devices", "9B59B6"},     {"Apparel", "checkroom", "E74C3C"}};
    for (const auto& c : categories) {
        db.insert("categories", Row{{"name", c[0]}, {"icon", c[1]}, {"color", c[2]}});
    }

    db.insert("suppliers", Row{{"name", "Fresh Dairy Supplies"},
                               {"phone", "+971 4 555 0101"},
                               {"email", "orders@freshdairy.example"},
                               {"address", "Al Quoz Industrial Area, Dubai"},
                               {"balance", 0.0}});
    db.insert("suppliers", Row{{"name", "City Food Distributors"},
                               {"phone", "+971 4 555 0202"},
                               {"email", "sales@cityfood.example"},
                               {"address", "Dubai Investments Park, Dubai"},
                               {"balance", 0.0}});
    // Looked up now because the items below store the supplier's id. Both names must match the
    // inserted ones letter for letter, or idByName throws.
    const qint64 dairy = idByName(db, "suppliers", "Fresh Dairy Supplies");
    const qint64 city = idByName(db, "suppliers", "City Food Distributors");

    const struct {
        const char* name;
        const char* category;
        double price, cost;
        const char* barcode;
        double stock;
        const char* unit;
        const char* sku;
        double alert;
        bool dairySupplier;
        int weighted;
    } items[] = {
        {"Whole Milk 1L", "Grocery", 7.5, 5.0, "100001", 50.0, "Bottle", "GRO-MILK-01", 10.0, true,
         0},
        {"White Bread Loaf", "Grocery", 4.5, 3.0, "100002", 30.0, "Pack", "GRO-BREAD-02", 5.0,
         false, 0},
        {"Organic Apple Juice", "Beverages", 12.0, 8.0, "100003", 40.0, "Bottle", "BEV-APP-03", 8.0,
         false, 0},
        {"Mineral Water 500ml", "Beverages", 1.5, 0.8, "100004", 200.0, "Bottle", "BEV-WATER-04",
         30.0, false, 0},
        {"Potato Chips Bag", "Snacks", 5.5, 3.5, "100005", 100.0, "Pack", "SNA-CHIPS-05", 15.0,
         false, 0},
        {"Chocolate Bar", "Snacks", 3.5, 2.0, "100006", 150.0, "Pcs", "SNA-CHOCO-06", 20.0, false,
         0},
        {"Wireless Mouse", "Electronics", 85.0, 50.0, "100007", 15.0, "Pcs", "ELE-MOUSE-07", 3.0,
         false, 0},
        {"Cotton T-Shirt (Large)", "Apparel", 45.0, 20.0, "100008", 40.0, "Pcs", "APP-TSHIRT-08",
         5.0, false, 0},
        {"Bulk Bananas", "Produce (Weighted)", 6.5, 4.0, "200001", 80.0, "Kg", "PRO-BANANA-09",
         15.0, false, 1},
        {"Roma Tomatoes", "Produce (Weighted)", 8.0, 5.0, "200002", 60.0, "Kg", "PRO-TOMATO-10",
         10.0, false, 1},
        {"Deli Cheddar Cheese", "Produce (Weighted)", 45.0, 30.0, "200003", 25.0, "Kg",
         "PRO-CHEESE-11", 5.0, false, 1},
    };
    QHash<QString, qint64> categoryIds;
    // Maps a category's name to the id it has just been given, with one lookup per category
    // instead of one per item.
    for (const auto& c : categories) categoryIds.insert(c[0], idByName(db, "categories", c[0]));
    for (const auto& it : items) {
        // The item's category must be spelled as in the list above, including "Produce
        // (Weighted)": value() returns 0 for an unknown name and reports no error.
        db.insert("items", Row{{"category_id", categoryIds.value(it.category)},
                               {"name", it.name},
                               {"price", it.price},
                               {"cost", it.cost},
                               {"barcode", it.barcode},
                               {"stock", it.stock},
                               {"unit", it.unit},
                               {"sku", it.sku},
                               {"low_stock_alert", it.alert},
                               {"supplier_id", it.dairySupplier ? dairy : city},
                               {"is_weighted", it.weighted}});
    }
    db.insert("addons", Row{{"name", "Gift Wrapping"}, {"price", 10.0}});
    db.insert("addons", Row{{"name", "Extended Warranty"}, {"price", 50.0}});
    _seedExpenseCategories(db);

    const char* const customers[][3] = {{"Customer One", "+971 50 123 4501", "Dubai Marina, UAE"},
                                        {"Customer Two", "+971 50 123 4502", "Downtown Dubai, UAE"},
                                        {"Customer Three", "+971 50 123 4503", "Jumeirah, Dubai"}};
    for (const auto& c : customers) {
        db.insert("customers", Row{{"name", c[0]},
                                   {"phone", c[1]},
                                   {"trn", ""},
                                   {"address", c[2]},
                                   {"credit_limit", 500.0},
                                   {"created_at", now.toIso()}});
    }
    const qint64 two = idByName(db, "customers", "Customer Two");
    // Both ledger amounts are positive and the type gives the direction: a sale of 250 less a
    // payment of 100 leaves 150 owed, within the credit limit of 500 set above. The sale is dated
    // five days back and the payment two, so that they read in the right order by time.
    db.insert("customer_ledger", Row{{"customer_id", two},
                                     {"type", "sale"},
                                     {"amount", 250.0},
                                     {"notes", "Initial credit purchase invoice"},
                                     {"created_at", now.addDays(-5).toIso()}});
    db.insert("customer_ledger", Row{{"customer_id", two},
                                     {"type", "payment"},
                                     {"amount", 100.0},
                                     {"notes", "Installment payment - receipt #101"},
                                     {"created_at", now.addDays(-2).toIso()}});
}
