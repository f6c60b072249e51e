/*
 * Gives hand-built packages to the workbook reader and checks the text of the cells, the order of
 * the sheets and the exact wording of refusals. Plain cases wrap some rows with makeSheet; cases
 * about relationships, part names or namespaces spell out each entry for makeZip. Results are
 * compared as lists such as A1=1, and refusals as the message readError returns. The tests share
 * constants but no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "package_maker.h"
#include "services/xlsx/xlsx_error.h"
#include "services/xlsx/xlsx_reader.h"
#include "xlsx_support.h"

namespace {

// Two namespaces that are easy to mix up: this one starts the relationship types and qualifies
// r:id in the workbook, while kPkg is the namespace of the relationship parts themselves.
const QString kRel =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPkg = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// Both values go into one arg call, which fills the places in a single pass, so a percent sign and
// digit inside the body would not be taken for a place. Callers fill in their own places first.
QByteArray relsXml(const QString& body) {
    return QStringLiteral("<?xml version=\"1.0\"?><Relationships xmlns=\"%1\">%2</Relationships>")
        .arg(kPkg, body)
        .toUtf8();
}

}  // namespace

TEST(XlsxReader, TurnsEveryKindOfValueIntoText) {
    // Cells refer to these by position from zero: A2 to D2 take strings 0 to 3. In the third,
    // _x000D_ becomes a carriage return and _x005F_ an underscore. The x0041_ after it then stays
    // as text, because the result is not decoded a second time; otherwise the cell would end in A.
    const QString strings = QStringLiteral(
        "<si><t>Plain</t></si>"
        // Rich text: runs joined, the phonetic run left out.
        "<si><r><rPr><b/></rPr><t>Bold</t></r><r><t xml:space=\"preserve\"> tail</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>"
        "<si><t>a_x000D_b_x005F_x0041_</t></si>"
        "<si><t></t></si>");
    // The first row is about number formatting. Values pass through a double: 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so it reads as ...992, while 0.30000000000000004 keeps
    // all seventeen digits. The thirteen-digit barcode must not turn into an exponent, -0 loses
    // its sign and 100.0 its fraction.
    const QString data = QStringLiteral(
        "<row r=\"1\">"
        "<c r=\"A1\"><v>1</v></c>"
        "<c r=\"B1\"><v>12.5</v></c>"
        "<c r=\"C1\"><v>6901234567890</v></c>"
        "<c r=\"D1\"><v>1E+20</v></c>"
        "<c r=\"E1\"><v>-0</v></c>"
        "<c r=\"F1\"><v>0.30000000000000004</v></c>"
        "<c r=\"G1\"><v>9007199254740993</v></c>"
        "<c r=\"H1\"><v>100.0</v></c>"
        "</row>"
        "<row r=\"2\">"
        "<c r=\"A2\" t=\"s\"><v>0</v></c>"
        "<c r=\"B2\" t=\"s\"><v>1</v></c>"
        "<c r=\"C2\" t=\"s\"><v>2</v></c>"
        "<c r=\"D2\" t=\"s\"><v>3</v></c>"
        "<c r=\"E2\" t=\"inlineStr\"><is><r><t>In</t></r><r><t>line</t></r></is></c>"
        "<c r=\"F2\" t=\"str\"><f>A2&amp;\"!\"</f><v>Plain!</v></c>"
        "<c r=\"G2\"><f>1+1</f><v>2</v></c>"
        "<c r=\"H2\"><f>1+2</f></c>"
        "<c r=\"I2\" s=\"3\"/>"
        "</row>"
        "<row r=\"3\">"
        "<c r=\"A3\" t=\"b\"><v>1</v></c>"
        "<c r=\"B3\" t=\"b\"><v>0</v></c>"
        "<c r=\"C3\" t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"D3\" t=\"d\"><v>2024-05-01T10:00:00</v></c>"
        "<c r=\"E3\" t=\"inlineStr\"><is><t>تفاح طازج</t></is></c>"
        "</row>");
    // D2 is listed with empty text because its shared string exists and is empty. H2, a formula
    // without a cached result, and I2, which has only a style, hold no value and are missing.
    // Booleans read as 1 and 0, while the error and the date keep the text of the file.
    EXPECT_EQ(describeFirstSheet(makeSheet(data, strings)), QStringList({"A1=1",
                                                                         "B1=12.5",
                                                                         "C1=6901234567890",
                                                                         "D1=1e+20",
                                                                         "E1=0",
                                                                         "F1=0.30000000000000004",
                                                                         "G1=9007199254740992",
                                                                         "H1=100",
                                                                         "A2=Plain",
                                                                         "B2=Bold tail",
                                                                         "C2=a\rb_x0041_",
                                                                         "D2=",
                                                                         "E2=Inline",
                                                                         "F2=Plain!",
                                                                         "G2=2",
                                                                         "A3=1",
                                                                         "B3=0",
                                                                         "C3=#DIV/0!",
                                                                         "D3=2024-05-01T10:00:00",
                                                                         "E3=تفاح طازج"}));
}

TEST(XlsxReader, KeepsGapsSparseAndNumbersCellsWithoutReferences) {
    // A cell without a reference takes the column after the one before it, so the cell after C3 is
    // D3. A row without a number follows the previous row, here as row 4, and its first cell
    // starts at A. The last cell is the far corner of a sheet: row 1,048,576 and column 16,384.
    const QString data = QStringLiteral(
        "<row r=\"3\"><c r=\"C3\"><v>1</v></c><c><v>2</v></c></row>"
        "<row><c><v>3</v></c><c r=\"E4\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
        "<row r=\"6\"><c r=\"B6\" s=\"1\"/></row>"  // no value: the row is not kept
        "<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>");
    XlsxReader reader(makeSheet(data));
    const XlsxSheet sheet = reader.readSheet(0);
    EXPECT_EQ(describe(sheet), QStringList({"C3=1", "D3=2", "A4=3", "E4=x", "XFD1048576=7"}));
    // Stops the test here if the count is wrong, since the lines below index into the rows.
    ASSERT_EQ(sheet.rows.size(), 3);
    // Indexes count from zero, so the row numbered 3 has index 2. The width is the last used
    // column plus one: D has index 3, which gives 4 although the row holds two cells. A gap inside
    // the row and a column past its end both answer nullopt.
    const XlsxRow& third = sheet.rows[0];
    EXPECT_EQ(third.index, 2);
    EXPECT_EQ(third.width(), 4);
    EXPECT_EQ(third.value(2), QString("1"));
    EXPECT_EQ(third.value(0), std::nullopt);
    EXPECT_EQ(third.value(9), std::nullopt);
    EXPECT_EQ(sheet.rows[2].index, 1048575);
    // One cell is held for a row that reaches column 16,384: gaps take no entries, so a far
    // reference does not fill the row.
    EXPECT_EQ(sheet.rows[2].cells.size(), 1);
}

TEST(XlsxReader, TakesSheetOrderFromTheWorkbookAndMatchesPartNamesWithoutCase) {
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    // Sheet ids, relationship ids and part numbers all disagree with the order listed here.
    // Sorting by any of them would put Old before Prices.
    const QByteArray workbook =
        QStringLiteral(
            "<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>"
            "<sheet name=\"Prices\" sheetId=\"2\" r:id=\"rId7\"/>"
            "<sheet name=\"Chart\" sheetId=\"3\" r:id=\"rId8\"/>"
            "<sheet name=\"Old\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
            .arg(ns, kRel)
            .toUtf8();
    // One target is relative to the folder of the workbook part and another starts with a slash,
    // which counts from the root of the package. Both have to lead to a part below xl/worksheets.
    const QByteArray rels = relsXml(
        QStringLiteral("<Relationship Id=\"rId1\" Type=\"%1/worksheet\" Target=\"worksheets/"
                       "sheet1.xml\"/>"
                       "<Relationship Id=\"rId7\" Type=\"%1/worksheet\" Target=\"/xl/worksheets/"
                       "sheet2.xml\"/>"
                       "<Relationship Id=\"rId8\" Type=\"%1/chartsheet\" Target=\"chartsheets/"
                       "sheet1.xml\"/>")
            .arg(kRel));
    // The case differs at each step: this target says XL/Book.xml, the entry is xl/book.xml and
    // its relationships are under BOOK.xml.rels. A lookup that minded case would fail at the first
    // step.
    const QByteArray root =
        relsXml(QStringLiteral("<Relationship Id=\"r\" Type=\"%1/officeDocument\" "
                               "Target=\"XL/Book.xml\"/>")
                    .arg(kRel));
    // Sheet2 is stored and the other entries are deflated, so the method has to be taken from each
    // entry. No chart part is included.
    const QByteArray zip = makeZip({
        {"_rels/.rels", root},
        {"xl/book.xml", workbook},
        {"xl/_rels/BOOK.xml.rels", rels},
        {"xl/worksheets/sheet1.xml",
         worksheetXml("<row><c t=\"inlineStr\"><is><t>old</t></is></c></row>").toUtf8()},
        {"XL/Worksheets/Sheet2.XML",
         worksheetXml("<row><c t=\"inlineStr\"><is><t>new</t></is></c></row>").toUtf8(), 0},
    });
    XlsxReader reader(zip);
    EXPECT_EQ(reader.sheetNames(), QStringList({"Prices", "Chart", "Old"}));
    const QList<XlsxSheet> sheets = reader.readAllSheets();
    // The chart keeps its place as a sheet without rows, so positions here match those in
    // sheetNames.
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(describe(sheets[0]), QStringList({"A1=new"}));
    EXPECT_TRUE(sheets[1].rows.isEmpty());
    EXPECT_EQ(describe(sheets[2]), QStringList({"A1=old"}));
}

TEST(XlsxReader, ReadsStrictWorkbooks) {
    // Strict workbooks use other namespaces for the same elements, and here the elements also
    // carry a prefix. The reader has to match namespace and local name: comparing the tag as
    // written, such as x:sheet, would find nothing. The relationship parts keep the usual package
    // namespace, so relsXml serves here too.
    const QString ns = QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main");
    const QString rel = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");
    const QByteArray zip = makeZip({
        {"_rels/.rels", relsXml(QStringLiteral("<Relationship Id=\"a\" Type=\"%1/officeDocument\" "
                                               "Target=\"xl/workbook.xml\"/>")
                                    .arg(rel))},
        {"xl/workbook.xml",
         QStringLiteral("<x:workbook xmlns:x=\"%1\" xmlns:r=\"%2\"><x:sheets><x:sheet "
                        "name=\"Strict\" sheetId=\"1\" r:id=\"s1\"/></x:sheets></x:workbook>")
             .arg(ns, rel)
             .toUtf8()},
        {"xl/_rels/workbook.xml.rels",
         relsXml(QStringLiteral("<Relationship Id=\"s1\" Type=\"%1/worksheet\" "
                                "Target=\"worksheets/sheet1.xml\"/>"
                                "<Relationship Id=\"s2\" Type=\"%1/sharedStrings\" "
                                "Target=\"sharedStrings.xml\"/>")
                     .arg(rel))},
        {"xl/sharedStrings.xml",
         QStringLiteral("<x:sst xmlns:x=\"%1\"><x:si><x:t>strict text</x:t></x:si></x:sst>")
             .arg(ns)
             .toUtf8()},
        {"xl/worksheets/sheet1.xml",
         QStringLiteral("<x:worksheet xmlns:x=\"%1\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" "
                        "t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\"><x:v>2.25</x:v></x:c></x:row>"
                        "</x:sheetData></x:worksheet>")
             .arg(ns)
             .toUtf8()},
    });
    XlsxReader reader(zip);
    EXPECT_EQ(reader.sheetNames(), QStringList({"Strict"}));
    EXPECT_EQ(describe(reader.readSheet(0)), QStringList({"A1=strict text", "B1=2.25"}));
}

TEST(XlsxReader, AnEmptyWorkbookHasNoSheets) {
    // The workbook part exists and its sheet list is empty, which is not an error. A package with
    // no workbook part at all is refused in the next test.
    XlsxReader reader(makeWorkbook({}));
    EXPECT_TRUE(reader.sheetNames().isEmpty());
    EXPECT_TRUE(reader.readAllSheets().isEmpty());
}

// Hostile and broken files: each is refused with a reason, nothing else.
TEST(XlsxReader, RefusesBadFilesWithAReason) {
    // A readable workbook that is cut in half below and later measured against the input limit, so
    // those refusals come from the cut and the limit alone.
    const QByteArray good = makeSheet(QStringLiteral("<row><c><v>1</v></c></row>"));
    // Two MiB of spaces are allowed between the tags and pack to very little; the part limit
    // further down is tried with them.
    const QString bombData = worksheetXml(QString(2 * 1024 * 1024, u' '));

    // Small on purpose: the entity would grow to only 24 characters. The expected message is about
    // the document type, so the refusal does not depend on how far entities expand.
    const QString lol = QStringLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
        "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><worksheet xmlns=\"http://schemas."
        "openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row><c t=\"inlineStr\"><is>"
        "<t>&lol2;</t></is></c></row></sheetData></worksheet>");
    WorkbookParts entities;
    entities.sheets = {{"Sheet1", lol}};

    WorkbookParts deflate64;
    deflate64.sheets = {{"Sheet1", worksheetXml("<row><c><v>1</v></c></row>")}};
    // Only the worksheet gets this method; the workbook parts stay deflated, so the reader gets as
    // far as the sheet and can name it in the message.
    deflate64.sheetMethod = 9;

    // Only the flag is set and the data is ordinary deflate, so the refusal has to come from the
    // flag and not from failing to unpack.
    const QList<ZipEntry> encrypted = {
        {"xl/workbook.xml", "<workbook/>", 8, true},
    };
    // The header claims 4 bytes while the data unpacks to 11. The checksum is right, so the length
    // is the only thing wrong with the entry.
    const QByteArray oversized = makeZip({
        {"xl/workbook.xml", "<workbook/>", 8, false, 4},
    });

    // The whole message is compared, including the cell, row or part it names. String indexes
    // count from zero, so index 1 in a table of one is already past the end. A bare row after the
    // last one counts as row 1,048,577 and is refused although it is empty. The truncated file has
    // lost its tail, where a zip keeps its directory, hence that wording.
    struct Case {
        const char* what;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"plain text", "Item,Price\nTea,2\n", "The file is not an Excel workbook (.xlsx)."},
        {"an old or encrypted container", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
         "The workbook is encrypted or in the old Excel 97-2003 format; save it as an .xlsx "
         "workbook without a password and try again."},
        {"truncated", good.left(good.size() / 2),
         "The file is damaged or incomplete (no zip directory)."},
        {"a zip without a workbook", makeZip({{"content.xml", "<office:document/>"}}),
         "The file is not an Excel workbook (.xlsx)."},
        {"a bad string index",
         makeSheet("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c></row>", "<si><t>only</t></si>"),
         "Cell B2 of the sheet \"Sheet1\" refers to shared text 1, but the workbook holds 1."},
        {"a negative string index", makeSheet("<row><c t=\"s\"><v>-1</v></c></row>"),
         "Cell A1 of the sheet \"Sheet1\" refers to shared text -1, but the workbook holds 0."},
        {"entities", makeWorkbook(entities),
         "The workbook part xl/worksheets/sheet1.xml declares a document type, which workbooks "
         "never do; it was not read."},
        {"a column beyond XFD", makeSheet("<row><c r=\"XFE1\"><v>1</v></c></row>"),
         "The sheet \"Sheet1\" has a cell beyond its last column (XFD): XFE1."},
        {"a row beyond the last", makeSheet("<row r=\"1048577\"><c><v>1</v></c></row>"),
         "The sheet \"Sheet1\" has a cell beyond its last row (1,048,576): row 1048577."},
        {"a row after the last", makeSheet("<row r=\"1048576\"><c><v>1</v></c></row><row/>"),
         "The sheet \"Sheet1\" has a cell beyond its last row (1,048,576): row 1048577."},
        {"rows out of order", makeSheet("<row r=\"5\"><c><v>1</v></c></row><row r=\"2\"/>"),
         "The sheet \"Sheet1\" has its rows out of order (row 2 after row 5)."},
        {"cells out of order",
         makeSheet("<row r=\"2\"><c r=\"C2\"><v>1</v></c><c r=\"A2\"><v>1"
                   "</v></c></row>"),
         "The sheet \"Sheet1\" has its cells out of order in row 2."},
        {"a reference without a row", makeSheet("<row><c r=\"AB\"><v>1</v></c></row>"),
         "The sheet \"Sheet1\" has an unreadable cell reference: AB."},
        {"deflate64", makeWorkbook(deflate64),
         "The workbook part xl/worksheets/sheet1.xml is packed with compression method 9, which "
         "is not supported."},
        {"an encrypted entry", makeZip(encrypted),
         "The workbook is encrypted; save it without a password and try again."},
        {"a part longer than its header says", oversized,
         "The file is damaged or incomplete (xl/workbook.xml)."},
        {"not XML", makeZip({{"xl/workbook.xml", "<workbook><sheets></workbook>"}}),
         "The workbook part xl/workbook.xml is not valid XML: mismatched tag (line 1)."},
        {"a sheet without its part",
         makeZip({{"xl/workbook.xml",
                   QStringLiteral("<workbook xmlns:r=\"%1\"><sheets><sheet name=\"Gone\" "
                                  "r:id=\"rId1\"/></sheets></workbook>")
                       .arg(kRel)
                       .toUtf8()}}),
         "The workbook lists the sheet \"Gone\" but does not hold it."},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the label tells which one failed.
    for (const Case& c : cases) {
        EXPECT_EQ(readError(c.bytes), c.error) << c.what;
    }

    // The limits: the unpacked size is counted, whatever the header claims.
    XlsxReadLimits small;
    // Half of what the sheet unpacks to, so unpacking has to stop part of the way through.
    small.maxPartBytes = 1024 * 1024;
    WorkbookParts bomb;
    bomb.sheets = {{"Sheet1", bombData}};
    const QByteArray bombZip = makeWorkbook(bomb);
    // Shows that the package itself is tiny, so the refusal below cannot come from the limit on
    // the input size.
    EXPECT_LT(bombZip.size(), 20 * 1024);
    EXPECT_EQ(readError(bombZip, small),
              "The workbook part xl/worksheets/sheet1.xml is larger than 1 MiB once unpacked.");
    XlsxReadLimits tiny;
    // One byte less than the file, the closest limit that still refuses it. It is far below one
    // MiB, so the message shows it as 0.
    tiny.maxInputBytes = good.size() - 1;
    EXPECT_EQ(readError(good, tiny),
              "The file is larger than 0 MiB, too large for a workbook of this kind.");
    // One byte over the default limit. The content is no zip at all, yet the message is about the
    // size, so the size is checked before the content is looked at.
    EXPECT_EQ(readError(QByteArray(64 * 1024 * 1024 + 1, 'P')),
              "The file is larger than 64 MiB, too large for a workbook of this kind.");
}
