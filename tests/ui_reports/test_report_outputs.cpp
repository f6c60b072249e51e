// The tab buttons' printouts and spreadsheet exports: what goes to the printer and into the
// file, the save dialog's questions, and every message of the export.
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include "platform/file_dialogs.h"
#include "reports_ui_fixture.h"
#include "screens/reports/report_export.h"
#include "screens/reports/report_tab.h"
#include "screens/reports/reports_center_screen.h"
#include "services/reports/report_loader.h"
#include "services/reports/report_printouts.h"
#include "services/xlsx/xlsx_reader.h"
#include "services/xlsx/xlsx_writer.h"
#include "widgets/message_bar.h"

using reports::Tab;
using Showing = ReportsCenterScreen::Showing;

namespace {

// Counts back from today's midnight: dayAt(1, 10) is yesterday at 10:00.
DateTime dayAt(int daysBack, int hour, int minute = 0) {
    return DateTime::fromDate(QDate::currentDate().addDays(-daysBack))
        .addSecs(hour * 3600 + minute * 60);
}

// The expected period runs from seven days ago to today, which the screen has to use without being
// told, since no test here sets one.
QString periodLine() {
    return "Period: " + QDate::currentDate().addDays(-7).toString(Qt::ISODate) + " to " +
           QDate::currentDate().toString(Qt::ISODate);
}

// Each test starts with one completed cash sale of two milks, made yesterday to the first
// customer. That customer and the milk are already chosen on the screen, so the reports that need
// a choice have one.
class ReportOutputsTest : public ReportsUiTest {
protected:
    ReportOutputsTest() : dialogs(std::make_shared<FixedFileDialogs>()) {
        setFileDialogs(dialogs);
        const Item it = item(QStringLiteral("100001"));
        milkName = it.name;
        saleId = sale("Completed", dayAt(1, 10), QStringLiteral("Cash"),
                      {OrderItem(*it.id, it.name, it.price, it.cost, 2)});
        // The sale is given its customer straight in the database, before the screen exists, so no
        // report is read without the name.
        db()->rawUpdate("UPDATE orders SET customer_id = ?, customer_name = ? WHERE id = ?",
                        {*s.customers.front().id, s.customers.front().name, saleId});
        screen = new ReportsCenterScreen(s);
        place(screen);
        screen->selectCustomer(*s.customers.front().id);
        screen->selectProduct(*it.id);
    }
    ~ReportOutputsTest() override {
        // Exports still writing must not outlive the fixture's folders.
        QThreadPool::globalInstance()->waitForDone();
        setFileDialogs(nullptr);
    }

    // Shows `tab` and waits for its figures.
    void show(Tab tab) {
        // A failed ASSERT in here leaves this helper alone; the calling test goes on with its next
        // line.
        screen->setCurrentTab(tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->showing() == Showing::Tab; }, 20000))
            << static_cast<int>(tab) << " " << screen->failure(tab).toStdString();
    }
    QString message() const { return MessageBar::currentText(screen); }
    // The match is on the whole text, and a message still standing from an earlier export
    // satisfies it at once. A test that expects the same message twice has to clear the bar in
    // between.
    bool waitForMessage(const QString& text) {
        return QTest::qWaitFor([&] { return message() == text; }, 20000);
    }
    QString path(const QString& name) const { return QDir(files.path()).filePath(name); }
    void exportTab(Tab tab) { ui::click(screen->tabBody(tab)->excelButton()); }

    std::shared_ptr<FixedFileDialogs> dialogs;
    QTemporaryDir files;
    QString milkName;
    qint64 saleId = 0;
    ReportsCenterScreen* screen = nullptr;
};

// The line is compared with whole lines of the printout, so its leading spaces and punctuation
// count.
struct Printed {
    Tab tab;
    QString heading;
    QString line;  // a line the printout holds for the fixture's sale
};

TEST_F(ReportOutputsTest, EachTabPrintsItsLoadedFiguresAndSaysSoAtOnce) {
    const QString id = QString::number(saleId);
    const QList<Printed> cases = {
        {Tab::ItemWise, "======= ITEM SALES REPORT =======", milkName + " x 2"},
        {Tab::CustomerLedger,
         "======= CUSTOMER LEDGER REPORT =======", "Customer: " + s.customers.front().name},
        {Tab::Vat, "========= UAE VAT 5% TAX REPORT =========", "Sale / بيع - Invoice #_" + id},
        {Tab::PaymentModes, "======= PAYMENT MODES REPORT =======", periodLine()},
        {Tab::Expenses, "======= CATEGORY EXPENSE REPORT =======", "Total Expenses: 0.00 AED"},
        {Tab::InvoiceWise, QString(48, u'='), "#" + id + " - Takeaway"},
        {Tab::Inventory, QString(48, u'='), milkName + ":"},
        {Tab::ProfitLoss, "======= PROFIT & LOSS REPORT =======", "Inventory Reconciliation:"},
        {Tab::BalanceSheet, "========= BALANCE SHEET =========",
         "As of: " + QDate::currentDate().toString(Qt::ISODate)},
        {Tab::Discount,
         "======= DISCOUNT REPORT =======", "Invoice #" + id + ": Total Discount: 0.00 AED"},
        {Tab::ProductHistory, "======= PRODUCT HISTORY =======", "  Ref: Order #" + id},
        {Tab::CustomerReport, "======= CUSTOMER REPORT =======", "  Group: Retail | Invs: 1"},
        {Tab::PurchaseReport, "======= PURCHASE REPORT =======", "Grand Total Due: 0.00 AED"},
        {Tab::DateWise, "======= DATE-WISE SALE REPORT =======",
         "Date: " + QDate::currentDate().addDays(-1).toString(Qt::ISODate)},
    };
    for (const Printed& c : cases) {
        show(c.tab);
        // The count is taken before the press, so that the last document afterwards is known to be
        // this tab's and not the previous one's.
        const int before = static_cast<int>(ps->documents().size());
        ui::click(screen->tabBody(c.tab)->printButton());
        // The message does not wait for the printer.
        EXPECT_EQ(message(), reports::printedMessage(c.tab)) << static_cast<int>(c.tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ps->documents().size() > before; }, 20000));
        QString text = ps->documents().back();
        // A printout may begin with a byte order mark, which would otherwise become part of the
        // first line and spoil the comparison with the heading.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        const QStringList lines = text.split(u'\n');
        EXPECT_EQ(lines.value(0), c.heading) << static_cast<int>(c.tab);
        EXPECT_TRUE(lines.contains(c.line)) << static_cast<int>(c.tab) << "\n"
                                            << text.toStdString();
    }
}

TEST_F(ReportOutputsTest, APrintoutForACustomerNoLongerCachedNamesThemNA) {
    show(Tab::CustomerLedger);
    // The customer leaves the cache after the ledger's figures are loaded, so the name is looked
    // up at printing, and N/A takes its place without stopping the printout.
    s.customers.removeFirst();
    ui::click(screen->tabBody(Tab::CustomerLedger)->printButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ps->documents().isEmpty(); }, 20000));
    EXPECT_TRUE(ps->documents().back().contains("\nCustomer: N/A\n"));
}

struct Target {
    Tab tab;
    const char* title;
    const char* name;
};

// Every tab asks with its own title and name and writes the file at the chosen path as it
// is, no extension added.
TEST_F(ReportOutputsTest, EveryTabExportsToThePathChosen) {
    // The list has to follow the order of the Tab values, from zero and without gaps, because the
    // loop uses the value as the index of the save request.
    const QList<Target> targets = {
        {Tab::ItemWise, "Save Item-wise Sales Report", "item_wise_sales_report.xlsx"},
        {Tab::CustomerLedger, "Save Customer Ledger Report", "customer_ledger_report.xlsx"},
        {Tab::Vat, "Save VAT Report", "vat_report.xlsx"},
        {Tab::PaymentModes, "Save Payment Modes Report", "payment_modes_report.xlsx"},
        {Tab::Expenses, "Save Expenses Report", "expenses_report.xlsx"},
        {Tab::InvoiceWise, "Save Invoice-wise Sales Report", "invoice_wise_sales_report.xlsx"},
        {Tab::Inventory, "Save Inventory Report", "inventory_report.xlsx"},
        {Tab::ProfitLoss, "Save Profit & Loss Report", "profit_loss_report.xlsx"},
        {Tab::BalanceSheet, "Save Balance Sheet Report", "balance_sheet_report.xlsx"},
        {Tab::Discount, "Save Discount Report", "discount_report.xlsx"},
        {Tab::ProductHistory, "Save Product History Report", "product_history_report.xlsx"},
        {Tab::CustomerReport, "Save Customer Report", "customer_report.xlsx"},
        {Tab::PurchaseReport, "Save Purchase Report", "purchase_report.xlsx"},
        {Tab::DateWise, "Save Date-wise Sales Report", "date_wise_sales_report.xlsx"},
    };
    for (const Target& t : targets) {
        // Each tab exports once, so tab i makes request number i + 1, stored at index i.
        const int i = static_cast<int>(t.tab);
        show(t.tab);
        // The name has no extension on purpose: a suffix added on the way would put the file at
        // another path, and opening it below would fail.
        const QString chosen = path(QStringLiteral("tab %1").arg(i));
        dialogs->answer(chosen);
        // The bar is emptied first, because the previous tab's success message would otherwise end
        // the wait for this one.
        MessageBar::show(screen, QString());
        exportTab(t.tab);
        // The workbook is made off the UI thread; the dialog asks once it is ready, which may
        // already be the case when the click's events have been handled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->saveRequests.size() == i + 1; }, 20000))
            << i;
        ASSERT_TRUE(waitForMessage(ReportExport::exportedText())) << i;
        const SaveFileRequest& asked = dialogs->saveRequests.at(i);
        EXPECT_EQ(asked.title, t.title);
        EXPECT_EQ(asked.proposedName, t.name);
        ASSERT_EQ(asked.filters.size(), 1);
        EXPECT_EQ(asked.filters.front().extensions, QStringList{"xlsx"});
        EXPECT_TRUE(asked.requiredSuffix.isEmpty());
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << i;
        // Reading the sheet names back shows that the file is a real workbook and not merely
        // present.
        XlsxReader read(file.readAll());
        EXPECT_EQ(read.sheetNames(), QStringList{"Sheet1"}) << i;
    }
    EXPECT_FALSE(QFile::exists(path("tab 0.xlsx")));

    // The item-wise sheet holds the tab's figures.
    QFile itemWise(path("tab 0"));
    ASSERT_TRUE(itemWise.open(QIODevice::ReadOnly));
    const XlsxSheet sheet = XlsxReader(itemWise.readAll()).readSheet(0);
    // A header and one row, as the fixture sold a single item.
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.rows[1].value(0), milkName);
    EXPECT_EQ(sheet.rows[1].value(1), "2");
    // The total is turned into text with 16 significant digits, the form in which the cell reads
    // back.
    EXPECT_EQ(sheet.rows[1].value(3),
              QString::number(screen->reportData.itemWise->totalSales, 'g', 16));
}

TEST_F(ReportOutputsTest, AnExportAskedForOnTheFirstPageWaitsForEveryRow) {
    // More invoices than a first page holds.
    const Item it = item(QStringLiteral("100001"));
    // With the fixture's own sale the list is six invoices longer than a first page, so one page
    // cannot hold them.
    const int more = reports::kFirstPageRows + 5;
    for (int i = 0; i < more; ++i) {
        // The minute wraps at 60 to stay within the hour, so many invoices share a time. The
        // amounts add up: 9.5 and 0.5 tax make the 10 paid in cash.
        Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 9.5, 0.5, 10,
                dayAt(2, 9, i % 60), dayAt(2, 9, i % 60));
        o.payment_method = QStringLiteral("Cash");
        o.cash_amount = 10;
        o.items = {OrderItem(*it.id, it.name, 10, it.cost, 1)};
        DatabaseHelper::instance().insertOrder(o);
    }
    // The first page is read, then the full read waits behind a gate.
    screen->setCurrentTab(Tab::InvoiceWise);
    // The order matters. The tab's first read is already in the worker's line and passes, and the
    // gate then stops what is queued after it. A gate set before the tab was chosen would hold the
    // first page too, and the wait below would run out.
    auto gate = holdReportsWorker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->showing() == Showing::Tab; }, 20000));
    const auto page = screen->reportData.invoiceWise;
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->complete);
    EXPECT_EQ(page->rows.size(), reports::kFirstPageRows);
    // The invoice count covers the whole period even while the rows are a first page, so a partial
    // page can be told from a full report.
    EXPECT_EQ(page->collections.invoiceCount, more + 1);  // with the fixture's sale

    const QString chosen = path(QStringLiteral("invoices"));
    dialogs->answer(chosen);
    exportTab(Tab::InvoiceWise);
    // The pause gives a dialog opened too early the time to appear before its absence is checked.
    pumpEvents(300);
    EXPECT_TRUE(dialogs->saveRequests.isEmpty());  // not from the first page alone
    gate->release();
    ASSERT_TRUE(waitForMessage(ReportExport::exportedText()));
    EXPECT_TRUE(screen->reportData.invoiceWise->complete);
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const XlsxSheet sheet = XlsxReader(file.readAll()).readSheet(0);
    int invoices = 0;
    // Invoice rows are known by the #_ at the start of their first cell; headings, totals and rows
    // with an empty first cell are passed over.
    for (const auto& row : sheet.rows)
        if (row.value(0).value_or(QString()).startsWith(QStringLiteral("#_"))) ++invoices;
    EXPECT_EQ(invoices, more + 1);
}

TEST_F(ReportOutputsTest, TheExportsMessages) {
    show(Tab::PaymentModes);
    // The marker stands in the bar before a step, so that silence, or a new message, can be told
    // from what an earlier step left there.
    const QString marker = QStringLiteral("(nothing yet)");

    // Cancelled: nothing written, nothing said.
    MessageBar::show(screen, marker);
    dialogs->answer(std::nullopt);
    exportTab(Tab::PaymentModes);
    // Absence can be checked only when the work is over: first the dialog has been asked, then the
    // pool is idle, then the events it posted have run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->saveRequests.size() == 1; }, 20000));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(message(), marker);
    EXPECT_TRUE(QDir(files.path()).isEmpty());

    // No dialog could be shown.
    dialogs->answerError(QStringLiteral("No file dialog is available"));
    exportTab(Tab::PaymentModes);
    EXPECT_TRUE(waitForMessage(ReportExport::errorText("No file dialog is available")));
    EXPECT_EQ(message(),
              "Error exporting report: No file dialog is available / خطأ في تصدير التقرير");

    // A folder that does not exist: the failure is told and no file is left anywhere.
    dialogs->answer(path("missing/modes.xlsx"));
    exportTab(Tab::PaymentModes);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return message().startsWith("Error exporting report: ") && message() != marker; },
        20000));
    EXPECT_TRUE(message().endsWith(" / خطأ في تصدير التقرير"));
    EXPECT_TRUE(QDir(files.path()).isEmpty());

    // A folder in the way of the file: it stays as it was.
    ASSERT_TRUE(QDir(files.path()).mkdir("taken"));
    // The missing folder left an error with the same beginning, so the marker replaces it and the
    // wait needs a new one.
    MessageBar::show(screen, marker);
    dialogs->answer(path("taken"));
    exportTab(Tab::PaymentModes);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return message().startsWith("Error exporting report: "); }, 20000));
    EXPECT_TRUE(QFileInfo(path("taken")).isDir());
    // The folder is the one entry listed, so the failed export left no visible half-written file
    // beside it.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"taken"});

    // An existing file is replaced whole.
    QFile old(path("modes.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // These bytes are no workbook, so a Sheet1 read back from this path can come only from the
    // export.
    old.write("not a workbook");
    old.close();
    dialogs->answer(path("modes.xlsx"));
    exportTab(Tab::PaymentModes);
    EXPECT_TRUE(waitForMessage(ReportExport::exportedText()));
    QFile replaced(path("modes.xlsx"));
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(XlsxReader(replaced.readAll()).sheetNames(), QStringList{"Sheet1"});
}

// A sheet past the last row a workbook holds (1,048,576) is refused rather than cut.
TEST_F(ReportOutputsTest, ASheetTooLongForAWorkbookIsToldWithoutADialog) {
    show(Tab::Expenses);
    reports::ExpensesReport huge;
    // The rows plus three make kMaxRows + 1: 1,048,574 + 3 = 1,048,577, a single row too many.
    huge.rows.fill({1, 1.0}, XlsxWriter::kMaxRows - 2);  // with its header, blank and total
    // The long report takes the place of the loaded one after the tab is shown, so the export uses
    // it and the database needs no million expenses.
    screen->reportData.expenses = std::make_shared<const reports::ExpensesReport>(huge);
    // An answer is ready although none should be asked for; a dialog opened by mistake would then
    // leave a request and be noticed.
    dialogs->answer(path("huge.xlsx"));
    exportTab(Tab::Expenses);
    EXPECT_TRUE(waitForMessage(ReportExport::notEncodedText())) << message().toStdString();
    EXPECT_EQ(message(), "Failed to generate Excel file / فشل إنشاء ملف إكسل");
    EXPECT_TRUE(dialogs->saveRequests.isEmpty());
    EXPECT_TRUE(QDir(files.path()).isEmpty());
}

TEST_F(ReportOutputsTest, TheCustomerLedgerAsksForACustomerFirst) {
    // The fixture's screen already has a customer chosen, so the question needs a new one with no
    // choice made.
    auto* fresh = new ReportsCenterScreen(s);
    place(fresh);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh->showing() == Showing::Tab; }, 20000));
    // The export is called directly, as the new screen is still on its first tab. The message is
    // there on return, with no wait.
    fresh->exportTab(Tab::CustomerLedger);
    EXPECT_EQ(MessageBar::currentText(fresh),
              "Please select a customer first / يرجى اختيار عميل أولاً");
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->saveRequests.isEmpty());

    // A chosen customer who is no longer cached cannot head the sheet.
    show(Tab::CustomerLedger);
    // The ledger is loaded before the customer is dropped, so the figures are there and the export
    // stops for the missing name alone. It does so during the press, before any workbook is begun.
    s.customers.removeFirst();
    exportTab(Tab::CustomerLedger);
    EXPECT_EQ(message(),
              ReportExport::errorText(
                  "The chosen customer is no longer in the customer list / العميل المختار لم "
                  "يعد موجوداً"));
    EXPECT_TRUE(dialogs->saveRequests.isEmpty());
}

TEST_F(ReportOutputsTest, AScreenGoneOrHiddenWhileTheWorkbookIsMadeGetsNoDialog) {
    show(Tab::InvoiceWise);
    // Two answers are queued, one for each half, so a dialog opened by mistake would write a file
    // and be caught by the folder check at the end as well.
    dialogs->answer(path("a.xlsx"));
    dialogs->answer(path("b.xlsx"));
    exportTab(Tab::InvoiceWise);
    screen->hide();
    // The pool is drained first and the events after it, since the finished workbook returns to
    // the screen as an event. Checking sooner could pass before the dialog had its chance.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->saveRequests.isEmpty());

    screen->show();
    // The screen is visible again with its figures loaded, so the second half differs from the
    // first only in how the screen goes away.
    show(Tab::InvoiceWise);
    exportTab(Tab::InvoiceWise);
    // The screen is destroyed right after the press, and the finished workbook must cope with
    // finding nobody to return to. The pointer is cleared so that nothing later in the fixture
    // reaches a deleted screen.
    delete screen;
    screen = nullptr;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->saveRequests.isEmpty());
    EXPECT_TRUE(QDir(files.path()).isEmpty());
}

}  // namespace
