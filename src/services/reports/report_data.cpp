/*
 * Holds the calculations and labels of the report data sets that are too long for the header. The
 * functions work only on their arguments or on the members of their own struct, with no database
 * access and no shared state. Period bounds, contained VAT and the display texts stand alone,
 * while ProductMovements adds up its three lists and merges them into one dated history.
 */
#include "report_data.h"

#include <algorithm>

#include "models/bilingual_text.h"

namespace reports {

DateTime ReportPeriod::from() const {
    return DateTime::fromDate(first);
}

// For a last day of 31 March this is 1 April 00:00, so records must be compared with "<" and not
// "<=".
DateTime ReportPeriod::to() const {
    return DateTime::fromDate(last.addDays(1));
}

// The gross already contains the tax, so it is divided by 1.05 and not multiplied by 0.05: 105
// gives 105 - 100 = 5.
double inputVatOf(double gross) {
    return gross - gross / 1.05;
}

// Expense leaves the switch for the shared return at the end, so a Kind added without its own case
// would be shown as an expense. The expense text uses the title and leaves the id out.
QString vatReference(const VatTransaction& t) {
    switch (t.kind) {
        case VatTransaction::Kind::Sale:
            return QStringLiteral("Invoice #_") + QString::number(t.id);
        case VatTransaction::Kind::Purchase:
            return QStringLiteral("Purchase #_") + QString::number(t.id);
        case VatTransaction::Kind::Expense:
            break;
    }
    return QStringLiteral("Expense: ") + t.title;
}

// The first text of each pair carries both languages, the second is the Arabic word used under the
// Arabic interface.
QString vatTypeLabel(VatTransaction::Kind kind, QStringView language) {
    switch (kind) {
        case VatTransaction::Kind::Sale:
            return BilingualText{QStringLiteral("Sale / بيع"), QStringLiteral("مبيعات")}.in(
                language);
        case VatTransaction::Kind::Purchase:
            return BilingualText{QStringLiteral("Purchase / شراء"), QStringLiteral("مشتريات")}.in(
                language);
        case VatTransaction::Kind::Expense:
            break;
    }
    return BilingualText{QStringLiteral("Expense / مصروف"), QStringLiteral("مصروف")}.in(language);
}

// Takes no language, unlike vatTypeLabel: the label is bilingual under each interface.
QString eventTypeLabel(ProductHistoryEvent::Type type) {
    switch (type) {
        case ProductHistoryEvent::Type::Sale:
            return QStringLiteral("Sale / بيع");
        case ProductHistoryEvent::Type::Purchase:
            return QStringLiteral("Purchase / شراء");
        case ProductHistoryEvent::Type::Wastage:
            break;
    }
    return QStringLiteral("Wastage / تالف");
}

// The id is an order, purchase or wastage id depending on the type, so the number alone does not
// identify an event.
QString eventReference(const ProductHistoryEvent& e) {
    const QString id = QString::number(e.referenceId);
    switch (e.type) {
        case ProductHistoryEvent::Type::Sale:
            return QStringLiteral("Order #") + id;
        case ProductHistoryEvent::Type::Purchase:
            return QStringLiteral("Purchase #") + id;
        case ProductHistoryEvent::Type::Wastage:
            break;
    }
    return QStringLiteral("Wastage Log #") + id;
}

// Ids without a case, 1 among them, share the default name, so rows of different categories can
// carry the same text; tell them apart by categoryId.
QString expenseCategoryName(qint64 categoryId) {
    switch (categoryId) {
        case 2:
            return QStringLiteral("Utility Bills");
        case 3:
            return QStringLiteral("Staff Salary");
        case 4:
            return QStringLiteral("Rent & Maintenance");
        case 5:
            return QStringLiteral("Petty Operations");
        default:
            return QStringLiteral("Kitchen Operations");
    }
}

// The three totals add quantities as stored in their lists and are 0 for an empty list. The minus
// sign of sales and wastage is applied only in events().
double ProductMovements::totalSold() const {
    double sum = 0.0;
    for (const ProductSaleLine& s : sales) sum += s.quantity;
    return sum;
}

double ProductMovements::totalPurchased() const {
    double sum = 0.0;
    for (const ProductPurchaseLine& p : purchases) sum += p.quantity;
    return sum;
}

double ProductMovements::totalWasted() const {
    double sum = 0.0;
    for (const ProductWastage& w : wastage) sum += w.quantity;
    return sum;
}

// Builds a new list on each call and leaves the three source lists as they are.
QList<ProductHistoryEvent> ProductMovements::events() const {
    using Type = ProductHistoryEvent::Type;
    QList<ProductHistoryEvent> out;
    out.reserve(sales.size() + purchases.size() + wastage.size());
    // Sales, purchases and wastage must be appended in this order, because the stable sort below
    // leaves equal stamps as they were added: a sale and a purchase both at 10:00 show the sale
    // first.
    for (const ProductSaleLine& s : sales) {
        // The values fill ProductHistoryEvent by position (date, type, change, rate, id), so
        // reordering its fields means changing these three calls. Selling 3 pieces gives a change
        // of -3.
        out.append({s.createdAt, Type::Sale, -s.quantity, s.price, s.orderId});
    }
    for (const ProductPurchaseLine& p : purchases) {
        out.append({p.createdAt, Type::Purchase, p.quantity, p.unitCost, p.purchaseId});
    }
    // A wastage record has no price of its own, so the item's current cost is used, or 0 when the
    // item is no longer stored.
    const double cost = item ? item->cost : 0.0;
    for (const ProductWastage& w : wastage) {
        out.append({w.createdAt, Type::Wastage, -w.quantity, cost, w.id});
    }
    // Each list is newest first already; a stable sort keeps that order on equal stamps.
    std::stable_sort(
        out.begin(), out.end(),
        [](const ProductHistoryEvent& a, const ProductHistoryEvent& b) { return a.date > b.date; });
    return out;
}

}  // namespace reports
