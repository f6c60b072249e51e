#pragma once

#include <QList>
#include <QString>
#include <QTypeInfo>
#include <optional>
#include <utility>

#include "addon.h"
#include "result_row.h"
#include "row.h"

// One line of a stored order or of the cart before checkout.
struct OrderItem {
    std::optional<qint64> id;
    // Set by the store just before the line is inserted.
    std::optional<qint64> order_id;
    qint64 item_id = 0;
    std::optional<qint64> item_packing_id;
    QString item_name;
    // One sold unit (piece, packing or size), before add-ons and discount.
    double price = 0.0;
    double cost = 0.0;
    // Fractional for weighed goods.
    double quantity = 0.0;
    std::optional<QString> notes;
    // Not a column: stored in their own table.
    QList<Addon> addons;
    // An amount for the whole line, or a percentage when discount_type is "percentage".
    double discount = 0.0;
    QString discount_type = QStringLiteral("amount");
    // Stock moves by quantity times this number; it does not enter the amounts.
    double pcs_in_packing = 1.0;

    OrderItem() = default;
    OrderItem(qint64 item_id, QString item_name, double price, double cost, double quantity)
        : item_id(item_id),
          item_name(std::move(item_name)),
          price(price),
          cost(cost),
          quantity(quantity) {}

    static OrderItem fromMap(const Row& row, QList<Addon> addons = {});
    // The same, read in place from a store's result row (see Store::scan).
    static OrderItem fromResultRow(const ResultRow& row, QList<Addon> addons = {});
    // id, order_id and item_packing_id are left out while unset; addons never travel here.
    Row toMap() const;

    // Computed afresh on every call.
    double addonsTotal() const;
    double itemDiscountAmount() const;
    // Not limited at zero: an amount discount above the gross gives a negative total.
    double itemTotal() const;
    double itemCostTotal() const;

    bool operator==(const OrderItem&) const = default;
};

// Its members are Qt's implicitly shared values and plain numbers: a list may move it by
// moving its bytes (a month of orders is read into lists after every sale).
Q_DECLARE_TYPEINFO(OrderItem, Q_RELOCATABLE_TYPE);
