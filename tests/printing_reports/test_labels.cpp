#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStandardPaths>

#include "models/app_error.h"
#include "printing/raster_decode.h"
#include "services/printing/code128.h"
#include "services/printing/installed_printer_transport.h"
#include "services/printing/label_renderer.h"
#include "services/printing/print_service.h"
#include "support/await.h"
#include "support/print_stand_ins.h"
#include "support/temp_env.h"
#include "zxing_read.h"

namespace {

// The explicit lengths matter for kCut: its last byte is zero, and a length taken from the C
// string would drop it. Both sequences frame each copy in a network job, so decodeCopies looks for
// them at the two ends of a copy.
const QByteArray kInit("\x1B\x40", 2);
const QByteArray kCut("\x1D\x56\x42\x00", 4);
// Failures are logged as this prefix followed directly by the reason, so tests can compare a whole
// line or just its start.
const QString kFailure = QStringLiteral("Failed to print barcode label physically: ");

// The five characters of the default code fix the bar geometry the tests expect. Passing
// std::nullopt gives an item with no barcode at all, which is distinct from passing a null or
// blank string.
Item shawarma(std::optional<QString> barcode = QStringLiteral("12345")) {
    Item item(1, QStringLiteral("Chicken Shawarma"), 7.5, 3.0);
    item.barcode = std::move(barcode);
    return item;
}

// The sticker size stays at the configuration's defaults, which come out as 400 x 240 dots. The
// receipt address matters as the fallback when the label address is empty.
AppConfig labelConfig(const QString& labelPrinter, const QString& receiptPrinter = QString()) {
    AppConfig c;
    c.restaurant_name = QStringLiteral("Al Noor Cafe");
    c.barcode_printer_address = labelPrinter;
    c.receipt_printer_address = receiptPrinter;
    return c;
}

// The result of loading is not checked here: bytes that are no PNG leave a null image of size 0 x
// 0, which the callers' size comparisons then catch.
QImage pngImage(const QByteArray& png) {
    QImage img;
    img.loadFromData(png, "PNG");
    return img;
}

// The picture as the printer's dot rule sees it, `width` dots wide.
QImage asDots(const QImage& picture, int width) {
    // The width may be smaller than the picture's, in which case the columns on the right are left
    // out. It must not be larger, because pixel() needs coordinates inside the picture.
    QImage out(width, picture.height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = picture.pixel(x, y);
            // A dot is black when it is more than half opaque and its channels add up to less than
            // 600. An opaque grey of 199 gives 597 and prints; a grey of 200 gives 600 and stays
            // white, as does anything nearly transparent.
            const bool black = qAlpha(p) > 128 && qRed(p) + qGreen(p) + qBlue(p) < 600;
            out.setPixel(x, y, black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return out;
}

// Element widths (in dots) of the black and white runs of row `y`, from the first black dot
// to the last.
QList<int> runsOfRow(const QImage& img, int y, int* first, int* last) {
    *first = -1;
    *last = -1;
    // The first pass finds the outermost black dots, so the white margins never count as runs. A
    // row without ink leaves both outputs at -1 and yields an empty list.
    for (int x = 0; x < img.width(); ++x) {
        if (isBlack(img, x, y)) {
            if (*first < 0) *first = x;
            *last = x;
        }
    }
    QList<int> runs;
    if (*first < 0) return runs;
    // The scan starts on a black dot, so even positions in the list are bars and odd positions are
    // spaces. Dots W B B W B give first 1, last 4 and the runs 2, 1, 1.
    bool black = true;
    int length = 0;
    for (int x = *first; x <= *last; ++x) {
        if (isBlack(img, x, y) == black) {
            ++length;
        } else {
            runs << length;
            black = !black;
            length = 1;
        }
    }
    // A run is stored when the colour changes, which never happens after the final bar, so that
    // one is added here.
    runs << length;
    return runs;
}

// The bars of a label read back as module counts.
QList<int> barModules(const QImage& img, int row, double module, int* first, int* last) {
    QList<int> modules;
    for (const int r : runsOfRow(img, row, first, last)) {
        // Rounding absorbs modules that are no whole number of dots. At 3.33 dots a module, a bar
        // two modules wide covers 6 or 7 dots, and 1.8 and 2.1 both round to 2.
        modules << static_cast<int>(std::lround(r / module));
    }
    return modules;
}

// The one job of a network label printer, split into its copies.
QList<DecodedRaster> decodeCopies(const QByteArray& job, int copies, int bytesPerRow, int height) {
    QList<DecodedRaster> out;
    // One copy is 2 bytes of initialisation, 8 of raster header, the rows and 4 of cut. With 50
    // bytes a row and 240 rows that makes 12014 bytes, so three copies need 36042.
    const qsizetype one = 2 + 8 + static_cast<qsizetype>(bytesPerRow) * height + 4;
    EXPECT_EQ(job.size(), one * copies);
    // A job that is too short ends the loop before an incomplete copy is cut out, so the list can
    // be shorter than asked for. Callers therefore check its size before relying on the entries.
    for (int i = 0; i < copies && job.size() >= one * (i + 1); ++i) {
        const QByteArray copy = job.mid(one * i, one);
        EXPECT_TRUE(copy.startsWith(kInit) && copy.endsWith(kCut)) << "copy " << i;
        // Skipping 2 bytes and taking 6 fewer than the whole leaves the raster command alone,
        // header included.
        out << decodeRaster(copy.mid(2, one - 6));
    }
    return out;
}

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The printer has to listen before its port can be handed to the service. A fatal failure
        // here makes GoogleTest skip the test body.
        ASSERT_TRUE(printer.listen());
        service.setNetworkPort(printer.port());
    }
    // Runs after a failed ASSERT too, so a PowerShell double installed halfway through a test does
    // not stay in place for the next one.
    void TearDown() override { StandInPowerShell::uninstall(); }
    WorkDir dir;
    LoopbackPrinter printer;
    PrintService service;
};

}  // namespace

TEST_F(LabelTest, PngReadsBackIntoTheItemsCode) {
    const QImage img = pngImage(await(service._generatePngBytesFromBarcodeLabel(
        shawarma(), labelConfig(QStringLiteral("127.0.0.1")))));
    ASSERT_EQ(img.size(), QSize(400, 240));
    EXPECT_EQ(readCode128(img), "12345");

    // 5 characters: 90 modules over 0.75 x 400 dots, starting at 50; bars from 0.32 x 240
    // to 0.64 x 240.
    int first = 0, last = 0;
    // The 90 modules are 11 for the start, 5 x 11 for the characters, 11 for the check symbol and
    // 13 for the stop. Row 115 is the middle of the bars, clear of both text bands.
    const QList<int> modules = barModules(img, 115, 300.0 / 90.0, &first, &last);
    EXPECT_EQ(modules, code128::elementsB("12345"));
    // The bars take 300 of 400 dots, which leaves 50 on either side: dots 50 to 349.
    EXPECT_EQ(first, 50);
    EXPECT_EQ(last, 349);
    // The searched area begins 7 rows above the bars and ends one row below them, so bars that
    // overran either edge would change the bounds. The edges themselves are 76.8 and 153.6 before
    // they become whole rows.
    const QRect bars = inkBounds(img, QRect(first, 70, last - first + 1, 85));
    EXPECT_EQ(bars.top(), 77);
    EXPECT_EQ(bars.bottom(), 153);

    // Shop name, item name, digits and price: each in its band and centred.
    const struct {
        const char* what;
        int top, bottom;
    } bands[] = {
        {"shop name", 0, 40}, {"item name", 40, 76}, {"digits", 154, 180}, {"price", 180, 240}};
    for (const auto& b : bands) {
        SCOPED_TRACE(b.what);
        const QRect ink = inkBounds(img, QRect(0, b.top, 400, b.bottom - b.top));
        ASSERT_FALSE(ink.isNull());
        // Compares the left margin with the right one, 399 being the last column. Three dots of
        // slack are allowed because the ink of a text need not fill its measured width evenly.
        EXPECT_LE(std::abs(ink.left() - (399 - ink.right())), 3);
    }
}

TEST_F(LabelTest, ShopNameIsUpperCaseAndPriceHasTwoDecimals) {
    AppConfig lower = labelConfig("");
    lower.restaurant_name = QStringLiteral("al noor cafe");
    AppConfig upper = labelConfig("");
    upper.restaurant_name = QStringLiteral("AL NOOR CAFE");
    // Comparing two whole renderings avoids having to read the text back, and it holds whatever
    // font the machine offers.
    EXPECT_EQ(label_renderer::render(shawarma(), lower), label_renderer::render(shawarma(), upper));

    Item a = shawarma();
    Item b = shawarma();
    a.price = 7.5;
    b.price = 7.50001;  // also "7.50"
    EXPECT_EQ(label_renderer::render(a, upper), label_renderer::render(b, upper));
    // A price that differs in the second decimal has to change the picture. Without this check the
    // equality above would also pass if no price were drawn.
    b.price = 7.51;
    EXPECT_NE(label_renderer::render(a, upper), label_renderer::render(b, upper));
}

TEST_F(LabelTest, NetworkPrinterGetsOneRasterPerCopyOverOneConnection) {
    LogCapture log;
    // The blanks around the address have to be trimmed for the connection to succeed.
    await(service.printBarcodeLabels(shawarma(), 3, labelConfig(QStringLiteral(" 127.0.0.1 "))));
    const QList<QByteArray> jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
    // The header follows the two initialisation bytes. Its sizes are little-endian: 0x0032 is 50
    // bytes a row, or 400 dots, and 0x00F0 is 240 rows.
    EXPECT_EQ(jobs[0].mid(2, 8), QByteArray("\x1D\x76\x30\x00\x32\x00\xF0\x00", 8));

    const QList<DecodedRaster> copies = decodeCopies(jobs[0], 3, 50, 240);
    ASSERT_EQ(copies.size(), 3);
    const QImage png = pngImage(await(service._generatePngBytesFromBarcodeLabel(
        shawarma(), labelConfig(QStringLiteral("127.0.0.1")))));
    for (const DecodedRaster& r : copies) {
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // The raster must equal the PNG after the black and white rule, dot for dot, so both
        // outputs show the same label.
        EXPECT_EQ(r.image, asDots(png, 400));
        EXPECT_EQ(readCode128(r.image), "12345");
        int first = 0, last = 0;
        EXPECT_EQ(barModules(r.image, 115, 300.0 / 90.0, &first, &last),
                  code128::elementsB("12345"));
    }
}

TEST_F(LabelTest, ChoiceOfPrinterAndCopyCounts) {
    // No label printer: the receipt printer's address. A copy count of 0 connects and sends
    // nothing.
    await(service.printBarcodeLabels(shawarma(), 1, labelConfig("", "127.0.0.1")));
    await(service.printBarcodeLabels(shawarma(), 0, labelConfig("127.0.0.1")));
    await(service.printBarcodeLabels(shawarma(), -2, labelConfig("127.0.0.1")));
    // A connection counts as a job even when no bytes arrive, so the zero and negative copy counts
    // appear as the empty second and third entries.
    const QList<QByteArray> jobs = printer.waitForJobs(3);
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(decodeCopies(jobs[0], 1, 50, 240).size(), 1);
    EXPECT_TRUE(jobs[1].isEmpty());
    EXPECT_TRUE(jobs[2].isEmpty());

    // Neither printer, or no configuration at all: nothing happens.
    auto ps = StandInPowerShell::install();
    await(service.printBarcodeLabels(shawarma(), 1, labelConfig("", "")));
    await(service.printBarcodeLabels(shawarma(), 1, std::nullopt));
    // Leaves time for a late connection or script start to show up; checked at once, the counts
    // below could pass too early. The three connections are those made earlier in this test.
    pumpEvents(200);
    EXPECT_EQ(printer.connections(), 3);
    EXPECT_TRUE(ps->calls().isEmpty());
}

TEST_F(LabelTest, StickerOfAFractionalWidthLosesThePartialByte) {
    AppConfig c = labelConfig("127.0.0.1");
    c.barcode_sticker_width = 52.5;  // 420 dots, 52 whole bytes a row
    c.barcode_sticker_height = 25;   // 200 rows
    const QByteArray raster = await(service._generateRasterBytesFromBarcodeLabel(shawarma(), c));
    // 0x34 is 52 bytes a row and 0xC8 is 200 rows. Unlike a printed job, these bytes start with
    // the raster header itself, with no initialisation in front.
    EXPECT_EQ(raster.left(8), QByteArray("\x1D\x76\x30\x00\x34\x00\xC8\x00", 8));
    const DecodedRaster r = decodeRaster(raster);
    ASSERT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.consumed, raster.size());
    const QImage png = pngImage(await(service._generatePngBytesFromBarcodeLabel(shawarma(), c)));
    ASSERT_EQ(png.size(), QSize(420, 200));
    // 52 bytes hold 416 dots, so the last 4 of the 420 columns are gone. They lie in the white
    // margin right of the bars, which is why the code still reads.
    EXPECT_EQ(r.image, asDots(png, 416));
    EXPECT_EQ(readCode128(r.image), "12345");
}

TEST_F(LabelTest, InstalledPrinterGetsThePngTheStickerSizeAndTheCopies) {
    const struct {
        double width, height;
        int copies;
        QString w, h;
    } cases[] = {{50, 30, 3, "197", "118"}, {60, 40, 0, "236", "157"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        auto ps = StandInPowerShell::install();
        LogCapture log;
        AppConfig config = labelConfig(QStringLiteral(" Zebra ZD220 "), "192.168.1.50");
        config.barcode_sticker_width = c.width;
        config.barcode_sticker_height = c.height;
        await(service.printBarcodeLabels(shawarma(), c.copies, config));
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();

        const auto calls = ps->calls();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].program, "powershell");
        const QStringList& args = calls[0].arguments;
        ASSERT_EQ(args.size(), 10);
        // The folder is escaped because a path may hold characters with a meaning in a pattern.
        // The captured digits must recur in the image's name, which ties the script and the PNG of
        // one print together.
        const auto m = QRegularExpression("^" + QRegularExpression::escape(dir.path()) +
                                          "/print_label_(\\d+)\\.ps1$")
                           .match(args[4]);
        ASSERT_TRUE(m.hasMatch()) << args[4].toStdString();
        const QString image = dir.path() + "/label_" + m.captured(1) + ".png";
        // The copy count is handed over unchanged, even 0. On this route a count of 0 still starts
        // the script, while a network printer gets an empty job.
        EXPECT_EQ(args, (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", args[4],
                                     "Zebra ZD220", image, c.w, c.h, QString::number(c.copies)}));

        const auto runs = ps->runs();
        ASSERT_EQ(runs.size(), 1);
        // Read from the recorded run, because the real file is already deleted by the time the
        // service call has finished.
        const QByteArray script = runs[0].file(args[4]);
        // The byte order mark makes Windows PowerShell read the script as UTF-8 instead of the
        // system's code page.
        EXPECT_TRUE(script.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(script, installed_printer_transport::labelScriptFile());
        const QImage printed = pngImage(runs[0].file(image));
        EXPECT_EQ(printed.size(), label_renderer::labelSize(config));
        EXPECT_EQ(readCode128(printed), "12345");
        EXPECT_TRUE(dir.files().isEmpty()) << dir.files().join(", ").toStdString();
    }
}

TEST_F(LabelTest, ScriptFailuresAreReportedAndTheFilesAlwaysGo) {
    // The exit code alone decides: text on standard error with code 0 is no failure. The line end
    // after the message is trimmed, and an empty message leaves the log line ending in a colon and
    // a blank.
    const struct {
        int exitCode;
        QByteArray standardError;
        QStringList expected;
    } cases[] = {
        {1,
         "The printer is offline\r\n",
         {kFailure + "PowerShell exit code 1: The printer is offline"}},
        {5, "", {kFailure + "PowerShell exit code 5: "}},
        {0, "warning only", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        auto ps = StandInPowerShell::install(c.exitCode, c.standardError);
        LogCapture log;
        await(service.printBarcodeLabels(shawarma(), 1, labelConfig("Zebra")));
        EXPECT_EQ(log.lines(), c.expected);
        EXPECT_EQ(ps->calls().size(), 1);
        EXPECT_TRUE(dir.files().isEmpty()) << dir.files().join(", ").toStdString();
    }
}

TEST_F(LabelTest, PowerShellMissingIsLoggedAndLeavesNoFiles) {
    StandInPowerShell::uninstall();
    // With a real PowerShell on the path the start would succeed, so the error this test looks for
    // could not occur.
    if (!QStandardPaths::findExecutable("powershell").isEmpty()) {
        GTEST_SKIP() << "powershell is installed here";
    }
    LogCapture log;
    await(service.printBarcodeLabels(shawarma(), 1, labelConfig("Zebra")));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(kFailure + "Could not start powershell: "))
        << log.lines()[0].toStdString();
    EXPECT_TRUE(dir.files().isEmpty()) << dir.files().join(", ").toStdString();
}

TEST_F(LabelTest, ItemsWithoutAPrintableBarcodeAreRefused) {
    // No barcode, a null string and blanks share one reason. The unencodable character is named by
    // code point and by a position counted from 1, so the third character is position 3.
    const struct {
        std::optional<QString> barcode;
        QString reason;
    } cases[] = {
        {std::nullopt, "The item \"Chicken Shawarma\" has no barcode"},
        {QString(), "The item \"Chicken Shawarma\" has no barcode"},
        {QStringLiteral("   "), "The item \"Chicken Shawarma\" has no barcode"},
        {QString::fromUtf8("12é4"),
         QString::fromUtf8("The barcode \"12é4\" cannot be printed: Code 128 cannot encode the "
                           "character U+00E9 at position 3")},
    };
    auto ps = StandInPowerShell::install();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        LogCapture log;
        const PrintOutcome network =
            await(service.printBarcodeLabels(shawarma(c.barcode), 2, labelConfig("127.0.0.1")));
        const PrintOutcome installed =
            await(service.printBarcodeLabels(shawarma(c.barcode), 2, labelConfig("Zebra")));
        // One line per call: both routes refuse for the same reason, and the log is captured anew
        // for each case.
        EXPECT_EQ(log.lines(), (QStringList{kFailure + c.reason, kFailure + c.reason}));
        EXPECT_EQ(network.message(), "Label not printed: " + c.reason +
                                         " (127.0.0.1) / لم تتم طباعة الملصق: الطابعة 127.0.0.1");
        EXPECT_TRUE(installed.failed());
        // The fault lies in the item, so the outcome is a failure without the printer being called
        // unreachable.
        EXPECT_FALSE(installed.unreachable);

        // The two byte-producing calls do not log or return an outcome; their error arrives as an
        // AppError when the future is awaited.
        for (auto future :
             {service._generatePngBytesFromBarcodeLabel(shawarma(c.barcode), labelConfig("Zebra")),
              service._generateRasterBytesFromBarcodeLabel(shawarma(c.barcode),
                                                           labelConfig("Zebra"))}) {
            try {
                await(future);
                ADD_FAILURE() << "no error";
            } catch (const AppError& e) {
                EXPECT_EQ(e.message(), c.reason);
            }
        }
    }
    pumpEvents(100);
    // The barcode is checked before the printer is contacted, so even the network route opens no
    // connection.
    EXPECT_EQ(printer.connections(), 0);
    EXPECT_TRUE(ps->calls().isEmpty());
    EXPECT_TRUE(dir.files().isEmpty());
}

TEST_F(LabelTest, StickerSizesThatCannotBeDrawn) {
    // Zero and negative widths have no area, 0.05 comes to 0.4 dots, less than one, and 1e9 is too
    // large for a picture.
    for (const double width : {0.0, -50.0, 0.05, 1e9}) {
        SCOPED_TRACE(width);
        AppConfig c = labelConfig("127.0.0.1");
        c.barcode_sticker_width = width;
        LogCapture log;
        // This error surfaces after connecting, unlike a refused barcode, so the four widths leave
        // four connections without data.
        await(service.printBarcodeLabels(shawarma(), 1, c));
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith(kFailure)) << log.lines()[0].toStdString();
    }
    // The printer was reached and given nothing.
    for (const QByteArray& job : printer.waitForJobs(4)) EXPECT_TRUE(job.isEmpty());
}
