#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "date_time.h"
#include "result_row.h"
#include "row.h"

// A line of a stored purchase, read from the join of its row with the item. Lines are
// written as plain rows, so there is no toMap.
struct PurchaseItem {
    // The item bought (the join's alias of the line's item_id).
    qint64 ingredient_id = 0;
    // The item's current name.
    QString ingredient_name = QStringLiteral("");
    // Units bought: pieces or packs.
    double quantity = 0.0;
    double unit_cost = 0.0;
    double pcs_in_packing = 1.0;
    // The packing bought, none for single items; its current name (the join's), none when
    // the packing is gone.
    std::optional<qint64> item_packing_id;
    std::optional<QString> packing_name;
    // The item's stock just before and just after the purchase.
    double previous_qty = 0.0;
    double new_qty = 0.0;

    PurchaseItem() = default;
    PurchaseItem(qint64 ingredient_id, double quantity, double unit_cost)
        : ingredient_id(ingredient_id), quantity(quantity), unit_cost(unit_cost) {}

    static PurchaseItem fromMap(const Row& row);
    static PurchaseItem fromResultRow(const ResultRow& row);

    bool operator==(const PurchaseItem&) const = default;
};

// A purchase invoice.
struct Purchase {
    std::optional<qint64> id;
    std::optional<qint64> supplier_id;
    std::optional<QString> supplier_name;
    double total_amount = 0.0;
    // Paid at once from account_id.
    double amount_paid = 0.0;
    // Left owing to the supplier.
    double due_amount = 0.0;
    // "Cash", "Card", "Bank" or "Credit".
    QString payment_method;
    qint64 account_id = 0;
    std::optional<QString> notes;
    DateTime created_at;
    // Not a column: the lines are stored in their own table.
    QList<PurchaseItem> items;

    Purchase() = default;
    Purchase(double total_amount, QString payment_method, qint64 account_id, DateTime created_at)
        : total_amount(total_amount),
          payment_method(std::move(payment_method)),
          account_id(account_id),
          created_at(created_at) {}

    static Purchase fromMap(const Row& row, QList<PurchaseItem> items = {});
    // Never writes the lines.
    Row toMap() const;

    bool operator==(const Purchase&) const = default;
};
