// The preset mappings of the foreign schema whose tables carry the "Tbl" prefix.
#include "mapping_service.h"
#include "migration_values.h"

namespace {

// Answers with the list's own spelling of the name, so a source that lists "tblproducts" is later
// addressed as "tblproducts", not as the preset's "TblProducts". A name that is not in the list
// comes back unchanged.
QString named(const QStringList& tables, const QString& name) {
    for (const QString& t : tables) {
        if (t.compare(name, Qt::CaseInsensitive) == 0) return t;
    }
    return name;
}

bool holds(const QStringList& tables, const QString& name) {
    return tables.contains(name, Qt::CaseInsensitive);
}

}  // namespace

// Walks the presets in order and keeps those whose source and target tables both exist. Nothing is
// read from either database: the two name lists decide alone, and a schema with no match gives an
// empty list.
QList<TableMapping> MappingService::_getQuillmarkMappings(const QStringList& sourceTables,
                                                          const QStringList& targetTables,
                                                          const DateTime& now) {
    // Worked out once, so the customers mapping carries a single creation time for its rows.
    const QString createdAt = migration_values::utcIso(now);
    struct Preset {
        const char* source;
        const char* target;
        // SQL condition on the source rows, without the WHERE. It lets one source table feed
        // several targets: TblAccounts appears three times, split by AType.
        std::optional<QString> filter;
        // Target column first, source column second. The target has to be the key because keys are
        // unique, while a source column may serve twice, as Code does for both sku and barcode.
        FieldMap fields;
        // Values for target columns that the preset takes from no source column, keyed by target
        // column.
        DefaultMap defaults;
        // Conversion name by target column, for values that cannot be copied as they stand. A
        // column without an entry here has no conversion.
        FieldMap conversions;
    };
    // Referenced tables stand before the tables that point at them: categories before items,
    // customers before orders, orders and items before order_items. The result keeps this order,
    // so a new preset belongs after the ones its id columns refer to.
    const QList<Preset> presets = {
        {"TblCategory",
         "categories",
         std::nullopt,
         {{"id", "id"}, {"name", "Name"}},
         {{"icon", QString("category")}, {"color", QString("#4F46E5")}},
         {}},
        {"TblProducts",
         "items",
         std::nullopt,
         {{"id", "id"},
          {"category_id", "Category"},
          {"name", "Name"},
          {"price", "Price"},
          {"cost", "Cost"},
          {"stock", "Stock"},
          {"unit", "Unit"},
          {"sku", "Code"},
          {"barcode", "Code"},
          {"is_weighted", "IsWt"}},
         {{"is_available", 1}, {"image", QString()}, {"low_stock_alert", 0.0}},
         {{"is_weighted", "BoolToInt"}}},
        {"TblAccounts",
         "customers",
         QStringLiteral("AType = 'CUSTOMER'"),
         {{"id", "id"},
          {"name", "Name"},
          {"phone", "Contact"},
          {"trn", "Trn"},
          {"address", "Address"},
          {"credit_limit", "ALimit"}},
         {{"loyalty_points", 0.0},
          {"customer_group", QString("Retail")},
          {"created_at", createdAt}},
         {}},
        {"TblAccounts",
         "suppliers",
         QStringLiteral("AType = 'SUPPLIER'"),
         {{"id", "id"}, {"name", "Name"}, {"phone", "Contact"}, {"address", "Address"}},
         {{"email", QString()}, {"balance", 0.0}},
         {}},
        {"TblAccounts",
         "accounts",
         QStringLiteral("AType = 'CASH' OR AType = 'BANK'"),
         {{"id", "id"}, {"name", "Name"}},
         {{"balance", 0.0}, {"is_default", 0}},
         {}},
        {"TblTransactions",
         "orders",
         QStringLiteral("TType = 'SALE'"),
         {{"id", "tid"},
          {"customer_id", "AccountID"},
          {"customer_name", "Comments"},
          {"total", "Total"},
          {"subtotal", "Total"},
          {"discount", "Discount"},
          {"tax", "Tax"},
          {"created_at", "CDate"},
          {"updated_at", "CDate"}},
         {{"order_type", QString("Takeaway")},
          {"status", QString("Completed")},
          {"payment_method", QString("Cash")},
          {"cash_amount", 0.0},
          {"card_amount", 0.0},
          {"vat_rate", 5.0},
          {"vat_type", QString("inclusive")}},
         {{"created_at", "StringToIsoDateTime"}, {"updated_at", "StringToIsoDateTime"}}},
        {"TblTransactionsDetails",
         "order_items",
         QStringLiteral("TType = 'SALE'"),
         {{"id", "tdid"},
          {"order_id", "TID"},
          {"item_id", "PID"},
          {"notes", "Comments"},
          {"price", "TPrice"},
          {"cost", "TCost"},
          {"quantity", "TQty"},
          {"discount", "TDiscount"}},
         {{"pcs_in_packing", 1.0}, {"item_name", QString()}, {"discount_type", QString("amount")}},
         {}},
        {"TblAdons",
         "addons",
         std::nullopt,
         {{"id", "id"}, {"name", "Name"}, {"price", "Amount"}},
         {{"is_available", 1}},
         {}},
        {"TblUsers",
         "users",
         std::nullopt,
         {{"id", "id"}, {"username", "TName"}, {"pin", "TPass"}},
         {{"role", QString("Cashier")}},
         {}},
    };
    QList<TableMapping> out;
    for (const Preset& p : presets) {
        const QString s = QString::fromLatin1(p.source);
        const QString t = QString::fromLatin1(p.target);
        // Both sides must be there. With TblAccounts in the source but only customers in the
        // target, the suppliers and accounts presets are dropped and one of the three remains.
        if (!holds(sourceTables, s) || !holds(targetTables, t)) continue;
        out << TableMapping{
            named(sourceTables, s), named(targetTables, t), p.filter, p.fields, p.defaults,
            p.conversions};
    }
    return out;
}
