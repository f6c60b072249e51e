// Damaged copies of good workbooks, a bounded number of them from a fixed seed: each must read
// as rows or fail with our error, never crash, hang or leak (the test build has sanitizers).
#include <gtest/gtest.h>

#include <random>

#include "package_maker.h"
#include "services/xlsx/xlsx_error.h"
#include "services/xlsx/xlsx_writer.h"
#include "xlsx_support.h"

namespace {

// Reads everything; true when it read, false on XlsxError. Anything else fails the test.
bool readsOrRefuses(const QByteArray& bytes, const std::string& what) {
    // The constructor is inside the try as well, so a refusal on opening counts the same as one
    // while reading the sheets.
    try {
        XlsxReader reader(bytes);
        for (const XlsxSheet& s : reader.readAllSheets()) {
            // Starting at -1 makes the strict comparison also prove that the first index is not
            // negative; the columns below work the same way.
            int last = -1;
            for (const XlsxRow& r : s.rows) {
                EXPECT_GT(r.index, last) << what;
                EXPECT_LT(r.index, XlsxReader::kMaxRows) << what;
                EXPECT_FALSE(r.cells.isEmpty()) << what;
                last = r.index;
                int lastColumn = -1;
                for (const XlsxCell& c : r.cells) {
                    EXPECT_GT(c.column, lastColumn) << what;
                    EXPECT_LT(c.column, XlsxReader::kMaxColumns) << what;
                    lastColumn = c.column;
                }
            }
        }
        return true;
    } catch (const XlsxError& e) {
        EXPECT_FALSE(e.message().isEmpty()) << what;
        return false;
    } catch (const std::exception& e) {
        // Records the failure without ending the test, so the remaining copies are still tried.
        ADD_FAILURE() << what << ": unexpected " << e.what();
    }
    return false;
}

// Twenty rows of mixed Latin and Arabic text, a decimal and an integer; row i = 3 holds 3.75 and
// 3.
QByteArray ourWorkbook(bool constantMemory) {
    XlsxWriter w({.constantMemory = constantMemory});
    for (int i = 0; i < 20; ++i) {
        w.sheet("Sheet1").appendRow({XlsxValue::text(QStringLiteral("Item %1 / صنف").arg(i)),
                                     XlsxValue::decimal(i * 1.25), XlsxValue::integer(i)});
    }
    return w.encode();
}

}  // namespace

TEST(XlsxMutations, DamagedPackagesReadOrFailWithOurError) {
    const QList<std::pair<const char*, QByteArray>> seeds = {
        {"libreoffice", readFile(QStringLiteral(VELKA_FIXTURES_DIR "/xlsx/libreoffice.xlsx"))},
        {"ours", ourWorkbook(false)},
        {"ours, constant memory", ourWorkbook(true)},
    };
    // The standard fixes this generator's sequence, and the draws are reduced with % instead of a
    // library-dependent distribution, so the same seed bytes get the same damage on every run.
    std::mt19937 random(20240501);
    for (const auto& [name, seed] : seeds) {
        ASSERT_FALSE(seed.isEmpty()) << name;
        // A seed that was refused undamaged would let every damaged copy pass without testing
        // anything.
        ASSERT_TRUE(readsOrRefuses(seed, name)) << name;
        for (int i = 0; i < 300; ++i) {
            QByteArray bytes = seed;
            // One to four bytes. A position can be drawn twice and a new byte can equal the old
            // one, so a copy may stay as it was.
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int f = 0; f < flips; ++f) {
                const auto at = static_cast<qsizetype>(random() % bytes.size());
                bytes[at] = static_cast<char>(random() & 0xff);
            }
            // About one copy in ten is also cut, to a length from 0 to one less than the full
            // size, so an empty file is possible.
            if (random() % 10 == 0) bytes.truncate(static_cast<qsizetype>(random() % bytes.size()));
            // Either answer is fine here; the expectations are inside the call.
            readsOrRefuses(bytes, std::string(name) + " #" + std::to_string(i));
        }
    }
}

TEST(XlsxMutations, DamagedPartsReadOrFailWithOurError) {
    // Stored parts, so that the damage reaches the XML and the cell decoding.
    const QString sheet = worksheetXml(QStringLiteral(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>6901234567890</v></c><c r=\"B2\" t=\"inlineStr\"><is><r>"
        "<t>Cola</t></r><r><t> 330</t></r></is></c><c r=\"C2\"><v>2.5</v></c><c r=\"D2\" "
        "t=\"b\"><v>1</v></c><c r=\"E2\" t=\"str\"><f>A1</f><v>x_x000D_</v></c></row>"
        "<row r=\"9\"><c r=\"XFD9\" t=\"e\"><v>#N/A</v></c></row>"));
    const QString strings = QStringLiteral(
        "<si><t>Barcode</t></si><si><r><t>Item</t></r><rPh><t>ph</t></rPh><r><t> Name</t></r>"
        "</si>");
    // Markup, digits, letters of references and cell types, pieces of the _xHHHH_ escape, and a
    // control character that XML 1.0 forbids.
    const QString interesting = QStringLiteral("<>&\"/=0912AZXFDx_ rvt;#!\x01");
    std::mt19937 random(7);
    // The text is a copy, so the good original survives, while the generator is shared and moves
    // on from call to call. Three edits remove at most 36 characters, less than either text holds,
    // so no modulus is zero.
    auto mutate = [&](QString text) {
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const auto at = static_cast<qsizetype>(random() % text.size());
            switch (random() % 3) {
                case 0:
                    text[at] = interesting[static_cast<qsizetype>(random() % interesting.size())];
                    break;
                case 1:
                    text.remove(at, 1 + static_cast<qsizetype>(random() % 12));
                    break;
                default:
                    // Repeats up to eight characters from elsewhere in the text, which can double
                    // half a tag or an attribute.
                    text.insert(at, text.mid(static_cast<qsizetype>(random() % text.size()), 8));
                    break;
            }
        }
        return text;
    };
    int read = 0;
    for (int i = 0; i < 600; ++i) {
        WorkbookParts parts;
        parts.method = 0;
        // Even rounds damage the sheet and odd ones the strings, 300 each; the other part stays
        // good, so a failure points at one of them.
        const bool damageSheet = i % 2 == 0;
        parts.sheets = {{"Sheet1", damageSheet ? mutate(sheet) : sheet}};
        parts.sharedStrings = damageSheet ? strings : mutate(strings);
        parts.hasSharedStrings = true;
        if (readsOrRefuses(makeWorkbook(parts), "part #" + std::to_string(i))) ++read;
    }
    // Some damage leaves a readable file: the loop reaches the cell decoding, not only the
    // XML parser's first complaint.
    EXPECT_GT(read, 20);
}
