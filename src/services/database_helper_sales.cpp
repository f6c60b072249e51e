// Sales: orders with their lines, the stock they move and the payments they post; vouchers.
#include <QHash>
#include <algorithm>

#include "database_helper.h"
#include "finite_amounts.h"
#include "models/record_fields.h"
#include "postings.h"
#include "schema.h"

namespace {

// Orders store these words as text and they are compared exactly, case included, so an order whose
// method is "cash" would match no branch in postPayment and post nothing. Status decides two
// separate things: Completed, together with a method, lets the payment post, while Cancelled means
// the order holds no stock. An order in another status therefore holds stock with no payment
// posted.
const QString kCompleted = QStringLiteral("Completed");
const QString kCancelled = QStringLiteral("Cancelled");
const QString kCash = QStringLiteral("Cash");
const QString kCard = QStringLiteral("Card");
const QString kSplit = QStringLiteral("Split");
const QString kCredit = QStringLiteral("Credit");

const QString kOrders = QStringLiteral("orders");
const QString kOrderItems = QStringLiteral("order_items");
const QString kOrderItemAddons = QStringLiteral("order_item_addons");
const QString kLedger = QStringLiteral("customer_ledger");
const QString kVouchers = QStringLiteral("vouchers");

// The cash drawer and the bank, looked up in the operation's transaction when first needed.
class SaleAccounts {
public:
    // Keeps a reference, so the object must not outlive the transaction it was made in.
    explicit SaleAccounts(Store& tx) : _tx(tx) {}
    // The id is kept after the first call. An edit that undoes a cash payment and applies a new
    // one looks the drawer up once, and a pure card sale does not look it up at all.
    qint64 drawer() {
        if (!_drawer) _drawer = postings::cashDrawerId(_tx);
        return *_drawer;
    }
    qint64 bank() {
        if (!_bank) _bank = postings::bankAccountId(_tx);
        return *_bank;
    }

private:
    Store& _tx;
    std::optional<qint64> _drawer;
    std::optional<qint64> _bank;
};

// The moments at which a sale's payment is posted or reversed.
enum class Step { Sale, EditUndo, SettlementUndo, EditApply, SettlementApply, Refund };

// A new reversing step has to be listed here, or postPayment would post it as money coming in and
// would add a credit row instead of removing one.
bool isReversal(Step s) {
    return s == Step::EditUndo || s == Step::SettlementUndo || s == Step::Refund;
}

// An edit and a settlement share their reference types, so only the notes tell their postings
// apart. Refund leaves the switch and takes the last return.
QString referenceType(Step s) {
    switch (s) {
        case Step::Sale:
            return QStringLiteral("order");
        case Step::EditUndo:
        case Step::SettlementUndo:
            return QStringLiteral("order_edit_undo");
        case Step::EditApply:
        case Step::SettlementApply:
            return QStringLiteral("order_edit_apply");
        case Step::Refund:
            break;
    }
    return QStringLiteral("order_deleted");
}

// The order matters: postingNotes uses the enumerator's value as an index into kPartWords.
enum class Part { Cash, Card, SplitCash, SplitCard };

// The bank reference appears only in the notes of a first sale; undo, apply and refund notes leave
// it out. For example, EditUndo with SplitCard on order 12 gives "Undo Invoice #12 Split Card
// payment for editing".
QString postingNotes(Step step, Part part, const QString& id, const QString& bankRef) {
    static const char* const kPartWords[] = {"Cash", "Card", "Split Cash", "Split Card"};
    const QString words = QLatin1String(kPartWords[static_cast<int>(part)]);
    switch (step) {
        case Step::Sale:
            switch (part) {
                case Part::Cash:
                    return QStringLiteral("Sale Invoice #%1 (Cash)").arg(id);
                case Part::Card:
                    return QStringLiteral("Sale Invoice #%1 (Card Ref: %2)").arg(id, bankRef);
                case Part::SplitCash:
                    return QStringLiteral("Sale Invoice #%1 (Split - Cash Portion)").arg(id);
                case Part::SplitCard:
                    return QStringLiteral("Sale Invoice #%1 (Split - Card Portion Ref: %2)")
                        .arg(id, bankRef);
            }
            break;
        case Step::EditUndo:
            return QStringLiteral("Undo Invoice #%1 %2 payment for editing").arg(id, words);
        case Step::SettlementUndo:
            return QStringLiteral("Undo Invoice #%1 %2 payment for edit").arg(id, words);
        case Step::EditApply:
        case Step::SettlementApply:
            return QStringLiteral("Apply Invoice #%1 %2 payment post-edit").arg(id, words);
        case Step::Refund:
            // Only the two halves of a split name their portion; whole cash and whole card refunds
            // share the general wording below.
            if (part == Part::SplitCash)
                return QStringLiteral("Order Deleted Refund: Split Cash portion for #%1").arg(id);
            if (part == Part::SplitCard)
                return QStringLiteral("Order Deleted Refund: Split Card portion for #%1").arg(id);
            return QStringLiteral("Order Deleted Refund: Invoice #%1").arg(id);
    }
    return {};
}

// What one posting step needs of an order.
struct Payment {
    // Without a method nothing is posted. Cash, card and credit post the total; the separate cash
    // and card amounts count only for a split.
    std::optional<QString> method;
    double total = 0.0;
    double cash = 0.0;
    double card = 0.0;
    std::optional<QString> bankRef;
    // Read only when a credit sale is posted; reversing one goes by the order id.
    std::optional<qint64> customerId;
};

// Undo and refund steps pass the stored order here and apply steps the new one, so a reversal uses
// the amounts held before the change.
Payment paymentOf(const Order& o) {
    return {o.payment_method, o.total, o.cash_amount, o.card_amount, o.bank_ref, o.customer_id};
}

// Posts (or reverses) one order's payment: cash to the drawer, card to the bank, credit to
// the customer's ledger. Any other method posts nothing.
void postPayment(Store& tx, SaleAccounts& accounts, Step step, qint64 orderId, const Payment& p,
                 const DateTime& now) {
    if (!p.method) return;
    const QString id = QString::number(orderId);
    const QString ref = p.bankRef.value_or(QString());
    // The direction is carried by the type and not by a sign: a sale of 50 and its undo both pass
    // 50, one as cash in and the other as cash out.
    const QString type = isReversal(step) ? postings::kCashOut : postings::kCashIn;
    const QString refType = referenceType(step);
    auto money = [&](qint64 account, double amount, Part part) {
        postings::post(tx, account, type, amount, orderId, refType,
                       postingNotes(step, part, id, ref), now);
    };
    const QString& method = *p.method;
    if (method == kCash) {
        // The total is posted, not cash_amount, so the drawer gets the full sum even when that
        // field is 0.
        money(accounts.drawer(), p.total, Part::Cash);
    } else if (method == kCard) {
        money(accounts.bank(), p.total, Part::Card);
    } else if (method == kSplit) {
        // A portion of zero or less leaves no posting. With cash 30 and card 0, only the drawer
        // gets an entry.
        if (p.cash > 0) money(accounts.drawer(), p.cash, Part::SplitCash);
        if (p.card > 0) money(accounts.bank(), p.card, Part::SplitCard);
    } else if (method == kCredit) {
        if (isReversal(step)) {
            // A credit sale moved no money, so its reversal deletes the ledger rows of the order
            // instead of adding an opposite one. This finds them by order_id, so it has to run
            // while they still carry it.
            tx.remove(kLedger, QStringLiteral("order_id = ?"), {orderId});
            return;
        }
        if (!p.customerId) return;
        QString notes = QStringLiteral("Credit Invoice #") + id;
        // The suffix is what separates a row written by an edit or a settlement from one written
        // by the first sale, as all three have type "sale".
        if (step == Step::EditApply) notes += QStringLiteral(" post-edit");
        if (step == Step::SettlementApply) notes += QStringLiteral(" post-status-update");
        tx.insert(kLedger, Row{{QStringLiteral("customer_id"), *p.customerId},
                               {QStringLiteral("type"), QStringLiteral("sale")},
                               {QStringLiteral("amount"), p.total},
                               {QStringLiteral("order_id"), orderId},
                               {QStringLiteral("notes"), notes},
                               {QStringLiteral("created_at"), now.toIso()}});
    }
}

// The same test is put to the new order before posting and to the stored one before undoing, so a
// reversal is made just when the stored state calls for a payment. Changing it would change both
// sides.
bool postsPayment(const QString& status, const std::optional<QString>& method) {
    return status == kCompleted && method.has_value();
}

// A credit sale is owed by someone: without a customer there would be no ledger row and the
// sale would be neither paid nor owed.
void requireCustomerForCredit(const std::optional<QString>& method,
                              const std::optional<qint64>& customerId) {
    // An empty method compares unequal to Credit, so an order without a method passes. Callers run
    // this before their first write.
    if (method == kCredit && !customerId) {
        throw AppError(QStringLiteral("A credit sale needs a customer"));
    }
}

// Stock moves in SQL, by the pieces a line stands for.
void moveStock(Store& tx, const OrderItem& line, bool giveBack) {
    // The database adds or subtracts on the current value, so no stock figure read earlier is
    // written back. A line of 3 packings with 12 pieces each moves 36.
    tx.rawUpdate(giveBack ? QStringLiteral("UPDATE items SET stock = stock + ? WHERE id = ?")
                          : QStringLiteral("UPDATE items SET stock = stock - ? WHERE id = ?"),
                 {line.quantity * line.pcs_in_packing, line.item_id});
}

// Writes the lines and their add-ons. A cancelled order holds no stock (editing, settling
// and deleting it rely on that), so its lines move none.
void insertLines(Store& tx, qint64 orderId, const QList<OrderItem>& lines, bool lowerStock) {
    // Each line is copied, because its order id and id are changed below and the caller's order
    // must stay as it was.
    for (OrderItem line : lines) {
        line.order_id = orderId;
        // A line is always a new row: the lines of an edited invoice were deleted, and SQL
        // Server refuses an explicit id.
        line.id.reset();
        // The new line id is needed at once, since the add-on rows point to it.
        const qint64 lineId = tx.insert(kOrderItems, line.toMap());
        for (const Addon& a : line.addons) {
            // Name and price are stored with the line, so reading an order back needs no look at
            // the add-on's own record. An add-on without an id is stored as 0.
            tx.insert(kOrderItemAddons, Row{{QStringLiteral("order_item_id"), lineId},
                                            {QStringLiteral("addon_id"), a.id.value_or(0)},
                                            {QStringLiteral("addon_name"), a.name},
                                            {QStringLiteral("price"), a.price}});
        }
        if (lowerStock) moveStock(tx, line, false);
    }
}

// Add-ons are not loaded. That is enough for moving stock and undoing a payment, but an order
// built from these lines is incomplete for display; getOrderById loads them.
QList<OrderItem> storedLines(Store& tx, qint64 orderId) {
    QList<OrderItem> lines;
    for (const Row& r :
         tx.query(kOrderItems, {.where = QStringLiteral("order_id = ?"), .args = {orderId}})) {
        lines << OrderItem::fromMap(r);
    }
    return lines;
}

// An add-on of a stored line, from a Row or a result row read in place.
template <class Source>
Addon addonOf(const Source& r) {
    Addon a(fields::reqText(r, u"addon_name"), fields::reqReal(r, u"price"), true);
    // Falls back to 0, the same value insertLines writes for an add-on without an id.
    a.id = fields::intOr(r, u"addon_id", 0);
    return a;
}

// Callers treat a missing order differently: reading gives nullopt, editing throws, settling
// returns 0, and deleting skips the undo work.
std::optional<Row> orderRow(Store& db, qint64 id) {
    return db.first(kOrders, {.where = QStringLiteral("id = ?"), .args = {id}});
}

}  // namespace

QList<Order> DatabaseHelper::getOrders(const DateTime& start, const DateTime& end) {
    auto db = database();
    // Half-open: an order stamped exactly at `end` belongs to the next period.
    return _ordersOf(*db,
                     QStringLiteral("SELECT * FROM orders WHERE created_at >= ? AND created_at < ? "
                                    "ORDER BY created_at DESC, id DESC"),
                     {start.toIso(), end.toIso()});
}

// The query must return whole rows of orders, including id, and its sort order is the order of the
// result. Lines and add-ons are then fetched by lists of ids and placed by index, instead of with
// a query per order and per line.
QList<Order> DatabaseHelper::_ordersOf(Store& db, const QString& sql, const Args& args) {
    // Rows are read in place into records (no Row on the way): a month of a busy shop is
    // tens of thousands of them, read after every sale.
    QList<Order> orders;
    QList<qint64> orderIds;
    QHash<qint64, qsizetype> position;
    db.scan(sql, args, [&](const ResultRow& r) {
        const qint64 id = fields::reqInt(r, u"id");
        // Taken before the append, so the size is the index the order is about to get: 0 for the
        // first one.
        position.insert(id, orders.size());
        orders << Order::fromResultRow(r);
        orderIds << id;
    });
    // With no orders there are no ids to put into the IN lists below.
    if (orders.isEmpty()) return orders;

    // Each line goes straight to its order, in the order the store returns them.
    struct Place {
        // Indexes are kept instead of pointers, because the lists still grow and may move their
        // elements. -1 marks a line with no order in the result.
        qsizetype order;
        qsizetype line;
    };
    // lineIds and places run in parallel: entry i of one belongs to entry i of the other, so both
    // must grow by one for each row.
    QList<qint64> lineIds;
    QList<Place> places;
    scanIn(db, QStringLiteral("SELECT * FROM order_items WHERE order_id IN (%1)"), orderIds,
           [&](const ResultRow& r) {
               const auto at = position.constFind(fields::reqInt(r, u"order_id"));
               OrderItem line = OrderItem::fromResultRow(r);
               lineIds << fields::reqInt(r, u"id");
               // A line whose order is not in the result is dropped, but still takes a slot, or
               // later lines would be paired with the wrong places.
               if (at == position.constEnd()) {
                   places << Place{-1, -1};
                   return;
               }
               QList<OrderItem>& items = orders[*at].items;
               // The size is read before the line is appended, so the third line of the second
               // order gets {1, 2}.
               places << Place{*at, items.size()};
               items << std::move(line);
           });

    QHash<qint64, Place> placeOfLine;  // made on the first add-on: most sales have none
    scanIn(db, QStringLiteral("SELECT * FROM order_item_addons WHERE order_item_id IN (%1)"),
           lineIds, [&](const ResultRow& r) {
               if (placeOfLine.isEmpty()) {
                   placeOfLine.reserve(lineIds.size());
                   for (qsizetype i = 0; i < lineIds.size(); ++i)
                       placeOfLine.insert(lineIds[i], places[i]);
               }
               // An unknown line id yields -1 and its add-on is skipped, as is one whose line was
               // dropped above.
               const Place p = placeOfLine.value(fields::reqInt(r, u"order_item_id"), {-1, -1});
               if (p.order >= 0) orders[p.order].items[p.line].addons << addonOf(r);
           });
    return orders;
}

// Runs one add-on query for each line, which suits a single order; _ordersOf does the same for
// many with far fewer queries.
std::optional<Order> DatabaseHelper::getOrderById(qint64 id) {
    auto db = database();
    const auto row = orderRow(*db, id);
    if (!row) return std::nullopt;
    QList<OrderItem> lines;
    for (const Row& r :
         db->query(kOrderItems, {.where = QStringLiteral("order_id = ?"), .args = {id}})) {
        QList<Addon> addons;
        for (const Row& a :
             db->query(kOrderItemAddons, {.where = QStringLiteral("order_item_id = ?"),
                                         .args = {fields::reqInt(r, u"id")}})) {
            addons << addonOf(a);
        }
        // The add-ons are gathered first because the line is built with its full list.
        lines << OrderItem::fromMap(r, std::move(addons));
    }
    return Order::fromMap(*row, std::move(lines));
}

qint64 DatabaseHelper::insertOrder(const Order& order) {
    const DateTime now = DateTime::now();
    auto db = database();
    // Order, lines, stock, summaries and payment are written in one transaction, so they stand or
    // fall together.
    return db->transaction([&](Store& tx) { return _insertOrder(tx, order, now); });
}

// Works inside the caller's transaction and makes its checks before the first write. The order row
// comes first because the lines, the summaries and the posting need its id.
qint64 DatabaseHelper::_insertOrder(Store& tx, const Order& order, const DateTime& now) {
    finite_amounts::requireOrder(order);
    const bool posted = postsPayment(order.status, order.payment_method);
    if (posted) requireCustomerForCredit(order.payment_method, order.customer_id);
    const qint64 id = tx.insert(kOrders, order.toMap());
    // Stock is taken for any status but Cancelled, so an unpaid order already lowers it.
    insertLines(tx, id, order.items, order.status != kCancelled);
    _summariesAddOrder(tx, id, order);
    if (posted) {
        SaleAccounts accounts(tx);
        postPayment(tx, accounts, Step::Sale, id, paymentOf(order), now);
    }
    return id;
}

void DatabaseHelper::updateOrder(qint64 id, const Order& order) {
    const DateTime now = DateTime::now();
    auto db = database();
    db->transaction([&](Store& tx) { _updateOrder(tx, id, order, now); });
}

// An edit takes back all effects of the stored order and then applies the new one in full, with no
// comparing of lines. If a line of 5 pieces becomes 3, stock gets 5 back and loses 3, a net gain
// of 2.
void DatabaseHelper::_updateOrder(Store& tx, qint64 id, const Order& order, const DateTime& now) {
    finite_amounts::requireOrder(order);
    const bool posted = postsPayment(order.status, order.payment_method);
    if (posted) requireCustomerForCredit(order.payment_method, order.customer_id);
    const auto row = orderRow(tx, id);
    if (!row) throw AppError(QStringLiteral("Order not found"));
    // Must be read before the row and lines change: it is the only source here for the amounts and
    // pieces to undo.
    const Order stored = Order::fromMap(*row, storedLines(tx, id));
    SaleAccounts accounts(tx);

    if (postsPayment(stored.status, stored.payment_method)) {
        postPayment(tx, accounts, Step::EditUndo, id, paymentOf(stored), now);
    }
    // A cancelled order took no stock, so giving it back would create pieces that do not exist.
    if (stored.status != kCancelled) {
        for (const OrderItem& line : stored.items) moveStock(tx, line, true);
    }
    // Gets only the id, so it has to run while the old row and lines are still in place.
    _summariesRemoveStored(tx, id);
    schema::removeWithReferences(tx, kOrderItems, QStringLiteral("order_id = ?"), {id});

    using fields::of;
    // Columns not named here, such as created_at, keep their stored values. A new order field that
    // editing may change has to be added to this list.
    tx.update(kOrders,
              Row{{QStringLiteral("customer_id"), of(order.customer_id)},
                  {QStringLiteral("customer_name"), of(order.customer_name)},
                  {QStringLiteral("customer_phone"), of(order.customer_phone)},
                  {QStringLiteral("customer_trn"), of(order.customer_trn)},
                  {QStringLiteral("customer_address"), of(order.customer_address)},
                  {QStringLiteral("table_number"), of(order.table_number)},
                  {QStringLiteral("order_type"), order.order_type},
                  {QStringLiteral("status"), order.status},
                  {QStringLiteral("payment_method"), of(order.payment_method)},
                  {QStringLiteral("cash_amount"), order.cash_amount},
                  {QStringLiteral("card_amount"), order.card_amount},
                  {QStringLiteral("bank_ref"), of(order.bank_ref)},
                  {QStringLiteral("subtotal"), order.subtotal},
                  {QStringLiteral("discount"), order.discount},
                  {QStringLiteral("tax"), order.tax},
                  {QStringLiteral("total"), order.total},
                  {QStringLiteral("vat_rate"), order.vat_rate},
                  {QStringLiteral("vat_type"), order.vat_type},
                  {QStringLiteral("updated_at"), now.toIso()}},
              QStringLiteral("id = ?"), {id});

    // Goes by the new status: an edit that cancels the order has had its stock returned above and
    // takes none here, while one that revives a cancelled order takes stock now.
    insertLines(tx, id, order.items, order.status != kCancelled);
    // Read back: the edit keeps the stored stamp, voucher and promotion.
    _summariesAddStored(tx, id);
    if (posted) postPayment(tx, accounts, Step::EditApply, id, paymentOf(order), now);
}

// Settles an order: completes it, works out its tax and total again and replaces any payment
// already posted. Returns 0 when there is no such order, where _updateOrder throws.
int DatabaseHelper::updateOrderStatus(qint64 id, const std::optional<QString>& bankRef,
                                      const QString& paymentMethod, double cardAmount,
                                      double cashAmount) {
    finite_amounts::require(cardAmount, QStringLiteral("Card amount"));
    finite_amounts::require(cashAmount, QStringLiteral("Cash amount"));
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) -> int {
        const auto row = orderRow(tx, id);
        if (!row) return 0;
        const Order stored = Order::fromMap(*row, storedLines(tx, id));
        // Settling always completes the order, so a credit settlement needs its customer.
        requireCustomerForCredit(paymentMethod, stored.customer_id);

        // A cancelled order holds no stock but a completed one must, so its pieces are taken now.
        // In other statuses the order already holds them, and taking them again would count them
        // twice.
        if (stored.status == kCancelled) {
            for (const OrderItem& line : stored.items) moveStock(tx, line, false);
        }

        // The base is the figure the price was set in: the total when tax is included, otherwise
        // the subtotal. A negative one counts as 0.
        const double base =
            std::max(0.0, stored.vat_type == u"inclusive" ? stored.total : stored.subtotal);
        const double r = stored.vat_rate / 100.0;
        double subtotal, tax, total;
        // At a rate of 5, an inclusive total of 105 gives tax 105 - 105 / 1.05 = 5 and subtotal
        // 100. In the other branch a subtotal of 100 gives tax 5 and total 105. Any type but
        // "inclusive" adds tax on top.
        if (stored.vat_type == u"inclusive") {
            total = base;
            tax = base - base / (1.0 + r);
            subtotal = base - tax;
        } else {
            subtotal = base;
            tax = base * r;
            total = base + tax;
        }

        // For plain cash or card the whole new total is used and the caller's amounts are ignored;
        // only a split takes them. For credit and other methods both stay 0.
        double cash = 0.0, card = 0.0;
        if (paymentMethod == kCash) {
            cash = total;
        } else if (paymentMethod == kCard) {
            card = total;
        } else if (paymentMethod == kSplit) {
            cash = cashAmount;
            card = cardAmount;
        }

        SaleAccounts accounts(tx);
        // An order settled before has its old payment reversed with the stored amounts and method,
        // even when the new ones are equal.
        if (postsPayment(stored.status, stored.payment_method)) {
            postPayment(tx, accounts, Step::SettlementUndo, id, paymentOf(stored), now);
        }

        // Presence is tested, not content: no reference keeps the stored one, while a given but
        // empty one replaces it.
        const std::optional<QString> ref = bankRef ? bankRef : stored.bank_ref;
        // The summaries lose the old figures before the update and gain the new ones after it.
        // Moving either call across the update would make them count the wrong state.
        _summariesRemoveStored(tx, id);
        const int changed = tx.rawUpdate(
            QStringLiteral("UPDATE orders SET status = ?, payment_method = ?, cash_amount = ?, "
                           "card_amount = ?, bank_ref = ?, table_number = ?, subtotal = ?, "
                           "discount = ?, tax = ?, total = ?, updated_at = ? WHERE id = ?"),
            {kCompleted, paymentMethod, cash, card, fields::of(ref),
             fields::of(stored.table_number), subtotal, stored.discount, tax, total, now.toIso(),
             id});
        _summariesAddStored(tx, id);

        // No postsPayment test is needed, because the order is now Completed and the method is
        // given.
        postPayment(tx, accounts, Step::SettlementApply, id,
                    Payment{paymentMethod, total, cash, card, ref, stored.customer_id}, now);
        return changed;
    });
}

// Undoes the order's stock, payment and summaries and then removes it. If the order does not
// exist, only the removal runs and its result is returned.
int DatabaseHelper::deleteOrder(qint64 id) {
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) -> int {
        if (const auto row = orderRow(tx, id)) {
            const Order stored = Order::fromMap(*row, storedLines(tx, id));
            if (stored.status != kCancelled) {
                for (const OrderItem& line : stored.items) moveStock(tx, line, true);
            }
            if (postsPayment(stored.status, stored.payment_method)) {
                SaleAccounts accounts(tx);
                // Must come before the removal: a credit refund finds its ledger rows by order id,
                // which they lose when the order goes.
                postPayment(tx, accounts, Step::Refund, id, paymentOf(stored), now);
            }
            // Also needs the order still stored, as it is given nothing but the id.
            _summariesRemoveStored(tx, id);
        }
        // Its lines and their add-ons go with it; ledger rows keep no order.
        return schema::removeWithReferences(tx, kOrders, QStringLiteral("id = ?"), {id});
    });
}

// The row comes back whether or not the voucher is used; the caller has to look at is_used.
std::optional<Row> DatabaseHelper::getVoucher(const QString& code) {
    return database()->first(kVouchers, {.where = QStringLiteral("code = ?"), .args = {code}});
}

qint64 DatabaseHelper::insertVoucher(const QString& code, double amount) {
    finite_amounts::require(amount, QStringLiteral("Voucher amount"));
    const DateTime now = DateTime::now();
    return database()->insert(kVouchers, Row{{QStringLiteral("code"), code},
                                             {QStringLiteral("amount"), amount},
                                             {QStringLiteral("is_used"), 0},
                                             {QStringLiteral("created_at"), now.toIso()}});
}

// The voucher stays in the table with its flag set, so getVoucher still finds it afterwards.
int DatabaseHelper::useVoucher(const QString& code) {
    return database()->update(kVouchers, Row{{QStringLiteral("is_used"), 1}},
                              QStringLiteral("code = ?"), {code});
}
