// Decoding a 10,000-row catalogue workbook, and importing it into a store of 100,000 items
// (half the rows matched by barcode, a quarter by name, a quarter new), bytes to commit.
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/paths.h"
#include "services/catalogue_import.h"
#include "services/database_helper.h"
#include "services/xlsx/xlsx_reader.h"
#include "services/xlsx/xlsx_writer.h"
#include "support.h"

namespace {

// Must stay above 15,000: the workbook's matching rows reach up to item 14,999.
constexpr int kStoreItems = 100000;
constexpr int kRows = 10000;

// Padded to six digits, so 42 becomes B000042. The store and the workbook both build their keys
// here and in nameOf(), which is what makes the rows match.
QString barcodeOf(int i) {
    return QStringLiteral("B%1").arg(i, 6, 10, QChar(u'0'));
}
QString nameOf(int i) {
    return QStringLiteral("Item %1").arg(i, 6, 10, QChar(u'0'));
}

void fillStore() {
    auto db = DatabaseHelper::instance().database();
    db->transaction([](Store& tx) {
        DatabaseHelper::_clearMenuData(tx);
        QList<qint64> categories;
        for (int c = 0; c < 20; ++c) {
            categories << tx.insert("categories",
                                    Row{{"name", QStringLiteral("Category %1").arg(c)},
                                        {"icon", "shopping_bag"},
                                        {"color", "3B82F6"}});
        }
        for (int i = 0; i < kStoreItems; ++i) {
            // Items take the 20 categories in turn, 5,000 each, all at the same price, cost and
            // stock.
            tx.insert("items", Row{{"category_id", categories[i % 20]},
                                   {"name", nameOf(i)},
                                   {"price", 10.0},
                                   {"cost", 6.0},
                                   {"barcode", barcodeOf(i)},
                                   {"stock", 5.0}});
        }
    });
}

QByteArray workbook() {
    XlsxWriter w;
    XlsxWriter::Sheet& s = w.sheet("Sheet1");
    QList<XlsxValue> header;
    for (const char* h :
         {"Barcode", "Item Name", "Price", "Cost", "Stock", "Category", "Weighted", "Add-ons"}) {
        header << XlsxValue::text(QString::fromLatin1(h));
    }
    s.appendRow(header);
    for (int r = 0; r < kRows; ++r) {
        QString barcode;
        QString name;
        // Rows 0 to 4,999 take the even items 0 to 9,998. The new name makes sure the barcode is
        // what matches.
        if (r < kRows / 2) {  // matched by barcode (the name changes)
            barcode = barcodeOf(r * 2);
            name = nameOf(r * 2) + QStringLiteral(" v2");
        } else if (r < kRows * 3 / 4) {  // matched by name
            name = nameOf(r * 2 + 1).toUpper();
        } else {  // new
            barcode = QStringLiteral("N%1").arg(r);
            name = QStringLiteral("New product %1").arg(r);
        }
        // The cells follow the header's order. Categories run from 0 to 24 while the store has 0
        // to 19, so one row in five names a category that is not there yet.
        s.appendRow(
            {XlsxValue::text(barcode), XlsxValue::text(name), XlsxValue::decimal(12.5 + r % 7),
             XlsxValue::decimal(7.25), XlsxValue::decimal(r % 50),
             XlsxValue::text(QStringLiteral("Category %1").arg(r % 25)),
             XlsxValue::integer(r % 9 == 0 ? 1 : 0),
             XlsxValue::text(r % 10 == 0 ? QStringLiteral("Extra cheese; Olives") : QString())});
    }
    return w.encode();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    fillStore();
    // Closed before the copy, so that the file on disk is complete and no connection is writing to
    // it.
    DatabaseHelper::closeAndReset();
    const QString dbFile = paths::databaseFile();
    const QString pristine = dbFile + QStringLiteral(".pristine");
    // QFile::copy() does not overwrite, so a file left at this path would make it fail.
    QFile::remove(pristine);
    QFile::copy(dbFile, pristine);

    const QByteArray bytes = workbook();
    std::printf("workbook: %d rows x 8 columns, %lld bytes\n", kRows,
                static_cast<long long>(bytes.size()));

    // Read and import side by side in each round, so that both see the same load; each import
    // starts from the same 100,000 items (the store file is put back, untimed).
    auto ms = [](auto since) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
            .count();
    };
    int rowsRead = 0;
    int imported = 0;
    std::vector<double> reads;
    std::vector<double> imports;
    for (int round = 0; round < 7; ++round) {
        // The store has to be closed before its file is replaced; a connection left open would go
        // on with the old one. The next call of database() opens the restored copy.
        DatabaseHelper::closeAndReset();
        QFile::remove(dbFile);
        QFile::copy(pristine, dbFile);
        // The application has read the catalogue (its pre-fetch) before anyone imports.
        h.database()->rawQuery(QStringLiteral("SELECT * FROM items"));

        auto start = std::chrono::steady_clock::now();
        {
            XlsxReader reader(bytes);
            rowsRead = static_cast<int>(reader.readSheet(0).rows.size());
        }
        reads.push_back(ms(start));

        start = std::chrono::steady_clock::now();
        // The import gets the raw bytes and decodes them itself, so its time includes a read of
        // its own.
        imported = h.importCatalogue(bytes, false);
        imports.push_back(ms(start));
    }
    std::sort(reads.begin(), reads.end());
    std::sort(imports.begin(), imports.end());
    // Seven rounds, so index 3 of the sorted times is the true median.
    const double readMs = reads[reads.size() / 2];
    const double importMs = imports[imports.size() / 2];
    std::printf("decode: %.2f ms, %d rows; import: %.2f ms, %d rows (medians of 7 rounds)\n",
                readMs, rowsRead, importMs, imported);

    bench::metric("xlsx_read_10k_ms", readMs, "ms");
    bench::metric("import_10k_ms", importMs, "ms");
    // How many plain reads one import costs: 300 ms against 60 ms would give 5. Both come from the
    // same rounds, so a slower machine shifts it less than the two times themselves.
    bench::metric("import_read_ratio", importMs / readMs, "x");
    return 0;
}
