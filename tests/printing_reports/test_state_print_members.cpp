#include <gtest/gtest.h>

#include "state/app_state.h"
#include "support/await.h"
#include "support/print_stand_ins.h"
#include "support/temp_env.h"

namespace {

class StatePrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ps = StandInPowerShell::install();
        AppConfig c;
        c.restaurant_name = QStringLiteral("Al Noor Cafe");
        c.receipt_printer_address = QStringLiteral("Front Desk");
        c.barcode_printer_address = QStringLiteral("Label Printer");
        state.config = c;

        const DateTime now = DateTime::now();
        // Dated now so that the sale falls into today's reports; 28.57 + 1.43 = 30.00.
        Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 28.57, 1.43, 30.0, now,
                now);
        o.payment_method = QStringLiteral("Card");
        // Three sold at 10 with a cost of 2 each: 30.0 for the item and 6.00 cost of goods.
        o.items = {OrderItem(1, QStringLiteral("Karak Tea"), 10, 2, 3)};
        state.orders = {o};
        Purchase p(20, QStringLiteral("Cash"), 1, now);
        p.amount_paid = 20;
        state.purchases = {p};
        Expense e(1, QStringLiteral("Ice"), 5, QStringLiteral("Cash"), 1, now);
        e.amount_paid = 5;
        state.expenses = {e};
        Supplier s(QStringLiteral("Gulf Foods LLC"));
        s.id = 4;
        state.suppliers = {s};
    }
    void TearDown() override {
        // The variable belongs to the whole process and would otherwise still be set for later
        // tests.
        qunsetenv("POWERSHELL_STAND_IN_STDOUT");
        StandInPowerShell::uninstall();
    }

    // The document of the only job printed so far, and its printer.
    QPair<QString, QString> printed() {
        const auto runs = ps->runs();
        EXPECT_EQ(runs.size(), 1);
        // EXPECT_EQ does not leave the function, so this guard keeps the indexing below in range.
        if (runs.size() != 1 || runs[0].arguments.size() != 8) return {};
        const QStringList& args = runs[0].arguments;
        return {args[5], QString::fromUtf8(runs[0].file(args[7]))};
    }

    // Members are constructed from top to bottom, so env and dir exist before state and outlive
    // it.
    TempEnv env;
    WorkDir dir;
    std::shared_ptr<StandInPowerShell> ps;
    AppState state;
};

}  // namespace

TEST_F(StatePrintTest, DayReportsReadTheCachedLists) {
    await(state.simulatePrintXReport());
    auto [printer, text] = printed();
    EXPECT_EQ(printer, "Front Desk");
    for (const char* l : {"Total Sales: 30.00 AED", "  Bank/Card Sales: 30.00 AED",
                          "Cost of Goods Sold (COGS): 6.00 AED", "Total Purchases: 20.00 AED",
                          "Total Expenses: 5.00 AED", "Net Profit: -1.00 AED"}) {
        EXPECT_TRUE(text.contains(QString(l) + "\n")) << l;
    }
}

TEST_F(StatePrintTest, ZReportPrintsTheClosing) {
    // The last three amounts belong together: 90 - 100 = -10, the variance expected below.
    DailyClosing closing(DateTime::now(), 30, 20, 5, 100, 90, -10);
    closing.notes = QStringLiteral("counted twice");
    await(state.simulatePrintZReport(closing));
    const QString text = printed().second;
    EXPECT_TRUE(text.contains("  Card Sales: 30.00 AED\n"));
    EXPECT_TRUE(text.contains("Difference/Variance: -10.00 AED\n"));
    EXPECT_TRUE(text.contains("Notes/ملاحظات: counted twice\n"));
}

TEST_F(StatePrintTest, ItemWiseReport) {
    await(state.simulatePrintItemWiseToday());
    EXPECT_TRUE(printed().second.contains("Karak Tea x 3\n  Total: 30.0 AED\n"));
}

TEST_F(StatePrintTest, VouchersAndTheSupplierName) {
    await(state.simulatePrintVoucher("VCH-123456", "Maryam", 15, 150));
    const QString voucher = printed().second;
    EXPECT_TRUE(voucher.contains("   Code / الرمز: VCH-123456\n"));
    EXPECT_TRUE(voucher.contains("   Customer / العميل: Maryam\n"));

    ps = StandInPowerShell::install();
    // Only the id 4 is passed; the name has to come from the cached suppliers.
    await(state.simulatePrintSupplierVoucher(4, 77, "Cash", "", 500));
    const QString payment = printed().second;
    EXPECT_TRUE(payment.contains("Voucher No: #77\n"));
    EXPECT_TRUE(payment.contains("Supplier: Gulf Foods LLC\n"));
    EXPECT_TRUE(payment.contains("Paid Amount: 500.0 AED\n"));
}

TEST_F(StatePrintTest, LabelsGoToTheLabelPrinter) {
    Item item(1, QStringLiteral("Karak Tea"), 2, 1);
    item.barcode = QStringLiteral("100042");
    await(state.printBarcodeLabels(item, 2));
    const auto calls = ps->calls();
    ASSERT_EQ(calls.size(), 1);
    // Label jobs carry ten arguments, so printed(), which wants eight, cannot be used here.
    ASSERT_EQ(calls[0].arguments.size(), 10);
    EXPECT_EQ(calls[0].arguments[5], "Label Printer");
    EXPECT_EQ(calls[0].arguments[9], "2");
}

TEST_F(StatePrintTest, DiscoveryForTheScreens) {
    // Names arrive one per line with CRLF endings, and neither character may stay in the result.
    qputenv("POWERSHELL_STAND_IN_STDOUT", "Front Desk\r\nLabel Printer\r\n");
    EXPECT_EQ(await(state.discoverUsbPrinters()), (QStringList{"Front Desk", "Label Printer"}));
}
