/*
 * Compares generated loyalty and supplier vouchers with complete documents built here line by
 * line. The two builder functions take amounts, points and dates as finished text wherever
 * formatting is under test, so a rounding or formatting error in the generator cannot be repeated
 * in the expectation. Times are fixed through at(), which makes the printed dates predictable. The
 * barcode line is the exception: its expected pattern comes from code39Pattern itself, so a
 * separate test also checks its length.
 */
#include <gtest/gtest.h>

#include "printing/text_compare.h"
#include "services/printing/code39.h"
#include "services/printing/vouchers_text.h"

namespace {

// Loyalty vouchers are 38 characters wide; the supplier voucher below uses rules of 30.
const QString kEq(38, u'=');
const QString kHy(38, u'-');

// extraMicros counts microseconds on top of ms: ms 5 with extraMicros 250 is .005250 seconds.
DateTime at(int h, int m, int s, int ms = 0, int extraMicros = 0) {
    return DateTime(QDateTime(QDate(2025, 3, 1), QTime(h, m, s, ms)), extraMicros);
}

// The padding counts fill each centred line to 38 characters. When the space is odd the extra
// blank goes to the right: the 23-character Arabic scan line gets 7 before and 8 after. The date
// shows minutes only, so seconds passed by a test must not appear.
QString loyaltyVoucher(const QString& valueLine, const QString& code, const QString& customer,
                       const QString& points) {
    return doc({kEq,
                padded(5, "DISCOUNT VOUCHER / قسيمة خصم", 5),
                kEq,
                "",
                padded(5, "VOUCHER VALUE / قيمة القسيمة", 5),
                valueLine,
                "",
                kHy,
                "   Code / الرمز: " + code,
                "   Customer / العميل: " + customer,
                "   Points Redeemed / النقاط المستردة: " + points,
                "   Date / التاريخ: 2025-03-01 14:05",
                kHy,
                "",
                padded(8, "SCAN BARCODE TO REDEEM", 8),
                padded(7, "امسح الباركود للاسترداد", 8),
                "",
                "[BARCODE]" + code39Pattern(code),
                "",
                kEq});
}

// Unlike the loyalty voucher, the date here keeps seconds and their fraction. The empty strings
// are the blank lines left for the signature.
QString supplierVoucher(const QString& number, const QString& date, const QString& supplier,
                        const QString& amount, const QString& mode, const QString& notes) {
    return doc({"======= PAYMENT VOUCHER =======", "======= سند صرف مورد =======",
                "Voucher No: #" + number, "Date: " + date, "Supplier: " + supplier,
                "Paid Amount: " + amount + " AED", "Payment Mode: " + mode,
                "Notes/البيان: " + notes, QString(30, u'-'), "Receiver Signature / توقيع المستلم",
                "", "", "", QString(30, u'=')});
}

Supplier supplier(qint64 id, const QString& name) {
    Supplier s(name);
    s.id = id;
    return s;
}

}  // namespace

TEST(Vouchers, LoyaltyVoucherTable) {
    // Each valueLine is centred in 38 columns: "AED 25.00" has 9 characters, leaving 29 blanks,
    // split 14 and 15. Points are printed as whole numbers, so 12.5 becomes 13 and 12.49 becomes
    // 12, while the value keeps two decimals.
    const struct {
        const char* name;
        QString code;
        QString customer;
        double value;
        double points;
        QString valueLine;
        QString pointsText;
    } cases[] = {
        {"value 25 for 250 points", "VCH-482913", "Fatima Al Zahra", 25, 250,
         padded(14, "AED 25.00", 15), "250"},
        {"half a point rounds up", "VCH-000120", "Omar", 1.25, 12.5, padded(15, "AED 1.25", 15),
         "13"},
        {"just under a half rounds down", "VCH-999999", "سارة", 1234.5, 12.49,
         padded(13, "AED 1234.50", 14), "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 59 seconds must be dropped, not rounded: the voucher still says 14:05.
        EXPECT_TRUE(sameText(vouchers_text::generateLoyaltyVoucherText(c.code, c.customer, c.value,
                                                                       c.points, at(14, 5, 59)),
                             loyaltyVoucher(c.valueLine, c.code, c.customer, c.pointsText)));
    }
}

TEST(Vouchers, LoyaltyBarcodeCarriesTheCode) {
    const QString text =
        vouchers_text::generateLoyaltyVoucherText("VCH-482913", "Ali", 25, 250, at(14, 5, 0));
    QString barcode;
    for (const QString& l : text.split(u'\n')) {
        // The marker "[BARCODE]" is 9 characters long, so mid(9) leaves just the pattern. Without
        // such a line barcode stays empty and the size check fails.
        if (l.startsWith("[BARCODE]")) barcode = l.mid(9);
    }
    // Start, ten characters and stop of 15 modules each, with a gap between characters.
    EXPECT_EQ(barcode.size(), 191);
    EXPECT_EQ(barcode, code39Pattern("VCH-482913"));
    EXPECT_TRUE(text.contains("   Code / الرمز: VCH-482913\n"));
}

TEST(Vouchers, SupplierVoucherTable) {
    // Id 7 occurs twice on purpose: the first match in list order, Al Ain Dairy, has to win. Id 99
    // is absent and prints as "Unknown".
    const QList<Supplier> suppliers = {supplier(3, "Gulf Foods LLC"), supplier(7, "Al Ain Dairy"),
                                       supplier(7, "Duplicate Id")};
    const struct {
        const char* name;
        qint64 supplierId;
        qint64 payment;
        QString method;
        QString notes;
        double amount;
        DateTime printedAt;
        QString expected;
    } cases[] = {
        {"whole amount prints .0", 3, 41, "Cash", "March invoices", 500, at(9, 0, 0, 5),
         supplierVoucher("41", "2025-03-01 09:00:00.005", "Gulf Foods LLC", "500.0", "Cash",
                         "March invoices")},
        {"fraction, first supplier of the id, no notes", 7, 42, "Bank Transfer", "", 75.5,
         at(9, 0, 0, 5, 250),
         supplierVoucher("42", "2025-03-01 09:00:00.005250", "Al Ain Dairy", "75.5",
                         "Bank Transfer", "")},
        {"supplier deleted meanwhile", 99, 43, "Card", "دفعة", 0.1, at(23, 59, 59, 999),
         supplierVoucher("43", "2025-03-01 23:59:59.999", "Unknown", "0.1", "Card", "دفعة")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameText(
            vouchers_text::generateSupplierVoucherText(c.supplierId, c.payment, c.method, c.notes,
                                                       c.amount, suppliers, c.printedAt),
            c.expected));
    }
}
