/*
 * Builds the text of two printed vouchers line by line in a local TextDocument and returns it;
 * nothing is sent to a printer here. No state is kept between calls, and the print time comes from
 * the caller. The loyalty voucher centres its headings in the receipt width and closes with a
 * barcode line when code39Pattern gives one. The supplier voucher is set from the left and leaves
 * a gap for a signature.
 */
#include "vouchers_text.h"

#include "code39.h"
#include "string_formatter.h"
#include "text_document.h"

namespace vouchers_text {

namespace {

using SF = StringFormatter;

// The supplier voucher's rules are narrower than the receipt's.
constexpr int kSupplierVoucherWidth = 30;

}  // namespace

QString generateLoyaltyVoucherText(const QString& code, const QString& customerName, double value,
                                   double points, const DateTime& printedAt) {
    TextDocument d;
    d.line(SF::equalsSeparator());
    d.centred(QStringLiteral("DISCOUNT VOUCHER / قسيمة خصم"));
    d.line(SF::equalsSeparator());
    d.blank();
    d.centred(QStringLiteral("VOUCHER VALUE / قيمة القسيمة"));
    // Centring counts the amount with its prefix: "AED 25.00" is 9 columns, so 14 spaces go before
    // it and 15 after.
    d.centred(QStringLiteral("AED ") + SF::twoDecimals(value));
    d.blank();
    d.line(SF::hyphenSeparator());
    d.line(QStringLiteral("   Code / الرمز: ") + code);
    d.line(QStringLiteral("   Customer / العميل: ") + customerName);
    // Points are rounded to a whole number with halves going away from zero, so 120.5 prints as
    // 121.
    d.line(QStringLiteral("   Points Redeemed / النقاط المستردة: ") + SF::fixed(points, 0));
    d.line(QStringLiteral("   Date / التاريخ: ") +
           printedAt.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    d.line(SF::hyphenSeparator());
    d.blank();
    d.centred(QStringLiteral("SCAN BARCODE TO REDEEM"));
    d.centred(QStringLiteral("امسح الباركود للاسترداد"));
    d.blank();
    // An empty pattern drops the barcode line and the blank after it; the code itself is still
    // readable in the "Code" line above.
    const QString pattern = code39Pattern(code);
    if (!pattern.isEmpty()) {
        // Added with line, not centred, so that no padding can come before the "[BARCODE]" marker.
        d.line(QStringLiteral("[BARCODE]") + pattern);
        d.blank();
    }
    d.line(SF::equalsSeparator());
    return d.text();
}

QString generateSupplierVoucherText(qint64 supplierId, qint64 voucherNumber,
                                    const QString& paymentMethod, const QString& notes,
                                    double amount, const QList<Supplier>& suppliers,
                                    const DateTime& printedAt) {
    QString supplier = QStringLiteral("Unknown");
    // The first supplier with the id wins; without a match the text stays "Unknown" and the
    // voucher is still made.
    for (const Supplier& s : suppliers) {
        if (s.id == supplierId) {
            supplier = s.name;
            break;
        }
    }
    TextDocument d;
    d.line(QStringLiteral("======= PAYMENT VOUCHER ======="));
    d.line(QStringLiteral("======= سند صرف مورد ======="));
    d.line(QStringLiteral("Voucher No: #") + QString::number(voucherNumber));
    d.line(QStringLiteral("Date: ") + SF::dateTimeWithFraction(printedAt));
    d.line(QStringLiteral("Supplier: ") + supplier);
    // The amount is printed unrounded, unlike the loyalty voucher's two decimals: 150 gives "150.0
    // AED" and 99.125 gives "99.125 AED".
    d.line(QStringLiteral("Paid Amount: ") + SF::plainNumber(amount) + QStringLiteral(" AED"));
    d.line(QStringLiteral("Payment Mode: ") + paymentMethod);
    d.line(QStringLiteral("Notes/البيان: ") + notes);
    d.line(SF::hyphenSeparator(kSupplierVoucherWidth));
    d.line(QStringLiteral("Receiver Signature / توقيع المستلم"));
    // Three empty lines leave room to sign between the caption and the closing rule.
    d.blank();
    d.blank();
    d.blank();
    d.line(SF::equalsSeparator(kSupplierVoucherWidth));
    return d.text();
}

}  // namespace vouchers_text
