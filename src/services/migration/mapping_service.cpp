/*
 * Pairs the tables of a source database with those of a target, then finds a source column for
 * each target column of a pair. Both searches go from strict to loose: known synonyms first, then
 * equal normalised names, then the best bigram similarity above a threshold. A column pair may
 * also get a named conversion, and a required target column left without a source gets a default
 * value. The results are only proposals held in TableMapping records; nothing is written to either
 * database here. A source holding the table "tblcategory" bypasses all of this and takes the
 * preset list.
 */
#include "mapping_service.h"

namespace {

using Group = QStringList;

// Entries must be lower case, since names are lowered before the lookup. Groups are tried from the
// top.
const QList<Group>& tableSynonyms() {
    static const QList<Group> groups = {
        {"product", "prod", "item", "items", "tbl_products", "tbl_items"},
        {"category", "cat", "categories", "groups", "tbl_categories"},
        {"customer", "customers", "client", "clients", "cust", "tbl_customers"},
        {"supplier", "suppliers", "vendor", "vendors", "supp", "tbl_suppliers", "vend_ref", "vend"},
        {"sales", "sale", "orders", "order", "invoices", "invoice", "sales_header", "tbl_sales"},
        {"sales_items", "sales_details", "order_items", "order_details", "invoice_items",
         "tbl_sales_items"},
        {"purchases", "purchase", "bills", "bill", "receipts", "receipt", "purchases_header"},
        {"purchases_items", "purchase_items", "purchase_details", "bill_items", "bill_details"},
        {"expenses", "expense", "payments", "payouts", "tbl_expenses"},
        {"accounts", "account", "ledgers", "ledger", "chart_of_accounts"},
    };
    return groups;
}

// A name may stand in several groups, as "code" does in the first two; _findMatchingColumn then
// tries each of them in this order, so moving a group can change which column is chosen.
const QList<Group>& columnSynonyms() {
    static const QList<Group> groups = {
        {"id", "idx", "pk", "key", "code", "rowid", "_id"},
        {"code", "sku", "barcode", "upc", "reference", "item_code"},
        {"name", "title", "label", "desc", "description", "fullname", "account_name"},
        {"price", "sell_price", "selling_price", "unit_price", "prod_price", "rate"},
        {"cost", "cost_price", "purchase_price", "prod_cost", "buy_price", "line_cost"},
        {"qty", "quantity", "amount", "count", "stock", "qty_ordered", "stock_qty",
         "stock_quantity", "on_hand", "qty_on_hand"},
        {"date", "created_at", "createddate", "datetime", "timestamp", "txn_date", "order_date",
         "sale_date"},
        {"total", "grand_total", "amount_due", "subtotal", "total_amount", "total_purchase_amount"},
        {"barcode", "upc", "ean", "item_barcode", "sku_barcode"},
        {"vat", "tax", "tax_rate", "vat_rate", "tax_percent", "vat_percent"},
        {"unit", "uom", "unit_measure", "measure", "unit_of_measure", "scale"},
        {"email", "email_address", "mail"},
        {"phone", "telephone", "mobile", "cell", "contact_no"},
        {"address", "location", "street", "city"},
        {"balance", "opening_balance", "op_balance", "open_bal"},
        {"tax_no", "tax_number", "tax_reg_no", "tax_registration_number", "tin", "vat_no"},
        {"type", "account_type", "acc_type", "ledger_type"},
        {"closing_balance", "cl_balance", "close_bal", "balance"},
        {"invoice_no", "invoice_number", "invoice", "sale_no", "bill_no"},
        {"payment_method", "pay_method", "payment_type", "pay_mode"},
        {"discount", "disc", "discount_amount", "line_discount"},
        {"cashier_id", "cashier", "user_id", "created_by", "operator"},
        {"customer_id", "cust_id", "client_id"},
        {"invoice_id", "sale_id", "header_id", "sales_header_id"},
        {"product_id", "prod_id", "item_id"},
        {"profit", "margin", "earnings"},
        {"purchase_order_id", "po_id", "order_id"},
        {"supplier_id", "supp_id", "vendor_id"},
        {"old_qty", "old_quantity", "prev_qty"},
        {"new_qty", "new_quantity", "recv_qty", "received_qty"},
        {"category", "expense_category", "exp_category"},
        {"account", "payment_account", "pay_account", "cash_bank"},
        {"notes", "note", "remarks", "description", "desc"},
    };
    return groups;
}

QString keep(const QString& name, bool digits) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name.toLower()) {
        const char16_t u = c.unicode();
        // Only ASCII letters pass, so underscores, blanks and accented letters disappear:
        // "Unit_Price 2" becomes "unitprice2" with digits and "unitprice" without.
        if ((u >= 'a' && u <= 'z') || (digits && u >= '0' && u <= '9')) out += c;
    }
    return out;
}

bool containsAny(const QString& s, std::initializer_list<const char*> parts) {
    for (const char* p : parts) {
        if (s.contains(QLatin1String(p))) return true;
    }
    return false;
}

}  // namespace

QString MappingService::tableForm(const QString& name) {
    return keep(name, false);
}
QString MappingService::columnForm(const QString& name) {
    return keep(name, true);
}

// A set, so a repeated pair counts once: "price" gives pr, ri, ic, ce. Text shorter than two
// characters gives an empty set.
QSet<QString> MappingService::_getBigrams(const QString& text) {
    QSet<QString> out;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) out.insert(text.mid(i, 2));
    return out;
}

// Dice coefficient: twice the shared bigrams over the bigrams of both names. "prod_name" has 7 and
// "ProductName" has 10, sharing pr, ro, od, na, am and me, so the result is 12 / 17, about 0.71.
double MappingService::stringSimilarity(const QString& a, const QString& b) {
    const QString x = columnForm(a);
    const QString y = columnForm(b);
    if (x == y) return 1.0;
    if (x.isEmpty() || y.isEmpty()) return 0.0;
    const QSet<QString> ba = _getBigrams(x);
    const QSet<QString> bb = _getBigrams(y);
    // Two different one-character names have no bigrams at all; without this line the division
    // would be 0 by 0.
    if (ba.isEmpty() && bb.isEmpty()) return 0.0;
    qsizetype common = 0;
    for (const QString& g : ba) common += bb.contains(g) ? 1 : 0;
    return 2.0 * static_cast<double>(common) / static_cast<double>(ba.size() + bb.size());
}

std::optional<QString> MappingService::findMatchingTable(const QString& source,
                                                         const QStringList& targets) {
    const QString lower = source.toLower();
    for (const Group& g : tableSynonyms()) {
        if (!g.contains(lower)) continue;
        // Within a group the order of the targets decides, not the order of the synonyms. If no
        // target belongs to the group, the search goes on to later groups and then to similarity.
        for (const QString& t : targets) {
            if (g.contains(t.toLower())) return t;
        }
    }
    const QString form = tableForm(source);
    std::optional<QString> best;
    double bestScore = -1;
    for (const QString& t : targets) {
        // Digits are ignored here, so "Orders_2024" equals "orders". Such a match ends the search
        // at once, whatever score an earlier target reached.
        if (tableForm(t) == form) return t;
        const double s = stringSimilarity(source, t);
        // The strict comparison keeps the earliest target on a tie. Starting from -1 lets even a
        // score of 0 be recorded, which the threshold below then rejects.
        if (s > bestScore) {
            bestScore = s;
            best = t;
        }
    }
    if (best && bestScore > 0.4) return best;
    return std::nullopt;
}

std::optional<QString> MappingService::_findMatchingColumn(const ColumnMetadata& target,
                                                           const QList<ColumnMetadata>& source) {
    // A sole source key feeds the target key whatever the two are called. With no source key or a
    // composite one the choice would be ambiguous, so the names decide.
    if (target.isPrimaryKey) {
        const ColumnMetadata* only = nullptr;
        int keys = 0;
        for (const ColumnMetadata& c : source) {
            if (c.isPrimaryKey) {
                ++keys;
                only = &c;
            }
        }
        if (keys == 1) return only->name;
    }
    const QString lower = target.name.toLower();
    for (const Group& g : columnSynonyms()) {
        if (!g.contains(lower)) continue;
        for (const ColumnMetadata& c : source) {
            const QString l = c.name.toLower();
            for (const QString& s : g) {
                // A synonym matches as the whole name or as its first or last part next to an
                // underscore, so "id" finds "cust_id" but not "paid". Only synonyms of four or
                // more characters may appear anywhere: "stock" finds "minstocklevel" for a target
                // "qty". The first source column that fits any synonym of the group wins.
                if (l == s || l.endsWith(u'_' + s) || l.startsWith(s + u'_') ||
                    (s.size() >= 4 && l.contains(s))) {
                    return c.name;
                }
            }
        }
    }
    const QString t = columnForm(target.name);
    for (const ColumnMetadata& c : source) {
        const QString f = columnForm(c.name);
        // A target named just "id" also accepts names written without an underscore, such as
        // "ProductID", which the synonym test above misses.
        if (f == t || (t == u"id" && (f.endsWith(u"id") || f.endsWith(u"pk")))) return c.name;
    }
    std::optional<QString> best;
    double bestScore = -1;
    for (const ColumnMetadata& c : source) {
        const double s = stringSimilarity(target.name, c.name);
        if (s > bestScore) {
            bestScore = s;
            best = c.name;
        }
    }
    // The bar is slightly higher than the 0.4 used for tables, and a score of exactly 0.45 is
    // refused.
    if (best && bestScore > 0.45) return best;
    return std::nullopt;
}

// Types are compared by substring, so lengths and variants need no listing: "NVARCHAR(50)" counts
// as text through "CHAR" and "BIGINT" as an integer through "INT". The first rule that fits wins,
// and a pair that fits none, such as INTEGER to INT, is copied without a named conversion.
QString MappingService::chooseConversion(const QString& targetType, const QString& sourceType) {
    const QString t = targetType.toUpper();
    const QString s = sourceType.toUpper();
    const bool sourceText = containsAny(s, {"CHAR", "TEXT"});
    if (containsAny(t, {"DATE", "TIME"}) && sourceText)
        return QStringLiteral("StringToIsoDateTime");
    if ((t == u"BIT" || t.contains(u"BOOL")) && (s.contains(u"INT") || s == u"NUMBER")) {
        return QStringLiteral("IntToBoolBit");
    }
    if (containsAny(t, {"INT", "DEC", "NUM", "DOUBLE"}) && sourceText) {
        return QStringLiteral("StringToNum");
    }
    if (t.contains(u"INT") && (s == u"BIT" || s.contains(u"BOOL"))) {
        return QStringLiteral("BoolToInt");
    }
    return {};
}

// The tests run in order on substrings of the type, and a type that fits none of them, text
// included, gets an empty string.
QVariant MappingService::_deduceDefaultValue(const QString& type, const DateTime& moment) {
    const QString t = type.toUpper();
    if (containsAny(t, {"INT", "DEC", "NUM", "FLOAT", "DOUBLE"})) return QVariant(0);
    if (containsAny(t, {"DATE", "TIME"})) return QVariant(moment.toIso());
    if (t == u"BIT" || t.contains(u"BOOL")) return QVariant(false);
    return QVariant(QString());
}

QList<TableMapping> MappingService::automap(DatabaseEngine& source, DatabaseEngine& target) {
    const QStringList sourceTables = source.getTables();
    const QStringList targetTables = target.getTables();
    // One matching table name is enough, in any case of letters, and the general matching is then
    // skipped for the whole database.
    for (const QString& s : sourceTables) {
        if (s.toLower() == u"tblcategory") return _getQuillmarkMappings(sourceTables, targetTables);
    }
    // Taken once so that the date defaults of all tables in this run carry the same moment.
    const DateTime moment = DateTime::now();
    QList<TableMapping> out;
    for (const QString& s : sourceTables) {
        const std::optional<QString> t = findMatchingTable(s, targetTables);
        // A source table without a counterpart is left out of the result.
        if (!t) continue;
        const QList<ColumnMetadata> sourceColumns = source.getColumns(s);
        const QList<ColumnMetadata> targetColumns = target.getColumns(*t);
        TableMapping m{s, *t, std::nullopt, {}, {}, {}};
        for (const ColumnMetadata& tc : targetColumns) {
            // Nothing marks a source column as used, so one column can feed several target
            // columns.
            const std::optional<QString> sc = _findMatchingColumn(tc, sourceColumns);
            if (!sc) {
                // Nullable and identity columns are left out altogether, so that the database
                // fills them in itself.
                if (!tc.isNullable && !tc.isIdentity) {
                    m.defaultValues.set(tc.name, _deduceDefaultValue(tc.type, moment));
                }
                continue;
            }
            m.fieldMappings.set(tc.name, *sc);
            QString sourceType;
            for (const ColumnMetadata& c : sourceColumns) {
                if (c.name == *sc) sourceType = c.type;
            }
            const QString conversion = chooseConversion(tc.type, sourceType);
            if (!conversion.isEmpty()) m.typeTransformations.set(tc.name, conversion);
        }
        out << m;
    }
    return out;
}
