// Checkout, the actions on stored orders and vouchers, and the records the till makes on the spot.
#include <QDebug>
#include <QSet>
#include <algorithm>
#include <exception>

#include "app_state.h"
#include "app_state_detail.h"
#include "models/money.h"

namespace {

const QString kCompleted = QStringLiteral("Completed");
const QString kPendingDelivery = QStringLiteral("Pending Delivery");
const QString kSplit = QStringLiteral("Split");
const QString kCredit = QStringLiteral("Credit");

template <class T>
QFuture<T> failed(const QString& message) {
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(AppError(message)));
}

// The kitchen's copy: what the ticket shows, without payments or customer details.
Order kitchenCopy(const Order& o) {
    Order k;
    k.customer_name = o.customer_name;
    k.table_number = o.table_number;
    k.order_type = o.order_type;
    k.status = o.status;
    k.payment_method = o.payment_method;
    k.subtotal = o.subtotal;
    k.discount = o.discount;
    k.tax = o.tax;
    k.total = o.total;
    k.vat_rate = o.vat_rate;
    k.vat_type = o.vat_type;
    k.created_at = o.created_at;
    k.updated_at = o.updated_at;
    k.items = o.items;
    return k;
}

}  // namespace

QFuture<CheckoutOutcome> AppState::checkoutCart(const std::optional<QString>& bankRef,
                                                const QString& paymentMethod, const QString& status,
                                                double cardAmount, double cashAmount) {
    // A second confirmation while one runs would store the same cart twice.
    if (_checkoutInProgress)
        return failed<CheckoutOutcome>(QStringLiteral("A checkout is already in progress"));

    const DateTime now = DateTime::now();
    Order order;
    if (selectedCustomer) {
        order.customer_id = selectedCustomer->id;
        order.customer_name = selectedCustomer->name;
        order.customer_phone = selectedCustomer->phone;
        order.customer_trn = selectedCustomer->trn;
        order.customer_address = selectedCustomer->address;
    }
    order.table_number = tableNumber;
    order.order_type = orderType;
    order.status = status;
    order.payment_method = paymentMethod;
    order.cash_amount = cashAmount;
    order.card_amount = cardAmount;
    order.bank_ref = bankRef;
    // The lines as charged and the discounts as taken off them: stored lines, printed lines
    // and the order's discounts add up to its total to the cent.
    const CartFigures figures = cartFigures();
    order.subtotal = figures.subtotal;
    order.discount = figures.charged.cartDiscount;
    order.voucher_code = voucherCode;
    order.voucher_discount = figures.charged.voucherDiscount;
    order.promo_discount = figures.charged.promoDiscount;
    order.tax = figures.tax;
    order.total = figures.total;
    order.vat_rate = config ? config->vat_percentage : 5.0;
    order.vat_type = !config || config->is_vat_inclusive ? QStringLiteral("inclusive")
                                                         : QStringLiteral("exclusive");
    order.created_at = editingOrder ? editingOrder->created_at : now;
    order.updated_at = now;
    order.items = figures.charged.lines;

    // The parts of a split are posted as given: they must make up the total, to the cent.
    if (paymentMethod == kSplit &&
        (cashAmount < 0 || cardAmount < 0 ||
         Money::toCents(cashAmount) + Money::toCents(cardAmount) != Money::toCents(order.total))) {
        return failed<CheckoutOutcome>(
            QStringLiteral("Cannot checkout: amounts must sum to exact total."));
    }

    // The credit limit is checked with the sale's own write (DatabaseHelper::storeCheckout),
    // against the ledger as stored then.
    if (paymentMethod == kCredit && (!selectedCustomer || !selectedCustomer->id)) {
        return failed<CheckoutOutcome>(
            QStringLiteral("Cannot checkout: a customer must be selected for Credit."));
    }

    const std::optional<qint64> editedId = editingOrder ? editingOrder->id : std::nullopt;
    if (editingOrder && !editedId)
        return failed<CheckoutOutcome>(QStringLiteral("Order not found"));
    std::optional<double> pointsPerAed;
    if (config && config->loyalty_enabled) pointsPerAed = config->points_per_aed;
    const bool hadLines = !cart.isEmpty();

    _checkoutInProgress = true;
    auto stored = onStoreWorker([order, editedId, pointsPerAed]() mutable {
        const qint64 id = DatabaseHelper::instance().storeCheckout(order, editedId, pointsPerAed,
                                                                   order.voucher_code);
        order.id = id;
        return order;
    });

    return stored.then(this, [this, hadLines](QFuture<Order> done) {
        _checkoutInProgress = false;
        Order saved = done.result();  // nothing was stored: the failure is the checkout's
        CheckoutOutcome outcome{.invoiceNumber = saved.id.value_or(0)};
        const qint64 id = outcome.invoiceNumber;
        // The sale is stored: whatever fails from here on, this cart must not be confirmed
        // again, so it is cleared and the failure only reported.
        try {
            if (hadLines) simulatePrintKOT(kitchenCopy(saved), id);
            if (saved.status == kPendingDelivery)
                simulatePrintDeliveryReceipt(saved, id);
            else
                simulatePrintReceipt(saved, id);
        } catch (const std::exception& e) {
            outcome.laterFailure = QString::fromUtf8(e.what());
            qWarning().noquote() << QStringLiteral("Sale %1 is stored; after it: %2")
                                        .arg(id)
                                        .arg(outcome.laterFailure);
        }
        orderType = QStringLiteral("Takeaway");
        isQuickService = true;
        editingOrder.reset();
        clearCart();
        // The checkout ends here, with the sale stored; the lists follow when the reload
        // lands, and a reload that fails is reported as what came after the sale.
        outcome.reloaded = refreshData().then(this, [id](QFuture<void> reload) {
            try {
                reload.waitForFinished();
            } catch (const std::exception& e) {
                qWarning().noquote() << QStringLiteral("Sale %1 is stored; after it: %2")
                                            .arg(id)
                                            .arg(QString::fromUtf8(e.what()));
                throw;
            }
        });
        return outcome;
    });
}

void AppState::loadOrderForEditing(const Order& order) {
    editingOrder = order;
    cart = order.items;
    selectedCustomer.reset();
    if (order.customer_id) {
        for (const Customer& c : customers) {
            if (c.id == order.customer_id) {
                selectedCustomer = c;
                break;
            }
        }
    }
    tableNumber = order.table_number;
    orderType = order.order_type;
    cartDiscount = order.discount;
    voucherCode = order.voucher_code;
    voucherAmount = order.voucher_discount;
    isQuickService = order.order_type != u"Dine-In";

    // The catalogue records of the invoice's lines: from the loaded pages, the rest from the
    // store (the totals follow once they arrive).
    _cartItems.clear();
    _lineSources.clear();
    QSet<qint64> wanted;
    for (const OrderItem& line : cart) wanted.insert(line.item_id);
    for (const Item& item : items) {
        if (item.id && wanted.contains(*item.id) && !_cartItems.contains(*item.id))
            _cartItems.insert(*item.id, item);
    }
    QList<qint64> missing;
    for (qint64 id : std::as_const(wanted))
        if (!_cartItems.contains(id)) missing << id;
    _restoreListPrices();
    notifyListeners();

    if (missing.isEmpty()) return;
    const std::optional<qint64> orderId = order.id;
    onStoreWorker([missing] { return DatabaseHelper::instance().getItemsByIds(missing); })
        .then(this,
              [this, orderId](const QList<Item>& found) {
                  if (!editingOrder || editingOrder->id != orderId) return;  // moved on
                  for (const Item& item : found)
                      if (item.id && !_cartItems.contains(*item.id))
                          _cartItems.insert(*item.id, item);
                  _restoreListPrices();
                  notifyListeners();
              })
        .onFailed(this, [](const std::exception& e) {
            qWarning().noquote() << "Loading the items of the edited invoice failed: " +
                                        QString::fromUtf8(e.what());
        });
}

void AppState::_restoreListPrices() {
    if (!editingOrder) return;
    // A stored line holds what it was charged: the price after its group price and tiers. In
    // the cart it should hold the price the rules start from, or they would apply twice (a
    // package tier on a price that is already the package's) or stay when they no longer do
    // (a tier price after the quantity went down). The catalogue's price is put back where
    // today's rules make the stored total from it; any other price (one the cashier typed, or
    // one from before a change of the catalogue) is kept as it was charged.
    const QList<OrderItem>& stored = editingOrder->items;
    for (qsizetype i = 0; i < cart.size() && i < stored.size(); ++i) {
        OrderItem& line = cart[i];
        const OrderItem& was = stored.at(i);
        if (line.item_id != was.item_id || line.item_name != was.item_name ||
            line.price != was.price || line.quantity != was.quantity ||
            line.discount != was.discount || line.discount_type != was.discount_type)
            continue;  // changed since it was loaded, or put back already
        const auto found = _cartItems.constFind(line.item_id);
        if (found == _cartItems.cend()) continue;  // its record is still on its way
        Item source = found.value();
        double listPrice = source.price;
        if (line.item_packing_id) {
            const auto packing =
                std::find_if(itemPackings.cbegin(), itemPackings.cend(),
                             [&](const ProductPacking& p) { return p.id == line.item_packing_id; });
            if (packing == itemPackings.cend()) continue;
            listPrice = packing->price;
        } else if (const std::optional<ItemSize> size = sizeNamed(source, line.item_name)) {
            source = sizeVariantOf(source, *size);
            listPrice = source.price;
        }
        if (listPrice == line.price) continue;
        OrderItem candidate = line;
        candidate.price = listPrice;
        const PricingResult priced = PricingEngine::calculate(
            {candidate}, selectedCustomer, customerGroupPricingRules,
            PricingEngine::LineSource([&source](const OrderItem&) { return &source; }), {},
            tieredPricingRules);
        if (!priced.lines.isEmpty() &&
            toWholeCents(priced.lines.front().total) == toWholeCents(line.itemTotal()))
            line.price = listPrice;
    }
}

QFuture<std::optional<Order>> AppState::getOrderById(qint64 id) {
    return onStoreWorker([id] { return DatabaseHelper::instance().getOrderById(id); });
}

QFuture<void> AppState::deleteOrder(qint64 id) {
    return onStoreWorker([id] { DatabaseHelper::instance().deleteOrder(id); })
        .then(this, [this] { return refreshData(); })
        .unwrap();
}

QFuture<void> AppState::updateOrderStatus(qint64 id, const std::optional<QString>& bankRef,
                                          const QString& paymentMethod, double cardAmount,
                                          double cashAmount) {
    // The settled order is read back from the store: a delivery older than the cached
    // window is settled and printed like any other.
    return onStoreWorker([id, bankRef, paymentMethod, cardAmount, cashAmount] {
               DatabaseHelper& db = DatabaseHelper::instance();
               const int changed =
                   db.updateOrderStatus(id, bankRef, paymentMethod, cardAmount, cashAmount);
               return changed > 0 ? db.getOrderById(id) : std::nullopt;
           })
        .then(this,
              [this, id](const std::optional<Order>& settled) {
                  return refreshData().then(this, [this, id, settled] {
                      if (!settled) throw AppError(QStringLiteral("Order not found"));
                      try {
                          simulatePrintReceipt(*settled, id);
                      } catch (const std::exception& e) {
                          qWarning().noquote() << "Error printing receipt for completed order: " +
                                                      QString::fromUtf8(e.what());
                      }
                  });
              })
        .unwrap();
}

QList<Order> AppState::pendingDeliveries() const {
    QList<Order> out;
    for (const Order& o : orders)
        if (o.status == kPendingDelivery) out << o;
    return out;
}

QFuture<QList<Order>> AppState::loadPendingDeliveries() {
    return onStoreWorker([] { return DatabaseHelper::instance().getPendingDeliveryOrders(); });
}

QFuture<std::optional<Row>> AppState::checkVoucher(const QString& code) {
    return onStoreWorker([code] { return DatabaseHelper::instance().getVoucher(code); });
}

QFuture<void> AppState::createVoucher(const QString& code, double amount) {
    return onStoreWorker(
        [code, amount] { DatabaseHelper::instance().insertVoucher(code, amount); });
}

// ---- The till's records made on the spot --------------------------------------------------

QFuture<Customer> AppState::addCustomer(const Customer& customer) {
    return app_state_detail::writeThenReload(this, [customer] {
        Customer saved = customer;
        saved.id = DatabaseHelper::instance().insertCustomer(customer);
        return saved;
    });
}

QFuture<std::optional<Item>> AppState::quickAddItem(const Item& item) {
    const QString code = item.barcode.value_or(QString());
    return addMenuItem(item)
        .then(this,
              [this, code] {
                  return onStoreWorker(
                      [code] { return DatabaseHelper::instance().findItemByBarcode(code); });
              })
        .unwrap();
}
