#pragma once

#include <QList>
#include <QString>
#include <QTypeInfo>
#include <optional>
#include <utility>

#include "date_time.h"
#include "order_item.h"
#include "result_row.h"
#include "row.h"

// One sale or invoice with a snapshot of the customer's details at checkout.
struct Order {
    std::optional<qint64> id;
    // Null for a walk-in sale.
    std::optional<qint64> customer_id;
    std::optional<QString> customer_name;
    std::optional<QString> customer_phone;
    std::optional<QString> customer_trn;
    std::optional<QString> customer_address;
    std::optional<QString> table_number;
    QString order_type;
    QString status;
    std::optional<QString> payment_method;
    double cash_amount = 0.0;
    double card_amount = 0.0;
    std::optional<QString> bank_ref;
    double subtotal = 0.0;
    double discount = 0.0;
    std::optional<QString> voucher_code;
    double voucher_discount = 0.0;
    double promo_discount = 0.0;
    double tax = 0.0;
    double total = 0.0;
    double vat_rate = 5.0;
    QString vat_type = QStringLiteral("inclusive");
    DateTime created_at;
    DateTime updated_at;
    // Not a column: the lines are stored in their own table.
    QList<OrderItem> items;

    Order() = default;
    Order(QString order_type, QString status, double subtotal, double tax, double total,
          DateTime created_at, DateTime updated_at)
        : order_type(std::move(order_type)),
          status(std::move(status)),
          subtotal(subtotal),
          tax(tax),
          total(total),
          created_at(created_at),
          updated_at(updated_at) {}

    static Order fromMap(const Row& row, QList<OrderItem> items = {});
    // The same, read in place from a store's result row (see Store::scan).
    static Order fromResultRow(const ResultRow& row, QList<OrderItem> items = {});
    // The columns from id (only when set) to updated_at; never the lines.
    Row toMap() const;

    bool operator==(const Order&) const = default;
};

// Its members are Qt's implicitly shared values and plain numbers: a list may move it by
// moving its bytes (a month of orders is read into lists after every sale).
Q_DECLARE_TYPEINFO(Order, Q_RELOCATABLE_TYPE);
