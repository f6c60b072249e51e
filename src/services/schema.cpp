/*
 * Describes the store's tables as data and derives from it the CREATE TABLE statements, the list
 * of references between tables and the deletes that follow those references. build() fills the
 * description, tables() keeps it, and table(), references() and removeIds() read it. The report
 * summary tables have a description of their own, in which columns are given by kind and turned
 * into SQL for SQL Server or for the SQLite dialect. They are not part of tables(), so neither the
 * references nor the deletes reach them. Deleting goes through removeWithReferences(), which runs
 * the whole walk in one transaction.
 */
#include "schema.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include "models/app_error.h"
#include "store/store.h"

namespace schema {
namespace {

// In SQLite, AUTOINCREMENT keeps the id of a deleted row from being given out again. That matters
// for columns that hold an id without a foreign key, such as order_items.item_id: a reused id
// would make an old line point at a different item.
const QString kId = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");

// A column without a foreign key. Its empty refTable is what createStatement(), references() and
// removeIds() test to pass over it.
Column col(const char* name, const char* def) {
    return Column{QString::fromLatin1(name), QString::fromLatin1(def), {}, {}};
}
// A column with a foreign key to the id of `table`. `onDelete` is "CASCADE", "SET NULL" or empty,
// and removeIds() compares these exact spellings. Empty means that a row cannot be deleted while
// others refer to it. A column with "SET NULL" must not be declared NOT NULL, or clearing it would
// fail.
Column ref(const char* name, const char* def, const char* table, const char* onDelete = "") {
    return Column{QString::fromLatin1(name), QString::fromLatin1(def), QString::fromLatin1(table),
                  QString::fromLatin1(onDelete)};
}

// Lists each table after the tables its foreign keys name, so creating them in this order finds
// every referenced table in place. Keep to that when adding one.
QList<Table> build() {
    QList<Table> t;
    // Shared by all the tables as their first column. The delete code below relies on it, as it
    // selects and deletes by a column named id.
    const Column id{QStringLiteral("id"), kId, {}, {}};
    // An insert has to supply only super_admin_pin, since the other columns have defaults. The
    // printer addresses other than the barcode printer's, and the logo, may also be NULL, so
    // readers must allow for that.
    t << Table{"app_config",
               {id,
                col("super_admin_pin", "TEXT NOT NULL"),
                col("restaurant_name", "TEXT NOT NULL DEFAULT 'My Restaurant'"),
                col("restaurant_address", "TEXT NOT NULL DEFAULT '123 Restaurant St'"),
                col("restaurant_phone", "TEXT NOT NULL DEFAULT ''"),
                col("trn", "TEXT NOT NULL DEFAULT ''"),
                col("vat_percentage", "REAL NOT NULL DEFAULT 5.0"),
                col("is_vat_inclusive", "INTEGER NOT NULL DEFAULT 1"),
                col("kot_printer_address", "TEXT DEFAULT ''"),
                col("receipt_printer_address", "TEXT DEFAULT ''"),
                col("language", "TEXT NOT NULL DEFAULT 'en'"),
                col("is_backup_enabled", "INTEGER NOT NULL DEFAULT 0"),
                col("backup_directory", "TEXT NOT NULL DEFAULT ''"),
                col("restaurant_logo", "TEXT DEFAULT ''"),
                col("loyalty_enabled", "INTEGER NOT NULL DEFAULT 0"),
                col("points_per_aed", "REAL NOT NULL DEFAULT 1.0"),
                col("points_per_voucher_aed", "REAL NOT NULL DEFAULT 100.0"),
                col("barcode_printer_address", "TEXT NOT NULL DEFAULT ''"),
                col("barcode_sticker_width", "REAL NOT NULL DEFAULT 50.0"),
                col("barcode_sticker_height", "REAL NOT NULL DEFAULT 30.0"),
                col("scale_barcode_length", "INTEGER NOT NULL DEFAULT 7"),
                col("print_receipt_barcode", "INTEGER NOT NULL DEFAULT 1")}};
    // The UNIQUE on username uses SQLite's default comparison, which tells upper from lower case,
    // so two names that differ only in case are both accepted.
    t << Table{"users",
               {id, col("username", "TEXT UNIQUE NOT NULL"), col("pin", "TEXT NOT NULL"),
                col("role", "TEXT NOT NULL")}};
    t << Table{"categories",
               {id, col("name", "TEXT NOT NULL"), col("icon", "TEXT NOT NULL"),
                col("color", "TEXT NOT NULL")}};
    // category_id names no delete action, so a category cannot be deleted while it has items.
    // supplier_id is a bare id without a foreign key and is listed by hand in references(). The
    // prices and costs by size may be NULL, unlike price and cost.
    t << Table{"items",
               {id,
                ref("category_id", "INTEGER NOT NULL", "categories"),
                col("name", "TEXT NOT NULL"),
                col("price", "REAL NOT NULL"),
                col("cost", "REAL NOT NULL"),
                col("is_available", "INTEGER DEFAULT 1"),
                col("image", "TEXT DEFAULT ''"),
                col("price_small", "REAL"),
                col("price_medium", "REAL"),
                col("price_large", "REAL"),
                col("cost_small", "REAL"),
                col("cost_medium", "REAL"),
                col("cost_large", "REAL"),
                col("barcode", "TEXT"),
                col("stock", "REAL NOT NULL DEFAULT 0.0"),
                col("unit", "TEXT NOT NULL DEFAULT 'Pcs'"),
                col("sku", "TEXT NOT NULL DEFAULT ''"),
                col("low_stock_alert", "REAL NOT NULL DEFAULT 0.0"),
                col("supplier_id", "INTEGER"),
                col("is_weighted", "INTEGER NOT NULL DEFAULT 0")}};
    // Packings are deleted with their item. Their barcode is required and unique among packings,
    // but the constraint does not reach the barcode column of items.
    t << Table{
        "product_packings",
        {id, ref("item_id", "INTEGER NOT NULL", "items", "CASCADE"), col("name", "TEXT NOT NULL"),
         col("barcode", "TEXT NOT NULL UNIQUE"), col("pcs_in_packing", "REAL NOT NULL"),
         col("price", "REAL NOT NULL"), col("cost", "REAL NOT NULL DEFAULT 0.0")}};
    t << Table{"addons",
               {id, col("name", "TEXT NOT NULL"), col("price", "REAL NOT NULL"),
                col("is_available", "INTEGER DEFAULT 1")}};
    t << Table{
        "customers",
        {id, col("name", "TEXT NOT NULL"), col("phone", "TEXT"), col("trn", "TEXT"),
         col("address", "TEXT DEFAULT ''"), col("credit_limit", "REAL NOT NULL DEFAULT 5000.0"),
         col("loyalty_points", "REAL NOT NULL DEFAULT 0.0"),
         col("customer_group", "TEXT NOT NULL DEFAULT 'Retail'"),
         col("created_at", "TEXT NOT NULL")}};
    // The order keeps its own copy of the customer's name, phone, TRN and address. When the
    // customer is deleted customer_id becomes NULL, and the order can still show who it was for.
    // The VAT rate and type are stored per order too, so a later change of the settings does not
    // alter them.
    t << Table{"orders",
               {id,
                ref("customer_id", "INTEGER", "customers", "SET NULL"),
                col("customer_name", "TEXT"),
                col("customer_phone", "TEXT"),
                col("customer_trn", "TEXT"),
                col("customer_address", "TEXT DEFAULT ''"),
                col("table_number", "TEXT"),
                col("order_type", "TEXT NOT NULL"),
                col("status", "TEXT NOT NULL"),
                col("payment_method", "TEXT"),
                col("cash_amount", "REAL DEFAULT 0.0"),
                col("card_amount", "REAL DEFAULT 0.0"),
                col("bank_ref", "TEXT"),
                col("subtotal", "REAL NOT NULL"),
                col("discount", "REAL DEFAULT 0.0"),
                col("voucher_code", "TEXT"),
                col("voucher_discount", "REAL DEFAULT 0.0"),
                col("promo_discount", "REAL DEFAULT 0.0"),
                col("tax", "REAL NOT NULL"),
                col("total", "REAL NOT NULL"),
                col("vat_rate", "REAL DEFAULT 5.0"),
                col("vat_type", "TEXT DEFAULT 'inclusive'"),
                col("created_at", "TEXT NOT NULL"),
                col("updated_at", "TEXT NOT NULL")}};
    // item_id has no foreign key, and the name, price and cost are stored on the line. Deleting a
    // product therefore neither fails because of old orders nor removes their lines.
    t << Table{"order_items",
               {id, ref("order_id", "INTEGER NOT NULL", "orders", "CASCADE"),
                col("item_id", "INTEGER NOT NULL"), col("item_packing_id", "INTEGER"),
                col("pcs_in_packing", "REAL NOT NULL DEFAULT 1.0"),
                col("item_name", "TEXT NOT NULL"), col("price", "REAL NOT NULL"),
                col("cost", "REAL NOT NULL"), col("quantity", "INTEGER NOT NULL"),
                col("notes", "TEXT"), col("discount", "REAL NOT NULL DEFAULT 0.0"),
                col("discount_type", "TEXT NOT NULL DEFAULT 'amount'")}};
    // Two levels below orders: deleting an order first takes its add-ons, then its lines, then the
    // order itself. The add-on's name and price are copies, as on the lines.
    t << Table{"order_item_addons",
               {id, ref("order_item_id", "INTEGER NOT NULL", "order_items", "CASCADE"),
                col("addon_id", "INTEGER NOT NULL"), col("addon_name", "TEXT NOT NULL"),
                col("price", "REAL NOT NULL")}};
    t << Table{"suppliers",
               {id, col("name", "TEXT NOT NULL"), col("phone", "TEXT"), col("email", "TEXT"),
                col("address", "TEXT"), col("balance", "REAL NOT NULL DEFAULT 0.0")}};
    // A deleted supplier leaves the purchase in place with supplier_id NULL and the copied
    // supplier_name. account_id is a bare id and does not prevent an account from being deleted.
    t << Table{
        "purchases",
        {id, ref("supplier_id", "INTEGER", "suppliers", "SET NULL"), col("supplier_name", "TEXT"),
         col("total_amount", "REAL NOT NULL"), col("amount_paid", "REAL NOT NULL DEFAULT 0.0"),
         col("due_amount", "REAL NOT NULL DEFAULT 0.0"), col("payment_method", "TEXT NOT NULL"),
         col("account_id", "INTEGER NOT NULL"), col("notes", "TEXT"),
         col("created_at", "TEXT NOT NULL")}};
    t << Table{"expense_categories", {id, col("name", "TEXT NOT NULL")}};
    // The two references behave differently: an expense category cannot be deleted while expenses
    // use it, whereas a deleted supplier is only cleared from them.
    t << Table{
        "expenses",
        {id, ref("category_id", "INTEGER NOT NULL", "expense_categories"),
         ref("supplier_id", "INTEGER", "suppliers", "SET NULL"), col("title", "TEXT NOT NULL"),
         col("amount", "REAL NOT NULL"), col("amount_paid", "REAL NOT NULL DEFAULT 0.0"),
         col("due_amount", "REAL NOT NULL DEFAULT 0.0"), col("payment_method", "TEXT NOT NULL"),
         col("account_id", "INTEGER NOT NULL"), col("notes", "TEXT"),
         col("created_at", "TEXT NOT NULL")}};
    t << Table{"accounts",
               {id, col("name", "TEXT NOT NULL"), col("balance", "REAL NOT NULL DEFAULT 0.0"),
                col("is_default", "INTEGER DEFAULT 0")}};
    // Transactions are deleted with their account. reference_id has no foreign key and is not
    // listed in references() either, so code that follows references does not see it.
    t << Table{"account_transactions",
               {id, ref("account_id", "INTEGER NOT NULL", "accounts", "CASCADE"),
                col("type", "TEXT NOT NULL"), col("amount", "REAL NOT NULL"),
                col("reference_id", "INTEGER"), col("reference_type", "TEXT"), col("notes", "TEXT"),
                col("created_at", "TEXT NOT NULL")}};
    // Holds plain figures and refers to no other table, so no delete elsewhere changes a closing.
    t << Table{"daily_closings",
               {id, col("closed_at", "TEXT NOT NULL"), col("total_sales", "REAL NOT NULL"),
                col("total_purchases", "REAL NOT NULL"), col("total_expenses", "REAL NOT NULL"),
                col("expected_cash", "REAL NOT NULL"), col("actual_cash", "REAL NOT NULL"),
                col("difference", "REAL NOT NULL"), col("notes", "TEXT"),
                col("main_cash_balance", "REAL NOT NULL DEFAULT 0.0"),
                col("petty_cash_balance", "REAL NOT NULL DEFAULT 0.0"),
                col("bank_balance", "REAL NOT NULL DEFAULT 0.0")}};
    // Payments are deleted together with their supplier, unlike purchases and expenses, which stay
    // and lose only the supplier id.
    t << Table{"supplier_payments",
               {id, ref("supplier_id", "INTEGER NOT NULL", "suppliers", "CASCADE"),
                col("amount", "REAL NOT NULL"), col("payment_method", "TEXT NOT NULL"),
                col("account_id", "INTEGER NOT NULL"), col("notes", "TEXT"),
                col("created_at", "TEXT NOT NULL")}};
    // end_time and ending_cash may be NULL, so a row can be inserted before the shift has ended.
    t << Table{"shifts",
               {id, col("user_id", "INTEGER NOT NULL"), col("username", "TEXT NOT NULL"),
                col("start_time", "TEXT NOT NULL"), col("end_time", "TEXT"),
                col("starting_cash", "REAL NOT NULL"), col("ending_cash", "REAL"),
                col("status", "TEXT NOT NULL"), col("notes", "TEXT")}};
    // A line goes with its purchase and also with its item. Deleting a product can thus leave a
    // purchase that has no lines, while the purchase row keeps its totals.
    t << Table{
        "purchase_items",
        {id, ref("purchase_id", "INTEGER NOT NULL", "purchases", "CASCADE"),
         ref("item_id", "INTEGER NOT NULL", "items", "CASCADE"), col("item_packing_id", "INTEGER"),
         col("pcs_in_packing", "REAL NOT NULL DEFAULT 1.0"), col("quantity", "REAL NOT NULL"),
         col("unit_cost", "REAL NOT NULL"), col("previous_qty", "REAL DEFAULT 0.0"),
         col("new_qty", "REAL DEFAULT 0.0")}};
    // Entries are deleted with the customer, but outlive a deleted order with order_id set to
    // NULL.
    t << Table{"customer_ledger",
               {id, ref("customer_id", "INTEGER NOT NULL", "customers", "CASCADE"),
                col("type", "TEXT NOT NULL"), col("amount", "REAL NOT NULL"),
                ref("order_id", "INTEGER", "orders", "SET NULL"), col("notes", "TEXT"),
                col("created_at", "TEXT NOT NULL")}};
    t << Table{"vouchers",
               {id, col("code", "TEXT NOT NULL UNIQUE"), col("amount", "REAL NOT NULL"),
                col("is_used", "INTEGER NOT NULL DEFAULT 0"), col("created_at", "TEXT NOT NULL")}};
    t << Table{"tiered_pricing",
               {id, ref("item_id", "INTEGER NOT NULL", "items", "CASCADE"),
                col("min_qty", "REAL NOT NULL"), col("price", "REAL NOT NULL"),
                col("type", "TEXT NOT NULL")}};
    // The group is matched by its text, as customers stores it, and not by an id. Renaming a group
    // therefore has to be done in both tables.
    t << Table{
        "customer_group_pricing",
        {id, col("customer_group", "TEXT NOT NULL"), col("rule_type", "TEXT NOT NULL"),
         col("markup_percent", "REAL DEFAULT 0.0"), col("discount_percent", "REAL DEFAULT 0.0"),
         ref("category_id", "INTEGER", "categories", "SET NULL")}};
    // Deleting either of the two items deletes the promotion, while deleting the category only
    // clears category_id. The default times span the day from its first to its last second.
    t << Table{"promotions",
               {id, col("name", "TEXT NOT NULL"), col("promo_type", "TEXT NOT NULL"),
                ref("item_id_buy", "INTEGER", "items", "CASCADE"),
                col("qty_buy", "REAL NOT NULL DEFAULT 1.0"),
                ref("item_id_get", "INTEGER", "items", "CASCADE"),
                col("qty_get", "REAL NOT NULL DEFAULT 1.0"),
                col("discount_percent_get", "REAL NOT NULL DEFAULT 100.0"),
                ref("category_id", "INTEGER", "categories", "SET NULL"),
                col("category_qty", "REAL DEFAULT 0.0"), col("category_price", "REAL DEFAULT 0.0"),
                col("start_date", "TEXT NOT NULL"), col("end_date", "TEXT NOT NULL"),
                col("start_time", "TEXT NOT NULL DEFAULT '00:00:00'"),
                col("end_time", "TEXT NOT NULL DEFAULT '23:59:59'"),
                col("priority", "INTEGER NOT NULL DEFAULT 1"),
                col("is_exclusive", "INTEGER NOT NULL DEFAULT 0")}};
    t << Table{"wastage_logs",
               {id, ref("item_id", "INTEGER NOT NULL", "items", "CASCADE"),
                col("quantity", "REAL NOT NULL"), col("reason", "TEXT"),
                col("created_at", "TEXT NOT NULL")}};
    return t;
}

}  // namespace

// Built on the first call and then kept for the life of the program, so references into the list
// stay valid. C++ runs the initialisation of a local static once even when several threads arrive
// together.
const QList<Table>& tables() {
    static const QList<Table> all = build();
    return all;
}

// The name is compared exactly, including case. An unknown name throws instead of giving a null
// result, so callers can use the reference without testing it.
const Table& table(const QString& name) {
    for (const Table& t : tables()) {
        if (t.name == name) return t;
    }
    throw AppError(QStringLiteral("Unknown table %1").arg(name));
}

// Combines the foreign keys taken from the table descriptions, marked true, with a hand-kept list
// of bare id columns, marked false. A column made with ref() appears by itself; a new id column
// made with col() has to be added to the list below.
const QList<Reference>& references() {
    static const QList<Reference> all = [] {
        QList<Reference> out;
        for (const Table& t : tables()) {
            for (const Column& c : t.columns) {
                if (!c.refTable.isEmpty()) out << Reference{t.name, c.name, c.refTable, true};
            }
        }
        // Columns that hold another table's id without a foreign key.
        const char* const plain[][3] = {
            {"items", "supplier_id", "suppliers"},
            {"order_items", "item_id", "items"},
            {"order_items", "item_packing_id", "product_packings"},
            {"order_item_addons", "addon_id", "addons"},
            {"purchases", "account_id", "accounts"},
            {"expenses", "account_id", "accounts"},
            {"supplier_payments", "account_id", "accounts"},
            {"shifts", "user_id", "users"},
            {"purchase_items", "item_packing_id", "product_packings"},
        };
        // These entries are information for callers only. removeIds() looks at refTable and not at
        // this list, so such a column keeps its id after the row it named is deleted.
        for (const auto& p : plain) {
            out << Reference{QString::fromLatin1(p[0]), QString::fromLatin1(p[1]),
                             QString::fromLatin1(p[2]), false};
        }
        return out;
    }();
    return all;
}

namespace {

// Runs `sql` (holding "%1" where an IN list goes) over `ids` in batches of 500 markers.
int forBatches(Store& db, const QString& sql, const QList<qint64>& ids) {
    // Databases limit how many parameters one statement may bind, so a long list is split: 1200
    // ids run as 500, 500 and 200.
    constexpr qsizetype kBatch = 500;
    int changed = 0;
    for (qsizetype from = 0; from < ids.size(); from += kBatch) {
        const qsizetype n = std::min(kBatch, ids.size() - from);
        QVariantList args;
        for (qsizetype i = 0; i < n; ++i) args << ids[from + i];
        // The marker text is built anew for each batch because the last one can be shorter. The
        // changed rows are added up over the batches. An empty list runs no statement and gives 0.
        changed += db.rawUpdate(sql.arg(placeholders(n)), args);
    }
    return changed;
}

// Reads the ids first, so the delete can work from a fixed list. An empty `where` selects the
// whole table. The condition becomes part of the SQL text, so values belong in `args`.
QList<qint64> idsOf(Store& db, const QString& table, const QString& where,
                    const QVariantList& args) {
    QList<qint64> ids;
    const QString sql = QStringLiteral("SELECT id FROM %1").arg(table) +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    for (const Row& r : db.rawQuery(sql, args)) ids << r.valueAt(0).toLongLong();
    return ids;
}

// Deletes depth first: rows that refer to `ids` are removed, cleared or found to block the delete
// before the rows themselves go, so no foreign key is left dangling on the way. The result counts
// the rows of `table` alone, not those removed from other tables. The CASCADE columns form no loop
// between tables, which is what bounds the recursion; a new table must keep it that way.
int removeIds(Store& db, const QString& table, const QList<qint64>& ids) {
    // Ends the recursion where nothing depends on the rows, and spares the queries on all further
    // tables.
    if (ids.isEmpty()) return 0;
    for (const Table& child : tables()) {
        for (const Column& c : child.columns) {
            // A table can refer to the same parent by two columns, as promotions does with
            // item_id_buy and item_id_get. Each is handled in turn, and a row already removed
            // through the first is no longer found through the second.
            if (c.refTable != table) continue;
            if (c.onDelete == u"CASCADE") {
                // Collects the dependents of all batches before going deeper. A row holds one
                // value in this column, so with distinct ids it turns up in one batch only and is
                // not listed twice.
                QList<qint64> dependent;
                for (qsizetype from = 0; from < ids.size(); from += 500) {
                    const QList<qint64> batch = ids.mid(from, 500);
                    QVariantList args;
                    for (qint64 id : batch) args << id;
                    dependent += idsOf(
                        db, child.name,
                        QStringLiteral("%1 IN (%2)").arg(c.name, placeholders(batch.size())), args);
                }
                // The dependents may have dependents of their own, so they go through the same
                // walk and not a plain DELETE. Their count is dropped on purpose, as the result is
                // about `table`.
                removeIds(db, child.name, dependent);
            } else if (c.onDelete == u"SET NULL") {
                // The two arguments fill %1 and both places of %2. The %3 that is left is the
                // lowest marker when forBatches() calls arg(), so it receives the list of
                // parameters.
                forBatches(db,
                           QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %2 IN (%3)")
                               .arg(child.name, c.name),
                           ids);
            } else {
                // No delete action, so the rows referring to `ids` are counted and any at all stop
                // the delete. The counts are added over all returned rows, which also holds when
                // the ids are spread over several queries.
                const Rows found =
                    rawQueryIn(db,
                               QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2 IN (%3)")
                                   .arg(child.name, c.name),
                               ids);
                qint64 n = 0;
                for (const Row& r : found) n += r.valueAt(0).toLongLong();
                if (n > 0) {
                    // Rows of tables visited earlier may already be changed by now, so this must
                    // run inside the transaction of removeWithReferences(). For a category with 3
                    // items the text reads "Cannot delete from categories: 3 rows of items still
                    // refer to it".
                    throw StoreError(QStringLiteral("Cannot delete from %1: %2 rows of %3 still "
                                                    "refer to it")
                                         .arg(table)
                                         .arg(n)
                                         .arg(child.name));
                }
            }
        }
    }
    // Passing "%1" as the second argument puts that marker back for forBatches() to fill; for
    // items the text becomes "DELETE FROM items WHERE id IN (%1)". The two-argument arg() replaces
    // both in one pass, so the inserted marker is left alone.
    return forBatches(
        db, QStringLiteral("DELETE FROM %1 WHERE id IN (%2)").arg(table, QStringLiteral("%1")),
        ids);
}

}  // namespace

int removeWithReferences(Store& db, const QString& table, const QString& where,
                         const QVariantList& args) {
    // The ids are selected on the same transaction that deletes them. With an empty `where` every
    // row of the table goes. The result is the number of rows deleted from `table` itself.
    return db.transaction(
        [&](Store& tx) { return removeIds(tx, table, idsOf(tx, table, where, args)); });
}

namespace {

// A column of a summary table by kind, typed for each store.
enum class Kind { DayKey, MonthKey, Id, Count, Amount, ItemName, Stamp };

// `columns` leaves out the id, which summaryCreateStatements() puts in front. A null `key` means
// the table gets no unique index.
struct SummaryTable {
    const char* name;
    std::vector<std::pair<const char*, Kind>> columns;
    const char* key;  // the primary key's columns
};

const std::vector<SummaryTable>& summaryDefinitions() {
    // Amounts are unrounded sums of what the report reads sum over the lines and orders.
    static const std::vector<SummaryTable> all = [] {
        // Shared by the day and the month table, so both hold the same figures and differ only in
        // the column of their period. A figure added here appears in both.
        const std::vector<std::pair<const char*, Kind>> itemFigures = {
            {"item_id", Kind::Id},         {"item_name", Kind::ItemName},
            {"line_count", Kind::Count},    // every line, whatever its order's status
            {"qty_all", Kind::Amount},      // their quantity as sold
            {"held_pieces", Kind::Amount},  // pieces of the orders that hold stock
            {"sold_lines", Kind::Count},    // lines of completed orders, and their:
            {"sold_qty", Kind::Amount},     // quantity as sold
            {"sold_pieces", Kind::Amount},  // pieces
            {"sales", Kind::Amount},        // itemTotal
            {"cost", Kind::Amount},         // cost x quantity
            {"cash_profit", Kind::Amount},  // profit in the order's cash share
            {"bank_profit", Kind::Amount},  // profit in the order's bank share
            {"last_at", Kind::Stamp},       // the newest completed order's stamp
        };
        // Puts the period column in front of a copy of the item figures. The capture by reference
        // is fine because the lambda is used only while this list is built.
        auto keyed = [&](const char* key, Kind kind) {
            std::vector<std::pair<const char*, Kind>> c{{key, kind}};
            c.insert(c.end(), itemFigures.begin(), itemFigures.end());
            return c;
        };
        // The item tables include item_name in their key besides the id, so an item sold under two
        // names in one period has two rows, one for each name. The state table has no key.
        return std::vector<SummaryTable>{
            {"report_summary_state",
             {{"version", Kind::Count},
              // Months before it have their rows in report_item_months; later ones only
              // their day rows (a sale then moves one row per item, not two).
              {"folded_until", Kind::Stamp}},
             nullptr},
            {"report_days",
             {{"day_key", Kind::DayKey},
              {"order_count", Kind::Count},      // every order stamped that day
              {"completed_count", Kind::Count},  // completed ones, and their:
              {"sales", Kind::Amount},           // total
              {"tax", Kind::Amount},
              {"discount", Kind::Amount},  // discount + voucher + promotion
              {"cash_in", Kind::Amount},
              {"bank_in", Kind::Amount},
              {"item_discount", Kind::Amount},  // the lines' itemDiscountAmount
              {"cogs", Kind::Amount},           // lines' cost x quantity
              {"profit", Kind::Amount},
              {"cash_profit", Kind::Amount},
              {"bank_profit", Kind::Amount}},
             "day_key"},
            {"report_item_days", keyed("day_key", Kind::DayKey), "day_key, item_id, item_name"},
            {"report_item_months", keyed("month_key", Kind::MonthKey),
             "month_key, item_id, item_name"},
            {"report_order_sums",
             {{"order_id", Kind::Id},
              {"gross", Kind::Amount},           // (price + add-ons) x quantity of its lines
              {"item_discount", Kind::Amount}},  // the lines' itemDiscountAmount
             "order_id"},
        };
    }();
    return all;
}

// Key columns get a bounded length on SQL Server, because they stand in a unique index and the
// size of an index key is limited there; ten and seven characters have room for yyyy-MM-dd and
// yyyy-MM. The other dialect uses plain TEXT.
QString typeOf(Kind kind, bool sqlServer) {
    switch (kind) {
        case Kind::DayKey:
            return sqlServer ? QStringLiteral("NVARCHAR(10) NOT NULL")
                             : QStringLiteral("TEXT NOT NULL");
        case Kind::MonthKey:
            return sqlServer ? QStringLiteral("NVARCHAR(7) NOT NULL")
                             : QStringLiteral("TEXT NOT NULL");
        case Kind::ItemName:
            // As long as the lines' own column on SQL Server.
            return sqlServer ? QStringLiteral("NVARCHAR(200) NOT NULL")
                             : QStringLiteral("TEXT NOT NULL");
        // The one kind that may be NULL: an item with no completed order has no newest stamp to
        // give.
        case Kind::Stamp:
            return sqlServer ? QStringLiteral("NVARCHAR(100)") : QStringLiteral("TEXT");
        case Kind::Id:
            return sqlServer ? QStringLiteral("INT NOT NULL") : QStringLiteral("INTEGER NOT NULL");
        // Counts and amounts start at 0 and cannot be NULL, so adding to a fresh row works; in
        // SQL, NULL plus a number stays NULL.
        case Kind::Count:
            return sqlServer ? QStringLiteral("INT NOT NULL DEFAULT 0")
                             : QStringLiteral("INTEGER NOT NULL DEFAULT 0");
        // Leaves the switch for the return below, so that the function ends in a return on every
        // path.
        case Kind::Amount:
            break;
    }
    return sqlServer ? QStringLiteral("FLOAT NOT NULL DEFAULT 0")
                     : QStringLiteral("REAL NOT NULL DEFAULT 0");
}

}  // namespace

// The names in the order of the definitions, taken from them once so that the two cannot drift
// apart.
const QStringList& summaryTables() {
    static const QStringList names = [] {
        QStringList out;
        for (const SummaryTable& t : summaryDefinitions()) out << QString::fromLatin1(t.name);
        return out;
    }();
    return names;
}

// Gives one inner list per summary table, to be run in order, since the index needs its table. A
// keyed table has two statements and the state table one. The SQL Server statements carry no check
// for existing objects, so running them a second time fails there; the caller has to know that the
// tables are absent.
QList<QStringList> summaryCreateStatements(bool sqlServer) {
    QList<QStringList> out;
    // The own id column is there for uniformity; what identifies a row is the key, held unique by
    // the index. On SQLite the id lacks AUTOINCREMENT, and no reference in references() points to
    // a summary table.
    for (const SummaryTable& t : summaryDefinitions()) {
        // An id as every table has, and the key as a unique index.
        QStringList parts{sqlServer ? QStringLiteral("id INT IDENTITY(1,1) PRIMARY KEY")
                                    : QStringLiteral("id INTEGER PRIMARY KEY")};
        for (const auto& [name, kind] : t.columns) {
            parts << QString::fromLatin1(name) + u' ' + typeOf(kind, sqlServer);
        }
        const QString table = QLatin1String(t.name);
        QStringList statements;
        if (sqlServer) {
            statements << QStringLiteral("CREATE TABLE %1 (%2)")
                              .arg(table, parts.join(QStringLiteral(", ")));
            if (t.key) {
                // %1 is filled in twice, for the index name and for the table: report_days gets
                // ux_report_days on its day_key. The index allows one row per key and also serves
                // to find it.
                statements << QStringLiteral("CREATE UNIQUE INDEX ux_%1 ON %1 (%2)")
                                  .arg(table, QLatin1String(t.key));
            }
        } else {
            // Can be repeated on a database that already has the tables. An existing table is then
            // left as it is, so a changed definition does not reach it this way.
            statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                              .arg(table, parts.join(QStringLiteral(", ")));
            if (t.key) {
                statements << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_%1 ON %1 (%2)")
                                  .arg(table, QLatin1String(t.key));
            }
        }
        out << statements;
    }
    return out;
}

// Columns come first and foreign keys in a second pass, because SQL wants table constraints after
// the column definitions. The definitions are copied into the text unchecked. For product_packings
// the last part reads "FOREIGN KEY (item_id) REFERENCES items (id) ON DELETE CASCADE".
QString createStatement(const Table& t, bool ifNotExists) {
    QStringList parts;
    for (const Column& c : t.columns) parts << c.name + u' ' + c.definition;
    for (const Column& c : t.columns) {
        if (c.refTable.isEmpty()) continue;
        QString fk = QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (id)").arg(c.name, c.refTable);
        // With no action named the clause is left out, and the database's default applies, which
        // refuses to delete a row that is still referred to. SQLite enforces this only on
        // connections that have foreign keys switched on.
        if (!c.onDelete.isEmpty()) fk += QStringLiteral(" ON DELETE ") + c.onDelete;
        parts << fk;
    }
    // The inserted words bring their own trailing space, so without them the statement has no
    // double space. Filling the three markers in one call keeps the inserted texts from being
    // searched for markers.
    return QStringLiteral("CREATE TABLE %1%2 (%3)")
        .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), t.name,
             parts.join(QStringLiteral(", ")));
}

}  // namespace schema
