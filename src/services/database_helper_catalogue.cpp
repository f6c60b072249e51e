// The catalogue (items, categories, add-ons, packings) and the wastage log.
#include <QHash>
#include <future>

#include "database_helper.h"
#include "models/record_fields.h"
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

Rows DatabaseHelper::searchItemsMaps(const QString& text, std::optional<qint64> categoryId) {
    auto db = database();
    QString where = QStringLiteral("is_available = 1");
    Args args;
    if (categoryId) {
        where += QStringLiteral(" AND category_id = ?");
        args << *categoryId;
    }
    if (!text.isEmpty()) {
        // The text is a bound pattern: "%" and "_" in it keep their LIKE meaning.
        where += QStringLiteral(" AND (name LIKE ? OR sku LIKE ? OR barcode LIKE ?)");
        const QString pattern = u'%' + text + u'%';
        args << pattern << pattern << pattern;
    }
    return db->query(kItems, {.where = where, .args = args, .limit = 100});
}

QMap<qint64, double> DatabaseHelper::getCategorySalesStats() {
    auto db = database();
    QMap<qint64, double> stats;
    const Rows rows = db->rawQuery(
        QStringLiteral("SELECT i.category_id, SUM(oi.quantity) AS total_sold FROM order_items oi "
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
    return db->remove(kItems, kById, {id});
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
    return db->remove(kCategories, kById, {id});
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
    // Items first: each refers to its category.
    tx.remove(kItems);
    tx.remove(kCategories);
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

// A LIKE pattern for "contains `text`", with "\" escaping the pattern's own characters.
QString containsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_') escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

}  // namespace

CatalogueMatches DatabaseHelper::searchCatalogue(const QString& text, int limit,
                                                 bool withPackings) {
    auto db = database();
    const QString pattern = containsPattern(text);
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
