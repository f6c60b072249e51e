// Every tab's workbook over one small seeded period, read back by openpyxl: one sheet
// "Sheet1", texts (Arabic, quotes, markup characters) as stored, numbers as number cells,
// blank rows empty, dates as texts; the figures are the tab's own data set.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "reports_fixture.h"
#include "services/reports/report_sheets.h"
#include "services/xlsx/xlsx_reader.h"
#include "support/openpyxl.h"

using namespace reports;

namespace {

// Quotes, ampersands and angle brackets are special in XML, so this name comes back unchanged only
// if the writer escapes them on the way into the sheet.
const QString kMilk = QStringLiteral("حليب \"طازج\" & <1L>");
// The literal is split after \x01 because a hex escape takes in every hex digit that follows it:
// written as one piece, the b and a of "bag" would become part of the escape.
const QString kTea = QStringLiteral(
    "Tea\x01"
    "bag");
const QString kFatima = QStringLiteral("فاطمة & Sons <VIP>");
const QString kDairy = QStringLiteral("Dubai \"Dairy\"");
// Longer than a cell holds: the VAT breakdown's reference is cut at 32,767 characters. SQL
// Server's column holds 200 of them.
const QString kLongTitle = (QStringLiteral("Rent & <Water> \"March\" ") + QString(40000, u'x'))
                               .left(sqlServerVariant() ? 200 : -1);

// Each test runs on its own instance, so the constructor seeds the records again for every test.
// The expected rows are worked out from these records; changing one amount, stamp or quantity here
// moves figures on several tabs at once.
class ReportWorkbooks : public ReportsTest {
protected:
    ReportWorkbooks() {
        // Milk starts at 40 pieces costing 2 each. The five milk orders below take 3 + 3 + 1 + 1 +
        // 1 = 9, so 31 are left when the purchase comes in. Its 24 pieces for 25 bring the average
        // cost to (31 x 2 + 25) / 55 = 1.5818, the rate seen in the expected rows. Adding the
        // purchase before the orders would change that average.
        milk = addItem(kMilk, 2, 40, "Pcs", 50);
        tea = addItem(kTea, 4, 10, "Kg");
        fatima = addCustomer(kFatima, QStringLiteral("0501234567"));
        omar = addCustomer(QStringLiteral("Omar"));
        dairy = addSupplier(kDairy, 100);

        Order o1 = order("Completed", QStringLiteral("Cash"), at("2025-03-01T09:00:00.000"),
                         {line(milk, kMilk, 7, 2, 3)});
        customerOf(o1, fatima, kFatima);
        id1 = addOrder(o1);
        // The quantity is fractional, 2.5 at 8.4, which gives exactly 21 in sales, 10 in cost and
        // 11 in profit. The order has no customer, so the Discount tab shows it as a guest's.
        id2 = addOrder(order("Completed", QStringLiteral("Card"), at("2025-03-02T14:05:00.000"),
                             {line(tea, kTea, 8.4, 4, 2.5)}));
        // Three at 14 make 42, which the 12 in cash and 30 by card set below cover in full. The
        // line's profit of 36 is divided in the same proportion: 36 x 12 / 42 = 10.2857 to cash
        // and 25.7143 to bank.
        Order o3 = order("Completed", QStringLiteral("Split"), at("2025-03-03T18:30:00.000"),
                         {line(milk, kMilk, 14, 2, 3)});
        o3.cash_amount = 12;
        o3.card_amount = 30;
        customerOf(o3, fatima, kFatima);
        id3 = addOrder(o3);
        // The last argument is the order's total: one line of 11 less the order discount of 0.5
        // set below. As a Credit sale it appears in the sales figures but in neither the cash nor
        // the card collections.
        Order o4 = order("Completed", QStringLiteral("Credit"), at("2025-03-03T20:00:00.000"),
                         {line(milk, kMilk, 11, 2, 1)}, 10.5);
        o4.discount = 0.5;
        customerOf(o4, omar, QStringLiteral("Omar"));
        id4 = addOrder(o4);
        // A pending order takes its piece out of stock but is no sale, so it shows up solely as a
        // gap of one piece in the Inventory row.
        addOrder(order("Pending Delivery", QStringLiteral("Cash"), at("2025-03-02T12:00:00.000"),
                       {line(milk, kMilk, 7, 2, 1)}));
        // Outside the period.
        addOrder(order("Completed", QStringLiteral("Cash"), at("2025-02-28T23:59:59.000"),
                       {line(milk, kMilk, 7, 2, 1)}));

        // A purchase with no lines and no supplier, nothing paid and a total of 210 given
        // outright, since there are no lines to add up.
        p2 = addPurchase(at("2025-03-01T11:00:00.000"), {}, std::nullopt, 0, 210);
        // Two packings of 12 pieces at 12.5 a packing: 24 pieces for 25. With 20 paid, the 5 still
        // due raise the supplier's opening balance of 100 to the 105 in the balance sheet.
        p1 = addPurchase(at("2025-03-02T10:00:00.000"), {{milk, 2, 12.5, 12}}, dairy, 20);
        addExpense(at("2025-03-02T16:00:00.000"), 3, 21, std::nullopt, std::nullopt, kLongTitle);
        // Half paid: the Expenses and VAT tabs count the full 10.5, while the Date-wise tab counts
        // just the 5 that were paid. It has no title, so the VAT breakdown names it "Expense:
        // Expense".
        addExpense(at("2025-03-03T08:00:00.000"), 9, 10.5, 5);
        addWastage(milk, 1, at("2025-03-02T19:00:00.000"));
    }

    // The id ties the order to the customer's ledger and totals, while the name is the order's own
    // copy, so both have to be set for the tabs to agree.
    static void customerOf(Order& o, qint64 id, const QString& name) {
        o.customer_id = id;
        o.customer_name = name;
    }

    // The sheet of `tab` as openpyxl reads it: one line per row, cells joined by " | ", a
    // number as "#" and its value, trailing empty cells left out.
    QStringList sheet(Tab tab) { return readSheet(tab, false); }
    // Each cell as in sheet(), a number followed by its number format in brackets.
    QStringList formattedSheet(Tab tab) { return readSheet(tab, true); }

    // Takes one tab through the whole chain: its data is read from the store into a snapshot,
    // written as a sheet, saved to disk, read by openpyxl and flattened to one text per row. A
    // failed expectation on the way does not stop the run; the rows gathered so far are still
    // returned and compared.
    QStringList readSheet(Tab tab, bool withFormats) {
        // The request names both a customer and a product whatever the tab, so the ledger and the
        // product history have their subject and one helper serves every tab.
        TabRequest request{tab, kPeriod, fatima, milk};
        ReportSnapshot s;
        s.tab = tab;
        s.period = kPeriod;
        // readTab returns a callable that puts the data it read into the snapshot, hence the
        // second pair of brackets. It has to run before writeSheet, which takes its figures from
        // the snapshot.
        readTab(h, request)(s.data);
        s.selectedCustomerId = fatima;
        s.selectedProductId = milk;
        // The snapshot carries the customer's record besides the id; the ledger's heading prints
        // the customer's name.
        for (const Customer& c : h.getCustomers()) {
            if (c.id == fatima) s.customer = c;
        }
        // The constant-memory mode is exercised here, and the writer's default mode in the test of
        // the empty period, so both ways of writing stay covered.
        XlsxWriter w({.constantMemory = true});
        writeSheet(w.sheet(QStringLiteral("Sheet1")), s);
        // The name is the same for every tab. Opening with WriteOnly empties the file first, so
        // nothing of the previous tab's workbook is left behind.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("report.xlsx"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(w.encode());
        // Closing flushes what QFile still buffers; openpyxl opens the path separately and could
        // otherwise find an incomplete archive.
        file.close();
        // The result holds the sheet names under "sheets" and the rows under each sheet's own
        // name. A cell is an array of its kind, its value and, when formats are asked for, its
        // number format.
        const QJsonObject read = openpyxlCells(path, withFormats);
        EXPECT_EQ(read.value("sheets").toArray(), QJsonArray({"Sheet1"}));
        QStringList rows;
        for (const QJsonValue& row : read.value("Sheet1").toArray()) {
            QStringList cells;
            for (const QJsonValue& cell : row.toArray()) {
                const QString kind = cell.toArray().at(0).toString();
                const QJsonValue v = cell.toArray().at(1);
                if (kind == u"str") {
                    cells << v.toString();
                } else if (kind == u"int") {
                    cells << u'#' + QString::number(v.toInteger());
                } else if (kind == u"float") {
                    // Sixteen significant digits keep the rounding left by the arithmetic visible:
                    // net VAT reads -8.190476190476204, not -8.19047619047619. Reordering a sum in
                    // a report can therefore change an expected text in its last digits.
                    cells << u'#' + QString::number(v.toDouble(), 'g', 16);
                } else {
                    // A cell must be a text, a number or empty. A date stored as a real date cell
                    // would arrive as another kind and fail here.
                    EXPECT_EQ(kind, "none");
                    cells << QString();
                }
            }
            if (withFormats) {
                const QJsonArray row_ = row.toArray();
                // Each branch above appends exactly one entry per cell, so position i in cells is
                // still position i in the row. Trimming the empty tail comes afterwards.
                for (qsizetype i = 0; i < cells.size(); ++i) {
                    const QJsonArray cell = row_.at(i).toArray();
                    if (cells[i].startsWith(u'#')) cells[i] += " (" + cell.at(2).toString() + ")";
                }
            }
            while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
            rows << cells.join(QStringLiteral(" | "));
        }
        return rows;
    }

    // Runs to the longer of the two lists and fills the gap with "<missing>", so a lacking or
    // surplus row is reported by its number instead of being read out of range.
    static void expectRows(const QStringList& actual, const QStringList& expected) {
        for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
            EXPECT_EQ(actual.value(i, "<missing>"), expected.value(i, "<missing>"))
                << "row " << i + 1;
        }
    }

    static QString n(qint64 id) { return QString::number(id); }

    // Both days belong to the period. It is a member initialised before the constructor's body, as
    // are the folder and the ids below.
    const ReportPeriod kPeriod = days("2025-03-01", "2025-03-03");
    // Removed together with the fixture, so the saved workbooks do not outlive their test.
    QTemporaryDir dir;
    qint64 milk = 0, tea = 0, fatima = 0, omar = 0, dairy = 0;
    qint64 id1 = 0, id2 = 0, id3 = 0, id4 = 0, p1 = 0, p2 = 0;
};

// The Date-wise rows at the end can be checked by hand. On 3 March the lines earn 36 on the Split
// order and 9 on the Credit one, 45 in all, but cash and bank profit share just the 36. Line
// profit is taken before the order discount of 0.5, which has its own column.
TEST_F(ReportWorkbooks, OfTheSalesTabs) {
    // A control character may come back as the _xHHHH_ escape the file keeps it in.
    QStringList itemWise = sheet(Tab::ItemWise);
    // Row 0 is the header, row 1 milk and row 2 tea. The size check lets a sheet that is too short
    // fail in expectRows rather than on the index.
    if (itemWise.size() > 2) itemWise[2].replace(QStringLiteral("_x0001_"), QStringLiteral("\x01"));
    // Milk sold 3 + 3 + 1 = 7 for 21 + 42 + 11 = 74 at a cost of 14. The order discount of 0.5 is
    // not taken off the lines, and the pending and February orders are left out.
    expectRows(itemWise,
               {"Item Name / اسم المنتج | Quantity Sold / الكمية المباعة | Total Cost / إجمالي "
                "التكلفة (AED) | Total Sales / إجمالي المبيعات (AED) | Net Profit / صافي الأرباح "
                "(AED)",
                kMilk + " | #7 | #14 | #74 | #60", kTea + " | #2.5 | #10 | #21 | #11"});

    // The # in front of an invoice id is part of the stored text; a number cell has its digits
    // directly after the mark. The two orders of this customer come newest first and add up to 42
    // + 21 = 63.
    expectRows(sheet(Tab::CustomerLedger),
               {"Customer Ledger for " + kFatima, "Period: 2025-03-01 ~ 2025-03-03", "",
                "Invoice ID / رقم الفاتورة | Date / التاريخ | Payment Method / طريقة الدفع | "
                "Total Amount / المبلغ الإجمالي (AED)",
                "#_" + n(id3) + " | 2025-03-03 18:30 | Split | #42",
                "#_" + n(id1) + " | 2025-03-01 09:00 | Cash | #21", "",
                "Total Spent / إجمالي المنفق |  |  | #63"});

    // Cash is 21 plus the Split order's 12, card 21 plus its 30. The total of 84 lies 10.5 below
    // the period's sales of 94.5 because the Credit sale has not been collected.
    expectRows(
        sheet(Tab::PaymentModes),
        {"Payment Method / طريقة الدفع | Total Collected / إجمالي المقبوضات (AED)",
         "Cash / نقداً | #33", "Bank - Card / بطاقة بنكية | #51", "", "Total / المجموع | #84"});

    // The rows follow the newest expense first, so the one of 3 March leads although it is
    // smaller.
    expectRows(sheet(Tab::Expenses),
               {"Expense Category / فئة المصاريف | Total Amount / القيمة الإجمالية (AED)",
                "Kitchen Operations | #10.5", "Staff Salary | #21", "",
                "Total Expenses / إجمالي المصاريف | #31.5"});

    // Totals include 5 percent VAT, so the tax in 42 is 42 x 5 / 105 = 2 and the subtotal 40. The
    // last row's empty cells keep its sum under the grand total column.
    expectRows(sheet(Tab::InvoiceWise),
               {"Invoice ID / رقم الفاتورة | Date / التاريخ | Order Type / نوع الطلب | Payment "
                "Method / طريقة الدفع | Subtotal / المجموع الفرعي (AED) | Discount / الخصم (AED) "
                "| VAT / الضريبة (AED) | Grand Total / المجموع الإجمالي (AED)",
                "#_" + n(id4) +
                    " | 2025-03-03 20:00 | Takeaway | Credit | #10 | #0.5 | #0.5 | "
                    "#10.5",
                "#_" + n(id3) + " | 2025-03-03 18:30 | Takeaway | Split | #40 | #0 | #2 | #42",
                "#_" + n(id2) + " | 2025-03-02 14:05 | Takeaway | Card | #20 | #0 | #1 | #21",
                "#_" + n(id1) + " | 2025-03-01 09:00 | Takeaway | Cash | #20 | #0 | #1 | #21", "",
                "Total Sales / إجمالي المبيعات |  |  |  |  |  |  | #94.5"});

    // The original subtotal is the sum of the lines with VAT still in it: 11 less 0.5 gives the
    // 10.5 paid. Orders without a discount are listed as well, with zeros.
    expectRows(
        sheet(Tab::Discount),
        {"Invoice Ref / المرجع | Date / التاريخ | Customer / العميل | Original Subtotal / "
         "المجموع (AED) | Global Discount / خصم عام (AED) | Item Discount / خصم الأصناف "
         "(AED) | Total Discount / إجمالي الخصم (AED) | Paid / المدفوع (AED)",
         "Order #" + n(id4) + " | 2025-03-03 20:00 | Omar | #11 | #0.5 | #0 | #0.5 | #10.5",
         "Order #" + n(id3) + " | 2025-03-03 18:30 | " + kFatima + " | #42 | #0 | #0 | #0 | #42",
         "Order #" + n(id2) +
             " | 2025-03-02 14:05 | Guest / عميل سفري | #21 | #0 | #0 | #0 "
             "| #21",
         "Order #" + n(id1) + " | 2025-03-01 09:00 | " + kFatima + " | #21 | #0 | #0 | #0 | #21"});

    // Newest day first; Credit counts in neither cash nor bank, as on the tab.
    expectRows(sheet(Tab::DateWise),
               {"Date / التاريخ | Total Sales / المبيعات (AED) | Gross Profit / الربح (AED) | Cash "
                "Profit / ربح النقدية (AED) | Bank Profit / ربح البنك (AED) | Cash Sales / مبيعات "
                "النقدية (AED) | Bank Sales / مبيعات البنك (AED) | Expenses / المصاريف (AED) | VAT "
                "/ الضريبة (AED) | Discount / الخصم (AED)",
                "2025-03-03 | #52.5 | #45 | #10.28571428571428 | #25.71428571428572 | #12 | #30 | "
                "#5 | #2.5 | #0.5",
                "2025-03-02 | #21 | #11 | #0 | #11 | #0 | #21 | #21 | #1 | #0",
                "2025-03-01 | #21 | #15 | #15 | #0 | #21 | #0 | #0 | #1 | #0"});
}

TEST_F(ReportWorkbooks, OfTheVatTab) {
    // The cut applies to the whole cell, so the "Expense: " in front uses up part of the limit.
    // Where the stored title is short enough, left() returns the text whole.
    const QString reference = ("Expense: " + kLongTitle).left(XlsxWriter::kMaxTextLength);
    // Sales of 94.5 hold 4.5 of output VAT. Purchases of 25 and 210 and expenses of 21 and 10.5
    // make 266.5, which is 253.81 plus 12.69 of input VAT, so the net is negative, a refund. What
    // is still unpaid makes no difference to these sums.
    expectRows(
        sheet(Tab::Vat),
        {"VAT Report Category / فئة تقرير الضريبة | Taxable Base / المبلغ الخاضع للضريبة (AED) | "
         "VAT Amount (5%) / قيمة الضريبة (AED)",
         "Output VAT (Sales) / ضريبة المخرجات للمبيعات | #90 | #4.5",
         "Input VAT (Purchases & Expenses) / ضريبة المدخلات للمشتريات | #253.8095238095238 | "
         "#12.6904761904762",
         "", "Net VAT Payable (Refundable) / صافي الضريبة المستحقة |  | #-8.190476190476204", "",
         "VAT TRANSACTION BREAKDOWN / تفاصيل معاملات ضريبة القيمة المضافة",
         "Type / النوع | Reference / المرجع | Date / التاريخ | Taxable Amount / المبلغ الخاضع "
         "للضريبة (AED) | VAT (5%) / قيمة الضريبة (AED) | Total Amount / المبلغ الإجمالي (AED)",
         "Sale / بيع | Invoice #_" + n(id4) + " | 2025-03-03 20:00 | #10 | #0.5 | #10.5",
         "Sale / بيع | Invoice #_" + n(id3) + " | 2025-03-03 18:30 | #40 | #2 | #42",
         "Expense / مصروف | Expense: Expense | 2025-03-03 08:00 | #10 | #0.5 | #10.5",
         "Expense / مصروف | " + reference + " | 2025-03-02 16:00 | #20 | #1 | #21",
         "Sale / بيع | Invoice #_" + n(id2) + " | 2025-03-02 14:05 | #20 | #1 | #21",
         "Purchase / شراء | Purchase #_" + n(p1) +
             " | 2025-03-02 10:00 | #23.80952380952381 | #1.19047619047619 | #25",
         "Purchase / شراء | Purchase #_" + n(p2) + " | 2025-03-01 11:00 | #200 | #10 | #210",
         "Sale / بيع | Invoice #_" + n(id1) + " | 2025-03-01 09:00 | #20 | #1 | #21"});
}

// Stock is rolled back from today's through what came after and within the period; the
// item's cost is its current (average) cost.
TEST_F(ReportWorkbooks, OfTheStockAndBooksTabs) {
    QStringList inventory = sheet(Tab::Inventory);
    if (inventory.size() > 2)
        inventory[2].replace(QStringLiteral("_x0001_"), QStringLiteral("\x01"));
    // Milk opens at 39, the 40 less the February order. 39 + 24 - 7 - 1 would be 55, yet it closes
    // at 54: the pending order's piece has left the stock without counting as sold.
    expectRows(inventory,
               {"Product Name / اسم الصنف | Opening Stock / المخزون الافتتاحي | Purchases / "
                "المشتريات | Sales / المبيعات | Damaged / التالف | Closing Balance / الرصيد "
                "النهائي | Unit / الوحدة | Avg Cost / تكلفة الصنف (AED) | Total Valuation / "
                "القيمة الإجمالية (AED)",
                kMilk + " | #39 | #24 | #7 | #1 | #54 | Pcs | #1.581818181818182 | "
                        "#85.41818181818182",
                kTea + " | #10 | #0 | #2.5 | #0 | #7.5 | Kg | #4 | #30"});

    // Inventory lines are valued at the current average cost, so the 24 pieces bought count as
    // 37.96 and not as the 25 paid. Cost of goods sold comes from the order lines, 7 x 2 + 2.5 x 4
    // = 24, and is not the balance of the inventory lines above it.
    expectRows(sheet(Tab::ProfitLoss),
               {"PROFIT & LOSS REPORT / تقرير الأرباح والخسائر",
                "Period: 2025-03-01 to 2025-03-03",
                "",
                "Account Item / البند | Amount / القيمة (AED)",
                "1. Revenue / الإيرادات",
                "   Sales (Gross) / إجمالي المبيعات | #94.5",
                "   Less: VAT Collected / يخصم: ضريبة المبيعات | #-4.5",
                "   Net Sales Revenue / صافي المبيعات | #90",
                "",
                "2. Inventory & COGS / تكلفة المبيعات",
                "   Opening Inventory / مخزون أول المدة | #101.6909090909091",
                "   Add: Purchases / يضاف: المشتريات | #37.96363636363636",
                "   Less: Wastage Value / يخصم: تالف المخزون | #-1.581818181818182",
                "   Less: Closing Inventory / يخصم: مخزون آخر المدة | #-115.4181818181818",
                "   Cost of Goods Sold (COGS) / تكلفة المبيعات | #24",
                "",
                "GROSS PROFIT / إجمالي الربح | #66",
                "",
                "3. Operating Expenses & Losses / المصاريف والخسائر",
                "   Operating Expenses (Gross) / إجمالي المصاريف | #31.5",
                "   Less: Input VAT on Expenses / يخصم: ضريبة المدخلات | #-1.5",
                "   Stock Wastage Loss / خسائر التالف | #1.581818181818182",
                "   Net Expenses & Losses / صافي المصاريف والخسائر | #31.58181818181818",
                "",
                "NET PROFIT / صافي الربح | #34.41818181818182"});

    // VAT here runs from the beginning up to the date, not over the period: the February order of
    // 7 adds 0.3333, which turns the VAT tab's -8.19 into -7.86. Equity equals assets less
    // liabilities, 115.42 - 97.14 = 18.28, so the two totals match.
    expectRows(
        sheet(Tab::BalanceSheet),
        {"BALANCE SHEET / الميزانية العمومية", "As of Date: 2025-03-03", "",
         "ASSETS / الأصول | Balance / الرصيد (AED)", "  Cash & Bank / النقدية وما يعادلها | #0",
         "  Accounts Receivable / ذمم العملاء الآجلة | #0",
         "  Inventory (Stock Valuation) / قيمة المخزون | #115.4181818181818",
         "TOTAL ASSETS / إجمالي الأصول | #115.4181818181818", "",
         "LIABILITIES & EQUITY / الالتزامات وحقوق الملكية | Balance / الرصيد (AED)",
         "  Accounts Payable / ذمم الموردين الآجلة | #105",
         "  VAT Payable (Net) / مستحق الضريبة | #-7.85714285714287",
         "TOTAL LIABILITIES / إجمالي الالتزامات | #97.14285714285712",
         "  Retained Earnings (Equity) / الأرباح المتراكمة | #18.2753246753247",
         "TOTAL EQUITY / إجمالي حقوق الملكية | #18.2753246753247",
         "TOTAL LIABILITIES & EQUITY / إجمالي الالتزامات وحقوق الملكية | "
         "#115.4181818181818"});

    // Packings as bought (2), wastage at the item's current cost.
    expectRows(sheet(Tab::ProductHistory),
               {"Date & Time / التاريخ والوقت | Event Type / نوع الحركة | Qty Change / التغير في "
                "الكمية | Rate / السعر (AED) | Reference / المرجع",
                "2025-03-03 20:00 | Sale / بيع | #-1 | #11 | Order #" + n(id4),
                "2025-03-03 18:30 | Sale / بيع | #-3 | #14 | Order #" + n(id3),
                "2025-03-02 19:00 | Wastage / تالف | #-1 | #1.581818181818182 | Wastage Log #1",
                "2025-03-02 10:00 | Purchase / شراء | #2 | #12.5 | Purchase #" + n(p1),
                "2025-03-01 09:00 | Sale / بيع | #-3 | #7 | Order #" + n(id1)});

    // With the tab's outstanding balance: Omar's credit sale is owed.
    expectRows(sheet(Tab::CustomerReport),
               {"Customer Name / الاسم | Phone / الهاتف | Group / المجموعة | Invoices (Period) / "
                "الفواتير | Total Spent / المشتريات (AED) | Credit Limit / الحد الائتماني (AED) | "
                "Outstanding Balance / الرصيد المستحق (AED)",
                "Omar | N/A | Retail | #1 | #10.5 | #5000 | #10.5",
                kFatima + " | 0501234567 | Retail | #2 | #63 | #5000 | #0"});

    // A purchase without lines is one row of zeros; a line's purchase figures stand beside it.
    expectRows(sheet(Tab::PurchaseReport),
               {"Purchase ID / رقم الشراء | Date / التاريخ | Supplier / المورد | Product Purchased "
                "/ المنتج | Previous Qty / الكمية السابقة | Added Qty / الكمية المضافة | New Qty / "
                "الكمية الجديدة | Unit Cost / تكلفة الوحدة | Total Cost / التكلفة (AED) | Paid / "
                "المدفوع (AED) | Due / المتبقي (AED) | Payment Method / طريقة الدفع",
                "Purchase #" + n(p1) + " | 2025-03-02 10:00 | " + kDairy + " | " + kMilk +
                    " | #31 | #24 | #55 | #12.5 | #25 | #20 | #5 | Cash",
                "Purchase #" + n(p2) +
                    " | 2025-03-01 11:00 | Unknown |  | #0 | #0 | #0 | #0 | #210 | #0 | #210 | "
                    "Cash"});
}

// Money cells keep their unrounded value and show two decimals; quantities and counts stay in
// the General format.
TEST_F(ReportWorkbooks, MoneyShowsTwoDecimalsAndKeepsItsValue) {
    QStringList inventory = formattedSheet(Tab::Inventory);
    // Stops the test here when rows are missing, since the indexing below would run past the end
    // of the list.
    ASSERT_GE(inventory.size(), 2);
    // Matching the end alone leaves the product name and its special characters out of this check.
    // The pieces are General, and the last two cells, average cost and valuation, are money.
    EXPECT_TRUE(
        inventory[1].endsWith(" | #39 (General) | #24 (General) | #7 (General) | "
                              "#1 (General) | #54 (General) | Pcs | "
                              "#1.581818181818182 (0.00) | #85.41818181818182 (0.00)"))
        << inventory[1].toStdString();
    const QStringList vat = formattedSheet(Tab::Vat);
    ASSERT_GE(vat.size(), 3);
    EXPECT_EQ(vat[2],
              "Input VAT (Purchases & Expenses) / ضريبة المدخلات للمشتريات | "
              "#253.8095238095238 (0.00) | #12.6904761904762 (0.00)");
    const QStringList customers = formattedSheet(Tab::CustomerReport);
    ASSERT_GE(customers.size(), 2);
    EXPECT_EQ(customers[1],
              "Omar | N/A | Retail | #1 (General) | #10.5 (0.00) | #5000 (0.00) | "
              "#10.5 (0.00)");
    const QStringList purchases = formattedSheet(Tab::PurchaseReport);
    ASSERT_GE(purchases.size(), 2);
    // The milk purchase found 31 pieces and left 55. Unit cost, total, paid and due are money,
    // while the three quantities before them are not.
    EXPECT_TRUE(
        purchases[1].endsWith("#31 (General) | #24 (General) | #55 (General) | "
                              "#12.5 (0.00) | #25 (0.00) | #20 (0.00) | #5 (0.00) | Cash"))
        << purchases[1].toStdString();
    const QStringList history = formattedSheet(Tab::ProductHistory);
    ASSERT_GE(history.size(), 2);
    // Row 1 is the newest movement, the Credit sale of one piece at 11: the quantity stays General
    // and the rate is money.
    EXPECT_TRUE(history[1].contains("#-1 (General) | #11 (0.00)")) << history[1].toStdString();
}

// An empty period still gives every tab's sheet, its headings and zeros; the product history
// without a chosen product is its header row alone.
TEST_F(ReportWorkbooks, OfAnEmptyPeriod) {
    // A single day long before the seeded records. The items and customers themselves still exist,
    // so tabs that list them have rows even here.
    const ReportPeriod empty = days("2001-01-01", "2001-01-01");
    // One row count per Tab value, in the order of their numbers, so a new or moved tab needs its
    // count at the same place. The 25 and 16 are the fixed layouts of the profit and loss report
    // and the balance sheet, whose length does not depend on the records.
    const QList<int> expectedRows = {1, 6, 8, 5, 3, 3, 3, 25, 16, 1, 1, 3, 1, 2};
    for (int i = 0; i < kTabCount; ++i) {
        const Tab tab = static_cast<Tab>(i);
        ReportSnapshot s;
        s.tab = tab;
        s.period = empty;
        s.selectedCustomerId = fatima;
        for (const Customer& c : h.getCustomers()) {
            if (c.id == fatima) s.customer = c;
        }
        // No product is chosen here, unlike in readSheet; the customer is, so the ledger still has
        // its heading.
        readTab(h, TabRequest{tab, empty, fatima, std::nullopt})(s.data);
        XlsxWriter w;
        writeSheet(w.sheet(QStringLiteral("Sheet1")), s);
        // Read back in memory by the project's own reader, without a file or openpyxl.
        XlsxReader read(w.encode());
        EXPECT_EQ(read.sheetNames(), QStringList{"Sheet1"}) << i;
        const XlsxSheet sheet = read.readSheet(0);
        // The last row's position is used instead of the list's length, so blank rows in between
        // count whether or not the reader lists them.
        EXPECT_EQ(sheet.rows.isEmpty() ? 0 : sheet.rows.back().index + 1, expectedRows[i]) << i;
    }
}

}  // namespace
