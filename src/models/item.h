#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "row.h"

// A catalogue product. Holds plain values only, so rows can be converted off the UI thread.
struct Item {
    std::optional<qint64> id;
    qint64 category_id = 0;
    QString name;
    // Of one piece, or of one unit of weight for a weighed item.
    double price = 0.0;
    double cost = 0.0;
    bool is_available = true;
    // Kept and written back unchanged.
    std::optional<QString> image;
    // An item has sizes when at least one size price is set.
    std::optional<double> price_small;
    std::optional<double> price_medium;
    std::optional<double> price_large;
    // cost serves for a size whose cost is unset.
    std::optional<double> cost_small;
    std::optional<double> cost_medium;
    std::optional<double> cost_large;
    std::optional<QString> barcode;
    // In single pieces (or weight units); may fall below zero.
    double stock = 0.0;
    QString unit = QStringLiteral("Pcs");
    QString sku = QStringLiteral("");
    double low_stock_alert = 0.0;
    std::optional<qint64> supplier_id;
    bool is_weighted = false;

    Item() = default;
    Item(qint64 category_id, QString name, double price, double cost)
        : category_id(category_id), name(std::move(name)), price(price), cost(cost) {}

    static Item fromMap(const Row& row);
    Row toMap() const;

    // The units an item is counted in, in the order the forms offer them.
    static const QStringList& units();

    bool operator==(const Item&) const = default;
};

enum class ItemSize { Small, Medium, Large };

// The transient cart item of one of `item`'s sizes (never stored): the item's id, category and
// image, the name followed by " (Small)", " (Medium)" or " (Large)", the size's price and cost
// (the item's own where the size has none), one piece, no barcode, sizes or stock.
Item sizeVariantOf(const Item& item, ItemSize size);
// The size whose variant of `item` is named `name`, when that size has a price.
std::optional<ItemSize> sizeNamed(const Item& item, const QString& name);
