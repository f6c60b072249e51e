#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include "models/app_error.h"
#include "services/printing/installed_printer_transport.h"
#include "services/printing/print_service.h"
#include "support/await.h"
#include "support/print_stand_ins.h"
#include "support/temp_env.h"

namespace itp = installed_printer_transport;

namespace {

// Windows PowerShell needs this UTF-8 mark to read a script file as UTF-8 instead of the system's
// ANSI code page.
const QByteArray kBom("\xEF\xBB\xBF");

// Receipts and kitchen tickets share one address here; a test that needs them apart changes
// kot_printer_address afterwards.
AppConfig installedConfig(const QString& address, const QString& shop = "Al Noor Cafe") {
    AppConfig c;
    c.restaurant_name = shop;
    c.receipt_printer_address = address;
    c.kot_printer_address = address;
    return c;
}

// The Arabic item name makes documents contain text outside ASCII.
Order sale() {
    const DateTime now = DateTime::now();
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 28.57, 1.43, 30.0, now, now);
    o.payment_method = QStringLiteral("Cash");
    o.items = {OrderItem(1, QStringLiteral("شاورما دجاج"), 15, 5, 2)};
    return o;
}

// These five arguments come first in both kinds of job, so the script path is at index 4 and the
// job's own values start at index 5.
QStringList fixedArguments(const QString& script) {
    return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", script};
}

class InstalledPrinterTest : public ::testing::Test {
protected:
    void TearDown() override { StandInPowerShell::uninstall(); }
    WorkDir dir;
    PrintService service;
};

}  // namespace

TEST_F(InstalledPrinterTest, DocumentJobRunsTheFixedScriptWithItsDataFile) {
    auto ps = StandInPowerShell::install();
    LogCapture log;
    const QString text =
        QStringLiteral("  TAX INVOICE  \nTotal / المجموع 5.00 AED\n[BARCODE]101\n");
    // The outer blanks of the address must be trimmed, while the inner ones stay within a single
    // argument.
    await(service.printText(text, installedConfig(QStringLiteral("  Office Printer 2 "))));

    const auto calls = ps->calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].program, "powershell");
    const QStringList& args = calls[0].arguments;
    ASSERT_EQ(args.size(), 8);
    // The digits are the job's stamp. They are captured because the data file must carry the same
    // stamp with a .txt ending.
    const QRegularExpression script("^" + QRegularExpression::escape(dir.path()) +
                                    "/print_raw_(\\d+)\\.ps1$");
    const auto m = script.match(args[4]);
    ASSERT_TRUE(m.hasMatch()) << args[4].toStdString();
    EXPECT_EQ(args, (fixedArguments(args[4]) +
                     QStringList{"Office Printer 2", "Al Noor Cafe",
                                 dir.path() + "/print_raw_" + m.captured(1) + ".txt"}));

    const auto runs = ps->runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].arguments, args);
    // File contents come from the recorded run, because the files themselves are deleted once the
    // job has finished.
    const QByteArray scriptBytes = runs[0].file(args[4]);
    EXPECT_TRUE(scriptBytes.startsWith(kBom));
    EXPECT_EQ(scriptBytes, itp::receiptScriptFile());
    // The document must arrive byte for byte, including the blanks around the title and the
    // [BARCODE] marker, which is passed on as plain text.
    EXPECT_EQ(runs[0].file(args[7]), text.toUtf8());

    EXPECT_TRUE(dir.files().isEmpty()) << dir.files().join(", ").toStdString();
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(InstalledPrinterTest, ReceiptKitchenTicketAndDeliveryReceiptGoToTheirPrinters) {
    auto ps = StandInPowerShell::install();
    AppConfig c = installedConfig(QStringLiteral("Front Desk"));
    c.kot_printer_address = QStringLiteral("Kitchen Printer 2");
    await(service.simulatePrintKOT(sale(), 17, c));
    await(service.simulatePrintReceipt(sale(), 17, c, User("ali", "", "Cashier")));
    await(service.simulatePrintDeliveryReceipt(sale(), 17, c, std::nullopt));
    const auto calls = ps->calls();
    ASSERT_EQ(calls.size(), 3);
    const QList<QPair<QString, QString>> expected = {
        {"Kitchen Printer 2", "KITCHEN TICKET"},
        {"Front Desk", "Invoice No: شفرة#17"},
        {"Front Desk", "DELIVERY RECEIPT"},
    };
    // Runs are matched to calls by their argument lists, not by position. The stamped file names
    // make each list distinct, so the match is unambiguous.
    const auto runs = ps->runs();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].arguments[5], expected[i].first);
        bool found = false;
        for (const auto& r : runs) {
            if (r.arguments == calls[i].arguments) {
                found =
                    QString::fromUtf8(r.file(calls[i].arguments[7])).contains(expected[i].second);
            }
        }
        EXPECT_TRUE(found) << i;
    }
    EXPECT_TRUE(dir.files().isEmpty());
}

TEST_F(InstalledPrinterTest, NonZeroExitIsReportedAndTheFilesAreGone) {
    struct Case {
        int exitCode;
        QByteArray standardError;
        QStringList expected;
    } cases[] = {
        {3,
         "  paper jam\nline two \n",
         {"Error sending print job to physical printer (  Office Printer ): PowerShell exit "
          "code 3: paper jam\nline two"}},
        {1,
         "",
         {"Error sending print job to physical printer (  Office Printer ): PowerShell exit "
          "code 1: "}},
        {0, "warning only", {}},  // only the exit code decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        auto ps = StandInPowerShell::install(c.exitCode, c.standardError);
        LogCapture log;
        const PrintOutcome outcome =
            await(service.printText("x\n", installedConfig(QStringLiteral("  Office Printer "))));
        EXPECT_EQ(log.lines(), c.expected);
        // A failed script is reported in the outcome and does not throw. It also does not count as
        // unreachable, and the outcome holds the trimmed printer name.
        EXPECT_EQ(outcome.failed(), c.exitCode != 0);
        EXPECT_FALSE(outcome.unreachable);
        EXPECT_EQ(outcome.printer, "Office Printer");
        EXPECT_EQ(ps->calls().size(), 1);
        EXPECT_TRUE(dir.files().isEmpty());
    }
}

TEST_F(InstalledPrinterTest, HostileNamesAndDocumentsStayOutOfTheScript) {
    // Quotes, subexpressions, separators, line breaks, an option name and an empty string: each
    // has to arrive as plain data in its own argument or in the data file.
    const QStringList hostile = {
        "Bob's \"Best\" Café",
        "$(Remove-Item -Recurse C:\\)",
        "a; Stop-Computer; #",
        "line one\nline two\r\nthree",
        "`$env:PATH` ' \" ''",
        "مطعم \"الشام\" $(x)",
        "-File",
        "",
    };
    for (const QString& h : hostile) {
        SCOPED_TRACE(h.toStdString());
        auto ps = StandInPowerShell::install();
        const QString text = h + "\n" + h + "\n";
        await(service._sendToPhysicalPrinter(text, "Printer " + h, installedConfig("P", h)));
        const auto runs = ps->runs();
        ASSERT_EQ(runs.size(), 1);
        const QStringList& args = runs[0].arguments;
        ASSERT_EQ(args.size(), 8);
        // Only the ends are trimmed, so line breaks inside a name survive. For the empty entry
        // "Printer " becomes "Printer". The shop name at index 6 is not trimmed at all.
        EXPECT_EQ(args[5], ("Printer " + h).trimmed());
        EXPECT_EQ(args[6], h);
        EXPECT_EQ(runs[0].file(args[7]), text.toUtf8());
        // The script is the same fixed text whatever the job.
        const QByteArray script = runs[0].file(args[4]);
        EXPECT_EQ(script, itp::receiptScriptFile());
        // The empty entry has to be skipped, because every script contains the empty string.
        if (h.size() > 3) {
            EXPECT_FALSE(script.contains(h.toUtf8()));
        }
    }
    EXPECT_TRUE(dir.files().isEmpty());
}

TEST_F(InstalledPrinterTest, NoConfigurationUsesTheDefaultShopName) {
    auto ps = StandInPowerShell::install();
    // Without a configuration there is no shop name to pass, yet the argument must still be filled
    // so that the data file stays at index 7.
    await(service._sendToPhysicalPrinter("x\n", "Printer", std::nullopt));
    ASSERT_EQ(ps->calls().size(), 1);
    EXPECT_EQ(ps->calls()[0].arguments[6], "Velka Gourmet Restaurant");
}

TEST_F(InstalledPrinterTest, PowerShellMissingTakesTheFailurePath) {
    StandInPowerShell::uninstall();  // the real runner: this machine has no powershell
    // With a real PowerShell on the path the jobs would actually start, and the expected start
    // error would not occur.
    if (!QStandardPaths::findExecutable("powershell").isEmpty()) {
        GTEST_SKIP() << "powershell is installed here";
    }
    LogCapture log;
    await(service.printText("x\n", installedConfig(QStringLiteral("Office Printer"))));
    await(service.simulateCashDrawerKick(installedConfig(QStringLiteral("Till"))));
    const QStringList lines = log.lines();
    // Both calls complete normally although no process started: one log line per job, in the order
    // awaited, and the script and data files are still removed.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(
        lines[0].startsWith("Error sending print job to physical printer (Office "
                            "Printer): Could not start powershell: "))
        << lines[0].toStdString();
    EXPECT_TRUE(
        lines[1].startsWith("Error sending cash drawer kick command to physical printer "
                            "(Till): Could not start powershell: "))
        << lines[1].toStdString();
    EXPECT_TRUE(dir.files().isEmpty());
}

TEST_F(InstalledPrinterTest, DrawerScriptGetsThePrinterNameAndReportsFailure) {
    auto ps = StandInPowerShell::install();
    LogCapture log;
    await(service.simulateCashDrawerKick(installedConfig(QStringLiteral(" Till Printer "))));
    const auto runs = ps->runs();
    ASSERT_EQ(runs.size(), 1);
    const QStringList& args = runs[0].arguments;
    // A drawer job has no shop name and no data file, so the printer name is the sixth and last
    // argument.
    ASSERT_EQ(args.size(), 6);
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(dir.path()) +
                                   "/kick_drawer_\\d+\\.ps1$")
                    .match(args[4])
                    .hasMatch())
        << args[4].toStdString();
    EXPECT_EQ(args, (fixedArguments(args[4]) + QStringList{"Till Printer"}));
    const QByteArray script = runs[0].file(args[4]);
    EXPECT_TRUE(script.startsWith(kBom));
    EXPECT_EQ(script, itp::drawerScriptFile());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(dir.files().isEmpty());

    auto failing = StandInPowerShell::install(2, "The drawer pulse could not be sent\n");
    const PrintOutcome outcome =
        await(service.simulateCashDrawerKick(installedConfig(QStringLiteral(" Till Printer "))));
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.message(),
              "Cash drawer not opened: PowerShell exit code 2: The drawer pulse could not be sent "
              "(Till Printer) / لم يتم فتح درج النقدية: الطابعة Till Printer");
    EXPECT_EQ(log.lines(), QStringList{"Error sending cash drawer kick command to physical "
                                       "printer ( Till Printer ): PowerShell exit code 2: The "
                                       "drawer pulse could not be sent"});
    EXPECT_TRUE(dir.files().isEmpty());
}

TEST_F(InstalledPrinterTest, JobsOfOneSaleNeverShareFiles) {
    // Stamps are unique across threads even when the clock does not move.
    QList<QFuture<QList<qint64>>> workers;
    // Eight threads draw 2000 stamps each. A repeated stamp would collapse in the set and leave
    // fewer than 16000 entries.
    for (int t = 0; t < 8; ++t) {
        workers << QtConcurrent::run([] {
            QList<qint64> s;
            for (int i = 0; i < 2000; ++i) s << itp::nextJobStamp();
            return s;
        });
    }
    QSet<qint64> all;
    for (auto& w : workers) {
        for (qint64 s : w.result()) all.insert(s);
    }
    EXPECT_EQ(all.size(), 8 * 2000);

    // The kitchen ticket and the receipt of one sale, started back to back on one printer.
    auto ps = StandInPowerShell::install();
    const AppConfig c = installedConfig(QStringLiteral("Shared Printer"));
    QList<QFuture<PrintOutcome>> jobs;
    // All eight jobs are started before the first is awaited, so they can overlap. With a shared
    // stamp one job could overwrite or delete the files of another.
    for (int i = 0; i < 4; ++i) {
        jobs << service.simulatePrintKOT(sale(), 50 + i, c);
        jobs << service.simulatePrintReceipt(sale(), 50 + i, c, std::nullopt);
    }
    for (auto& j : jobs) await(j);
    const auto runs = ps->runs();
    ASSERT_EQ(runs.size(), 8);
    QSet<QString> scripts;
    int tickets = 0;
    int receipts = 0;
    for (const auto& r : runs) {
        scripts.insert(r.arguments[4]);
        const QString data = QString::fromUtf8(r.file(r.arguments[7]));
        if (data.contains("KITCHEN TICKET")) ++tickets;
        if (data.contains("TAX INVOICE")) ++receipts;
    }
    // Eight different script paths show that no name was reused; four tickets and four receipts
    // show that each run read its own document.
    EXPECT_EQ(scripts.size(), 8);
    EXPECT_EQ(tickets, 4);
    EXPECT_EQ(receipts, 4);
    EXPECT_TRUE(dir.files().isEmpty());
}

// Errors of the runner itself are exceptions, whereas a program that ran and exited with a
// non-zero code is an ordinary result.
TEST(ProcessRunner, TimeOutAndMissingProgramAreErrors) {
    const auto runner = makeQProcessRunner();
    qputenv("POWERSHELL_STAND_IN_SLEEP_MS", "5000");
    // The child would sleep for 5000 ms but is allowed only 300. The macro must expand to a string
    // literal for QStringLiteral to accept it.
    EXPECT_THROW(runner->run(QStringLiteral(POWERSHELL_STAND_IN), {}, 300), AppError);
    // Cleared at once, since later child processes inherit the environment and would sleep as
    // well.
    qunsetenv("POWERSHELL_STAND_IN_SLEEP_MS");
    try {
        runner->run(QStringLiteral("no-such-program-here"), {}, 1000);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith("Could not start no-such-program-here: "));
    }
    qputenv("POWERSHELL_STAND_IN_EXIT", "7");
    qputenv("POWERSHELL_STAND_IN_STDERR", "oops");
    // Code 7 and the error text come back unchanged; turning them into a failed print is left to
    // the caller.
    const ProcessResult r = runner->run(QStringLiteral(POWERSHELL_STAND_IN), {"a b", ""}, 10000);
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.standardError, "oops");
    qunsetenv("POWERSHELL_STAND_IN_EXIT");
    qunsetenv("POWERSHELL_STAND_IN_STDERR");
}
