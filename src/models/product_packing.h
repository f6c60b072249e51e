#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "row.h"

// A pack of an item (a box, a carton) with its own barcode, price and number of pieces.
struct ProductPacking {
    std::optional<qint64> id;
    qint64 item_id = 0;
    QString name = QStringLiteral("");
    // Unique among packings.
    QString barcode = QStringLiteral("");
    // Selling or buying one pack moves this many pieces of stock.
    double pcs_in_packing = 1.0;
    double price = 0.0;
    double cost = 0.0;

    ProductPacking() = default;
    explicit ProductPacking(qint64 item_id, QString name = QStringLiteral(""),
                            QString barcode = QStringLiteral(""), double pcs_in_packing = 1.0,
                            double price = 0.0, double cost = 0.0)
        : item_id(item_id),
          name(std::move(name)),
          barcode(std::move(barcode)),
          pcs_in_packing(pcs_in_packing),
          price(price),
          cost(cost) {}

    static ProductPacking fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const ProductPacking&) const = default;
};
