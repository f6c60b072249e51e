/*
 * Gives the catalogue import tests their shared tools. A test builds workbook bytes in memory with
 * textWorkbook, hands them to import, which waits for the state's asynchronous work, and reads the
 * outcome back with item and categoryOf. Rows that differ are printed field by field through
 * PrintTo.
 */
#include "import_fixture.h"

#include "support/await.h"

void PrintTo(const CatalogueRow& r, std::ostream* os) {
    auto opt = [](const auto& v) {
        if (!v) return std::string("-");
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, QString>) {
            return v->toStdString();
        } else {
            return std::to_string(*v);
        }
    };
    *os << "{row " << r.sheetRow << " " << r.name.toStdString() << " barcode " << opt(r.barcode)
        << " price " << opt(r.price) << " cost " << opt(r.cost) << " stock " << opt(r.stock)
        << " category " << opt(r.category) << " weighted " << opt(r.weighted) << " addons "
        << r.addons.join(u',').toStdString() << "}";
}

QByteArray textWorkbook(const QList<QStringList>& rows) {
    XlsxWriter w;
    XlsxWriter::Sheet& sheet = w.sheet("Sheet1");
    for (const QStringList& r : rows) {
        QList<XlsxValue> cells;
        // An empty string still appends a cell, so the cells after it keep their columns.
        for (const QString& c : r) cells << (c.isEmpty() ? XlsxValue() : XlsxValue::text(c));
        sheet.appendRow(cells);
    }
    return w.encode();
}

ImportTest::ImportTest() : state(std::make_unique<AppState>()) {
    await(state->init());
}

ImportTest::~ImportTest() {
    state.reset();
}

Item ImportTest::item(const QString& name) {
    const auto row = db()->first("items", {.where = "name = ?", .args = {name}});
    // Throwing ends a test that asks for an absent name before it can compare a default item.
    if (!row) throw AppError("no item " + name);
    return Item::fromMap(*row);
}

QString ImportTest::categoryOf(const Item& item) {
    const auto row = db()->first("categories", {.where = "id = ?", .args = {item.category_id}});
    // An item whose category id matches no row gives "(none)", which differs from the names the
    // tests expect.
    return row ? row->value(u"name").toString() : QStringLiteral("(none)");
}

int ImportTest::import(const QByteArray& workbook, bool clearFirst) {
    return await(state->importMenuExcel(workbook, clearFirst));
}
