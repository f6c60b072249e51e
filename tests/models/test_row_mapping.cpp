// How rows are read: nulls take the defaults, numbers are read leniently, and a required
// column or a value of the wrong kind fails the read.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "models/app_error.h"
#include "models/models.h"
#include "qt_printers.h"

namespace {

// Checks how the record types' fromMap reads a row and what toMap writes back. Small constant rows
// hold columns enough for each type to be read, and the two row helpers change one column in a
// copy, so the shared constants stay as they are for the next test. The strict tests first prove
// that the base rows read, then that one changed column makes the read throw RecordError. The
// lenient tests read rows with null or absent columns and compare the fields, and in places the
// row written back, with the expected defaults.
Row with(Row row, const char* column, const QVariant& value) {
    row.set(QString::fromLatin1(column), value);
    return row;
}

// Takes the row by value too, so the constant passed in keeps its column. The key is gone
// afterwards, which is a different input from the column present with a null that with(row,
// column, QVariant()) gives; the tables use both.
Row without(Row row, const char* column) {
    row.remove(QString::fromLatin1(column));
    return row;
}

const Row kOrder{{"id", 1},
                 {"order_type", "Takeaway"},
                 {"status", "Completed"},
                 {"subtotal", 9.5},
                 {"tax", 0.5},
                 {"total", 10.0},
                 {"created_at", "2025-03-01T14:05:09.123"},
                 {"updated_at", "2025-03-01T14:05:09.123"}};
// Keep the quantity an integer: IntegerInARealColumnReadsAsReal relies on the 1 here being read as
// 1.0.
const Row kLine{
    {"item_id", 3}, {"item_name", "Tea"}, {"price", 2.0}, {"cost", 1.0}, {"quantity", 1}};
const Row kItem{{"category_id", 1}, {"name", "Cola"}, {"price", 3.0}, {"cost", 1.5}};
const Row kCategory{{"name", "Drinks"}, {"icon", "local_cafe"}, {"color", "#112233"}};
const Row kAddon{{"name", "Cheese"}, {"price", 2}};
const Row kPacking{{"item_id", 1}};
const Row kCustomer{{"name", "Omar"}, {"created_at", "2025-01-01T00:00:00.000"}};
const Row kSupplier{{"name", "Fresh"}};
const Row kAccount{{"name", "Main Cash"}, {"balance", 0.0}};
const Row kPurchase{{"total_amount", 10.0},
                    {"payment_method", "Cash"},
                    {"account_id", 1},
                    {"created_at", "2025-01-01T00:00:00.000"}};
// The columns id, purchase_id and item_packing_id are left out here, yet the failing table shows
// that a value of the wrong kind in them is still refused.
const Row kPurchaseItem{{"ingredient_id", 3}, {"quantity", 2.0}, {"unit_cost", 1.0}};
const Row kExpense{{"category_id", 1}, {"title", "Rent"},
                   {"amount", 100.0},  {"payment_method", "Cash"},
                   {"account_id", 1},  {"created_at", "2025-01-01T00:00:00.000"}};
const Row kWastage{{"item_id", 1}, {"quantity", 1.0}, {"created_at", "2025-01-01T00:00:00.000"}};
const Row kShift{{"user_id", 1},
                 {"username", "admin"},
                 {"start_time", "2025-01-01T08:00:00.000"},
                 {"starting_cash", 100.0},
                 {"status", "Open"}};
const Row kClosing{{"closed_at", "2025-01-01T23:00:00.000"},
                   {"total_sales", 1.0},
                   {"total_purchases", 0.0},
                   {"total_expenses", 0.0},
                   {"expected_cash", 1.0},
                   {"actual_cash", 1.0},
                   {"difference", 0.0}};
const Row kUser{{"username", "sara"}, {"pin", "x"}, {"role", "Cashier"}};
// Nothing but the id and the PIN, so ConfigFromIdAndPinOnly can check the other settings at their
// defaults.
const Row kConfig{{"id", 1}, {"super_admin_pin", "x"}};
// The minimum quantity is an integer that must read as 6.0, and there is no id, which toMap must
// then leave out.
const Row kTier{{"item_id", 1}, {"min_qty", 6}, {"price", 5.0}, {"type", "unit"}};
const Row kGroup{{"customer_group", "VIP"}, {"rule_type", "markup_on_cost"}};
const Row kPromo{{"name", "P"},
                 {"promo_type", "BOGO_FREE"},
                 {"start_date", "2025-01-01"},
                 {"end_date", "2025-12-31"}};

using Reader = std::function<void(const Row&)>;

// Wraps the static fromMap of one record type in a Reader, so that types with nothing in common
// can share one table of cases. The record read is dropped, since these tables ask only whether
// the read throws.
template <class R>
Reader reader() {
    return [](const Row& r) { (void)R::fromMap(r); };
}

}  // namespace

// A failing case says something about its column only if the unchanged row reads, so this test has
// to hold before the results of the next one mean anything. A new record type needs its base row
// here as well as its failing cases below.
TEST(RowMappingStrict, BaseRowsAreReadable) {
    // Each failing case below differs from one of these in one column only.
    const std::pair<Reader, Row> bases[] = {
        {reader<Order>(), kOrder},
        {reader<OrderItem>(), kLine},
        {reader<Item>(), kItem},
        {reader<Category>(), kCategory},
        {reader<Addon>(), kAddon},
        {reader<ProductPacking>(), kPacking},
        {reader<Customer>(), kCustomer},
        {reader<Supplier>(), kSupplier},
        {reader<Account>(), kAccount},
        {reader<Purchase>(), kPurchase},
        {reader<PurchaseItem>(), kPurchaseItem},
        {reader<Expense>(), kExpense},
        {reader<WastageLog>(), kWastage},
        {reader<Shift>(), kShift},
        {reader<DailyClosing>(), kClosing},
        {reader<User>(), kUser},
        {reader<AppConfig>(), kConfig},
        {reader<TieredPriceRule>(), kTier},
        {reader<CustomerGroupPriceRule>(), kGroup},
        {reader<PromoCampaignRule>(), kPromo},
    };
    for (const auto& [read, row] : bases) {
        EXPECT_NO_THROW(read(row)) << rowToDebugString(row).toStdString();
    }
}

// Runs single-column changes through fromMap and expects RecordError from each. Optional columns
// are checked for kind as well: a null cash_amount reads as 0, but the text "5" in it fails.
// Numbers are widened one way only, so an integer passes for a real, while 1.0 fails as an id or a
// flag although nothing would be lost.
TEST(RowMappingStrict, UnreadableRowsFail) {
    struct Case {
        const char* what;
        Reader read;
        Row row;
    };
    const QVariant null;
    // Each row is built from a base with one call of with or without, so a read that throws can be
    // put down to that column. Dates are text: the number 20250101 is refused, and so are month
    // 13, hour 25 and the empty string. An end_time may be null, but once it holds text the text
    // must parse.
    const Case cases[] = {
        // Required columns, missing or null.
        {"order without order_type", reader<Order>(), without(kOrder, "order_type")},
        {"order without status", reader<Order>(), without(kOrder, "status")},
        {"order without subtotal", reader<Order>(), without(kOrder, "subtotal")},
        {"order without tax", reader<Order>(), without(kOrder, "tax")},
        {"order without total", reader<Order>(), without(kOrder, "total")},
        {"order without created_at", reader<Order>(), without(kOrder, "created_at")},
        {"order with null updated_at", reader<Order>(), with(kOrder, "updated_at", null)},
        {"line without item_id", reader<OrderItem>(), without(kLine, "item_id")},
        {"line with null quantity", reader<OrderItem>(), with(kLine, "quantity", null)},
        {"item without cost", reader<Item>(), without(kItem, "cost")},
        {"category with null icon", reader<Category>(), with(kCategory, "icon", null)},
        {"category with null color", reader<Category>(), with(kCategory, "color", null)},
        {"addon without price", reader<Addon>(), without(kAddon, "price")},
        {"packing without item_id", reader<ProductPacking>(), without(kPacking, "item_id")},
        {"customer without created_at", reader<Customer>(), without(kCustomer, "created_at")},
        {"supplier with null name", reader<Supplier>(), with(kSupplier, "name", null)},
        {"account with null balance", reader<Account>(), with(kAccount, "balance", null)},
        {"purchase without account_id", reader<Purchase>(), without(kPurchase, "account_id")},
        {"purchase line without unit_cost", reader<PurchaseItem>(),
         without(kPurchaseItem, "unit_cost")},
        {"expense without payment_method", reader<Expense>(), without(kExpense, "payment_method")},
        {"wastage without quantity", reader<WastageLog>(), without(kWastage, "quantity")},
        {"shift without status", reader<Shift>(), without(kShift, "status")},
        {"closing without difference", reader<DailyClosing>(), without(kClosing, "difference")},
        {"user without role", reader<User>(), without(kUser, "role")},
        {"config without super_admin_pin", reader<AppConfig>(),
         without(kConfig, "super_admin_pin")},
        {"config with null super_admin_pin", reader<AppConfig>(),
         with(kConfig, "super_admin_pin", null)},
        {"tier without type", reader<TieredPriceRule>(), without(kTier, "type")},
        {"group rule without rule_type", reader<CustomerGroupPriceRule>(),
         without(kGroup, "rule_type")},
        {"promotion without end_date", reader<PromoCampaignRule>(), without(kPromo, "end_date")},

        // Text in a number column.
        {"text subtotal", reader<Order>(), with(kOrder, "subtotal", "10")},
        {"text optional real", reader<Order>(), with(kOrder, "cash_amount", "5")},
        {"text price", reader<Item>(), with(kItem, "price", "3.0")},
        {"text vat percentage", reader<AppConfig>(), with(kConfig, "vat_percentage", "5")},
        {"text category id", reader<Item>(), with(kItem, "category_id", "1")},

        // A real where an integer, an id or a flag is expected, even a whole one.
        {"real id", reader<Order>(), with(kOrder, "id", 1.0)},
        {"real customer id", reader<Order>(), with(kOrder, "customer_id", 2.5)},
        {"real item id", reader<OrderItem>(), with(kLine, "item_id", 3.0)},
        {"real flag", reader<Item>(), with(kItem, "is_available", 1.0)},
        {"real config flag", reader<AppConfig>(), with(kConfig, "loyalty_enabled", 0.0)},
        {"real count", reader<AppConfig>(), with(kConfig, "scale_barcode_length", 7.5)},
        {"real priority", reader<PromoCampaignRule>(), with(kPromo, "priority", 1.0)},
        {"real account id", reader<Expense>(), with(kExpense, "account_id", 1.5)},
        {"real unkept line id", reader<PurchaseItem>(), with(kPurchaseItem, "id", 1.5)},
        {"text unkept purchase id", reader<PurchaseItem>(),
         with(kPurchaseItem, "purchase_id", "2")},
        {"real unkept packing id", reader<PurchaseItem>(),
         with(kPurchaseItem, "item_packing_id", 4.0)},

        // A number in a text column.
        {"number name", reader<Category>(), with(kCategory, "name", 5)},
        {"number as date", reader<Customer>(), with(kCustomer, "created_at", 20250101)},

        // Date-time text that does not parse.
        {"bad created_at", reader<Order>(), with(kOrder, "created_at", "yesterday")},
        {"impossible month", reader<Order>(), with(kOrder, "updated_at", "2025-13-01T00:00:00")},
        {"bad time", reader<Expense>(), with(kExpense, "created_at", "2025-01-01T25:00:00")},
        {"bad optional end_time", reader<Shift>(), with(kShift, "end_time", "soon")},
        {"empty date", reader<WastageLog>(), with(kWastage, "created_at", "")},
    };
    for (const Case& c : cases) {
        // Another exception type fails the check too, and the loop goes on, so one run lists all
        // the cases that go wrong.
        EXPECT_THROW(c.read(c.row), RecordError)
            << c.what << " " << rowToDebugString(c.row).toStdString();
    }
}

TEST(RowMappingStrict, ErrorNamesTheColumn) {
    try {
        (void)Order::fromMap(with(kOrder, "subtotal", "ten"));
        FAIL() << "read a text subtotal";
    } catch (const RecordError& e) {
        // The bad value "ten" does not contain the column name, so a match cannot come from an
        // echo of the value.
        EXPECT_TRUE(e.message().contains(u"subtotal")) << e.message().toStdString();
    }
}

// The columns fall in two groups: the amounts, vat_rate and vat_type have a default that replaces
// the null, while customer_id and payment_method have none and stay without a value.
TEST(RowMappingLenient, NullOrderColumnsTakeTheirDefaults) {
    Row row = kOrder;
    // The base row lacks these columns, so set adds them: the read meets them present and null,
    // not absent.
    for (const char* c :
         {"cash_amount", "card_amount", "discount", "voucher_discount", "promo_discount",
          "vat_rate", "vat_type", "customer_id", "payment_method"}) {
        row.set(QString::fromLatin1(c), QVariant());
    }
    const Order o = Order::fromMap(row);
    EXPECT_EQ(o.cash_amount, 0.0);
    EXPECT_EQ(o.card_amount, 0.0);
    EXPECT_EQ(o.discount, 0.0);
    EXPECT_EQ(o.voucher_discount, 0.0);
    EXPECT_EQ(o.promo_discount, 0.0);
    EXPECT_EQ(o.vat_rate, 5.0);
    EXPECT_EQ(o.vat_type, QStringLiteral("inclusive"));
    EXPECT_FALSE(o.customer_id.has_value());
    EXPECT_FALSE(o.payment_method.has_value());
    // Nulls in columns with a default come back as that default.
    EXPECT_EQ(o.toMap().value(u"vat_type"), QVariant(QStringLiteral("inclusive")));
    EXPECT_TRUE(o.toMap().value(u"customer_id").isNull());
}

TEST(RowMappingLenient, IntegerInARealColumnReadsAsReal) {
    const Order o = Order::fromMap(with(kOrder, "subtotal", qint64(10)));
    EXPECT_EQ(o.subtotal, 10.0);
    // toMap writes the field's own kind, so the integer 10 that came in goes out as a double.
    EXPECT_EQ(o.toMap().value(u"subtotal").typeId(), QMetaType::Double);

    // SQLite keeps whole quantities in the integer-declared column as integers.
    const OrderItem whole = OrderItem::fromMap(kLine);
    EXPECT_EQ(whole.quantity, 1.0);
    const OrderItem weighed = OrderItem::fromMap(with(kLine, "quantity", 1.25));
    EXPECT_EQ(weighed.quantity, 1.25);
}

// Covers the item, packing and add-on rows. Nulls in the item's two flags give opposite results:
// an item is available but not weighted unless the row says otherwise.
TEST(RowMappingLenient, CatalogueNullsAndFlags) {
    Row row = kItem;
    for (const char* c :
         {"is_available", "stock", "unit", "sku", "low_stock_alert", "is_weighted"}) {
        row.set(QString::fromLatin1(c), QVariant());
    }
    const Item i = Item::fromMap(row);
    EXPECT_TRUE(i.is_available);
    EXPECT_EQ(i.stock, 0.0);
    EXPECT_EQ(i.unit, QStringLiteral("Pcs"));
    EXPECT_EQ(i.sku, QStringLiteral(""));
    EXPECT_EQ(i.low_stock_alert, 0.0);
    EXPECT_FALSE(i.is_weighted);

    struct FlagCase {
        QVariant stored;
        bool expected;
    };
    // A flag is true for exactly 1, as an int or a qint64. The values 2 and -1 would turn true in
    // a plain C++ conversion to bool, but must read as false here.
    const FlagCase flags[] = {{1, true}, {qint64(1), true}, {0, false}, {2, false}, {-1, false}};
    // Both flags are tried because their defaults differ: a 0 that was passed over would show as
    // true in is_available, and a 1 passed over would show as false in is_weighted.
    for (const FlagCase& f : flags) {
        EXPECT_EQ(Item::fromMap(with(kItem, "is_available", f.stored)).is_available, f.expected)
            << f.stored.toString().toStdString();
        EXPECT_EQ(Item::fromMap(with(kItem, "is_weighted", f.stored)).is_weighted, f.expected)
            << f.stored.toString().toStdString();
    }
    // A flag read as false is written back as 0.
    EXPECT_EQ(Item::fromMap(with(kItem, "is_available", 2)).toMap().value(u"is_available"),
              QVariant(qint64(0)));

    // One size price is set and the other two are absent, so those must stay without a value, not
    // turn into a price of 0, and be null again when written.
    const Item sized = Item::fromMap(with(kItem, "price_medium", 12));
    EXPECT_EQ(sized.price_medium, 12.0);
    EXPECT_FALSE(sized.price_small.has_value());
    EXPECT_FALSE(sized.price_large.has_value());
    EXPECT_TRUE(sized.toMap().value(u"price_small").isNull());
    EXPECT_TRUE(sized.toMap().value(u"price_large").isNull());

    const ProductPacking p = ProductPacking::fromMap(
        with(with(with(with(with(kPacking, "name", QVariant()), "barcode", QVariant()),
                       "pcs_in_packing", QVariant()),
                  "price", QVariant()),
             "cost", QVariant()));
    EXPECT_EQ(p.name, QStringLiteral(""));
    EXPECT_EQ(p.barcode, QStringLiteral(""));
    EXPECT_EQ(p.pcs_in_packing, 1.0);
    EXPECT_EQ(p.price, 0.0);
    EXPECT_EQ(p.cost, 0.0);

    EXPECT_TRUE(Addon::fromMap(with(kAddon, "is_available", QVariant())).is_available);
}

TEST(RowMappingLenient, PartyAndAdministrationNulls) {
    const Customer c = Customer::fromMap(
        with(with(with(kCustomer, "credit_limit", QVariant()), "loyalty_points", QVariant()),
             "customer_group", QVariant()));
    EXPECT_EQ(c.credit_limit, 5000.0);
    EXPECT_EQ(c.loyalty_points, 0.0);
    EXPECT_EQ(c.customer_group, QStringLiteral("Retail"));
    // The constructor has to agree with fromMap, or a customer made in code would get other terms
    // than one read from a row with nulls.
    const Customer built(QStringLiteral("x"), DateTime::now());
    EXPECT_EQ(built.credit_limit, 5000.0);
    EXPECT_EQ(built.customer_group, QStringLiteral("Retail"));

    EXPECT_FALSE(Account::fromMap(with(kAccount, "is_default", QVariant())).is_default);

    const PurchaseItem line = PurchaseItem::fromMap(kPurchaseItem);
    EXPECT_EQ(line.ingredient_name, QStringLiteral(""));
    EXPECT_EQ(line.pcs_in_packing, 1.0);
    EXPECT_EQ(line.previous_qty, 0.0);
    EXPECT_EQ(line.new_qty, 0.0);

    const Shift open =
        Shift::fromMap(with(with(kShift, "end_time", QVariant()), "ending_cash", QVariant()));
    EXPECT_FALSE(open.end_time.has_value());
    EXPECT_FALSE(open.ending_cash.has_value());
    EXPECT_TRUE(open.toMap().value(u"end_time").isNull());
    EXPECT_TRUE(open.toMap().value(u"ending_cash").isNull());
    // A null value alone would not prove that the column is written, so its presence is checked as
    // well.
    EXPECT_TRUE(open.toMap().contains(u"end_time"));

    const WastageLog w = WastageLog::fromMap(with(kWastage, "cost_loss", QVariant()));
    EXPECT_FALSE(w.cost_loss.has_value());

    const DailyClosing d = DailyClosing::fromMap(with(
        with(with(kClosing, "main_cash_balance", QVariant()), "petty_cash_balance", QVariant()),
        "bank_balance", QVariant()));
    EXPECT_EQ(d.main_cash_balance, 0.0);
    EXPECT_EQ(d.petty_cash_balance, 0.0);
    EXPECT_EQ(d.bank_balance, 0.0);

    const Expense e = Expense::fromMap(kExpense);
    EXPECT_EQ(e.amount_paid, 0.0);
    EXPECT_EQ(e.due_amount, 0.0);
    EXPECT_FALSE(e.supplier_id.has_value());
}

// The row has two columns, so the fields after the PIN come from the defaults. The last check
// compares whole rows, which catches a setting whose default differs between the constructor and
// fromMap. The id has to be taken out first, because a record built in code has none to write.
TEST(RowMappingLenient, ConfigFromIdAndPinOnly) {
    const AppConfig c = AppConfig::fromMap(kConfig);
    EXPECT_EQ(c.id, 1);
    EXPECT_EQ(c.super_admin_pin, QStringLiteral("x"));
    EXPECT_EQ(c.restaurant_name, QStringLiteral("My Restaurant"));
    EXPECT_EQ(c.restaurant_address, QStringLiteral("123 Restaurant St"));
    EXPECT_EQ(c.restaurant_phone, QStringLiteral(""));
    EXPECT_EQ(c.trn, QStringLiteral(""));
    EXPECT_EQ(c.vat_percentage, 5.0);
    EXPECT_TRUE(c.is_vat_inclusive);
    EXPECT_EQ(c.kot_printer_address, QStringLiteral(""));
    EXPECT_EQ(c.receipt_printer_address, QStringLiteral(""));
    EXPECT_EQ(c.language, QStringLiteral("en"));
    EXPECT_FALSE(c.is_backup_enabled);
    EXPECT_EQ(c.backup_directory, QStringLiteral(""));
    EXPECT_FALSE(c.restaurant_logo.has_value());
    EXPECT_FALSE(c.loyalty_enabled);
    EXPECT_EQ(c.points_per_aed, 1.0);
    EXPECT_EQ(c.points_per_voucher_aed, 100.0);
    EXPECT_EQ(c.barcode_printer_address, QStringLiteral(""));
    EXPECT_EQ(c.barcode_sticker_width, 50.0);
    EXPECT_EQ(c.barcode_sticker_height, 30.0);
    EXPECT_EQ(c.scale_barcode_length, 7);
    EXPECT_TRUE(c.print_receipt_barcode);
    // A record built in code has the same defaults.
    EXPECT_TRUE(AppConfig(QStringLiteral("x")).toMap() == without(c.toMap(), "id"));
}

TEST(RowMappingLenient, ConfigFlagsAndLogo) {
    const AppConfig off = AppConfig::fromMap(with(kConfig, "is_vat_inclusive", 0));
    EXPECT_FALSE(off.is_vat_inclusive);
    EXPECT_EQ(off.toMap().value(u"is_vat_inclusive"), QVariant(qint64(0)));
    // Null would give true here, but a stored 2 gives false: the default replaces a null, not an
    // odd value.
    EXPECT_FALSE(AppConfig::fromMap(with(kConfig, "is_vat_inclusive", 2)).is_vat_inclusive);

    // An empty logo text is a value of its own. It must survive the round trip as text, since a
    // null would be read next time as no logo at all.
    const AppConfig emptyLogo = AppConfig::fromMap(with(kConfig, "restaurant_logo", ""));
    ASSERT_TRUE(emptyLogo.restaurant_logo.has_value());
    EXPECT_EQ(*emptyLogo.restaurant_logo, QStringLiteral(""));
    const QVariant written = emptyLogo.toMap().value(u"restaurant_logo");
    EXPECT_FALSE(written.isNull());
    EXPECT_EQ(written, QVariant(QStringLiteral("")));

    const AppConfig nullLogo = AppConfig::fromMap(with(kConfig, "restaurant_logo", QVariant()));
    EXPECT_FALSE(nullLogo.restaurant_logo.has_value());
    EXPECT_TRUE(nullLogo.toMap().value(u"restaurant_logo").isNull());

    // Read and written back: a null with a default becomes the default, the rest unchanged.
    const Row stored =
        with(with(with(kConfig, "kot_printer_address", QVariant()), "restaurant_name", "Corner"),
             "scale_barcode_length", 6);
    // Writing back is not exact in one respect: the null address becomes an empty string, while
    // the name and the length keep what was stored.
    const Row back = AppConfig::fromMap(stored).toMap();
    EXPECT_EQ(back.value(u"kot_printer_address"), QVariant(QStringLiteral("")));
    EXPECT_EQ(back.value(u"restaurant_name"), QVariant(QStringLiteral("Corner")));
    EXPECT_EQ(back.value(u"scale_barcode_length"), QVariant(qint64(6)));
}

// The base rows leave the optional columns out, and the group rule sets two of them to null; both
// ways lead to the defaults. The promotion's defaults describe buy one, get one free, all day
// long: quantities 1 and 1, 100 percent off, from 00:00:00 to 23:59:59.
TEST(RowMappingLenient, PricingRuleDefaults) {
    const PromoCampaignRule p = PromoCampaignRule::fromMap(kPromo);
    EXPECT_EQ(p.qty_buy, 1.0);
    EXPECT_EQ(p.qty_get, 1.0);
    EXPECT_EQ(p.discount_percent_get, 100.0);
    EXPECT_FALSE(p.item_id_buy.has_value());
    EXPECT_FALSE(p.item_id_get.has_value());
    EXPECT_FALSE(p.category_id.has_value());
    EXPECT_EQ(p.category_qty, 0.0);
    EXPECT_EQ(p.category_price, 0.0);
    EXPECT_EQ(p.start_time, QStringLiteral("00:00:00"));
    EXPECT_EQ(p.end_time, QStringLiteral("23:59:59"));
    EXPECT_EQ(p.priority, 1);
    EXPECT_FALSE(p.is_exclusive);
    EXPECT_TRUE(p.toMap().value(u"item_id_buy").isNull());
    EXPECT_EQ(p.toMap().value(u"is_exclusive"), QVariant(qint64(0)));

    const CustomerGroupPriceRule g = CustomerGroupPriceRule::fromMap(
        with(with(kGroup, "markup_percent", QVariant()), "discount_percent", QVariant()));
    EXPECT_EQ(g.markup_percent, 0.0);
    EXPECT_EQ(g.discount_percent, 0.0);
    EXPECT_FALSE(g.category_id.has_value());
    EXPECT_TRUE(g.toMap().value(u"category_id").isNull());

    const TieredPriceRule t = TieredPriceRule::fromMap(kTier);
    EXPECT_EQ(t.min_qty, 6.0);
    // Unlike the empty category_id above, which is null when looked up, an id that was not in the
    // row is not written as a column at all.
    EXPECT_FALSE(t.toMap().contains(u"id"));
}
