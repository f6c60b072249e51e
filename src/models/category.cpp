/*
 * Converts a category to and from its row; name, icon and color are read as required, without
 * fallbacks.
 */
#include "category.h"

#include "record_fields.h"

using namespace fields;

Category Category::fromMap(const Row& row) {
    Category c;
    c.id = optInt(row, u"id");
    c.name = reqText(row, u"name");
    c.icon = reqText(row, u"icon");
    c.color = reqText(row, u"color");
    return c;
}

Row Category::toMap() const {
    Row r;
    // Left out for a category that has no id yet.
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("name"), name);
    r.set(QStringLiteral("icon"), icon);
    r.set(QStringLiteral("color"), color);
    return r;
}
