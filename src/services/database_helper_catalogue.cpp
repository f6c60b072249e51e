// The catalogue (items, categories, add-ons, packings) and the wastage log.
#include <QHash>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>

#include "database_helper.h"
#include "models/record_fields.h"
#include "schema.h"
#include "services/catalogue_import.h"

namespace {

const QString kItems = QStringLiteral("items");
const QString kCategories = QStringLiteral("categories");
const QString kAddons = QStringLiteral("addons");
const QString kPackings = QStringLiteral("product_packings");
const QString kById = QStringLiteral("id = ?");

}  // namespace

QList<Item> DatabaseHelper::getItems() {
    return fields::recordsOf<Item>(database()->query(kItems));
}

Rows DatabaseHelper::getItemsMaps(int limit, int offset) {
    auto db = database();
    return db->query(kItems, {.limit = limit, .offset = offset});
}

namespace {

// A text the trigram index can look up: three characters or more and no LIKE wildcard.
bool indexedFragment(const QString& text) {
    if (text.contains(u'%') || text.contains(u'_')) return false;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isLowSurrogate()) ++characters;
    }
    return characters >= 3;
}

// The index behind the catalogue search: the trigrams of each item's name, SKU and barcode,
// so that a substring is found without reading every item. It is a TEMP table of the
// writing connection, kept by TEMP triggers on the three columns (a sale's stock update never
// touches it): nothing of it is in the file, so backups, restores and other programs reading
// the file never meet it. It is built from the items on the first search of a connection,
// and again when another connection has changed the file since.
struct SearchIndex {
    std::mutex mutex;
    std::weak_ptr<Store> store;  // the connection the index was built on
    qint64 dataVersion = -1;     // the file's change counter as that connection saw it then
};

SearchIndex& searchIndex() {
    static SearchIndex index;
    return index;
}

void buildSearchIndex(Store& tx) {
    tx.execute(QStringLiteral("DROP TABLE IF EXISTS temp.items_search"));
    tx.execute(
        QStringLiteral("CREATE VIRTUAL TABLE temp.items_search USING fts5(name, sku, "
                       "barcode, content='', tokenize='trigram')"));
    tx.execute(
        QStringLiteral("INSERT INTO temp.items_search(rowid, name, sku, barcode) SELECT "
                       "id, name, sku, barcode FROM main.items"));
    const char* const kAdd =
        "INSERT INTO items_search(rowid, name, sku, barcode) VALUES (new.id, new.name, new.sku, "
        "new.barcode);";
    const char* const kDrop =
        "INSERT INTO items_search(items_search, rowid, name, sku, barcode) VALUES ('delete', "
        "old.id, old.name, old.sku, old.barcode);";
    const struct {
        const char* name;
        const char* event;
        QString body;
    } triggers[] = {
        {"items_search_insert", "AFTER INSERT ON main.items", QLatin1String(kAdd)},
        {"items_search_delete", "AFTER DELETE ON main.items", QLatin1String(kDrop)},
        {"items_search_update", "AFTER UPDATE OF id, name, sku, barcode ON main.items",
         QLatin1String(kDrop) + u' ' + QLatin1String(kAdd)},
    };
    for (const auto& t : triggers) {
        tx.execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(QLatin1String(t.name)));
        tx.execute(QStringLiteral("CREATE TEMP TRIGGER %1 %2 BEGIN %3 END")
                       .arg(QLatin1String(t.name), QLatin1String(t.event), t.body));
    }
}

// Runs `read` on the writing connection, where the index lives, with its lock held
// throughout and the index made or remade first when it has to be.
Rows withSearchIndex(const std::shared_ptr<Store>& db, const std::function<Rows(Store&)>& read) {
    SearchIndex& index = searchIndex();
    std::lock_guard lock(index.mutex);
    return db->transaction([&](Store& tx) {
        const qint64 version =
            tx.rawQuery(QStringLiteral("PRAGMA data_version")).front().valueAt(0).toLongLong();
        if (index.store.lock() != db || index.dataVersion != version) {
            buildSearchIndex(tx);
            index.store = db;
            index.dataVersion = version;
        }
        return read(tx);
    });
}

}  // namespace

QString DatabaseHelper::boundedSearchText(const QString& text) {
    qsizetype end = text.indexOf(QChar(u'\0'));
    if (end < 0) end = text.size();
    if (end > kSearchTextLimit) {
        end = kSearchTextLimit;
        if (text.at(end - 1).isHighSurrogate()) --end;  // never half a character
    }
    return end == text.size() ? text : text.left(end);
}

Rows DatabaseHelper::searchItemsMaps(const QString& given, std::optional<qint64> categoryId) {
    const QString text = boundedSearchText(given);
    auto db = database();
    // The filter, its columns named through `table` ("" for the items table alone).
    auto filter = [&](const QString& table) {
        QString where = table + QStringLiteral("is_available = 1");
        if (categoryId) where += QStringLiteral(" AND %1category_id = ?").arg(table);
        if (!text.isEmpty()) {
            where += QStringLiteral(" AND (%1name LIKE ? OR %1sku LIKE ? OR %1barcode LIKE ?)")
                         .arg(table);
        }
        return where;
    };
    Args args;
    if (categoryId) args << *categoryId;
    if (!text.isEmpty()) {
        // The text is a bound pattern: "%" and "_" in it keep their LIKE meaning.
        const QString pattern = u'%' + text + u'%';
        args << pattern << pattern << pattern;
    }
    if (db->path().isEmpty() || !indexedFragment(text)) {
        return db->query(kItems, {.where = filter({}), .args = args, .limit = 100});
    }

    // The index gives, in id order, every item holding the text in any of the three columns
    // whatever its case; the plain scan's own filter then keeps exactly what that scan keeps,
    // in its order, and the reading stops at 100.
    Args indexed{u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"'};
    indexed += args;
    const QString sql = QStringLiteral(
                            "SELECT items.* FROM temp.items_search JOIN main.items ON items.id = "
                            "items_search.rowid WHERE items_search MATCH ? AND %1 ORDER BY "
                            "items_search.rowid LIMIT 100")
                            .arg(filter(QStringLiteral("items.")));
    return withSearchIndex(db, [&](Store& tx) { return tx.rawQuery(sql, indexed); });
}

void DatabaseHelper::prepareCatalogueSearch() {
    auto db = database();
    if (!db->path().isEmpty()) withSearchIndex(db, [](Store&) { return Rows(); });
}

QMap<qint64, double> DatabaseHelper::getCategorySalesStats() {
    auto db = database();
    QMap<qint64, double> stats;
    // Every reload asks: the item summaries hold each item's quantity over all its lines (the
    // folded months in month rows, the months after in day rows).
    const Rows rows =
        !_store && reportSummariesReady()
            ? db->rawQuery(QStringLiteral(
                  "SELECT i.category_id, SUM(m.qty_all) AS total_sold FROM (SELECT item_id, "
                  "qty_all FROM report_item_months UNION ALL SELECT d.item_id, d.qty_all FROM "
                  "report_item_days d CROSS JOIN report_summary_state f WHERE d.day_key >= "
                  "COALESCE(f.folded_until, '')) m JOIN items i ON m.item_id = i.id GROUP BY "
                  "i.category_id"))
            : db->rawQuery(QStringLiteral(
                  "SELECT i.category_id, SUM(oi.quantity) AS total_sold FROM order_items oi "
                  "JOIN items i ON oi.item_id = i.id GROUP BY i.category_id"));
    for (const Row& r : rows) {
        const QVariant category = r.value(u"category_id");
        if (category.isNull()) continue;
        const QVariant sold = r.value(u"total_sold");
        stats.insert(category.toLongLong(), sold.isNull() ? 0.0 : sold.toDouble());
    }
    return stats;
}

QList<Category> DatabaseHelper::getCategories() {
    return fields::recordsOf<Category>(database()->query(kCategories));
}

QList<Addon> DatabaseHelper::getAddons() {
    return fields::recordsOf<Addon>(database()->query(kAddons));
}

QList<ProductPacking> DatabaseHelper::getItemPackings() {
    return fields::recordsOf<ProductPacking>(database()->query(kPackings));
}

qint64 DatabaseHelper::insertItem(const Item& item) {
    auto db = database();
    return db->insert(kItems, item.toMap());
}

int DatabaseHelper::updateItem(const Item& item) {
    auto db = database();
    return db->update(kItems, item.toMap(), kById, {fields::of(item.id)});
}

int DatabaseHelper::deleteItem(qint64 id) {
    auto db = database();
    // Its packings, tiered prices, promotions, purchase lines and wastage go with it.
    return schema::removeWithReferences(*db, kItems, kById, {id});
}

qint64 DatabaseHelper::insertCategory(const Category& category) {
    auto db = database();
    return db->insert(kCategories, category.toMap());
}

int DatabaseHelper::updateCategory(const Category& category) {
    auto db = database();
    return db->update(kCategories, category.toMap(), kById, {fields::of(category.id)});
}

int DatabaseHelper::deleteCategory(qint64 id) {
    auto db = database();
    // Refused while items belong to it.
    return schema::removeWithReferences(*db, kCategories, kById, {id});
}

qint64 DatabaseHelper::insertAddon(const Addon& addon) {
    auto db = database();
    return db->insert(kAddons, addon.toMap());
}

int DatabaseHelper::updateAddon(const Addon& addon) {
    auto db = database();
    return db->update(kAddons, addon.toMap(), kById, {fields::of(addon.id)});
}

int DatabaseHelper::deleteAddon(qint64 id) {
    auto db = database();
    return db->remove(kAddons, kById, {id});
}

qint64 DatabaseHelper::insertItemPacking(const ProductPacking& packing) {
    auto db = database();
    return db->insert(kPackings, packing.toMap());
}

int DatabaseHelper::deleteItemPacking(qint64 id) {
    auto db = database();
    return db->remove(kPackings, kById, {id});
}

void DatabaseHelper::clearMenuData() {
    auto db = database();
    db->transaction([](Store& tx) { _clearMenuData(tx); });
}

void DatabaseHelper::_clearMenuData(Store& tx) {
    tx.remove(QStringLiteral("customer_group_pricing"), QStringLiteral("category_id IS NOT NULL"));
    // Items first: each refers to its category. Their packings, tiered prices and the rest
    // go with them.
    schema::removeWithReferences(tx, kItems);
    schema::removeWithReferences(tx, kCategories);
    tx.remove(kAddons);
}

int DatabaseHelper::importCatalogue(const QByteArray& workbook, bool clearFirst) {
    // The future's destructor waits for the decoding, whatever happens here.
    std::future<QList<CatalogueRow>> decoded =
        std::async(std::launch::async, &readCatalogueWorkbook, workbook);
    auto db = database();
    return db->transaction([&](Store& tx) {
        CatalogueSnapshot snapshot;
        if (!clearFirst) snapshot = readCatalogueSnapshot(tx);
        const QList<CatalogueRow> rows = decoded.get();  // rethrows the decoding's error
        if (rows.isEmpty()) return 0;
        // Emptied, the store holds nothing to match: the empty snapshot is exact.
        if (clearFirst) _clearMenuData(tx);
        return importCatalogueRows(tx, snapshot, rows);
    });
}

qint64 DatabaseHelper::insertWastageLog(const WastageLog& log) {
    auto db = database();
    return db->transaction([&](Store& tx) {
        const qint64 id = tx.insert(QStringLiteral("wastage_logs"), log.toMap());
        tx.rawUpdate(QStringLiteral("UPDATE items SET stock = stock - ? WHERE id = ?"),
                     {log.quantity, log.item_id});
        return id;
    });
}

QList<WastageLog> DatabaseHelper::getWastageLogs() {
    auto db = database();
    QList<WastageLog> logs;
    const Rows rows = db->rawQuery(QStringLiteral(
        "SELECT w.*, i.name AS item_name, i.unit AS item_unit, w.quantity * i.cost AS cost_loss "
        "FROM wastage_logs w JOIN items i ON w.item_id = i.id ORDER BY w.created_at DESC"));
    for (const Row& r : rows) logs << WastageLog::fromMap(r);
    return logs;
}

std::optional<Item> DatabaseHelper::findItemByBarcode(const QString& barcode) {
    if (barcode.isEmpty()) return std::nullopt;
    auto db = database();
    const auto row = db->first(kItems, {.where = QStringLiteral("barcode = ?"), .args = {barcode}});
    if (!row) return std::nullopt;
    return Item::fromMap(*row);
}

std::optional<ProductPacking> DatabaseHelper::findPackingByBarcode(const QString& barcode) {
    if (barcode.isEmpty()) return std::nullopt;
    auto db = database();
    const auto row =
        db->first(kPackings, {.where = QStringLiteral("barcode = ?"), .args = {barcode}});
    if (!row) return std::nullopt;
    return ProductPacking::fromMap(*row);
}

namespace {

// A LIKE pattern for "contains `text`", with "\" escaping the pattern's own characters and
// "[" (a character class on SQL Server, a plain character in SQLite).
QString containsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[') escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

}  // namespace

CatalogueMatches DatabaseHelper::searchCatalogue(const QString& text, int limit,
                                                 bool withPackings) {
    auto db = database();
    const QString pattern = containsPattern(boundedSearchText(text));
    const QString itemMatches = QStringLiteral(
        "name LIKE ? ESCAPE '\\' OR sku LIKE ? ESCAPE '\\' OR barcode LIKE ? ESCAPE '\\'");
    CatalogueMatches found;
    found.items = fields::recordsOf<Item>(db->query(kItems, {.where = itemMatches,
                                                             .args = {pattern, pattern, pattern},
                                                             .orderBy = QStringLiteral("name, id"),
                                                             .limit = limit}));
    if (!withPackings) return found;
    const Rows packings = db->query(
        kPackings,
        {.where = QStringLiteral("name LIKE ? ESCAPE '\\' OR barcode LIKE ? ESCAPE '\\' OR "
                                 "item_id IN (SELECT id FROM items WHERE name LIKE ? ESCAPE '\\' "
                                 "OR sku LIKE ? ESCAPE '\\')"),
         .args = {pattern, pattern, pattern, pattern},
         .orderBy = QStringLiteral("name, id"),
         .limit = limit});
    QList<qint64> itemIds;
    for (const Row& r : packings) itemIds << fields::reqInt(r, u"item_id");
    QHash<qint64, QString> itemNames;
    for (const Row& r : selectIn(*db, kItems, QStringLiteral("id"), itemIds)) {
        itemNames.insert(fields::reqInt(r, u"id"), fields::textOr(r, u"name", QString()));
    }
    found.packings.reserve(packings.size());
    for (const Row& r : packings) {
        ProductPacking p = ProductPacking::fromMap(r);
        const QString itemName = itemNames.value(p.item_id);
        found.packings << PackingMatch{std::move(p), itemName};
    }
    return found;
}

// ---- Checked writes of the catalogue screens ---------------------------------------------

namespace {

const QString kWastage = QStringLiteral("wastage_logs");

int countOf(Store& db, const QString& sql, const Args& args) {
    const Rows rows = db.rawQuery(sql, args);
    return rows.isEmpty() ? 0 : static_cast<int>(rows.front().value(u"n").toLongLong());
}

// Refuses `barcode` when an item or packing other than the given ones holds it. Barcodes are
// compared as stored; an empty one is never held (several items may have none).
void ensureBarcodeFree(Store& db, const QString& barcode, std::optional<qint64> exceptItem,
                       std::optional<qint64> exceptPacking) {
    if (barcode.isEmpty()) return;
    auto holder = [&](const QString& table, std::optional<qint64> except, QStringList columns) {
        QueryOptions o{.where = QStringLiteral("barcode = ?"), .args = {barcode}};
        if (except) {
            o.where += QStringLiteral(" AND id <> ?");
            o.args << *except;
        }
        o.columns = std::move(columns);
        return db.first(table, o);
    };
    if (const auto item = holder(kItems, exceptItem, {QStringLiteral("name")})) {
        throw AppError(QStringLiteral("Barcode \"%1\" already belongs to the item \"%2\" / "
                                      "الباركود \"%1\" مستخدم للصنف \"%2\"")
                           .arg(barcode, item->value(u"name").toString()));
    }
    if (const auto packing =
            holder(kPackings, exceptPacking, {QStringLiteral("name"), QStringLiteral("item_id")})) {
        const auto item = db.first(kItems, {.where = kById,
                                            .args = {packing->value(u"item_id")},
                                            .columns = {QStringLiteral("name")}});
        throw AppError(QStringLiteral("Barcode \"%1\" already belongs to the packing \"%2\" of "
                                      "\"%3\" / الباركود \"%1\" مستخدم لتعبئة \"%2\" من \"%3\"")
                           .arg(barcode, packing->value(u"name").toString(),
                                item ? item->value(u"name").toString() : QString()));
    }
}

// `columns` limited to the named table's own, so that no other name reaches the statement.
Row ownColumns(const Row& columns, const Row& recordColumns, const QString& table) {
    Row out;
    for (const auto& [name, value] : columns) {
        if (name == u"id") continue;
        if (!recordColumns.contains(name)) {
            throw AppError(QStringLiteral("%1 has no column %2").arg(table, name));
        }
        out.set(name, value);
    }
    return out;
}

const QString kItemGone = QStringLiteral(
    "This item no longer exists; it was deleted meanwhile / هذا الصنف لم يعد موجوداً");

}  // namespace

std::optional<QString> DatabaseHelper::newItemRefusal(const Item& item) {
    if (!(item.price > 0) || !std::isfinite(item.price)) {
        return QStringLiteral(
            "A new item needs a selling price above 0 / يجب أن يكون سعر بيع "
            "الصنف الجديد أكبر من 0");
    }
    return std::nullopt;
}

qint64 DatabaseHelper::insertItemChecked(const Item& item) {
    if (const std::optional<QString> refusal = newItemRefusal(item)) throw AppError(*refusal);
    auto db = database();
    return db->transaction([&](Store& tx) {
        if (item.barcode) ensureBarcodeFree(tx, *item.barcode, std::nullopt, std::nullopt);
        return tx.insert(kItems, item.toMap());
    });
}

int DatabaseHelper::updateItemColumns(qint64 id, const Row& columns) {
    const Row values = ownColumns(columns, Item().toMap(), kItems);
    auto db = database();
    return db->transaction([&](Store& tx) {
        if (values.contains(u"barcode") && !values.value(u"barcode").isNull()) {
            ensureBarcodeFree(tx, values.value(u"barcode").toString(), id, std::nullopt);
        }
        if (values.isEmpty()) {
            if (!tx.first(kItems, {.where = kById, .args = {id}})) throw AppError(kItemGone);
            return 0;
        }
        const int changed = tx.update(kItems, values, kById, {id});
        if (changed == 0) throw AppError(kItemGone);
        return changed;
    });
}

namespace {

// Writes `values` to the row `id` of a table whose record has no checks of its own; a row
// gone meanwhile is said with `gone`.
int updateOwnColumns(Store& db, const QString& table, qint64 id, const Row& values,
                     const QString& gone) {
    const int changed = values.isEmpty() ? 1 : db.update(table, values, kById, {id});
    if (changed == 0) throw AppError(gone);
    return changed;
}

// Refuses a blank category name, or one that another category than `self` holds: two
// categories of one name cannot be told apart in the till, the filters or the reports.
void ensureCategoryNameFree(Store& tx, const QString& name, std::optional<qint64> self) {
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) {
        throw AppError(QStringLiteral("Enter the category's name / أدخل اسم التصنيف"));
    }
    for (const Row& row : tx.query(kCategories)) {
        const QString held = row.value(u"name").toString();
        if (self && row.value(u"id").toLongLong() == *self) continue;
        if (held.trimmed().compare(wanted, Qt::CaseInsensitive) != 0) continue;
        throw AppError(QStringLiteral("The name \"%1\" is already used by the category \"%2\" / "
                                      "الاسم \"%1\" مستخدم للتصنيف \"%2\"")
                           .arg(wanted, held));
    }
}

}  // namespace

qint64 DatabaseHelper::insertCategoryChecked(const Category& category) {
    auto db = database();
    return db->transaction([&](Store& tx) {
        ensureCategoryNameFree(tx, category.name, std::nullopt);
        return tx.insert(kCategories, category.toMap());
    });
}

int DatabaseHelper::updateCategoryColumns(qint64 id, const Row& columns) {
    const Row values = ownColumns(columns, Category().toMap(), kCategories);
    auto db = database();
    return db->transaction([&](Store& tx) {
        if (values.contains(u"name")) {
            ensureCategoryNameFree(tx, values.value(u"name").toString(), id);
        }
        return updateOwnColumns(tx, kCategories, id, values,
                                QStringLiteral("This category no longer exists; it was deleted "
                                               "meanwhile / هذا التصنيف لم يعد موجوداً"));
    });
}

int DatabaseHelper::updateAddonColumns(qint64 id, const Row& columns) {
    const Row values = ownColumns(columns, Addon().toMap(), kAddons);
    return updateOwnColumns(*database(), kAddons, id, values,
                            QStringLiteral("This add-on no longer exists; it was deleted "
                                           "meanwhile / هذه الإضافة لم تعد موجودة"));
}

qint64 DatabaseHelper::insertItemPackingChecked(const ProductPacking& packing) {
    auto db = database();
    return db->transaction([&](Store& tx) {
        if (!tx.first(kItems, {.where = kById, .args = {packing.item_id}})) {
            throw AppError(kItemGone);
        }
        ensureBarcodeFree(tx, packing.barcode, std::nullopt, std::nullopt);
        return tx.insert(kPackings, packing.toMap());
    });
}

void DatabaseHelper::deleteCategoryWithRules(qint64 id) {
    auto db = database();
    db->transaction([&](Store& tx) {
        const auto category = tx.first(kCategories, {.where = kById, .args = {id}});
        if (!category) return;
        const int inUse = countOf(
            tx, QStringLiteral("SELECT COUNT(*) AS n FROM items WHERE category_id = ?"), {id});
        if (inUse > 0) {
            const QString name = category->value(u"name").toString();
            throw AppError(
                QStringLiteral("The category \"%1\" still holds %2 item(s). Move them to another "
                               "category or delete them first. / التصنيف \"%1\" يحتوي على %2 "
                               "صنف؛ انقلها أو احذفها أولاً")
                    .arg(name)
                    .arg(inUse));
        }
        tx.remove(QStringLiteral("customer_group_pricing"), QStringLiteral("category_id = ?"),
                  {id});
        tx.remove(kCategories, kById, {id});
    });
}

qint64 DatabaseHelper::insertWastageLogChecked(const WastageLog& log) {
    auto db = database();
    return db->transaction([&](Store& tx) {
        const auto item = tx.first(
            kItems, {.where = kById, .args = {log.item_id}, .columns = {QStringLiteral("stock")}});
        if (!item) throw AppError(kItemGone);
        // The stock as stored now: sales and purchases since the screen loaded count.
        if (log.quantity > fields::realOr(*item, u"stock", 0.0)) {
            throw AppError(
                QStringLiteral("Wasted quantity exceeds current stock level! / الكمية التالفة تفوق "
                               "المخزون الحالي"));
        }
        const qint64 id = tx.insert(kWastage, log.toMap());
        tx.rawUpdate(QStringLiteral("UPDATE items SET stock = stock - ? WHERE id = ?"),
                     {log.quantity, log.item_id});
        return id;
    });
}

int DatabaseHelper::countCategoryItems(qint64 id) {
    auto db = database();
    return countOf(*db, QStringLiteral("SELECT COUNT(*) AS n FROM items WHERE category_id = ?"),
                   {id});
}

ItemDependents DatabaseHelper::countItemDependents(qint64 id) {
    auto db = database();
    ItemDependents d;
    const Args args{id};
    d.packings = countOf(
        *db, QStringLiteral("SELECT COUNT(*) AS n FROM product_packings WHERE item_id = ?"), args);
    d.tiers = countOf(
        *db, QStringLiteral("SELECT COUNT(*) AS n FROM tiered_pricing WHERE item_id = ?"), args);
    d.promotions = countOf(*db,
                           QStringLiteral("SELECT COUNT(*) AS n FROM promotions WHERE item_id_buy "
                                          "= ? OR item_id_get = ?"),
                           {id, id});
    d.purchaseLines = countOf(
        *db, QStringLiteral("SELECT COUNT(*) AS n FROM purchase_items WHERE item_id = ?"), args);
    d.wastageEntries = countOf(
        *db, QStringLiteral("SELECT COUNT(*) AS n FROM wastage_logs WHERE item_id = ?"), args);
    return d;
}
