/*
 * Checks the xlsx writer by round trip: workbooks are built in memory, encoded to bytes and read
 * back through XlsxReader, then compared as "A1=text" strings or as raw cell texts. Several tests
 * repeat the same content with constantMemory off and on, because both modes must read back alike.
 * Refusals are checked by the message of the error that appErrorOf catches. Encoding is the last
 * step for a writer, since it can be encoded once only.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>

#include "services/xlsx/xlsx_error.h"
#include "services/xlsx/xlsx_writer.h"
#include "support/await.h"
#include "support/db_support.h"
#include "xlsx_support.h"

namespace {

// The default XlsxValue in fourth place leaves a gap, so as row 2 this reads back as A2 to C2 and
// E2 to G2, with no D2. 6901234567890 does not fit in 32 bits.
QList<XlsxValue> mixedRow() {
    return {XlsxValue::text("Tea / شاي"), XlsxValue::decimal(12.5),
            XlsxValue::integer(42),       XlsxValue(),
            XlsxValue::decimal(0.1),      XlsxValue::integer(6901234567890),
            XlsxValue::decimal(-3.0)};
}

// The last append goes back to the first sheet after another one was created, which has to work in
// constantMemory mode too. "SALES" finds "Sales", so the row becomes A3 there and the first
// spelling stays.
QByteArray writeMixed(bool constantMemory) {
    XlsxWriter w({.constantMemory = constantMemory});
    w.sheet("Sales").appendRow({XlsxValue::text("Name"), XlsxValue::text("Price")});
    w.sheet("Sales").appendRow(mixedRow());
    w.sheet("Empty sheet");
    w.sheet("SALES").appendRow({XlsxValue::text("last")});  // names compare without case
    return w.encode();
}

}  // namespace

TEST(XlsxWriter, WritesSheetsByNameAndReadsBackInBothModes) {
    for (bool constantMemory : {false, true}) {
        XlsxReader reader(writeMixed(constantMemory));
        EXPECT_EQ(reader.sheetNames(), QStringList({"Sales", "Empty sheet"})) << constantMemory;
        const QList<XlsxSheet> sheets = reader.readAllSheets();
        ASSERT_EQ(sheets.size(), 2);
        EXPECT_EQ(describe(sheets[0]),
                  QStringList({"A1=Name", "B1=Price", "A2=Tea / شاي", "B2=12.5", "C2=42", "E2=0.1",
                               "F2=6901234567890", "G2=-3", "A3=last"}))
            << constantMemory;
        EXPECT_TRUE(sheets[1].rows.isEmpty());
    }
    // A workbook without sheets still opens: one empty "Sheet1".
    XlsxWriter empty;
    EXPECT_EQ(XlsxReader(empty.encode()).sheetNames(), QStringList({"Sheet1"}));
}

TEST(XlsxWriter, TextsReadBackAsWrittenWithinTheCellLimit) {
    // A cell holds at most 32,767 UTF-16 units, so 40,000 x's come back as 32,767. In the second
    // text 32,766 a's leave room for one unit; the apple needs two, so it goes, and the z after it
    // as well.
    const QString longText = QString(40000, u'x');
    // A surrogate pair that would straddle the limit is dropped whole.
    const QString straddling = QString(32766, u'a') + QStringLiteral("\U0001F34E") + u'z';
    // Xlsx spells some control characters as _xHHHH_. A text that already looks like that must be
    // escaped itself, or _x0041_ would read back as "A".
    const QStringList texts = {
        QStringLiteral("tab\tnew\nline\rreturn"),
        QStringLiteral("ctl\x01\x1f end"),
        QString(QStringLiteral("nul")) + QChar(u'\0') + QStringLiteral("after"),
        QStringLiteral("literal _x0041_ and _x005F_ and _xZZZZ_"),
        QStringLiteral("<&>\"'"),
        QStringLiteral("Apple 🍎 / تفاح"),
        QStringLiteral("  spaced  "),
    };
    for (bool constantMemory : {false, true}) {
        XlsxWriter w({.constantMemory = constantMemory});
        XlsxWriter::Sheet& s = w.sheet("T");
        for (const QString& t : texts) s.appendRow({XlsxValue::text(t)});
        s.appendRow({XlsxValue::text(longText), XlsxValue::text(straddling)});
        XlsxReader reader(w.encode());
        const XlsxSheet sheet = reader.readSheet(0);
        // Stops the test on a wrong count, because the loop below indexes rows by position.
        ASSERT_EQ(sheet.rows.size(), texts.size() + 1);
        for (int i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(sheet.rows[i].value(0), texts[i]) << i << " " << constantMemory;
        }
        EXPECT_EQ(sheet.rows.back().value(0), QString(32767, u'x'));
        EXPECT_EQ(sheet.rows.back().value(1), QString(32766, u'a'));
    }
}

TEST(XlsxWriter, RefusesWhatTheFormatCannotHold) {
    XlsxWriter w({.constantMemory = true});
    XlsxWriter::Sheet& s = w.sheet("Big");
    // Rows without cells count towards the limit too, so the sheet can be filled without any data.
    for (qint64 i = 0; i < XlsxWriter::kMaxRows; ++i) s.appendRow({});
    EXPECT_EQ(s.rowCount(), 1048576);
    EXPECT_EQ(appErrorOf([&] { s.appendRow({XlsxValue::integer(1)}); }),
              "The sheet \"Big\" cannot hold more than 1,048,576 rows; choose a shorter period.");
    EXPECT_EQ(appErrorOf([&] { w.sheet("Wide").appendRow(QList<XlsxValue>(16385)); }),
              "The sheet \"Wide\" cannot hold more than 16,384 columns.");

    // These break different rules: empty, a slash, square brackets, apostrophes at the ends, and
    // 35 characters where 31 is the most. Only the start of the message is compared.
    for (const char* bad : {"", "a/b", "[x]", "'quoted'", "a name longer than thirty-one chars"}) {
        EXPECT_TRUE(appErrorOf([&] { w.sheet(QString::fromUtf8(bad)); })
                        .startsWith(QStringLiteral("The sheet name \"%1\" cannot be used: ")
                                        .arg(QString::fromUtf8(bad))))
            << bad;
    }
    // A non-finite decimal leaves its cell empty; the workbook still encodes.
    w.sheet("Odd").appendRow({XlsxValue::decimal(std::nan("")), XlsxValue::decimal(1.5)});
    const QByteArray bytes = w.encode();
    XlsxReader reader(bytes);
    // Index 2, because "Wide" was created before its row was refused and keeps its place after
    // "Big", while the refused names added no sheet.
    EXPECT_EQ(describe(reader.readSheet(2)), QStringList({"B1=1.5"}));
    EXPECT_EQ(appErrorOf([&] { w.encode(); }), "The workbook was already encoded.");
}

TEST(XlsxWriter, EncodesInTheBackgroundAndReportsFailures) {
    const QByteArray bytes = await(encodeXlsxInBackground(
        [](XlsxWriter& w) { w.sheet("Sheet1").appendRow({XlsxValue::text("ok")}); }));
    EXPECT_EQ(describeFirstSheet(bytes), QStringList({"A1=ok"}));
    // The error is raised while the callback fills the writer and must still reach the caller
    // through await. The expected start is 31 characters long, hence left(31).
    EXPECT_EQ(appErrorOf([] {
                  await(encodeXlsxInBackground([](XlsxWriter& w) { w.sheet("a:b"); }));
              }).left(31),
              "The sheet name \"a:b\" cannot be ");
}

// Qt takes the numeric locale from the environment; under a comma-decimal one the C library
// prints 12,5, which no spreadsheet reads. The writer must still write 12.5.
TEST(XlsxWriter, WritesPointDecimalsUnderACommaDecimalLocale) {
    QTemporaryDir locales;
    const QByteArray name = "de_DE.UTF-8";
    // Copied into a string because later setlocale calls may overwrite the returned buffer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, name.constData())) {
        // Not installed: build it into a folder of our own and point the C library there.
        const int rc = QProcess::execute(
            "localedef",
            {"-i", "de_DE", "-f", "UTF-8", locales.filePath(QString::fromLatin1(name))});
        // A negative result means the tool did not start or crashed. Other exit codes go on, and
        // the setlocale call below decides.
        if (rc < 0) GTEST_SKIP() << "localedef is not available";
        qputenv("LOCPATH", QFile::encodeName(locales.path()));
        ASSERT_NE(std::setlocale(LC_NUMERIC, name.constData()), nullptr)
            << "could not make the de_DE locale";
    }
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 12.5);
    // Proves the comma locale is in force; otherwise the checks below would pass without testing
    // anything.
    ASSERT_STREQ(printed, "12,5") << "the locale does not use a decimal comma";

    XlsxWriter normal;
    normal.sheet("S").appendRow(
        {XlsxValue::decimal(12.5), XlsxValue::decimal(0.75), XlsxValue::integer(3)});
    const QByteArray a = normal.encode();
    XlsxWriter streaming({.constantMemory = true});
    streaming.sheet("S").appendRow(
        {XlsxValue::decimal(12.5), XlsxValue::decimal(0.75), XlsxValue::integer(3)});
    const QByteArray b = streaming.encode();

    // The locale is process-wide, so it is put back once both workbooks are encoded.
    std::setlocale(LC_NUMERIC, saved.c_str());
    qunsetenv("LOCPATH");
    for (const QByteArray& bytes : {a, b}) {
        EXPECT_EQ(describeFirstSheet(bytes), QStringList({"A1=12.5", "B1=0.75", "C1=3"}));
    }
}
