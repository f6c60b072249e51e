/*
 * Checks how PowerShell's printer listing becomes a list of names, first in the parser alone and
 * then through PrintService with a PowerShell double. The double's output and exit code are set
 * before the service is called. The outcomes kept apart are a listing, an empty listing, a failed
 * run and a program that cannot start.
 */
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "services/printing/print_service.h"
#include "services/printing/printer_discovery.h"
#include "support/await.h"
#include "support/print_stand_ins.h"
#include "support/temp_env.h"

namespace {

// The stand-in prints `output` as PowerShell's listing.
std::shared_ptr<StandInPowerShell> listing(const QByteArray& output, int exitCode = 0) {
    auto ps = StandInPowerShell::install(exitCode);
    // The text travels through the environment, which the started process inherits, so it must be
    // set before discovery begins.
    qputenv("POWERSHELL_STAND_IN_STDOUT", output);
    return ps;
}

class DiscoveryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The variable belongs to the whole test process and would otherwise reach later tests.
        qunsetenv("POWERSHELL_STAND_IN_STDOUT");
        StandInPowerShell::uninstall();
    }
    WorkDir dir;
    PrintService service;
};

}  // namespace

TEST(PrinterDiscovery, ParsingTrimsDropsBlanksAndKeepsTheOrder) {
    // Both kinds of line end are accepted, blanks inside a name survive, and B before A stays so
    // because nothing is sorted.
    const struct {
        QString output;
        QStringList names;
    } cases[] = {
        {"", {}},
        {"\r\n  \r\n", {}},
        {"Microsoft Print to PDF\r\n", {"Microsoft Print to PDF"}},
        {"  Zebra ZD220 \r\n\r\nEPSON TM-T88V Receipt\r\n   \r\nFax\r\n",
         {"Zebra ZD220", "EPSON TM-T88V Receipt", "Fax"}},
        {"B\nA\n", {"B", "A"}},
        {QString::fromUtf8("طابعة المطبخ\r\nHP LaserJet (Office)"),
         {QString::fromUtf8("طابعة المطبخ"), "HP LaserJet (Office)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printer_discovery::parsePrinterList(c.output), c.names) << c.output.toStdString();
    }
}

TEST_F(DiscoveryTest, ListsWhatPowerShellPrints) {
    auto ps = listing("  Zebra ZD220 \r\n\r\nEPSON TM-T88V Receipt\r\n  \r\nFax\r\n");
    LogCapture log;
    EXPECT_EQ(await(service.discoverUsbPrinters()),
              (QStringList{"Zebra ZD220", "EPSON TM-T88V Receipt", "Fax"}));
    const auto calls = ps->calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].program, "powershell");
    EXPECT_EQ(calls[0].arguments,
              (QStringList{"-Command", "Get-Printer | Select-Object -ExpandProperty Name"}));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(DiscoveryTest, NoPrinterInstalledIsAnEmptyList) {
    listing("");
    // A successful run without output means no printers; the default entry is kept for failures.
    EXPECT_TRUE(await(service.discoverUsbPrinters()).isEmpty());
}

TEST_F(DiscoveryTest, FailingPowerShellGivesTheDefaultEntry) {
    listing("Zebra ZD220\r\n", 1);
    LogCapture log;
    // The name printed before the failure is ignored: exit code 1 discards the output. Such a
    // failure is not logged, whereas a program that cannot start is.
    EXPECT_EQ(await(service.discoverUsbPrinters()), QStringList{"Default System Printer"});
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(DiscoveryTest, MissingPowerShellIsLoggedAndGivesTheDefaultEntry) {
    StandInPowerShell::uninstall();
    // A real PowerShell on the path would start and list this machine's printers.
    if (!QStandardPaths::findExecutable("powershell").isEmpty()) {
        GTEST_SKIP() << "powershell is installed here";
    }
    LogCapture log;
    EXPECT_EQ(await(service.discoverUsbPrinters()), QStringList{"Default System Printer"});
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(
        "Failed to discover system printers: Could not start powershell: "))
        << log.lines()[0].toStdString();
}
