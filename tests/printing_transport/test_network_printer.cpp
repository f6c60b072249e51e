#include <gtest/gtest.h>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QBuffer>
#include <QPainter>

#include "printing/raster_decode.h"
#include "services/printing/code39.h"
#include "services/printing/print_service.h"
#include "services/printing/raster_renderer.h"
#include "support/await.h"
#include "support/print_stand_ins.h"
#include "support/temp_env.h"

namespace {

const QByteArray kInit("\x1B\x40", 2);
// The length is given because the last byte is zero; built from the literal alone, the array would
// stop at three bytes and endsWith would accept a cut with a wrong final byte.
const QByteArray kCut("\x1D\x56\x42\x00", 4);

// A solid black 3:1 picture, so that the bounds of its ink on paper are exactly the bounds of the
// drawn logo.
QString logoBase64() {
    QImage img(300, 100, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Both printers get the same address, so a receipt and a kitchen ticket reach the same listener.
// The address is kept as passed, spaces included, since several tests depend on untrimmed input.
AppConfig networkConfig(const QString& address) {
    AppConfig c;
    c.restaurant_name = QStringLiteral("Al Noor Cafe");
    c.restaurant_address = QStringLiteral("Dubai");
    c.receipt_printer_address = address;
    c.kot_printer_address = address;
    c.restaurant_logo = logoBase64();
    return c;
}

// The amounts agree with each other, 28.57 + 1.43 = 30.0, and the number 42 is what the barcode
// test expects padded to 000042.
Order sale() {
    const DateTime now = DateTime::now();
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 28.57, 1.43, 30.0, now, now);
    o.id = 42;
    o.payment_method = QStringLiteral("Cash");
    o.items = {OrderItem(1, QStringLiteral("Chicken Shawarma"), 15, 5, 2)};
    return o;
}

// The job as a printer reads it: ESC @, raster blocks, GS V 66 0 and nothing else.
DecodedRaster decodeJob(const QByteArray& job) {
    // The two frames cannot overlap, as they begin with different bytes and the cut contains no
    // ESC, so a job that passes has at least 6 bytes and the length taken below is not negative.
    if (!job.startsWith(kInit) || !job.endsWith(kCut)) {
        DecodedRaster bad;
        bad.error = QStringLiteral("not framed by ESC @ and GS V 66 0");
        return bad;
    }
    // Skips the 2 bytes of the start and leaves off the 4 of the cut: a job of 7214 bytes hands
    // 7208 to the decoder.
    DecodedRaster r = decodeRaster(job.mid(2, job.size() - 6));
    // Checked only when decoding went well, so that the decoder's own reason is not overwritten. A
    // stray text command after the raster would show up here.
    if (r.error.isEmpty() && r.consumed != job.size() - 6) {
        r.error = QStringLiteral("bytes left between the raster and the cut");
    }
    return r;
}

// Reads the barcode with an independent library, so an error shared by the renderer and
// code39Pattern would still be noticed. A failed read returns a marker text, which then shows in
// the failed comparison.
std::string readCode39(const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code39);
    // The view only points into the pixels of gray, which therefore has to outlive the read. The
    // row stride is passed because QImage may pad its rows beyond the width.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? result.text() : std::string("<no barcode>");
}

class NetworkPrinterTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test waits for jobs on a port
    // that was not opened.
    void SetUp() override { ASSERT_TRUE(printer.listen()); }
    // Declared before the service and so destroyed after it: the listener is still there while the
    // service shuts down.
    LoopbackPrinter printer;
    PrintService service;
};

}  // namespace

// Follows one receipt from the configuration to the dots, checking the layout from top to bottom
// and at the end the total height, so that rows added or lost anywhere are noticed.
TEST_F(NetworkPrinterTest, ReceiptArrivesAsOneRasterWithLogoAndReadableBarcode) {
    service.setNetworkPort(printer.port());
    LogCapture log;
    // The spaces around the address must not keep the job from connecting, nor cause a log line.
    const AppConfig config = networkConfig(QStringLiteral(" 127.0.0.1 "));
    await(service.simulatePrintReceipt(sale(), 42, config, std::nullopt));
    const QList<QByteArray> jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();

    const DecodedRaster r = decodeJob(jobs[0]);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // A single band means that the printer gets the picture in one piece, and the size worked out
    // below counts on just one block header.
    ASSERT_EQ(r.bandHeights.size(), 1);
    const QImage& img = r.image;
    // The width fixes the centring: a logo 360 dots wide leaves (576 - 360) / 2 = 108 on each
    // side, so its ink runs from column 108 to 467.
    EXPECT_EQ(img.width(), 576);
    // 576 dots are 72 bytes a row. With 2 bytes of start, 8 of block header and 4 of cut, an image
    // of 100 rows would make 2 + 8 + 7200 + 4 = 7214 bytes.
    EXPECT_EQ(jobs[0].size(), 2 + 8 + 72 * img.height() + 4);

    // The logo (300 x 100 drawn 360 x 120, centred), then 20 blank rows.
    EXPECT_EQ(inkBounds(img, QRect(0, 0, 576, 140)), QRect(QPoint(108, 0), QPoint(467, 119)));

    // The bars: 60 rows, 2 dots a module, centred, ten rows below the top of their line; then
    // the padded number's line and the final empty line.
    const QList<QPair<int, int>> runs = inkRowRuns(img);
    int barTop = -1;
    for (const auto& run : runs) {
        // Height alone could match some other block of ink, so the modules are read as well, on
        // the middle row of the run, away from its edges.
        if (run.second - run.first + 1 == 60 &&
            readModules(img, run.first + 30) == code39Pattern("000042")) {
            barTop = run.first;
        }
    }
    ASSERT_GE(barTop, 0) << "no barcode band found";
    int firstDot = -1;
    // Read again on the top row of the bars, this time for the column where they start; it also
    // shows that the band is found at its very first row.
    readModules(img, barTop, &firstDot);
    // Six digits with a start and a stop character are 8 characters of 15 modules with 7 gaps of
    // one: 127 modules, or 254 dots, which leaves 161 on the left.
    EXPECT_EQ(firstDot, (576 - 2 * 127) / 2);
    // Ten blank rows above and ten below the 60 of the bars make up the 80 rows counted for this
    // line in the total height.
    EXPECT_TRUE(inkBounds(img, QRect(0, barTop - 10, 576, 10)).isNull());
    EXPECT_TRUE(inkBounds(img, QRect(0, barTop + 60, 576, 10)).isNull());
    // The height of the number's line is measured with the renderer itself, so the expected total
    // does not depend on the font of the machine running the test.
    const int numberLine =
        raster_renderer::render(QString(16, u' ') + "000042" + QString(16, u' '), std::nullopt)
            .height() -
        20;
    EXPECT_EQ(img.height(), barTop - 10 + 80 + numberLine + 54);
    EXPECT_EQ(readCode39(img), "000042");
}

// Both jobs are started before either is awaited. They must arrive as two complete jobs, neither
// merged nor interleaved, which decodeJob would report as a broken frame or leftover bytes.
TEST_F(NetworkPrinterTest, KitchenTicketAndReceiptOfOneSaleAreTwoJobs) {
    service.setNetworkPort(printer.port());
    const AppConfig config = networkConfig(QStringLiteral("127.0.0.1"));
    auto kot = service.simulatePrintKOT(sale(), 42, config);
    auto receipt = service.simulatePrintReceipt(sale(), 42, config, std::nullopt);
    await(kot);
    await(receipt);
    const QList<QByteArray> jobs = printer.waitForJobs(2);
    ASSERT_EQ(jobs.size(), 2);
    int withLogo = 0;
    for (const QByteArray& job : jobs) {
        const DecodedRaster r = decodeJob(job);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // The order of arrival is not assumed; the receipt is recognised by ink in the top 20
        // rows, where the logo starts at row 0.
        if (!inkBounds(r.image, QRect(0, 0, 576, 20)).isNull()) ++withLogo;
    }
    EXPECT_EQ(withLogo, 1);  // the kitchen ticket has none
}

// The pulse goes out bare, without the start and cut of a document. The address has a trailing
// space, which must be gone from the printer named in the outcome.
TEST_F(NetworkPrinterTest, DrawerPulseIsFiveBytes) {
    service.setNetworkPort(printer.port());
    LogCapture log;
    const PrintOutcome outcome =
        await(service.simulateCashDrawerKick(networkConfig(QStringLiteral("127.0.0.1 "))));
    EXPECT_TRUE(outcome.sent());
    EXPECT_EQ(outcome.job, PrintOutcome::Job::CashDrawer);
    EXPECT_EQ(outcome.printer, "127.0.0.1");
    EXPECT_TRUE(outcome.message().isEmpty());
    const QList<QByteArray> jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    // The third byte is zero, so the length has to be given here too.
    EXPECT_EQ(jobs[0], QByteArray("\x1B\x70\x00\x19\xFA", 5));
    EXPECT_TRUE(log.lines().isEmpty());
}

// Checks the default port, so setNetworkPort is left out on purpose. The port may be taken on the
// machine, in which case the test is skipped instead of failed.
TEST(NetworkPrinter, EndToEndOnPort9100) {
    LoopbackPrinter printer;
    if (!printer.listen(9100)) GTEST_SKIP() << "port 9100 is in use";
    PrintService service;
    ASSERT_EQ(service.networkPort(), 9100);
    LogCapture log;
    await(service.printText("THANK YOU\n", networkConfig(QStringLiteral("127.0.0.1"))));
    const QList<QByteArray> jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    const DecodedRaster r = decodeJob(jobs[0]);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.image.width(), 576);
    EXPECT_TRUE(log.lines().isEmpty());
}

// Covers both ways of failing to connect, a refusal and a timeout, for a document and for a drawer
// pulse.
TEST(NetworkPrinter, UnreachablePrinterLogsAndRendersNothing) {
    // An unreadable logo would log a line of its own if the document were rendered.
    AppConfig config = networkConfig(QStringLiteral(" 127.0.0.1"));
    config.restaurant_logo = QStringLiteral("!!not an image!!");

    const quint16 refused = closedPort();
    // Has to live through the whole loop: its port must accept no conversation but still not
    // refuse.
    SilentListener silent;
    struct Case {
        quint16 port;
        QString reason;
    } cases[] = {{refused, QStringLiteral("Connection refused")},
                 {silent.port(), QStringLiteral("timed out")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        PrintService service;
        service.setNetworkPort(c.port);
        const QString where = QStringLiteral("Could not connect to 127.0.0.1:%1: ").arg(c.port);
        LogCapture log;
        const PrintOutcome document = await(service.printText("TOTAL\n", config));
        // The whole list is compared, so a second line, such as one about the logo, fails the
        // test. The log shows the address as configured, with its leading space, while the outcome
        // and the error carry it trimmed.
        EXPECT_EQ(log.lines(),
                  QStringList{"Error sending print job to physical printer ( 127.0.0.1): " + where +
                              c.reason});
        EXPECT_TRUE(document.failed());
        EXPECT_TRUE(document.unreachable);
        EXPECT_EQ(document.printer, "127.0.0.1");
        EXPECT_EQ(document.error, where + c.reason);
        // Emptied so that the next comparison sees the line of the pulse alone.
        log.clear();
        const PrintOutcome pulse = await(service.simulateCashDrawerKick(config));
        EXPECT_EQ(log.lines(),
                  QStringList{"Error sending cash drawer kick command to physical printer ( "
                              "127.0.0.1): " +
                              where + c.reason});
        EXPECT_TRUE(pulse.failed());
        EXPECT_TRUE(pulse.unreachable);
        // The text for the cashier gives both languages and leaves out port and socket error,
        // which stay in the error field and the log.
        EXPECT_EQ(pulse.message(),
                  "Cash drawer not opened: printer 127.0.0.1 not reachable / لم يتم فتح درج "
                  "النقدية: الطابعة 127.0.0.1 غير متصلة");
    }
}

// Having no usable address is not a failure: each kind of job reports NoPrinter and leaves no
// trace on the network, in PowerShell, in the working directory or in the log.
TEST(NetworkPrinter, AddressOfSpacesOrNoConfigurationPrintsNothing) {
    LoopbackPrinter printer;
    ASSERT_TRUE(printer.listen());
    PrintService service;
    service.setNetworkPort(printer.port());
    WorkDir dir;
    auto runner = StandInPowerShell::install();
    LogCapture log;
    AppConfig spaces = networkConfig(QStringLiteral("   "));
    const QList<QFuture<PrintOutcome>> jobs = {
        service.printText("TOTAL\n", spaces),
        service.printText("TOTAL\n", std::nullopt),
        service.simulatePrintReceipt(sale(), 1, std::nullopt, std::nullopt),
        service.simulatePrintKOT(sale(), 1, std::nullopt),
        service.simulatePrintDeliveryReceipt(sale(), 1, spaces, std::nullopt),
        service.simulateCashDrawerKick(spaces),
        service.simulateCashDrawerKick(std::nullopt),
    };
    for (const auto& f : jobs) {
        // Not awaited on purpose: without a printer the future must already be finished when the
        // call returns.
        ASSERT_TRUE(f.isFinished());
        EXPECT_EQ(f.result().status, PrintOutcome::Status::NoPrinter);
    }
    // Gives a connection started by mistake time to reach the listener before it is counted.
    pumpEvents(200);
    EXPECT_EQ(printer.connections(), 0);
    EXPECT_TRUE(runner->calls().isEmpty());
    EXPECT_TRUE(dir.files().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    StandInPowerShell::uninstall();
}

// The connection succeeds but the data is not taken, so the job must fail without being called
// unreachable.
TEST(NetworkPrinter, AStalledPrinterFailsTheJobInsteadOfCountingItSent) {
    StalledPrinter stalled;
    PrintService service;
    service.setNetworkPort(stalled.port());
    // The second value limits the wait on the stalled printer; 300 ms keeps the test short.
    service.setNetworkTimeouts(3000, 300, 1, 3000);
    const QString where = QStringLiteral("Could not write to 127.0.0.1:%1: ").arg(stalled.port());
    LogCapture log;
    const PrintOutcome receipt = await(service.simulatePrintReceipt(
        sale(), 7, networkConfig(QStringLiteral("127.0.0.1")), std::nullopt));
    EXPECT_TRUE(receipt.failed());
    EXPECT_FALSE(receipt.unreachable);
    // Only the beginning is compared, as the error may go on with further detail.
    EXPECT_TRUE(receipt.error.startsWith(where + "the printer did not take the job in time"))
        << receipt.error.toStdString();
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines()[0],
              "Error sending print job to physical printer (127.0.0.1): " + receipt.error);
    // Since the printer was reached, the message carries the write error and not the wording for
    // an unreachable printer.
    EXPECT_TRUE(receipt.message().startsWith("Receipt not printed: " + where))
        << receipt.message().toStdString();
}

// The futures and the log are declared outside the block, because the results and the line about
// abandoned jobs are looked at after the service has been destroyed.
TEST(NetworkPrinter, ClosingAbandonsJobsOfAStalledPrinterAfterAShortWait) {
    StalledPrinter stalled;
    LogCapture log;
    QList<QFuture<PrintOutcome>> jobs;
    {
        // Leaving the block destroys the service with both jobs still stuck, which is the closing
        // under test.
        PrintService service;
        service.setNetworkPort(stalled.port());
        // Without the abandoning, closing would wait a minute for each job.
        service.setNetworkTimeouts(3000, 60000, 1, 200);
        const AppConfig config = networkConfig(QStringLiteral("127.0.0.1"));
        jobs = {service.simulatePrintReceipt(sale(), 7, config, std::nullopt),
                service.simulatePrintKOT(sale(), 7, config)};
    }
    for (const QFuture<PrintOutcome>& job : jobs) {
        // Checked without waiting: destruction must settle each future, or code awaiting it would
        // hang.
        ASSERT_TRUE(job.isFinished());
        EXPECT_TRUE(job.result().failed());
        EXPECT_TRUE(job.result().error.endsWith("abandoned as the program closed"))
            << job.result().error.toStdString();
    }
    EXPECT_TRUE(log.lines().contains("Print jobs still running at exit are abandoned"))
        << log.lines().join('\n').toStdString();
}
