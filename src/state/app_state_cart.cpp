// The cart: adding and merging lines, quantities, the order type, weighing-scale labels,
// scanned codes and the cart's money figures.
#include <QDebug>
#include <QSet>
#include <cmath>
#include <deque>

#include "app_state.h"
#include "services/printing/string_formatter.h"

namespace {

const QString kTakeaway = QStringLiteral("Takeaway");
const QString kDelivery = QStringLiteral("Delivery");

bool allDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Six price digits as ddd.ddd dirhams; 0 when they are not six digits.
double priceDigits(QStringView digits) {
    if (digits.size() != 6 || !allDigits(digits)) return 0.0;
    return digits.toString().toDouble() / 1000.0;
}

// The weighing-scale forms. `findItem` gives the first item whose barcode or sku equals a
// code (the loaded catalogue, or the whole store).
template <class FindItem>
ScaleBarcodeResult parseScale(const QString& scanned, qint64 codeLength, FindItem&& findItem) {
    const QString text = scanned.trimmed();
    const qsizetype n = text.size();
    const auto priceLabel = [&](const QString& code,
                                QStringView digits) -> std::optional<ScaleBarcodeResult> {
        if (code.isEmpty()) return std::nullopt;
        const std::optional<Item> item = findItem(code);
        if (!item || !item->is_weighted) return std::nullopt;
        const double amount = priceDigits(digits);
        return ScaleBarcodeResult{code, amount / (item->price > 0 ? item->price : 1.0), true};
    };

    // 1. A price label whose item code has the configured length. A length below 1 is no
    // setting a label can follow, so this form is left out then.
    if (codeLength > 0 && n >= codeLength + 6) {
        const qsizetype l = static_cast<qsizetype>(codeLength);
        if (auto r = priceLabel(text.left(l), QStringView(text).mid(l, 6))) return *r;
    }
    // 2. A price label with a code of any length.
    if (n >= 10 && n != codeLength + 6) {
        if (auto r = priceLabel(text.left(n - 6), QStringView(text).right(6))) return *r;
    }
    // 3. A weight label: prefix 02 or 20..29, five code digits, grams, a check digit.
    if (n == 13) {
        const QStringView prefix = QStringView(text).left(2);
        const int p = allDigits(prefix) ? prefix.toInt() : -1;
        if (prefix == u"02" || (p >= 20 && p <= 29)) {
            const QStringView grams = QStringView(text).mid(7, 5);
            const double weight = allDigits(grams) ? grams.toInt() / 1000.0 : 0.0;
            return ScaleBarcodeResult{text.mid(2, 5), weight, true};
        }
    }
    return ScaleBarcodeResult{text, 0.0, false};
}

qint64 codeLengthOf(const std::optional<AppConfig>& config) {
    return config ? config->scale_barcode_length : 7;
}

// Subtotal, VAT and total of the net amount (the charged lines after every discount) at the
// configured rate.
CartFigures figuresOf(ChargedCart charged, const std::optional<AppConfig>& config) {
    const double net = charged.net;
    const double rate = config ? config->vat_percentage : 5.0;
    const bool inclusive = !config || config->is_vat_inclusive;
    CartFigures f;
    if (inclusive) {
        f.tax = net - net / (1.0 + rate / 100.0);
        f.subtotal = net - f.tax;
        f.total = net;
    } else {
        f.subtotal = net;
        f.tax = net * rate / 100.0;
        f.total = net + rate / 100.0 * net;
    }
    f.charged = std::move(charged);
    return f;
}

}  // namespace

bool AppState::_listEquals(const QList<Addon>& a, const QList<Addon>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id) return false;
    return true;
}

bool AppState::addToCart(const Item& item, const QList<Addon>& addons,
                         const std::optional<ProductPacking>& packing, double quantity) {
    if (!std::isfinite(quantity) || quantity <= 0) {
        qWarning().noquote() << QStringLiteral("Not added to the cart: quantity %1 of %2")
                                    .arg(quantity)
                                    .arg(item.name);
        return false;
    }
    const qint64 itemId = item.id.value_or(0);
    const std::optional<qint64> packingId = packing ? packing->id : std::nullopt;
    const QString name =
        packing ? item.name + QStringLiteral(" (") + packing->name + u')' : item.name;
    if (!item.is_weighted) {
        // The name tells a size variant from the standard unit; the price does not count, so
        // a line whose price was edited still takes the next scan of its item.
        for (OrderItem& line : cart) {
            if (line.item_id == itemId && line.item_name == name &&
                line.item_packing_id == packingId && !line.notes &&
                _listEquals(line.addons, addons)) {
                line.quantity += quantity;
                notifyListeners();
                return true;
            }
        }
    }
    // The pricing works from the record that made the line (a variant's own price and cost),
    // kept as it was: a reload of the catalogue changes no line's price.
    _lineSources.insert({itemId, name}, item);
    OrderItem line;
    line.item_id = itemId;
    line.item_packing_id = packingId;
    line.item_name = name;
    if (packing) {
        line.price = packing->price;
        line.cost = packing->cost;
        line.pcs_in_packing = packing->pcs_in_packing;
    } else {
        line.price = item.price;
        line.cost = item.cost;
        line.pcs_in_packing = 1.0;
    }
    line.quantity = quantity;
    line.discount = 0.0;
    line.discount_type = QStringLiteral("amount");
    line.addons = addons;
    cart.append(std::move(line));
    notifyListeners();
    return true;
}

void AppState::removeFromCart(int index) {
    if (index < 0 || index >= cart.size()) return;
    cart.removeAt(index);
    notifyListeners();
}

void AppState::updateCartQty(int index, double quantity) {
    if (index < 0 || index >= cart.size()) return;
    if (quantity > 0) {
        cart[index].quantity = quantity;
    } else if (quantity <= 0) {
        cart.removeAt(index);
    } else {
        return;  // not a number
    }
    notifyListeners();
}

void AppState::clearCart() {
    cart.clear();
    _cartItems.clear();
    _lineSources.clear();
    selectedCustomer.reset();
    tableNumber.reset();
    voucherCode.reset();
    editingOrder.reset();
    cartDiscount = 0.0;
    voucherAmount = 0.0;
    notifyListeners();
}

void AppState::switchOrderType(const QString& type) {
    if (type != kTakeaway && type != kDelivery) return;
    orderType = type;
    isQuickService = true;
    notifyListeners();
}

ScaleBarcodeResult AppState::parseScaleBarcode(const QString& scanned) const {
    return parseScale(scanned, codeLengthOf(config), [this](const QString& code) {
        for (const Item& item : items) {
            if (item.barcode == code || item.sku == code) return std::optional<Item>(item);
        }
        return std::optional<Item>();
    });
}

QFuture<BarcodeMatch> AppState::lookupBarcode(const QString& scanned) {
    const QString text = scanned.trimmed();
    const qint64 codeLength = codeLengthOf(config);
    return _onLookupWorker([text, codeLength] {
        DatabaseHelper& db = DatabaseHelper::instance();
        BarcodeMatch match;
        const ScaleBarcodeResult scale = parseScale(
            text, codeLength, [&db](const QString& code) { return db.findItemByCode({code}); });
        if (scale.isScale) {
            // The label's own code or its first seven characters, as sku or barcode.
            match.item = db.findItemByCode({scale.code, text.left(7)});
            match.quantity = scale.quantity;
            match.isScale = true;
            return match;
        }
        match.item = db.findItemByBarcode(text);
        if (match.item) return match;
        match.packing = db.findPackingByBarcode(text);
        if (match.packing) {
            const QList<Item> found = db.getItemsByIds({match.packing->item_id});
            if (!found.isEmpty()) match.item = found.front();
        }
        return match;
    });
}

PricingResult AppState::pricingResult() const {
    // Lines that were not added here (an invoice loaded for editing, a line put into the cart
    // directly) are priced from the catalogue record of their item: the one kept when the
    // invoice was loaded, else the loaded pages', looked up in one pass for all of them; a line
    // named after one of the item's sizes from that size's variant.
    QSet<qint64> missing;
    for (const OrderItem& line : cart) {
        if (!_lineSources.contains({line.item_id, line.item_name}) &&
            !_cartItems.contains(line.item_id))
            missing.insert(line.item_id);
    }
    PricingEngine::ItemIndex loaded;
    if (!missing.isEmpty()) {
        for (const Item& item : items) {
            if (item.id && missing.contains(*item.id) && !loaded.contains(*item.id)) {
                loaded.insert(*item.id, &item);
                if (loaded.size() == missing.size()) break;
            }
        }
    }
    std::deque<Item> variants;
    QHash<QPair<qint64, QString>, const Item*> variantOf;
    const auto source = [&](const OrderItem& line) -> const Item* {
        const QPair<qint64, QString> key{line.item_id, line.item_name};
        const auto own = _lineSources.constFind(key);
        if (own != _lineSources.cend()) return &own.value();
        const auto kept = _cartItems.constFind(line.item_id);
        const Item* item = kept != _cartItems.cend() ? &kept.value() : loaded.value(line.item_id);
        if (!item) return nullptr;
        const std::optional<ItemSize> size = sizeNamed(*item, line.item_name);
        if (!size) return item;
        auto v = variantOf.constFind(key);
        if (v == variantOf.cend())
            v = variantOf.insert(key, &variants.emplace_back(sizeVariantOf(*item, *size)));
        return v.value();
    };
    return PricingEngine::calculate(cart, selectedCustomer, customerGroupPricingRules,
                                    PricingEngine::LineSource(source), promotions,
                                    tieredPricingRules);
}

CartFigures AppState::cartFigures() const {
    return figuresOf(chargeCart(cart, pricingResult(), cartDiscount, voucherAmount), config);
}

QFuture<QStringList> AppState::saleWarnings() {
    QStringList free;
    QList<qint64> ids;
    QHash<qint64, double> pieces;  // by item id, as the sale moves stock
    for (const OrderItem& line : cartFigures().charged.lines) {
        if (toWholeCents(line.itemTotal()) == 0.0) {
            free << QStringLiteral("%1 sells at 0.00 AED / %1 يباع بسعر 0.00").arg(line.item_name);
        }
        if (!pieces.contains(line.item_id)) ids << line.item_id;
        pieces[line.item_id] += line.quantity * line.pcs_in_packing;
    }
    // The stock an edited invoice took is given back before its new lines take theirs.
    if (editingOrder && editingOrder->status != u"Cancelled") {
        for (const OrderItem& line : editingOrder->items) {
            if (pieces.contains(line.item_id))
                pieces[line.item_id] -= line.quantity * line.pcs_in_packing;
        }
    }
    if (ids.isEmpty()) return QtFuture::makeReadyFuture(free);
    return _onLookupWorker([ids] { return DatabaseHelper::instance().getItemsByIds(ids); })
        .then(this, [free, ids, pieces](const QList<Item>& found) {
            QStringList warnings = free;
            QHash<qint64, const Item*> byId;
            for (const Item& item : found)
                if (item.id) byId.insert(*item.id, &item);
            for (qint64 id : ids) {
                const Item* item = byId.value(id);
                const double wanted = pieces.value(id);
                if (!item || !(wanted > item->stock + 1e-9)) continue;
                const QString stock = StringFormatter::quantity(std::max(0.0, item->stock));
                const QString sold = StringFormatter::quantity(wanted);
                warnings << QStringLiteral(
                                "Only %1 %2 of %3 in stock; this sale takes %4 / "
                                "المتوفر من %3 %1 %2 فقط؛ هذا البيع يأخذ %4")
                                .arg(stock, item->unit, item->name, sold);
            }
            return warnings;
        });
}

double AppState::cartSubtotal() const {
    return cartFigures().subtotal;
}

double AppState::cartTax() const {
    return cartFigures().tax;
}

double AppState::cartTotal() const {
    return cartFigures().total;
}
