#include "catalogue_import.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>

#include "models/addon.h"
#include "models/app_error.h"
#include "models/category.h"
#include "models/item.h"
#include "services/xlsx/xlsx_writer.h"
#include "store/store.h"

namespace {

enum Field { Barcode, Name, Price, Cost, Stock, CategoryField, Weight, Addons, FieldCount };

struct HeaderGroup {
    Field field;
    QStringList words;
};

// Tested in this order: "Cost Price" is the cost, "Category Name" and "اسم الفئة" the category.
const std::array<HeaderGroup, FieldCount>& headerGroups() {
    static const std::array<HeaderGroup, FieldCount> groups = {{
        {Barcode, {"barcode", "باركود"}},
        {Cost, {"cost", "التكلفة", "سعر الشراء"}},
        {Price, {"price", "السعر", "سعر البيع"}},
        {Stock, {"stock", "المخزون", "الرصيد"}},
        {CategoryField, {"category", "الفئة", "التصنيف"}},
        {Weight, {"weight", "وزن", "ميزان", "weighted"}},
        {Addons, {"addon", "add-on", "إضافات", "اضافات"}},
        {Name, {"name", "الاسم", "اسم"}},
    }};
    return groups;
}

// Where each field's column is when no header word is recognised; add-ons have none.
constexpr std::array<int, FieldCount> kFixedColumns = {0, 1, 2, 3, 4, 5, 6, -1};

// A cell's trimmed text; nullopt when the cell is absent or blank.
std::optional<QString> cellText(const XlsxRow& row, int column) {
    if (column < 0) return std::nullopt;
    std::optional<QString> v = row.value(column);
    if (!v) return std::nullopt;
    QString t = v->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Qt reads "inf" and "nan" as numbers; neither is a price or a stock.
std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// "C", "AA": a column as the workbook's user sees it.
QString columnLetters(int column) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

// Row positions by key, the lowest first (the store's order, then the import's). Most keys
// have one position; the others keep theirs aside.
class Index {
public:
    int first(const QString& key) const { return _first.value(key, -1); }
    void add(const QString& key, int position) {
        const auto it = _first.find(key);
        if (it == _first.end()) {
            _first.insert(key, position);
            return;
        }
        int later = position;
        if (position < *it) {
            later = *it;
            *it = position;
        }
        QList<int>& more = _more[key];
        more.insert(std::lower_bound(more.begin(), more.end(), later), later);
    }
    void remove(const QString& key, int position) {
        const auto it = _first.find(key);
        if (it == _first.end()) return;
        const auto more = _more.find(key);
        if (*it != position) {
            if (more != _more.end()) more->removeOne(position);
            return;
        }
        if (more == _more.end() || more->isEmpty()) {
            _first.erase(it);
            if (more != _more.end()) _more.erase(more);
            return;
        }
        *it = more->takeFirst();
        if (more->isEmpty()) _more.erase(more);
    }

private:
    QHash<QString, int> _first;
    QHash<QString, QList<int>> _more;
};

QString nameKey(const QString& name) {
    return name.trimmed().toLower();
}

// FNV-1a over a key's UTF-16 units, A to Z folded to a to z.
size_t keyHash(QStringView key) {
    size_t h = 1469598103934665603ull;
    for (const QChar c : key) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') u += u'a' - u'A';
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

// keyHash(nameKey(name)), without making the key for a plain ASCII name: most of a big
// store's names are only tested against the rows' keys and never kept.
size_t nameHash(const QString& name) {
    const QStringView trimmed = QStringView(name).trimmed();
    const bool ascii =
        std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? keyHash(trimmed) : keyHash(nameKey(name));
}

// "UPDATE items SET name = ?, ... WHERE id = ?" for the columns whose bits are set, in the
// order name, category_id, price, cost, stock, unit, is_weighted, barcode.
QString updateStatement(unsigned columns) {
    static const char* const names[] = {"name",  "category_id", "price",       "cost",
                                        "stock", "unit",        "is_weighted", "barcode"};
    QStringList sets;
    for (unsigned i = 0; i < std::size(names); ++i) {
        if (columns & (1u << i)) sets << QStringLiteral("%1 = ?").arg(QLatin1StringView(names[i]));
    }
    return QStringLiteral("UPDATE items SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", ")));
}

}  // namespace

QList<CatalogueRow> catalogueRows(const XlsxSheet& sheet) {
    QList<CatalogueRow> rows;
    if (sheet.rows.size() < 2) return rows;

    std::array<int, FieldCount> columns;
    columns.fill(-1);
    bool recognised = false;
    const XlsxRow& header = sheet.rows.front();
    for (const XlsxCell& cell : header.cells) {
        const QString text = cell.text.trimmed().toLower();
        for (const HeaderGroup& g : headerGroups()) {
            const bool claims = std::any_of(g.words.cbegin(), g.words.cend(),
                                            [&](const QString& w) { return text.contains(w); });
            if (claims) {
                columns[g.field] = cell.column;  // the rightmost column of a field wins
                recognised = true;
                break;
            }
        }
    }
    // A number that does not read is refused, naming its row and column: stored as 0 it
    // would put the item on sale for nothing.
    const auto numberField = [&](const XlsxRow& row, int column) -> std::optional<double> {
        const std::optional<QString> t = cellText(row, column);
        if (!t) return std::nullopt;
        if (const std::optional<double> d = readNumber(*t)) return d;
        QString where = columnLetters(column);
        if (recognised) {
            if (const std::optional<QString> title = cellText(header, column))
                where += QStringLiteral(" (%1)").arg(*title);
        }
        throw AppError(QStringLiteral("Row %1, column %2: \"%3\" is not a number; nothing was "
                                      "imported / الصف %1، العمود %2: \"%3\" ليس رقماً؛ لم يتم "
                                      "استيراد أي شيء")
                           .arg(QString::number(row.index + 1), where, *t));
    };
    qsizetype first = 1;
    if (!recognised) {
        columns = kFixedColumns;
        const std::optional<QString> third = cellText(header, 2);
        if (header.width() >= 3 && third && readNumber(*third)) first = 0;
    }

    for (qsizetype i = first; i < sheet.rows.size(); ++i) {
        const XlsxRow& r = sheet.rows[i];
        if (r.cells.isEmpty()) continue;
        const std::optional<QString> name = cellText(r, columns[Name]);
        if (!name) continue;
        CatalogueRow row;
        row.sheetRow = r.index + 1;
        row.name = *name;
        row.barcode = cellText(r, columns[Barcode]);
        row.price = numberField(r, columns[Price]);
        row.cost = numberField(r, columns[Cost]);
        row.stock = numberField(r, columns[Stock]);
        row.category = cellText(r, columns[CategoryField]);
        if (const std::optional<QString> flag = cellText(r, columns[Weight])) {
            row.weighted = *flag == u"1" || flag->compare(u"true", Qt::CaseInsensitive) == 0;
        }
        if (const std::optional<QString> addons = cellText(r, columns[Addons])) {
            for (const QString& part : addons->split(u';')) {
                const QString a = part.trimmed();
                if (!a.isEmpty()) row.addons << a;
            }
        }
        rows << row;
    }
    return rows;
}

QList<CatalogueRow> readCatalogueWorkbook(const QByteArray& bytes) {
    XlsxReader reader(bytes);
    if (reader.sheetNames().isEmpty()) return {};
    return catalogueRows(reader.readSheet(0));
}

CatalogueSnapshot readCatalogueSnapshot(Store& tx) {
    CatalogueSnapshot s;
    s.categories = tx.query(QStringLiteral("categories"),
                            {.orderBy = QStringLiteral("id"), .columns = {"id", "name"}});
    s.addons = tx.query(QStringLiteral("addons"),
                        {.orderBy = QStringLiteral("id"), .columns = {"id", "name"}});
    s.packings = tx.query(QStringLiteral("product_packings"), {.columns = {"barcode", "name"}});
    s.items = tx.query(QStringLiteral("items"),
                       {.orderBy = QStringLiteral("id"), .columns = {"id", "name", "barcode"}});
    return s;
}

int importCatalogueRows(Store& tx, const CatalogueSnapshot& store,
                        const QList<CatalogueRow>& rows) {
    QHash<QString, qint64> categories;
    for (const Row& r : store.categories) {  // id, name
        categories.insert(nameKey(r.valueAt(1).toString()), r.valueAt(0).toLongLong());
    }
    QHash<QString, qint64> addons;
    for (const Row& r : store.addons) {  // id, name
        addons.insert(nameKey(r.valueAt(1).toString()), r.valueAt(0).toLongLong());
    }
    QHash<QString, QString> packings;  // barcode -> packing name
    for (const Row& r : store.packings)
        packings.insert(r.valueAt(0).toString(), r.valueAt(1).toString());

    // The whole store's items, read once. Only those a row can match are kept: the rows'
    // barcodes and names are the only keys ever looked up, before or after an update.
    QSet<QString> barcodes;
    QSet<size_t> names;  // hashes of the rows' name keys
    for (const CatalogueRow& row : rows) {
        if (row.barcode) barcodes.insert(*row.barcode);
        names.insert(keyHash(row.name.toLower()));
    }
    struct Known {
        qint64 id;
        QString nameKey;
        QString barcode;
    };
    std::vector<Known> items;  // in the store's order, then the import's
    Index byBarcode;
    Index byName;
    auto remember = [&](Known k) {
        const int position = static_cast<int>(items.size());
        if (!k.barcode.isEmpty()) byBarcode.add(k.barcode, position);
        byName.add(k.nameKey, position);
        items.push_back(std::move(k));
    };
    for (const Row& r : store.items) {  // id, name, barcode
        QString barcode = r.valueAt(2).toString();
        const QString name = r.valueAt(1).toString();
        if (!barcodes.contains(barcode) && !names.contains(nameHash(name))) continue;
        remember({r.valueAt(0).toLongLong(), nameKey(name), std::move(barcode)});
    }

    auto categoryId = [&](const QString& name) {
        const QString key = name.toLower();
        const auto it = categories.constFind(key);
        if (it != categories.constEnd()) return *it;
        const qint64 id = tx.insert(
            QStringLiteral("categories"),
            Category(name, QStringLiteral("shopping_bag"), QStringLiteral("3B82F6")).toMap());
        categories.insert(key, id);
        return id;
    };

    int count = 0;
    for (const CatalogueRow& row : rows) {
        if (row.barcode) {
            const auto packing = packings.constFind(*row.barcode);
            if (packing != packings.constEnd()) {
                throw AppError(QStringLiteral("Row %1: the barcode %2 belongs to the packing "
                                              "\"%3\"; give the product a barcode of its own.")
                                   .arg(row.sheetRow)
                                   .arg(*row.barcode, *packing));
            }
        }
        for (const QString& a : row.addons) {
            const QString key = a.toLower();
            if (!addons.contains(key)) {
                addons.insert(key, tx.insert(QStringLiteral("addons"), Addon(a, 5.0).toMap()));
            }
        }

        int found = row.barcode ? byBarcode.first(*row.barcode) : -1;
        if (found < 0) found = byName.first(row.name.toLower());
        // Nothing goes on sale at 0: a new item needs a price, and no row sets one of 0 or
        // less (a matched item without a price cell keeps its own).
        if ((found < 0 && !row.price) || (row.price && !(*row.price > 0))) {
            throw AppError(QStringLiteral("Row %1: \"%2\" needs a price above 0; nothing was "
                                          "imported / الصف %1: \"%2\" يحتاج إلى سعر أكبر من 0؛ "
                                          "لم يتم استيراد أي شيء")
                               .arg(QString::number(row.sheetRow), row.name));
        }
        ++count;

        if (found < 0) {
            Item item(categoryId(row.category.value_or(QStringLiteral("General"))), row.name,
                      row.price.value_or(0.0), row.cost.value_or(0.0));
            item.stock = row.stock.value_or(0.0);
            item.barcode = row.barcode.value_or(QString());
            item.is_weighted = row.weighted.value_or(false);
            item.unit = item.is_weighted ? QStringLiteral("Kg") : QStringLiteral("Pcs");
            const qint64 id = tx.insert(QStringLiteral("items"), item.toMap());
            remember({id, nameKey(row.name), *item.barcode});
            continue;
        }

        // A matched item keeps every value the row leaves blank. The statement names only the
        // columns that change, so there are few of them and the store keeps each prepared.
        Known& known = items[static_cast<size_t>(found)];
        Args args;
        unsigned columns = 0;
        auto set = [&](unsigned column, const QVariant& value) {
            columns |= 1u << column;
            args << value;
        };
        set(0, row.name);
        if (row.category) set(1, categoryId(*row.category));
        if (row.price) set(2, *row.price);
        if (row.cost) set(3, *row.cost);
        if (row.stock) set(4, *row.stock);
        if (row.weighted) {
            set(5, *row.weighted ? QStringLiteral("Kg") : QStringLiteral("Pcs"));
            set(6, *row.weighted ? 1 : 0);
        }
        // An unchanged barcode is left alone, sparing its index.
        if (row.barcode && *row.barcode != known.barcode) set(7, *row.barcode);
        args << known.id;
        tx.rawUpdate(updateStatement(columns), args);

        const QString newName = nameKey(row.name);
        if (newName != known.nameKey) {
            byName.remove(known.nameKey, found);
            byName.add(newName, found);
            known.nameKey = newName;
        }
        if (row.barcode && *row.barcode != known.barcode) {
            if (!known.barcode.isEmpty()) byBarcode.remove(known.barcode, found);
            byBarcode.add(*row.barcode, found);
            known.barcode = *row.barcode;
        }
    }
    return count;
}

void writeSampleMenu(XlsxWriter& writer) {
    XlsxWriter::Sheet& sheet = writer.sheet(QStringLiteral("Sheet1"));
    QList<XlsxValue> header;
    for (const char* h :
         {"Barcode / باركود", "Item Name / اسم المنتج", "Price / السعر", "Cost / التكلفة",
          "Current Stock / المخزون الحالي", "Category / الفئة", "Is Weight Item / ميزان (1/0)"}) {
        header << XlsxValue::text(QString::fromUtf8(h));
    }
    sheet.appendRow(header);
    auto item = [&](const char* barcode, const char* name, double price, double cost, double stock,
                    const char* category, qint64 weighted) {
        sheet.appendRow(
            {XlsxValue::text(QString::fromUtf8(barcode)), XlsxValue::text(QString::fromUtf8(name)),
             XlsxValue::decimal(price), XlsxValue::decimal(cost), XlsxValue::decimal(stock),
             XlsxValue::text(QString::fromUtf8(category)), XlsxValue::integer(weighted)});
    };
    item("6901234567890", "Soft Drink Can 330 ml / مشروب غازي علبة 330 مل", 2.5, 1.2, 100,
         "Beverages", 0);
    item("", "Fresh Apple / تفاح طازج", 8, 3.5, 50, "Fruits & Veggies", 1);
    item("8801234567891", "Potato Chips / رقائق البطاطس", 5, 2, 30, "Snacks", 0);
}
