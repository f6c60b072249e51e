#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/row.h"
#include "services/xlsx/xlsx_reader.h"

class Store;
class XlsxWriter;

// One row of a catalogue workbook as read. A field is nullopt when its cell is absent or
// blank: a matched item then keeps its own value.
struct CatalogueRow {
    int sheetRow = 0;  // the row's number in the sheet (1 is the first), for messages
    QString name;      // trimmed, never empty
    std::optional<QString> barcode;
    std::optional<double> price;
    std::optional<double> cost;
    std::optional<double> stock;
    std::optional<QString> category;
    std::optional<bool> weighted;
    QStringList addons;  // trimmed, without empty parts

    bool operator==(const CatalogueRow&) const = default;
};

// The rows to import from a sheet: the header row's words choose the columns (English or
// Arabic; tested in the order barcode, cost, price, stock, category, weight, add-ons, name,
// the rightmost column of a field winning), else the fixed order barcode, name, price, cost,
// stock, category, weight; a first row without header words whose third cell is a number is
// data too. Rows without a name are left out. A price, cost or stock cell that is not a
// number (text, "inf", "nan") is an AppError naming its row and column.
QList<CatalogueRow> catalogueRows(const XlsxSheet& sheet);
// The rows of the workbook's first sheet; none without a sheet. Throws XlsxError.
QList<CatalogueRow> readCatalogueWorkbook(const QByteArray& bytes);

// What matching needs of the store, read in the import's transaction: categories and
// add-ons (id, name), packings (barcode, name) and items (id, name, barcode), by id.
struct CatalogueSnapshot {
    Rows categories;
    Rows addons;
    Rows packings;
    Rows items;
};
CatalogueSnapshot readCatalogueSnapshot(Store& tx);

// Stores `rows` through the transaction handle `tx`, whose store `store` was read from, and
// gives how many were imported. Each row updates the item it matches in the whole store, rows
// stored before it included (by barcode, else by trimmed lower-cased name), or inserts a new one;
// missing categories and add-ons are created. A row whose barcode is a packing's, a new item
// without a price and a price of 0 or less are AppErrors naming the row.
int importCatalogueRows(Store& tx, const CatalogueSnapshot& store, const QList<CatalogueRow>& rows);

// The sample workbook: a header row and three items on "Sheet1".
void writeSampleMenu(XlsxWriter& writer);
