// Workbooks of other makers read by ours, and ours read by them.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "support/openpyxl.h"
#include "services/xlsx/xlsx_writer.h"
#include "xlsx_support.h"

TEST(XlsxOtherMakers, ReadsLibreOfficeWorkbooks) {
    // Made by tests/fixtures/xlsx/make_fixtures.sh: rich runs in shared strings, a formula
    // string result (t="str"), a cached formula number, booleans as numbers, empty rows.
    XlsxReader reader(readFile(QStringLiteral(VELKA_FIXTURES_DIR "/xlsx/libreoffice.xlsx")));
    // The names follow the order of the sheets in the workbook, the same order as the list of
    // sheets read below.
    EXPECT_EQ(reader.sheetNames(), QStringList({"Catalogue", "Notes"}));
    const QList<XlsxSheet> sheets = reader.readAllSheets();
    ASSERT_EQ(sheets.size(), 2);
    // A cell without a value is left out instead of listed with empty text, so a gap shows as a
    // missing reference: there is no A3, no F6 and nothing from rows 4 and 5.
    EXPECT_EQ(describe(sheets[0]), QStringList({"A1=Barcode / باركود",
                                                "B1=Item Name / اسم المنتج",
                                                "C1=Price / السعر",
                                                "D1=Cost / التكلفة",
                                                "E1=Current Stock / المخزون الحالي",
                                                "F1=Category / الفئة",
                                                "G1=Is Weight Item / ميزان (1/0)",
                                                "A2=6901234567890",
                                                "B2=Cola 330 ml",
                                                "C2=2.5",
                                                "D2=1.2",
                                                "E2=100",
                                                "F2=Beverages",
                                                "G2=0",
                                                "B3=Fresh Apple / تفاح طازج",
                                                "C3=8",
                                                "D3=3.5",
                                                "E3=50",
                                                "F3=Fruits & Veggies",
                                                "G3=1",
                                                "A6=8801234567891",
                                                "B6=Potato Chips / رقائق البطاطس",
                                                "C6=5",
                                                "D6=2",
                                                "E6=0.1",
                                                "G6=0"}));
    EXPECT_EQ(describe(sheets[1]), QStringList({"A1=second sheet", "B1=-12.75"}));
}

// The script moves its second sheet to the front before saving, so the order expected is that of
// the saved workbook and not that of creation.
TEST(XlsxOtherMakers, ReadsOpenpyxlWorkbooks) {
    // Removes the folder with the workbook at the end of the test, so it has to outlive the script
    // and the read.
    QTemporaryDir dir;
    const QString path = dir.filePath("openpyxl.xlsx");
    // The barcode is given once as text and once as a number, and both must read as the same
    // thirteen digits. True and False are expected as 1 and 0, and the jump to row 10 leaves rows
    // 4 to 9 without cells.
    runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
first = wb.active
first.title = "Menu"
first.append(["Barcode", "Item Name", "Price", "Flag"])
first.append(["6901234567890", "Tea / شاي", 2.5, True])
first.append([6901234567890, "Apple", 8, False])
first["B10"] = "far down"
first["C10"] = "=1+1"
first["D10"] = -0.125
second = wb.create_sheet("Later")
second["A1"] = 1e20
second["B1"] = "x_x0041_y"
wb.move_sheet("Later", offset=-1)
wb.save(sys.argv[1])
)"),
              {path});
    XlsxReader reader(readFile(path));
    EXPECT_EQ(reader.sheetNames(), QStringList({"Later", "Menu"}));
    const QList<XlsxSheet> sheets = reader.readAllSheets();
    ASSERT_EQ(sheets.size(), 2);
    // openpyxl does not escape a literal _xHHHH_, so the text reads as Excel would read it.
    EXPECT_EQ(describe(sheets[0]), QStringList({"A1=1e+20", "B1=xAy"}));
    // openpyxl writes formulas without a cached value: that cell has none.
    EXPECT_EQ(describe(sheets[1]),
              QStringList({"A1=Barcode", "B1=Item Name", "C1=Price", "D1=Flag", "A2=6901234567890",
                           "B2=Tea / شاي", "C2=2.5", "D2=1", "A3=6901234567890", "B3=Apple", "C3=8",
                           "D3=0", "B10=far down", "D10=-0.125"}));
}

// Our own reader turns values into text, so it cannot show whether a number was written as a
// number. openpyxl reports a type with each value, and a price stored as text would fail here.
TEST(XlsxOtherMakers, OpenpyxlReadsOurWorkbooksWithTheirTypes) {
    // Escaped texts (_xHHHH_) are left out: openpyxl 3.0 does not decode them; our own round
    // trip covers them.
    QTemporaryDir dir;
    // The expected cells are the same for both modes of the writer: constant memory may change how
    // the file is made, not what it holds.
    for (bool constantMemory : {false, true}) {
        XlsxWriter w({.constantMemory = constantMemory});
        // The empty value keeps its place, so the text after it must land in the fifth column. The
        // spaces around that text are part of the value and have to survive the XML.
        w.sheet("Report").appendRow({XlsxValue::text("Item / الصنف"), XlsxValue::decimal(12.5),
                                     XlsxValue::integer(7), XlsxValue(),
                                     XlsxValue::text("  spaced  ")});
        // Asking for the sheet again continues it, so this becomes its second row. It has three
        // cells while the sheet is five wide, hence the two trailing none entries expected below.
        w.sheet("Report").appendRow(
            {XlsxValue::text("6901234567890"), XlsxValue::decimal(0.1), XlsxValue::integer(-2)});
        // Ten significant digits, exact in binary: a writer that kept six would give 1.23457e+06
        // and fail the comparison.
        w.sheet("Second").appendRow({XlsxValue::decimal(1234567.875)});
        // Each mode gets its own file name, so the second round cannot read the workbook of the
        // first.
        const QString path = dir.filePath(QStringLiteral("ours%1.xlsx").arg(constantMemory));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(w.encode());
        // Closing flushes the buffered bytes; openpyxl, which opens the file by its path, could
        // otherwise see an incomplete one.
        f.close();

        const QJsonObject got = openpyxlCells(path);
        const QJsonObject want = QJsonDocument::fromJson(R"({
            "sheets": ["Report", "Second"],
            "Report": [[["str", "Item / الصنف"], ["float", 12.5], ["int", 7], ["none", null],
                        ["str", "  spaced  "]],
                       [["str", "6901234567890"], ["float", 0.1], ["int", -2], ["none", null],
                        ["none", null]]],
            "Second": [[["float", 1234567.875]]]})")
                                     .object();
        // Qt keeps the keys of a JSON object sorted, so the compact texts are equal whenever the
        // contents are, and a failure prints both in full.
        EXPECT_EQ(QJsonDocument(got).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(want).toJson(QJsonDocument::Compact).toStdString())
            << constantMemory;
    }
}
