/*
 * Converts items to and from rows and derives the small, medium and large variants of an item.
 * fieldsOf is the single table that ties a size to its name suffix, price and cost. sizeVariantOf
 * uses it to build a variant, and sizeNamed uses it to get from a variant's name back to the size,
 * so both agree on the spelling.
 */
#include "item.h"

#include "record_fields.h"

using namespace fields;

Item Item::fromMap(const Row& row) {
    Item i;
    i.id = optInt(row, u"id");
    i.category_id = reqInt(row, u"category_id");
    i.name = reqText(row, u"name");
    i.price = reqReal(row, u"price");
    i.cost = reqReal(row, u"cost");
    i.is_available = flagOr(row, u"is_available", true);
    i.image = optText(row, u"image");
    // The size prices and costs stay optional, because an absent one has a meaning of its own: the
    // variant then takes the item's base figure.
    i.price_small = optReal(row, u"price_small");
    i.price_medium = optReal(row, u"price_medium");
    i.price_large = optReal(row, u"price_large");
    i.cost_small = optReal(row, u"cost_small");
    i.cost_medium = optReal(row, u"cost_medium");
    i.cost_large = optReal(row, u"cost_large");
    i.barcode = optText(row, u"barcode");
    i.stock = realOr(row, u"stock", 0.0);
    i.unit = textOr(row, u"unit", QStringLiteral("Pcs"));
    i.sku = textOr(row, u"sku", QStringLiteral(""));
    i.low_stock_alert = realOr(row, u"low_stock_alert", 0.0);
    i.supplier_id = optInt(row, u"supplier_id");
    i.is_weighted = flagOr(row, u"is_weighted", false);
    return i;
}

Row Item::toMap() const {
    Row r;
    // Room for all the columns below, the id included.
    r.reserve(20);
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("category_id"), category_id);
    r.set(QStringLiteral("name"), name);
    r.set(QStringLiteral("price"), price);
    r.set(QStringLiteral("cost"), cost);
    r.set(QStringLiteral("is_available"), flag(is_available));
    r.set(QStringLiteral("image"), of(image));
    r.set(QStringLiteral("price_small"), of(price_small));
    r.set(QStringLiteral("price_medium"), of(price_medium));
    r.set(QStringLiteral("price_large"), of(price_large));
    r.set(QStringLiteral("cost_small"), of(cost_small));
    r.set(QStringLiteral("cost_medium"), of(cost_medium));
    r.set(QStringLiteral("cost_large"), of(cost_large));
    r.set(QStringLiteral("barcode"), of(barcode));
    r.set(QStringLiteral("stock"), stock);
    r.set(QStringLiteral("unit"), unit);
    r.set(QStringLiteral("sku"), sku);
    r.set(QStringLiteral("low_stock_alert"), low_stock_alert);
    r.set(QStringLiteral("supplier_id"), of(supplier_id));
    r.set(QStringLiteral("is_weighted"), flag(is_weighted));
    return r;
}

// The list is built on the first call and shared afterwards, so the returned reference stays
// valid.
const QStringList& Item::units() {
    static const QStringList all{QStringLiteral("Pcs"),    QStringLiteral("Kg"),
                                 QStringLiteral("Box"),    QStringLiteral("Pack"),
                                 QStringLiteral("Bottle"), QStringLiteral("Bag")};
    return all;
}

namespace {

// What differs between sizes. The member pointers let the same code read the right price and cost
// from whichever item it is given.
struct SizeFields {
    const char16_t* suffix;
    std::optional<double> Item::*price;
    std::optional<double> Item::*cost;
};

SizeFields fieldsOf(ItemSize size) {
    switch (size) {
        case ItemSize::Small:
            return {u" (Small)", &Item::price_small, &Item::cost_small};
        case ItemSize::Medium:
            return {u" (Medium)", &Item::price_medium, &Item::cost_medium};
        // Large is returned after the switch, so every path returns a value.
        case ItemSize::Large:
            break;
    }
    return {u" (Large)", &Item::price_large, &Item::cost_large};
}

}  // namespace

// Builds the item that stands for one size. It keeps the id, category and image of the base item,
// so an id alone does not tell a variant from its base. Barcode, supplier and the size prices are
// not copied.
Item sizeVariantOf(const Item& item, ItemSize size) {
    const SizeFields f = fieldsOf(size);
    Item v;
    v.id = item.id;
    v.category_id = item.category_id;
    v.image = item.image;
    v.name = item.name + QString::fromUtf16(f.suffix);
    // With a base price of 10 and only price_small set, to 8, Small costs 8 while Medium and Large
    // cost 10. The cost falls back in the same way, separately from the price.
    v.price = (item.*f.price).value_or(item.price);
    v.cost = (item.*f.cost).value_or(item.cost);
    // Set regardless of the base item's own flag.
    v.is_available = true;
    v.stock = 0;
    v.low_stock_alert = 0;
    v.unit = QStringLiteral("Pcs");
    v.sku = QStringLiteral("");
    v.is_weighted = false;
    return v;
}

// Finds the size whose variant name equals the given one exactly: for "Tea", the name "Tea
// (Small)" gives Small. The plain item name gives no size.
std::optional<ItemSize> sizeNamed(const Item& item, const QString& name) {
    for (ItemSize size : {ItemSize::Small, ItemSize::Medium, ItemSize::Large}) {
        const SizeFields f = fieldsOf(size);
        // A size counts only when the item has its own price for it, although sizeVariantOf would
        // build a variant without one.
        if ((item.*f.price).has_value() && name == item.name + QString::fromUtf16(f.suffix))
            return size;
    }
    return std::nullopt;
}
