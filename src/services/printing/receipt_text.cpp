/*
 * Builds the printed texts of an order, each from top to bottom in a TextDocument of its own whose
 * text is returned at the end. The helpers in the unnamed namespace hold the blocks that more than
 * one text prints, such as item headings and rows, the item count, the VAT rows and the barcode,
 * so a change there shows in each text that calls them. StringFormatter does the padding and
 * number formatting. Order totals, tax and discounts are printed as the order holds them and are
 * not checked against the item rows. The sequence of calls on the document is the sequence on
 * paper.
 */
#include "receipt_text.h"

#include <QStringList>

#include "code39.h"
#include "string_formatter.h"
#include "text_document.h"

namespace receipt_text {

namespace {

using SF = StringFormatter;

const QChar kLrm(0x200E);  // keeps digits in their written order inside right-to-left text

// Treats an empty string like a missing value, so that a label is not printed with nothing after
// it.
bool present(const std::optional<QString>& s) {
    return s.has_value() && !s->isEmpty();
}

// With nobody signed in, the text names "System" as the user.
QString username(const std::optional<User>& user) {
    return user ? user->username : QStringLiteral("System");
}

QString dateOf(const DateTime& dt) {
    return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Prints its own separators above and below, so callers add none around it. The headings are
// spaced by hand to match formatItemRow, whose columns are 4, 20, 5 and 9 wide: the quantity ends
// at column 29 and the total at column 38. Change the widths and these literals together.
void itemHeadings(TextDocument& d) {
    d.line(SF::hyphenSeparator());
    d.line(QStringLiteral("#   Item                 Qty.    Total"));
    d.line(QStringLiteral("    غرض                  كمية  المجموع"));
    d.line(SF::hyphenSeparator());
}

// The item row and the unit line shared by the receipt and the delivery receipt.
void itemRowAndUnitLine(TextDocument& d, int position, const OrderItem& item) {
    const double lineTotal = item.itemTotal();
    // formatItemRow cuts the name to 20 characters, while a long quantity or total is not cut and
    // widens the row.
    d.line(SF::formatItemRow(QString::number(position), item.item_name,
                             SF::plainNumber(item.quantity), SF::twoDecimals(lineTotal)));
    // The unit price is worked back from the line total, so the two printed figures agree with
    // each other. A line total of 25 for a quantity of 2 gives "2.0x12.50"; plainNumber keeps the
    // ".0" on whole quantities.
    d.line(QStringLiteral("   ") + SF::plainNumber(item.quantity) + u'x' +
           SF::twoDecimals(lineTotal / item.quantity));
}

QString addonNames(const OrderItem& item) {
    QStringList names;
    for (const Addon& a : item.addons) names << a.name;
    return names.join(QStringLiteral(", "));
}

// Adds up quantities, not rows: items of 2 and 1.5 give 3.5. SF::quantity drops trailing zeros, so
// 2 and 1 give "3" here although the item rows show "2.0" and "1.0".
QString totalItems(const Order& order) {
    double sum = 0.0;
    for (const OrderItem& item : order.items) sum += item.quantity;
    return QStringLiteral("Total Items / إجمالي العناصر : ") + SF::quantity(sum);
}

// Callers print this only for an order with tax above 0. Each cell is padded or cut to 12, 13 and
// 13 characters, which keeps the English, Arabic and figure rows in the same columns.
void vatRows(TextDocument& d, const Order& order) {
    d.line(SF::formatThreeColumns(QStringLiteral("Bfr VAT"), QStringLiteral("VAT Amount"),
                                  QStringLiteral("Total")));
    d.line(SF::formatThreeColumns(QStringLiteral("بدون ضريبة"), QStringLiteral("مبلغ الضريبة"),
                                  QStringLiteral("المجموع")));
    d.line(SF::formatThreeColumns(SF::twoDecimals(order.subtotal), SF::twoDecimals(order.tax),
                                  SF::twoDecimals(order.total)));
}

// Switching print_receipt_barcode off drops the readable number as well as the bars; without a
// configuration both are printed.
void invoiceBarcode(TextDocument& d, qint64 invoiceNumber, const std::optional<AppConfig>& config) {
    if (config && !config->print_receipt_barcode) return;
    // Pads to at least six digits and never cuts: 42 becomes "000042", while 1234567 stays as it
    // is.
    const QString padded = QString::number(invoiceNumber).rightJustified(6, u'0');
    const QString pattern = code39Pattern(padded);
    // The prefix marks the line as a barcode pattern rather than text. When no pattern comes back,
    // the number below is still printed.
    if (!pattern.isEmpty()) d.line(QStringLiteral("[BARCODE]") + pattern);
    d.centred(padded);
}

}  // namespace

QString defaultShopName() {
    return QStringLiteral("Velka Gourmet Restaurant");
}

QString generateReceiptText(const Order& order, qint64 invoiceNumber,
                            const std::optional<AppConfig>& config,
                            const std::optional<User>& currentUser, const QDateTime& printedAt) {
    TextDocument d;
    d.line(SF::equalsSeparator());
    // The same test decides the VAT rows further down. Keep the two alike, or a tax invoice could
    // appear without its VAT figures.
    if (order.tax > 0) {
        d.centred(QStringLiteral("فاتورة ضريبية"));
        d.centred(QStringLiteral("TAX INVOICE"));
    } else {
        d.centred(QStringLiteral("فاتورة"));
        d.centred(QStringLiteral("INVOICE"));
    }
    d.centred(config ? config->restaurant_name : defaultShopName());

    // The fallback address stands in only when there is no configuration at all. A loaded
    // configuration with an empty address prints no address lines.
    const QString address = config ? config->restaurant_address : QStringLiteral("Dubai, UAE");
    if (!address.isEmpty()) {
        for (const QString& piece : address.split(u'\n')) {
            // Each address line is wrapped before it is centred, because
            // StringFormatter::centerText returns text of full width or more unchanged. A blank
            // line inside the address stays as a blank line, since wrapText hands short text back
            // as it is.
            for (const QString& l : SF::wrapText(piece.trimmed())) d.centred(l);
        }
    }

    if (config && !config->restaurant_phone.isEmpty()) {
        // Several numbers may be stored in one field, separated by "|". "111|222" prints a
        // labelled 111 and, on the next line, 222 without a label; blank pieces are skipped.
        const QStringList pieces = config->restaurant_phone.split(u'|');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString phone = pieces[i].trimmed();
            if (phone.isEmpty()) continue;
            const QString marked = kLrm + phone + kLrm;
            d.centred(i == 0 ? QStringLiteral("Phone/الهاتف: ") + marked : marked);
        }
    }
    if (config && !config->trn.isEmpty()) {
        d.centred(QStringLiteral("TRN: ") + config->trn + QStringLiteral(" : الرقم الضريبي"));
    }

    itemHeadings(d);
    for (qsizetype i = 0; i < order.items.size(); ++i) {
        const OrderItem& item = order.items[i];
        itemRowAndUnitLine(d, static_cast<int>(i + 1), item);
        if (!item.addons.isEmpty()) d.line(QStringLiteral("     + Addons: ") + addonNames(item));
        if (present(item.notes)) d.line(QStringLiteral("     * Notes: ") + *item.notes);
    }
    d.line(SF::hyphenSeparator());

    d.line(totalItems(order));
    // The discount rows appear only for amounts above 0, and the minus sign is added here, so the
    // order is expected to hold discounts as positive amounts. They explain the total below but
    // are not subtracted from it here.
    if (order.discount > 0) {
        d.line(SF::formatBilingual(QStringLiteral("Discount / الخصم"),
                                   u'-' + SF::money(order.discount)));
    }
    if (order.voucher_discount > 0) {
        const QString label =
            present(order.voucher_code)
                ? QStringLiteral("Voucher (") + *order.voucher_code + QStringLiteral(") / قسيمة")
                : QStringLiteral("Voucher / قسيمة");
        d.line(SF::formatBilingual(label, u'-' + SF::money(order.voucher_discount)));
    }
    if (order.promo_discount > 0) {
        d.line(SF::formatBilingual(QStringLiteral("Promo Discount / خصم العرض"),
                                   u'-' + SF::money(order.promo_discount)));
    }
    d.line(SF::formatBilingual(QStringLiteral("Total / المجموع"), SF::money(order.total)));
    d.line(SF::equalsSeparator());

    if (order.tax > 0) {
        vatRows(d, order);
        d.line(SF::hyphenSeparator());
    }

    // The number is unpadded here: invoice 42 reads "#42" on this line and "000042" under the
    // barcode.
    d.line(QStringLiteral("Invoice No: شفرة#") + QString::number(invoiceNumber));
    const QString method = order.payment_method.value_or(QString());
    d.line(SF::formatBilingual(QStringLiteral("Mode: ") + method,
                               QStringLiteral("Date: ") + dateOf(order.created_at)));
    // The match is exact, including case. A missing payment method is unequal to any string, so it
    // skips the block without a separate test.
    if (order.payment_method == QStringLiteral("Split")) {
        d.line(QStringLiteral("     Cash Paid / مدفوع نقداً: ") + SF::money(order.cash_amount));
        d.line(QStringLiteral("     Card Paid / مدفوع بطاقة: ") + SF::money(order.card_amount));
    }
    if (present(order.bank_ref)) {
        d.line(QStringLiteral("   Bank Reference / رقم مرجع البنك: ") + *order.bank_ref);
    }
    if (present(order.table_number)) {
        d.line(QStringLiteral("Table / طاولة رقم: ") + *order.table_number);
    }
    // The phone depends on the name: an order with a phone but no customer name prints neither
    // line.
    if (order.customer_name) {
        d.line(QStringLiteral("Customer / العميل: ") + *order.customer_name);
        if (order.customer_phone) {
            d.line(QStringLiteral("Phone / الهاتف: ") + *order.customer_phone);
        }
    }
    // This is the moment of printing, whereas the date above belongs to the order, so a later
    // reprint changes only this line.
    d.line(QStringLiteral("Print at: ") +
           printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    d.line(QStringLiteral("User / مستخدم: ") + username(currentUser));
    d.line(SF::hyphenSeparator());
    d.centred(QStringLiteral("THANK YOU"));
    d.line(SF::equalsSeparator());
    invoiceBarcode(d, invoiceNumber, config);
    return d.text();
}

// Carries no prices. A table number takes the place of the order number, so a ticket shows one or
// the other.
QString generateKitchenTicketText(const Order& order, qint64 orderNumber,
                                  const QDateTime& printedAt) {
    TextDocument d;
    d.line(SF::equalsSeparator());
    d.centred(QStringLiteral("طلب مطبخ / KITCHEN TICKET"));
    d.line(SF::equalsSeparator());
    d.line(QStringLiteral("Order Type / نوع الطلب: ") + order.order_type);
    if (present(order.table_number)) {
        d.line(QStringLiteral("Table / طاولة رقم: ") + *order.table_number);
    } else {
        d.line(QStringLiteral("Order No / رقم الطلب: #") + QString::number(orderNumber));
    }
    // The order type is compared without regard to case, so "Delivery" and "DELIVERY" match too.
    if (order.order_type.toLower() == QStringLiteral("delivery")) {
        d.line(QStringLiteral("DELIVERY ORDER / طلب توصيل"));
        if (order.customer_name) d.line(QStringLiteral("Cust: ") + *order.customer_name);
    }
    d.line(QStringLiteral("Time / الوقت: ") + printedAt.toString(QStringLiteral("HH:mm:ss")));
    d.line(QStringLiteral("Date / التاريخ: ") + dateOf(order.created_at));
    d.line(SF::hyphenSeparator());
    d.line(SF::formatBilingual(QStringLiteral("Item / الصنف"), QStringLiteral("Qty / الكمية")));
    d.line(SF::hyphenSeparator());
    for (const OrderItem& item : order.items) {
        // Unlike formatItemRow, formatBilingual does not cut the name. A long one pushes the
        // quantity right, with at least one space between them, and the line grows past the usual
        // width.
        d.line(SF::formatBilingual(item.item_name,
                                   QStringLiteral("x ") + SF::plainNumber(item.quantity)));
        if (!item.addons.isEmpty()) d.line(QStringLiteral("     + Addons: ") + addonNames(item));
        if (present(item.notes)) d.line(QStringLiteral("     * NOTES: ") + *item.notes);
        d.line(SF::dottedSeparator());
    }
    d.line(SF::equalsSeparator());
    return d.text();
}

// The configuration matters only for the barcode here; shop name, address and phone are not
// printed. Discounts are not listed either, only the final total.
QString generateDeliveryReceiptText(const Order& order, qint64 invoiceNumber,
                                    const std::optional<AppConfig>& config,
                                    const std::optional<User>& currentUser) {
    TextDocument d;
    d.line(SF::equalsSeparator());
    d.centred(QStringLiteral("DELIVERY RECEIPT / إيصال توصيل"));
    d.line(SF::equalsSeparator());
    d.line(QStringLiteral("   Invoice No / رقم الفاتورة: #") + QString::number(invoiceNumber));
    d.line(QStringLiteral("   Date / التاريخ: ") + SF::dateTimeWithFraction(order.created_at));
    d.line(QStringLiteral("   Cashier / الكاشير: ") + username(currentUser));
    d.line(SF::hyphenSeparator());
    d.line(QStringLiteral("   CUSTOMER DETAILS / تفاصيل العميل:  "));
    const QString na = QStringLiteral("N/A");
    // "N/A" replaces only a missing value; a stored empty string prints as nothing after the
    // label.
    d.line(QStringLiteral("   Name / الاسم: ") + order.customer_name.value_or(na));
    d.line(QStringLiteral("   Phone / الهاتف: ") + kLrm + order.customer_phone.value_or(na) + kLrm);
    d.line(QStringLiteral("   Address / العنوان: ") + order.customer_address.value_or(na));
    itemHeadings(d);
    for (qsizetype i = 0; i < order.items.size(); ++i) {
        const OrderItem& item = order.items[i];
        itemRowAndUnitLine(d, static_cast<int>(i + 1), item);
        if (!item.addons.isEmpty()) d.line(QStringLiteral("  + Addons: ") + addonNames(item));
    }
    d.line(SF::hyphenSeparator());
    d.line(totalItems(order));
    d.line(SF::formatBilingual(QStringLiteral("Total / المجموع"), SF::money(order.total)));
    d.line(SF::equalsSeparator());
    if (order.tax > 0) {
        vatRows(d, order);
        d.line(SF::equalsSeparator());
    }
    d.line(SF::hyphenSeparator());
    d.centred(QStringLiteral("THANK YOU"));
    d.line(SF::equalsSeparator());
    invoiceBarcode(d, invoiceNumber, config);
    return d.text();
}

}  // namespace receipt_text
