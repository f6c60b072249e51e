/*
 * Builds the data the report tests run on. Free functions make values in memory: a line is made,
 * optionally changed by withAddon or withDiscount, and then handed to order, which sums it. The
 * members of ReportsTest store records, some through DatabaseHelper and some as bare rows through
 * db, and those that go through the helper return its result, such as an item id for use in later
 * lines. Stamps come from the caller, so results don't hang on the clock.
 */
#include "reports_fixture.h"

// Throwing stops the test at a mistyped stamp, before any record is built with it.
DateTime at(const char* iso) {
    const auto t = DateTime::parse(QString::fromLatin1(iso));
    if (!t) throw AppError(QStringLiteral("unreadable stamp ") + QString::fromLatin1(iso));
    return *t;
}

// Both texts must be valid ISO dates, since QDate::fromString answers other text with an invalid
// date instead of an error.
reports::ReportPeriod days(const char* first, const char* last) {
    return {QDate::fromString(QString::fromLatin1(first), Qt::ISODate),
            QDate::fromString(QString::fromLatin1(last), Qt::ISODate)};
}

OrderItem line(qint64 itemId, const QString& name, double price, double cost, double quantity,
               double pcs) {
    OrderItem l(itemId, name, price, cost, quantity);
    l.pcs_in_packing = pcs;
    return l;
}

// Changes the caller's line and returns the same object, so calls can be nested. The line must be
// a named variable, as a temporary doesn't bind to this reference. Call it before order, which
// works on its own copy of the lines.
OrderItem& withAddon(OrderItem& l, double price) {
    Addon a(QStringLiteral("Extra"), price, true);
    a.id = 1;
    l.addons << a;
    return l;
}

// A second call replaces the discount, whereas withAddon appends another addon.
OrderItem& withDiscount(OrderItem& l, double discount, const QString& type) {
    l.discount = discount;
    l.discount_type = type;
    return l;
}

Order order(const QString& status, const std::optional<QString>& method, const DateTime& createdAt,
            QList<OrderItem> lines, std::optional<double> total) {
    double sum = 0.0;
    for (const OrderItem& l : lines) sum += l.itemTotal();
    // A given total wins over the sum, even when it is 0 or disagrees with the lines.
    const double t = total.value_or(sum);
    // The total includes the tax, so it is divided, not multiplied: for 105, 105 / 1.05 = 100 is
    // the net amount and 5 the tax.
    Order o(QStringLiteral("Takeaway"), status, t - (t - t / 1.05), t - t / 1.05, t, createdAt,
            createdAt);
    o.payment_method = method;
    // An empty method equals neither text, so such an order gets no cash or card part here; the
    // same goes for other methods.
    if (method == u"Cash") o.cash_amount = t;
    if (method == u"Card") o.card_amount = t;
    o.items = std::move(lines);
    return o;
}

// Members are built before this body runs, so env and h are ready here. Clearing comes before the
// tests add anything, which lets each one count on its own rows only.
ReportsTest::ReportsTest() {
    DatabaseHelper::loadDbConfig();
    db = h.database();
    h.factoryResetTransactions();
    db->remove(QStringLiteral("items"));
    // MIN without GROUP BY yields one row even for an empty table, so front() has a row to read.
    // Looking the id up avoids relying on a fixed one.
    categoryId = db->rawQuery(QStringLiteral("SELECT MIN(id) AS id FROM categories"))
                     .front()
                     .value(u"id")
                     .toLongLong();
    // A category id outside the fixed five, which the expense report names like the first.
    insertWithId(*db, QStringLiteral("expense_categories"), Row{{"id", 9}, {"name", "Other"}});
}

// The price is derived: cost 10 gives 15. Stock is set directly, with no purchase recorded behind
// it.
qint64 ReportsTest::addItem(const QString& name, double cost, double stock, const QString& unit,
                            double lowStockAlert) {
    Item item;
    item.category_id = categoryId;
    item.name = name;
    item.price = cost * 1.5;
    item.cost = cost;
    item.stock = stock;
    item.unit = unit;
    item.low_stock_alert = lowStockAlert;
    return h.insertItem(item);
}

qint64 ReportsTest::addCustomer(const QString& name, std::optional<QString> phone) {
    Customer c(name, at("2024-01-01T00:00:00.000"));
    c.phone = std::move(phone);
    return h.insertCustomer(c);
}

// The balance is an opening figure, written without a purchase or payment to explain it.
qint64 ReportsTest::addSupplier(const QString& name, double balance) {
    Supplier s(name);
    s.balance = balance;
    return h.insertSupplier(s);
}

qint64 ReportsTest::addOrder(const Order& o) {
    return h.insertOrder(o);
}

qint64 ReportsTest::addPurchase(const DateTime& createdAt, const QList<PurchaseLineSpec>& lines,
                                std::optional<qint64> supplierId, std::optional<double> paid,
                                std::optional<double> total) {
    double cost = 0.0;
    Rows maps;
    for (const PurchaseLineSpec& l : lines) {
        // Pieces per packing don't enter the cost: 10 at 2.5 and 4 at 5 make 45, whatever pcs is.
        cost += l.quantity * l.unitCost;
        maps << Row{{QStringLiteral("item_id"), l.itemId},
                    {QStringLiteral("pcs_in_packing"), l.pcs},
                    {QStringLiteral("quantity"), l.quantity},
                    {QStringLiteral("unit_cost"), l.unitCost}};
    }
    Purchase p(total.value_or(cost), QStringLiteral("Cash"), 1, createdAt);
    p.supplier_id = supplierId;
    if (supplierId) {
        // The supplier must be stored already, because front() needs a row.
        p.supplier_name =
            db->rawQuery(QStringLiteral("SELECT name FROM suppliers WHERE id = ?"), {*supplierId})
                .front()
                .value(u"name")
                .toString();
    }
    // Falls back on the purchase's total, not on the lines' cost: with lines of 45 and a given
    // total of 50, 50 counts as paid.
    p.amount_paid = paid.value_or(p.total_amount);
    // Paying 20 of 50 leaves 30 due; paying 60 leaves 0, not -10, and the excess stays visible in
    // amount_paid.
    p.due_amount = std::max(0.0, p.total_amount - p.amount_paid);
    return h.insertMaterialPurchase(p, maps);
}

// Without paid, the expense is settled in full; 30 paid of 100 leaves 70 due.
qint64 ReportsTest::addExpense(const DateTime& createdAt, qint64 category, double amount,
                               std::optional<double> paid, std::optional<qint64> supplierId,
                               const QString& title) {
    Expense e(category, title, amount, QStringLiteral("Cash"), 1, createdAt);
    e.amount_paid = paid.value_or(amount);
    e.due_amount = std::max(0.0, amount - e.amount_paid);
    e.supplier_id = supplierId;
    return h.insertExpense(e);
}

qint64 ReportsTest::addWastage(qint64 itemId, double quantity, const DateTime& createdAt) {
    return h.insertWastageLog(WastageLog(itemId, quantity, createdAt));
}

// Inserts this single row without going through the helper, so a test chooses type and amount
// freely and adds related records itself.
void ReportsTest::addLedgerRow(qint64 customerId, const QString& type, double amount,
                               const DateTime& createdAt) {
    db->insert(QStringLiteral("customer_ledger"),
               Row{{QStringLiteral("customer_id"), customerId},
                   {QStringLiteral("type"), type},
                   {QStringLiteral("amount"), amount},
                   {QStringLiteral("created_at"), createdAt.toIso()}});
}

void ReportsTest::addPosting(qint64 accountId, const QString& type, double amount,
                             const DateTime& createdAt) {
    db->insert(QStringLiteral("account_transactions"),
               Row{{QStringLiteral("account_id"), accountId},
                   {QStringLiteral("type"), type},
                   {QStringLiteral("amount"), amount},
                   {QStringLiteral("created_at"), createdAt.toIso()}});
}

// Books the payment as cash on account 1 but writes no row to account_transactions; use addPosting
// when a test needs that side too.
void ReportsTest::addSupplierPayment(qint64 supplierId, double amount, const DateTime& createdAt) {
    db->insert(QStringLiteral("supplier_payments"),
               Row{{QStringLiteral("supplier_id"), supplierId},
                   {QStringLiteral("amount"), amount},
                   {QStringLiteral("payment_method"), QStringLiteral("Cash")},
                   {QStringLiteral("account_id"), 1},
                   {QStringLiteral("created_at"), createdAt.toIso()}});
}
