/*
 * Compares the text of customer receipts, kitchen tickets and delivery receipts with expected
 * documents written out line by line. Three builder functions each make an order together with the
 * receipt it must give, and WholeReceiptsCharacterForCharacter runs them; the other tests change a
 * few fields and look at the lines affected. Creation and print times are fixed, and the print
 * time is passed in to the generators that take one, so results do not depend on the clock. The
 * padding in the expected lines is worked out for a width of 38 columns.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "services/printing/code39.h"
#include "services/printing/receipt_text.h"
#include "text_compare.h"

namespace {

const QString kEq(38, u'=');
const QString kHy(38, u'-');
const QString kDots(38, u'.');
// The left-to-right mark, put on both sides of a phone number so its digit groups keep their order
// beside Arabic. It is invisible but counts as a character when a line is centred: "04 111" with
// its marks is 8 long and gets 15 spaces on each side.
const QChar kLrm(0x200E);
const QString kHeadEn = QStringLiteral("#   Item                 Qty.    Total");
const QString kHeadAr = QStringLiteral("    غرض                  كمية  المجموع");

// Later than createdAt on the same day, so a printed time shows which of the two a document used.
QDateTime printedAt() {
    return QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9));
}

// The clock time stops at milliseconds; extraMicros adds the digits after them, so 456 gives
// 13:59:30.123456.
DateTime createdAt(int extraMicros = 0) {
    return DateTime(QDateTime(QDate(2025, 3, 1), QTime(13, 59, 30, 123)), extraMicros);
}

// Makes an order line with the defaults of a plain sale: no add-ons, no notes, no discount. A
// discount is an amount of money unless discountType is "percentage".
OrderItem line(const QString& name, double price, double qty, QList<Addon> addons = {},
               std::optional<QString> notes = std::nullopt, double discount = 0.0,
               const QString& discountType = QStringLiteral("amount")) {
    // The argument after the price is half of it, an amount that no expected line shows: for a
    // price of 15, a stray 7.50 would fail the comparison.
    OrderItem item(1, name, price, price / 2, qty);
    item.addons = std::move(addons);
    item.notes = std::move(notes);
    item.discount = discount;
    item.discount_type = discountType;
    return item;
}

// A configuration with every header field filled in. The line break in the address and the bar
// between the phone numbers are separators, and each piece gets a line of its own.
AppConfig shopConfig() {
    AppConfig c;
    c.restaurant_name = QStringLiteral("Al Noor Cafe");
    c.restaurant_address =
        QStringLiteral("Shop 12, Al Quoz Industrial Area Street Number 4\nDubai");
    c.restaurant_phone = QStringLiteral("04 123 4567 | 050 765 4321");
    c.trn = QStringLiteral("100200300400003");
    c.print_receipt_barcode = true;
    return c;
}

// Takes the invoice number already padded to six digits, such as "000042". The pattern comes from
// code39Pattern itself, so these tests check which number is encoded and where the line stands,
// not the encoding.
QString barcodeLine(const QString& padded) {
    return QStringLiteral("[BARCODE]") + code39Pattern(padded);
}

// Inclusive VAT, cash, add-ons, notes, a percentage line discount and a weighed line; the
// shop has a wrapped two-piece address, two phones and a tax number.
struct ReceiptCase {
    const char* name;
    Order order;
    qint64 invoice;
    // Empty means that no configuration is loaded, which prints the built-in shop name and address
    // and a barcode.
    std::optional<AppConfig> config;
    // Empty means that nobody is signed in, which prints as "System".
    std::optional<User> user;
    QString expected;
};

// Add-ons join the unit price before the discount: the wrap is (8 + 2 + 1) less 10% = 9.90, and
// the dates are (12 + 1) x 0.75 = 9.75. With 30.00 for the shawarma this gives 49.65, which
// already contains the 2.36 of VAT.
ReceiptCase inclusiveCash() {
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 47.29, 2.36, 49.65,
            createdAt(), createdAt());
    o.payment_method = QStringLiteral("Cash");
    o.cash_amount = 49.65;
    o.items = {line("Chicken Shawarma Family Meal", 15, 2),
               line("Falafel Wrap", 8, 1, {Addon("Extra Cheese", 2), Addon("Garlic Sauce", 1)},
                    QStringLiteral("no onions"), 10, QStringLiteral("percentage")),
               line("Dates Khalas", 12, 0.75, {Addon("Box", 1)}, QStringLiteral(""))};
    // Long texts are handled in two ways. The address wraps at a word, as "Shop 12, Al Quoz
    // Industrial Area" has 32 characters and " Street" would make 39, while the item name is cut
    // at 20. When centring leaves an odd number of spaces, the extra one goes to the right. The
    // empty note of the third item prints no Notes line.
    const QString expected = doc({
        kEq,
        padded(12, "فاتورة ضريبية", 13),
        padded(13, "TAX INVOICE", 14),
        padded(13, "Al Noor Cafe", 13),
        padded(3, "Shop 12, Al Quoz Industrial Area", 3),
        padded(11, "Street Number 4", 12),
        padded(16, "Dubai", 17),
        padded(5, QString("Phone/الهاتف: ") + kLrm + "04 123 4567" + kLrm, 6),
        padded(12, kLrm + QString("050 765 4321") + kLrm, 12),
        padded(1, "TRN: 100200300400003 : الرقم الضريبي", 1),
        kHy,
        kHeadEn,
        kHeadAr,
        kHy,
        "1)  Chicken Shawarma Fam  2.0    30.00",
        "   2.0x15.00",
        "2)  Falafel Wrap          1.0     9.90",
        "   1.0x9.90",
        "     + Addons: Extra Cheese, Garlic Sauce",
        "     * Notes: no onions",
        "3)  Dates Khalas         0.75     9.75",
        "   0.75x13.00",
        "     + Addons: Box",
        kHy,
        "Total Items / إجمالي العناصر : 3.75",
        "Total / المجموع" + spaces(14) + "49.65 AED",
        kEq,
        "Bfr VAT        VAT Amount        Total",
        "بدون ضريبة" + spaces(2) + spaces(1) + "مبلغ الضريبة" + spaces(6) + "المجموع",
        "47.29       " + spaces(9) + "2.36" + spaces(8) + "49.65",
        kHy,
        "Invoice No: شفرة#42",
        "Mode: Cash" + spaces(12) + "Date: 2025-03-01",
        "Print at: 2025-03-01 14:05:09",
        "User / مستخدم: cashier1",
        kHy,
        padded(14, "THANK YOU", 15),
        kEq,
        barcodeLine("000042"),
        padded(16, "000042", 16),
    });
    return {"inclusive VAT, cash, add-ons, notes, weighed line",
            o,
            42,
            shopConfig(),
            User("cashier1", "", "Cashier"),
            expected};
}

// Exclusive VAT, split payment, all three discounts, a customer with details, bank
// reference, table, Arabic names, no phone or tax number, barcode switched off, nobody
// signed in.
ReceiptCase exclusiveSplit() {
    // The lines give 30 + 12 = 42, the three discounts take off 5 + 3 + 2, and VAT of 1.60 is
    // added on top of the remaining 32: 33.60, which the cash and card parts also sum to.
    Order o(QStringLiteral("Dine-In"), QStringLiteral("Completed"), 32.0, 1.6, 33.6, createdAt(),
            createdAt());
    o.vat_type = QStringLiteral("exclusive");
    o.payment_method = QStringLiteral("Split");
    o.cash_amount = 20;
    o.card_amount = 13.6;
    o.bank_ref = QStringLiteral("REF-778");
    o.table_number = QStringLiteral("7");
    o.discount = 5;
    o.voucher_code = QStringLiteral("VCH-123456");
    o.voucher_discount = 3;
    o.promo_discount = 2;
    o.customer_name = QStringLiteral("فاطمة علي");
    o.customer_phone = QStringLiteral("0501234567");
    // An amount discount comes off the whole line once, not off each unit: 6.50 x 2 - 1 = 12.00,
    // and the unit price is then shown as 12.00 / 2 = 6.00.
    o.items = {line("شاورما دجاج", 10, 3), line("Mango Juice", 6.5, 2, {}, std::nullopt, 1)};
    AppConfig c;
    c.restaurant_name = QStringLiteral("مطعم الشام");
    c.restaurant_address = QString();
    c.restaurant_phone = QString();
    c.trn = QString();
    // With the barcode off, the number under it goes as well, and the receipt ends at the closing
    // rule.
    c.print_receipt_barcode = false;
    // The title stays TAX INVOICE although the shop has no tax number. The cash, card and bank
    // reference lines follow the mode line, and the voucher line fills the 38 columns exactly with
    // a single space before its amount.
    const QString expected = doc({
        kEq,
        padded(12, "فاتورة ضريبية", 13),
        padded(13, "TAX INVOICE", 14),
        padded(14, "مطعم الشام", 14),
        kHy,
        kHeadEn,
        kHeadAr,
        kHy,
        "1)  شاورما دجاج" + spaces(9) + "  3.0    30.00",
        "   3.0x10.00",
        "2)  Mango Juice" + spaces(9) + "  2.0    12.00",
        "   2.0x6.00",
        kHy,
        "Total Items / إجمالي العناصر : 5",
        "Discount / الخصم" + spaces(13) + "-5.00 AED",
        "Voucher (VCH-123456) / قسيمة -3.00 AED",
        "Promo Discount / خصم العرض" + spaces(3) + "-2.00 AED",
        "Total / المجموع" + spaces(14) + "33.60 AED",
        kEq,
        "Bfr VAT        VAT Amount        Total",
        "بدون ضريبة" + spaces(3) + "مبلغ الضريبة" + spaces(6) + "المجموع",
        "32.00       " + spaces(9) + "1.60" + spaces(8) + "33.60",
        kHy,
        "Invoice No: شفرة#1234567",
        "Mode: Split" + spaces(11) + "Date: 2025-03-01",
        "     Cash Paid / مدفوع نقداً: 20.00 AED",
        "     Card Paid / مدفوع بطاقة: 13.60 AED",
        "   Bank Reference / رقم مرجع البنك: REF-778",
        "Table / طاولة رقم: 7",
        "Customer / العميل: فاطمة علي",
        "Phone / الهاتف: 0501234567",
        "Print at: 2025-03-01 14:05:09",
        "User / مستخدم: System",
        kHy,
        padded(14, "THANK YOU", 15),
        kEq,
    });
    return {
        "exclusive VAT, split, discounts, customer, Arabic", o, 1234567, c, std::nullopt, expected};
}

// No configuration loaded, no tax, card, a voucher without code, a customer without details.
ReceiptCase noConfigNoTax() {
    // Zero VAT changes two things: the title loses its tax wording and the VAT table is left out.
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 1.0, 0.0, 1.0, createdAt(),
            createdAt());
    o.payment_method = QStringLiteral("Card");
    o.card_amount = 1.0;
    o.voucher_discount = 0.5;
    // An empty voucher code prints the label without brackets.
    o.voucher_code = QStringLiteral("");
    // Empty but set, so the customer line is still printed with nothing after its label; leaving
    // the name unset drops the line.
    o.customer_name = QStringLiteral("");
    o.items = {line("Water", 1.5, 1)};
    // The total is 1.50 - 0.50 = 1.00. A card payment prints no amount line of its own, unlike the
    // split payment above.
    const QString expected = doc({
        kEq,
        padded(16, "فاتورة", 16),
        padded(15, "INVOICE", 16),
        padded(7, "Velka Gourmet Restaurant", 7),
        padded(14, "Dubai, UAE", 14),
        kHy,
        kHeadEn,
        kHeadAr,
        kHy,
        "1)  Water" + spaces(15) + "  1.0     1.50",
        "   1.0x1.50",
        kHy,
        "Total Items / إجمالي العناصر : 1",
        "Voucher / قسيمة" + spaces(14) + "-0.50 AED",
        "Total / المجموع" + spaces(15) + "1.00 AED",
        kEq,
        "Invoice No: شفرة#42",
        "Mode: Card" + spaces(12) + "Date: 2025-03-01",
        "Customer / العميل: ",
        "Print at: 2025-03-01 14:05:09",
        "User / مستخدم: System",
        kHy,
        padded(14, "THANK YOU", 15),
        kEq,
        barcodeLine("000042"),
        padded(16, "000042", 16),
    });
    return {"no configuration, no tax", o, 42, std::nullopt, std::nullopt, expected};
}

}  // namespace

// The trace carries the case name, since a failure in the loop would not otherwise say which
// receipt differed.
TEST(ReceiptText, WholeReceiptsCharacterForCharacter) {
    for (const ReceiptCase& c : {inclusiveCash(), exclusiveSplit(), noConfigNoTax()}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameText(
            receipt_text::generateReceiptText(c.order, c.invoice, c.config, c.user, printedAt()),
            c.expected));
    }
}

TEST(ReceiptText, HeaderVariantsAndSmallRules) {
    // One hundredth of VAT is enough for the TAX INVOICE title, and the title keeps it below when
    // the tax number is removed.
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 1, 0.01, 1, createdAt(),
            createdAt());
    o.items = {line("Tea", 1, 1)};
    AppConfig c = shopConfig();
    // An empty name and an empty address piece are lines of 38 spaces; an empty phone piece
    // is skipped, and only the first piece of the split carries the label.
    c.restaurant_name = QString();
    // Each address piece is trimmed before centring, so the spaces around "Line one" do not shift
    // it.
    c.restaurant_address = QStringLiteral("  Line one \n\nLine three");
    c.restaurant_phone = QStringLiteral(" | 04 111 | 04 222");
    const QString text = receipt_text::generateReceiptText(o, 7, c, std::nullopt, printedAt());
    EXPECT_TRUE(text.startsWith(
        doc({kEq, padded(12, "فاتورة ضريبية", 13), padded(13, "TAX INVOICE", 14), spaces(38),
             padded(15, "Line one", 15), spaces(38), padded(14, "Line three", 14),
             padded(15, kLrm + QString("04 111") + kLrm, 15),
             padded(15, kLrm + QString("04 222") + kLrm, 15)})));
    // The label belongs to the first piece of the split, which is empty here and skipped, so
    // neither number gets it.
    EXPECT_FALSE(text.contains("Phone/"));
    EXPECT_TRUE(text.contains("\nInvoice No: شفرة#7\n"));
    EXPECT_TRUE(text.contains(barcodeLine("000007") + "\n" + padded(16, "000007", 16) + "\n"));
    // No mode text is printed as an empty mode, and no customer name means no phone line.
    o.customer_phone = QStringLiteral("0500000000");
    const QString noCustomer =
        receipt_text::generateReceiptText(o, 7, c, std::nullopt, printedAt());
    // The mode part is padded to 22 columns whatever it holds, so the date starts at the same
    // column as after "Mode: Cash" and its 12 spaces.
    EXPECT_TRUE(noCustomer.contains("\nMode: " + spaces(16) + "Date: 2025-03-01\n"));
    EXPECT_FALSE(noCustomer.contains("Phone / الهاتف"));
    // An empty address writes nothing.
    c.restaurant_address = QString();
    c.restaurant_phone = QString();
    c.trn = QString();
    EXPECT_TRUE(receipt_text::generateReceiptText(o, 7, c, std::nullopt, printedAt())
                    .startsWith(doc({kEq, padded(12, "فاتورة ضريبية", 13),
                                     padded(13, "TAX INVOICE", 14), spaces(38), kHy})));
}

// The unit price is the line total divided by the quantity, and floating-point division by zero
// does not fail: it gives a value that is printed as a word.
TEST(ReceiptText, QuantityZeroShowsNaNOrInfinityAsUnitPrice) {
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 0, 0, 0, createdAt(),
            createdAt());
    // The first line is 0 / 0, not a number. In the second, a discount of -2 raises the total to
    // 2, and 2 / 0 is positive infinity.
    o.items = {line("Free", 0, 0), line("Odd", 0, 0, {}, std::nullopt, -2)};
    const QString text =
        receipt_text::generateReceiptText(o, 1, std::nullopt, std::nullopt, printedAt());
    EXPECT_TRUE(text.contains("\n   0.0xNaN\n"));
    EXPECT_TRUE(text.contains("\n   0.0xInfinity\n"));
}

// Kitchen tickets keep the full item name, padded to 33 columns before the quantity. The 40-letter
// name does not fit, so it gets one space and the line runs past 38 columns instead of being cut.
TEST(KitchenTicket, LinesWithoutPrices) {
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 0, 0, 0, createdAt(),
            createdAt());
    // A customer name on a takeaway order must not appear on the ticket; the variants below show
    // it for a delivery.
    o.customer_name = QStringLiteral("Omar");
    o.items = {line("Chicken Shawarma Family Meal", 15, 2),
               line("Falafel Wrap", 8, 1.5, {Addon("Extra Cheese", 2), Addon("Garlic Sauce", 1)},
                    QStringLiteral("no onions")),
               line(QString(40, u'A'), 1, 1)};
    // The time is the print time, 14:05:09, not the time the order was created. A dotted rule
    // follows each item, the last one included.
    const QString expected = doc({
        kEq,
        padded(6, "طلب مطبخ / KITCHEN TICKET", 7),
        kEq,
        "Order Type / نوع الطلب: Takeaway",
        "Order No / رقم الطلب: #17",
        "Time / الوقت: 14:05:09",
        "Date / التاريخ: 2025-03-01",
        kHy,
        "Item / الصنف" + spaces(14) + "Qty / الكمية",
        kHy,
        "Chicken Shawarma Family Meal" + spaces(5) + "x 2.0",
        kDots,
        "Falafel Wrap" + spaces(21) + "x 1.5",
        "     + Addons: Extra Cheese, Garlic Sauce",
        "     * NOTES: no onions",
        kDots,
        QString(40, u'A') + " x 1.0",
        kDots,
        kEq,
    });
    EXPECT_TRUE(sameText(receipt_text::generateKitchenTicketText(o, 17, printedAt()), expected));
}

// A table number takes the place of the order number. The searched texts span neighbouring lines,
// so they check the order of the lines as well as their presence.
TEST(KitchenTicket, TableAndDeliveryVariants) {
    Order dineIn(QStringLiteral("Dine-In"), QStringLiteral("Completed"), 0, 0, 0, createdAt(),
                 createdAt());
    dineIn.table_number = QStringLiteral("7");
    const QString t = receipt_text::generateKitchenTicketText(dineIn, 17, printedAt());
    EXPECT_TRUE(t.contains("\nTable / طاولة رقم: 7\nTime / الوقت: 14:05:09\n"));
    EXPECT_FALSE(t.contains("Order No"));
    EXPECT_FALSE(t.contains("DELIVERY ORDER"));

    // The order type is matched without regard to letter case.
    Order delivery(QStringLiteral("DeLiVeRy"), QStringLiteral("Pending Delivery"), 0, 0, 0,
                   createdAt(), createdAt());
    // An empty table number counts as no table, so the order number is printed.
    delivery.table_number = QStringLiteral("");
    EXPECT_TRUE(receipt_text::generateKitchenTicketText(delivery, 9, printedAt())
                    .contains("\nOrder No / رقم الطلب: #9\nDELIVERY ORDER / طلب توصيل\nTime / "));
    delivery.customer_name = QStringLiteral("Omar");
    EXPECT_TRUE(receipt_text::generateKitchenTicketText(delivery, 9, printedAt())
                    .contains("\nDELIVERY ORDER / طلب توصيل\nCust: Omar\nTime / "));
}

// This generator takes no print time: its date is the order's creation time with the fraction of a
// second, here 30.123456. The item's note is not printed, and the add-ons are indented by two
// columns, not the five of the other receipt.
TEST(DeliveryReceipt, WithCustomerAndTax) {
    Order o(QStringLiteral("Delivery"), QStringLiteral("Pending Delivery"), 10.0, 0.5, 10.5,
            createdAt(456), createdAt(456));
    o.customer_name = QStringLiteral("Omar");
    o.customer_phone = QStringLiteral("0509998888");
    o.customer_address = QStringLiteral("Villa 3, Jumeirah");
    o.discount = 1;  // not printed on a delivery receipt
    o.items = {line("Chicken Biryani", 10, 1, {Addon("Raita", 0.5)}, QStringLiteral("spicy"))};
    // The add-on is part of the unit price, 10 + 0.50 = 10.50, and the total is the order's own,
    // with the discount of 1 neither shown nor taken off.
    const QString expected = doc({
        kEq,
        padded(4, "DELIVERY RECEIPT / إيصال توصيل", 4),
        kEq,
        "   Invoice No / رقم الفاتورة: #105",
        "   Date / التاريخ: 2025-03-01 13:59:30.123456",
        "   Cashier / الكاشير: ali",
        kHy,
        "   CUSTOMER DETAILS / تفاصيل العميل:  ",
        "   Name / الاسم: Omar",
        "   Phone / الهاتف: " + QString(kLrm) + "0509998888" + kLrm,
        "   Address / العنوان: Villa 3, Jumeirah",
        kHy,
        kHeadEn,
        kHeadAr,
        kHy,
        "1)  Chicken Biryani" + spaces(5) + "  1.0    10.50",
        "   1.0x10.50",
        "  + Addons: Raita",
        kHy,
        "Total Items / إجمالي العناصر : 1",
        "Total / المجموع" + spaces(14) + "10.50 AED",
        kEq,
        "Bfr VAT        VAT Amount        Total",
        "بدون ضريبة" + spaces(3) + "مبلغ الضريبة" + spaces(6) + "المجموع",
        "10.00       " + spaces(9) + "0.50" + spaces(8) + "10.50",
        kEq,
        kHy,
        padded(14, "THANK YOU", 15),
        kEq,
        barcodeLine("000105"),
        padded(16, "000105", 16),
    });
    EXPECT_TRUE(sameText(
        receipt_text::generateDeliveryReceiptText(o, 105, std::nullopt, User("ali", "", "Cashier")),
        expected));
}

// Missing customer details print as N/A under their labels, so the customer block keeps its three
// lines.
TEST(DeliveryReceipt, WithoutCustomerOrTax) {
    Order o(QStringLiteral("Delivery"), QStringLiteral("Pending Delivery"), 4, 0, 4, createdAt(),
            createdAt());
    o.items = {line("Tea", 2, 2)};
    AppConfig c;
    c.print_receipt_barcode = false;
    const QString text = receipt_text::generateDeliveryReceiptText(o, 3, c, std::nullopt);
    // Without extra microseconds the fraction has three digits, not six padded with zeros.
    EXPECT_TRUE(text.contains("\n   Date / التاريخ: 2025-03-01 13:59:30.123\n"));
    EXPECT_TRUE(text.contains("\n   Cashier / الكاشير: System\n"));
    EXPECT_TRUE(text.contains("\n   Name / الاسم: N/A\n   Phone / الهاتف: " + QString(kLrm) +
                              "N/A" + kLrm + "\n   Address / العنوان: N/A\n"));
    // With no VAT the table drops out together with the rule above it, and the total is followed
    // directly by the two closing rules.
    EXPECT_TRUE(text.endsWith(doc({"Total / المجموع" + spaces(15) + "4.00 AED", kEq, kHy,
                                   padded(14, "THANK YOU", 15), kEq})));
}
