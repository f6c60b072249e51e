// Every record survives a trip through its row map, and writes its columns in field order.

#include <gtest/gtest.h>

#include <functional>

#include "models/models.h"
#include "qt_printers.h"

namespace {

// The parse result is dereferenced unchecked, so pass only text that DateTime::parse accepts.
// Callers here use bare dates as well as full times.
DateTime at(const char* iso) {
    return *DateTime::parse(QString::fromLatin1(iso));
}

// Sets each column that toMap can write for an order, including those that may be unset. Other
// tests rely on the exact values: the id 42, and the two times, one with microseconds and one with
// milliseconds only. Its item list stays empty until a test fills it.
Order fullOrder() {
    Order o(QStringLiteral("Dine-In"), QStringLiteral("Completed"), 95.24, 4.76, 100.0,
            at("2025-03-01T14:05:09.123456"), at("2025-03-02T08:00:00.001"));
    o.id = 42;
    o.customer_id = 7;
    o.customer_name = QStringLiteral("Aisha");
    o.customer_phone = QStringLiteral("050 123");
    o.customer_trn = QStringLiteral("100200300");
    // Set to a text without characters, so the trip covers empty text as well as filled text.
    o.customer_address = QStringLiteral("");
    o.table_number = QStringLiteral("T4");
    o.payment_method = QStringLiteral("Split");
    o.cash_amount = 40.0;
    o.card_amount = 60.0;
    o.bank_ref = QStringLiteral("REF-9");
    o.discount = 2.5;
    o.voucher_code = QStringLiteral("VCH-123456");
    o.voucher_discount = 1.25;
    o.promo_discount = 3.0;
    o.vat_rate = 5.0;
    o.vat_type = QStringLiteral("exclusive");
    return o;
}

// Has the id, order and packing set, which makes toMap write the three columns that a cart line
// leaves out. The add-ons stay empty, so the line can go through expectRoundTrip, which carries no
// lists.
OrderItem fullLine() {
    OrderItem l(3, QStringLiteral("Cola (Box)"), 20.0, 12.5, 1.25);
    l.id = 11;
    l.order_id = 42;
    l.item_packing_id = 5;
    l.notes = QStringLiteral("no ice");
    l.discount = 10.0;
    l.discount_type = QStringLiteral("percentage");
    l.pcs_in_packing = 12.0;
    return l;
}

Item fullItem() {
    Item i(2, QStringLiteral("Latte"), 12.0, 4.0);
    i.id = 9;
    // A new Item writes 1 for is_available and 0 for is_weighted. The opposite flags here make the
    // comparison fail if fromMap leaves either one at its default.
    i.is_available = false;
    i.image = QStringLiteral("data");
    i.price_small = 10.0;
    i.price_medium = 12.0;
    i.price_large = 14.5;
    i.cost_small = 3.0;
    i.cost_medium = 4.0;
    i.cost_large = 5.0;
    i.barcode = QStringLiteral("100001");
    // Stock may be below zero and fractional; both the sign and the fraction have to survive.
    i.stock = -1.5;
    i.unit = QStringLiteral("Kg");
    i.sku = QStringLiteral("LAT-1");
    i.low_stock_alert = 3.0;
    i.supplier_id = 4;
    i.is_weighted = true;
    return i;
}

AppConfig fullConfig() {
    AppConfig c(QStringLiteral("scrypt$abc"));
    c.id = 1;
    c.restaurant_name = QStringLiteral("Corner Shop");
    c.restaurant_address = QStringLiteral("1 Main Rd");
    c.restaurant_phone = QStringLiteral("04 555");
    c.trn = QStringLiteral("TRN1");
    c.vat_percentage = 7.5;
    // False here, while the backup flag below is true: ValuesHaveTheirColumnKinds expects them as
    // 0 and 1, so flipping either one breaks that test.
    c.is_vat_inclusive = false;
    c.kot_printer_address = QStringLiteral("192.168.1.50");
    c.receipt_printer_address = QStringLiteral("Office Printer");
    c.language = QStringLiteral("ar");
    c.is_backup_enabled = true;
    c.backup_directory = QStringLiteral("backups-dir");
    c.restaurant_logo = QStringLiteral("iVBORw0KGgo=");
    c.loyalty_enabled = true;
    c.points_per_aed = 2.0;
    c.points_per_voucher_aed = 50.0;
    c.barcode_printer_address = QStringLiteral("Label Printer");
    c.barcode_sticker_width = 40.0;
    c.barcode_sticker_height = 25.0;
    c.scale_barcode_length = 6;
    c.print_receipt_barcode = false;
    return c;
}

// The dates and times of a promo are plain text, not DateTime values, so they don't go through
// at() and are expected back exactly as given.
PromoCampaignRule fullPromo() {
    PromoCampaignRule p(QStringLiteral("Summer"), QStringLiteral("BOGO_HALF"),
                        QStringLiteral("2025-06-01"), QStringLiteral("2025-08-31"));
    p.id = 3;
    p.item_id_buy = 8;
    p.qty_buy = 2.0;
    p.item_id_get = 8;
    p.qty_get = 1.0;
    p.discount_percent_get = 50.0;
    p.category_id = 2;
    p.category_qty = 3.0;
    p.category_price = 25.0;
    p.start_time = QStringLiteral("09:00:00");
    p.end_time = QStringLiteral("17:30:00");
    p.priority = 5;
    p.is_exclusive = true;
    return p;
}

// Works for a record with toMap, operator== and a fromMap that takes the row alone. The two checks
// cover different losses. If toMap skipped a column that was set, both maps would lack it and
// match, and only == could notice. The second map in turn shows a written value that changed on
// the way back, even where == doesn't look at it. Records with filled lists don't belong here,
// because the row doesn't carry them.
template <class R>
void expectRoundTrip(const R& record) {
    const Row map = record.toMap();
    const R back = R::fromMap(map);
    // EXPECT_TRUE can only report false, so the row is added to show which record failed and with
    // what values.
    EXPECT_TRUE(back == record) << rowToDebugString(map).toStdString();
    EXPECT_EQ(back.toMap(), map);
}

// The names come in the order of the row, so comparing two lists checks the order of the columns
// as well as their presence.
QStringList keys(const Row& r) {
    return r.names();
}

}  // namespace

// The constructors used here take no id, and toMap leaves an unset id out, so each record gets one
// by hand; otherwise the id column would go untested. Order and Purchase are checked in
// ListsTravelBesideTheMap, since their lists need a second argument.
TEST(RecordRoundTrip, FullRecordsKeepEveryValue) {
    expectRoundTrip(fullLine());
    expectRoundTrip(fullItem());
    expectRoundTrip(fullConfig());
    expectRoundTrip(fullPromo());

    Addon addon(QStringLiteral("Cheese"), 2.5, false);
    addon.id = 4;
    expectRoundTrip(addon);

    Category cat(QStringLiteral("Drinks"), QStringLiteral("local_cafe"), QStringLiteral("#FF8800"));
    cat.id = 2;
    expectRoundTrip(cat);

    ProductPacking pack(3, QStringLiteral("Box"), QStringLiteral("2000001"), 12.0, 40.0, 30.0);
    pack.id = 5;
    expectRoundTrip(pack);

    // The last microsecond of the year: rounding it to milliseconds would carry it into 2025, and
    // the record read back would no longer equal this one.
    Customer cust(QStringLiteral("Omar"), at("2024-12-31T23:59:59.999999"));
    cust.id = 7;
    cust.phone = QStringLiteral("050");
    cust.trn = QStringLiteral("T");
    cust.address = QStringLiteral("Street 1");
    cust.credit_limit = 1000.0;
    cust.loyalty_points = 12.5;
    cust.customer_group = QStringLiteral("VIP");
    expectRoundTrip(cust);

    Supplier sup(QStringLiteral("Fresh Foods"));
    sup.id = 4;
    sup.phone = QStringLiteral("04");
    sup.email = QStringLiteral("a@b.c");
    sup.address = QStringLiteral("Port");
    // A negative balance has to keep its sign.
    sup.balance = -20.0;
    expectRoundTrip(sup);

    Expense exp(2, QStringLiteral("Electricity"), 300.0, QStringLiteral("Bank"), 3,
                at("2025-01-05T10:00:00.000"));
    exp.id = 8;
    exp.supplier_id = 4;
    exp.amount_paid = 200.0;
    exp.due_amount = 100.0;
    exp.notes = QStringLiteral("January");
    expectRoundTrip(exp);

    // A closed shift has its end time and ending cash set, the counterpart of the open shift in
    // the next test, where both are null.
    Shift closed(1, QStringLiteral("admin"), at("2025-01-05T08:00:00.000"), 200.0,
                 QStringLiteral("Closed"));
    closed.id = 2;
    // 250 microseconds after a whole second. The zeros in front matter: written as .250 it would
    // be a quarter of a second, and cut to milliseconds it would vanish.
    closed.end_time = at("2025-01-05T17:00:00.000250");
    closed.ending_cash = 950.5;
    closed.notes = QStringLiteral("Coins to the bank");
    expectRoundTrip(closed);

    // The figures agree with each other: 1000 - 200 - 50 = 750, and 745 - 750 = -5. The shortfall
    // is negative and must come back so.
    DailyClosing dc(at("2025-01-05T23:00:00.000"), 1000.0, 200.0, 50.0, 750.0, 745.0, -5.0);
    dc.id = 1;
    dc.notes = QStringLiteral("short");
    dc.main_cash_balance = 745.0;
    dc.petty_cash_balance = 100.0;
    dc.bank_balance = 5000.0;
    expectRoundTrip(dc);

    User user(QStringLiteral("sara"), QStringLiteral("scrypt$x"), QStringLiteral("Cashier"));
    user.id = 3;
    expectRoundTrip(user);

    TieredPriceRule tier(8, 6.0, 50.0, QStringLiteral("package"));
    tier.id = 2;
    expectRoundTrip(tier);

    CustomerGroupPriceRule group(QStringLiteral("Wholesale"), QStringLiteral("markup_on_cost"));
    group.id = 1;
    group.markup_percent = 15.0;
    group.discount_percent = 2.0;
    group.category_id = 3;
    expectRoundTrip(group);
}

// Unset values reach the row in two ways: an Item writes price_small as null, while a cart line
// has no order_id column whatsoever. fromMap has to read both as unset; a 0 or an empty value put
// in their place would make the record differ from the one that went in.
TEST(RecordRoundTrip, RecordsWithOptionalsUnsetKeepThemUnset) {
    expectRoundTrip(OrderItem(1, QStringLiteral("Tea"), 3.0, 1.0, 2.0));
    expectRoundTrip(Item(1, QStringLiteral("Tea"), 3.0, 1.0));
    expectRoundTrip(AppConfig(QStringLiteral("1234")));
    expectRoundTrip(PromoCampaignRule(QStringLiteral("P"), QStringLiteral("BOGO_FREE"),
                                      QStringLiteral("2025-01-01"), QStringLiteral("2025-01-31")));
    expectRoundTrip(Customer(QStringLiteral("Walk"), at("2025-01-01T00:00:00.000")));
    expectRoundTrip(Supplier(QStringLiteral("S")));
    expectRoundTrip(
        Shift(1, QStringLiteral("u"), at("2025-01-01T09:00:00.000"), 0.0, QStringLiteral("Open")));
    expectRoundTrip(
        CustomerGroupPriceRule(QStringLiteral("VIP"), QStringLiteral("flat_category_discount")));
}

// Rows hold columns only. The lists of an order, a line and a purchase are passed to fromMap as a
// second argument, and a caller who omits it gets a record with an empty list, not an error.
TEST(RecordRoundTrip, ListsTravelBesideTheMap) {
    OrderItem line = fullLine();
    Addon cheese(QStringLiteral("Cheese"), 2.0);
    cheese.id = 1;
    // Comes before the line is put into the order, because the order takes a copy; an add-on
    // appended to the line later wouldn't be in order.items.
    line.addons = {cheese};
    Order order = fullOrder();
    order.items = {line};

    const Row orderMap = order.toMap();
    const Row lineMap = line.toMap();
    EXPECT_FALSE(orderMap.contains(u"items"));
    EXPECT_FALSE(lineMap.contains(u"addons"));

    EXPECT_TRUE(Order::fromMap(orderMap).items.isEmpty());
    EXPECT_TRUE(OrderItem::fromMap(lineMap).addons.isEmpty());
    // Given the row and the list together, the record equals the original, so the two hold between
    // them what == compares.
    EXPECT_TRUE(Order::fromMap(orderMap, order.items) == order);
    EXPECT_TRUE(OrderItem::fromMap(lineMap, line.addons) == line);

    Purchase purchase(500.0, QStringLiteral("Credit"), 1, at("2025-02-01T12:00:00.000"));
    purchase.id = 6;
    purchase.supplier_id = 4;
    purchase.supplier_name = QStringLiteral("Fresh Foods");
    purchase.amount_paid = 100.0;
    purchase.due_amount = 400.0;
    purchase.notes = QStringLiteral("n");
    purchase.items = {PurchaseItem(3, 10.0, 50.0)};
    const Row purchaseMap = purchase.toMap();
    EXPECT_FALSE(purchaseMap.contains(u"items"));
    EXPECT_TRUE(Purchase::fromMap(purchaseMap).items.isEmpty());
    EXPECT_TRUE(Purchase::fromMap(purchaseMap, purchase.items) == purchase);
}

// Pins both the names and their order. A new column in a record needs its name added to the list
// here, at the position where toMap writes it.
TEST(RecordKeys, ToMapWritesColumnsInFieldOrder) {
    struct Case {
        const char* record;
        // Holding the finished row instead of the record lets records of different types share one
        // table.
        Row map;
        QStringList expected;
    };
    // Lists that begin with "id" belong to records whose id was set; the others are built fresh
    // and start at their next column. Unset optionals such as the phone of a Customer still
    // appear, since they are written as null.
    const Case cases[] = {
        {"Order",
         fullOrder().toMap(),
         {"id",
          "customer_id",
          "customer_name",
          "customer_phone",
          "customer_trn",
          "customer_address",
          "table_number",
          "order_type",
          "status",
          "payment_method",
          "cash_amount",
          "card_amount",
          "bank_ref",
          "subtotal",
          "discount",
          "voucher_code",
          "voucher_discount",
          "promo_discount",
          "tax",
          "total",
          "vat_rate",
          "vat_type",
          "created_at",
          "updated_at"}},
        {"OrderItem",
         fullLine().toMap(),
         {"id", "order_id", "item_id", "item_packing_id", "item_name", "price", "cost", "quantity",
          "notes", "discount", "discount_type", "pcs_in_packing"}},
        {"Item",
         fullItem().toMap(),
         {"id",           "category_id",     "name",        "price",
          "cost",         "is_available",    "image",       "price_small",
          "price_medium", "price_large",     "cost_small",  "cost_medium",
          "cost_large",   "barcode",         "stock",       "unit",
          "sku",          "low_stock_alert", "supplier_id", "is_weighted"}},
        {"Category",
         Category(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")).toMap(),
         {"name", "icon", "color"}},
        {"Addon", Addon(QStringLiteral("a"), 1.0).toMap(), {"name", "price", "is_available"}},
        {"ProductPacking",
         ProductPacking(1).toMap(),
         {"item_id", "name", "barcode", "pcs_in_packing", "price", "cost"}},
        {"Customer",
         Customer(QStringLiteral("c"), at("2025-01-01")).toMap(),
         {"name", "phone", "trn", "address", "credit_limit", "created_at", "loyalty_points",
          "customer_group"}},
        {"Supplier",
         Supplier(QStringLiteral("s")).toMap(),
         {"name", "phone", "email", "address", "balance"}},
        {"Purchase",
         Purchase(1.0, QStringLiteral("Cash"), 1, at("2025-01-01")).toMap(),
         {"supplier_id", "supplier_name", "total_amount", "amount_paid", "due_amount",
          "payment_method", "account_id", "notes", "created_at"}},
        {"Expense",
         Expense(1, QStringLiteral("t"), 1.0, QStringLiteral("Cash"), 1, at("2025-01-01")).toMap(),
         {"category_id", "supplier_id", "title", "amount", "amount_paid", "due_amount",
          "payment_method", "account_id", "notes", "created_at"}},
        {"Shift",
         Shift(1, QStringLiteral("u"), at("2025-01-01"), 0.0, QStringLiteral("Open")).toMap(),
         {"user_id", "username", "start_time", "end_time", "starting_cash", "ending_cash",
          "status", "notes"}},
        {"DailyClosing",
         DailyClosing(at("2025-01-01"), 0, 0, 0, 0, 0, 0).toMap(),
         {"closed_at", "total_sales", "total_purchases", "total_expenses", "expected_cash",
          "actual_cash", "difference", "notes", "main_cash_balance", "petty_cash_balance",
          "bank_balance"}},
        {"User",
         User(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("r")).toMap(),
         {"username", "pin", "role"}},
        {"AppConfig",
         fullConfig().toMap(),
         {"id",
          "super_admin_pin",
          "restaurant_name",
          "restaurant_address",
          "restaurant_phone",
          "trn",
          "vat_percentage",
          "is_vat_inclusive",
          "kot_printer_address",
          "receipt_printer_address",
          "language",
          "is_backup_enabled",
          "backup_directory",
          "restaurant_logo",
          "loyalty_enabled",
          "points_per_aed",
          "points_per_voucher_aed",
          "barcode_printer_address",
          "barcode_sticker_width",
          "barcode_sticker_height",
          "scale_barcode_length",
          "print_receipt_barcode"}},
        {"TieredPriceRule",
         TieredPriceRule(1, 2.0, 3.0, QStringLiteral("unit")).toMap(),
         {"item_id", "min_qty", "price", "type"}},
        {"CustomerGroupPriceRule",
         CustomerGroupPriceRule(QStringLiteral("VIP"), QStringLiteral("markup_on_cost")).toMap(),
         {"customer_group", "rule_type", "markup_percent", "discount_percent", "category_id"}},
        {"PromoCampaignRule",
         fullPromo().toMap(),
         {"id", "name", "promo_type", "item_id_buy", "qty_buy", "item_id_get", "qty_get",
          "discount_percent_get", "category_id", "category_qty", "category_price", "start_date",
          "end_date", "start_time", "end_time", "priority", "is_exclusive"}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys(c.map), c.expected) << c.record;
}

// An unset id is left out of the row altogether, unlike other optionals, which an Item writes as
// null. When set, it is the first column.
TEST(RecordKeys, IdOnlyWhenSetAndFirst) {
    Order order = fullOrder();
    EXPECT_EQ(order.toMap().nameAt(0), QStringLiteral("id"));
    EXPECT_EQ(order.toMap().value(u"id"), QVariant(qint64(42)));
    order.id.reset();
    EXPECT_FALSE(order.toMap().contains(u"id"));
    // The 24 columns listed for a full order, less the id. The other columns must stay when the id
    // is reset.
    EXPECT_EQ(order.toMap().size(), 23);

    Item item(1, QStringLiteral("New"), 1.0, 0.5);
    const Row m = item.toMap();
    EXPECT_FALSE(m.contains(u"id"));
    // Flags are expected as the integers 1 and 0. These two are also the defaults of a new item:
    // available and not weighted.
    EXPECT_EQ(m.value(u"is_available"), QVariant(qint64(1)));
    EXPECT_EQ(m.value(u"is_weighted"), QVariant(qint64(0)));
    // Unset optionals are present as null.
    ASSERT_TRUE(m.contains(u"price_small"));
    // Null is looked for only after contains has passed, which tells a column written as null from
    // one that was left out.
    EXPECT_TRUE(m.value(u"price_small").isNull());
    ASSERT_TRUE(m.contains(u"supplier_id"));
    EXPECT_TRUE(m.value(u"supplier_id").isNull());
}

// A line in the cart belongs to no order yet. Of the twelve columns of a full line, the id,
// order_id and item_packing_id drop out while unset, which leaves nine. Notes follow the other
// rule and stay as null, so code reading such a row can't treat the two kinds of unset alike.
TEST(RecordKeys, CartLineLeavesOutUnsetOrderAndPacking) {
    const Row cart = OrderItem(1, QStringLiteral("Tea"), 3.0, 1.0, 2.0).toMap();
    EXPECT_FALSE(cart.contains(u"id"));
    EXPECT_FALSE(cart.contains(u"order_id"));
    EXPECT_FALSE(cart.contains(u"item_packing_id"));
    // notes is written even when null.
    ASSERT_TRUE(cart.contains(u"notes"));
    EXPECT_TRUE(cart.value(u"notes").isNull());
    EXPECT_EQ(keys(cart), QStringList({"item_id", "item_name", "price", "cost", "quantity", "notes",
                                       "discount", "discount_type", "pcs_in_packing"}));
}

TEST(RecordKeys, ValuesHaveTheirColumnKinds) {
    const Row m = fullOrder().toMap();
    // QVariant compares numbers across numeric types, so an int 7 would equal a 64-bit 7. Only the
    // type id shows which kind the row really holds.
    EXPECT_EQ(m.value(u"customer_id").typeId(), QMetaType::LongLong);
    EXPECT_EQ(m.value(u"subtotal").typeId(), QMetaType::Double);
    // Times are stored as text. The fraction has six digits when there are microseconds below the
    // millisecond, as here, and three digits otherwise, as in updated_at.
    EXPECT_EQ(m.value(u"created_at"), QVariant(QStringLiteral("2025-03-01T14:05:09.123456")));
    EXPECT_EQ(m.value(u"updated_at"), QVariant(QStringLiteral("2025-03-02T08:00:00.001")));

    const Row c = fullConfig().toMap();
    EXPECT_EQ(c.value(u"scale_barcode_length").typeId(), QMetaType::LongLong);
    EXPECT_EQ(c.value(u"is_vat_inclusive"), QVariant(qint64(0)));
    EXPECT_EQ(c.value(u"is_backup_enabled"), QVariant(qint64(1)));

    // Until a shift is closed, its end time and ending cash are null and not zero, so an open
    // shift can't be mistaken for one that closed with an empty drawer.
    Shift open(1, QStringLiteral("u"), at("2025-01-01T09:00:00"), 0.0, QStringLiteral("Open"));
    const Row s = open.toMap();
    EXPECT_TRUE(s.value(u"end_time").isNull());
    EXPECT_TRUE(s.value(u"ending_cash").isNull());
    EXPECT_TRUE(s.value(u"notes").isNull());
}

// Reads each stored text into an order, checks the text written from it, then reads that text
// again. The written form has to be stable: a second trip may change neither the moment nor the
// digits.
TEST(RecordDates, TextOfADateTimeComesBackUnchanged) {
    struct Case {
        const char* stored;
        const char* written;
    };
    // Text already in the written form returns unchanged, and other forms are brought to it.
    // Trailing zeros below the millisecond go, so .120000 becomes .120, while .000001 keeps its
    // six digits. A space between date and time becomes T, a missing fraction becomes .000, and a
    // bare date means midnight.
    const Case cases[] = {
        {"2025-03-01T14:05:09.123", "2025-03-01T14:05:09.123"},
        {"2025-03-01T14:05:09.123456", "2025-03-01T14:05:09.123456"},
        {"2025-03-01T14:05:09.000001", "2025-03-01T14:05:09.000001"},
        {"2025-03-01T14:05:09.120000", "2025-03-01T14:05:09.120"},
        {"2025-03-01 14:05:09", "2025-03-01T14:05:09.000"},
        {"2025-03-01", "2025-03-01T00:00:00.000"},
    };
    for (const Case& c : cases) {
        // Seven columns are enough for Order::fromMap here; the customer, payment and discount
        // columns are absent from the row, and the order is still read.
        Row row{{"order_type", "Takeaway"},
                {"status", "Completed"},
                {"subtotal", 1.0},
                {"tax", 0.0},
                {"total", 1.0},
                {"created_at", c.stored},
                {"updated_at", c.stored}};
        const Order o = Order::fromMap(row);
        EXPECT_EQ(o.toMap().value(u"created_at").toString(), QString::fromLatin1(c.written))
            << c.stored;
        // Written and read back: the same moment and the same text.
        const Order again = Order::fromMap(o.toMap());
        EXPECT_EQ(again.created_at, o.created_at) << c.stored;
        // Microseconds get a check of their own, so a lost digit is reported whatever precision ==
        // uses.
        EXPECT_EQ(again.created_at.microsecond(), o.created_at.microsecond()) << c.stored;
    }
}

// The item's name and unit and the cost of the loss arrive with the row and are kept in the
// record, but toMap leaves them out, so writing a log that was read this way sends only its own
// five columns.
TEST(RecordReadOnly, WastageJoinFieldsAreReadButNeverWritten) {
    const Row joined{{"id", 1},
                     {"item_id", 3},
                     {"quantity", 2.5},
                     {"reason", "drop"},
                     {"created_at", "2025-01-02T10:00:00.000"},
                     {"item_name", "Milk"},
                     {"item_unit", "Ltr"},
                     {"cost_loss", 10}};
    const WastageLog w = WastageLog::fromMap(joined);
    EXPECT_EQ(w.item_name, QStringLiteral("Milk"));
    EXPECT_EQ(w.item_unit, QStringLiteral("Ltr"));
    // The row holds the integer 10, and the field is read as a double.
    EXPECT_EQ(w.cost_loss, 10.0);
    EXPECT_EQ(keys(w.toMap()), QStringList({"id", "item_id", "quantity", "reason", "created_at"}));

    // Without an id the column is left out, but reason is still written although none was given.
    const WastageLog fresh(3, 1.0, at("2025-01-02T10:00:00"));
    EXPECT_EQ(keys(fresh.toMap()), QStringList({"item_id", "quantity", "reason", "created_at"}));
}

// Checks reading only. The rows mix integers into fields that are compared as doubles, such as the
// balance 250 and the quantity 2, and is_default arrives as 1 and must read as true.
TEST(RecordReadOnly, AccountAndPurchaseLineReadTheirRows) {
    const Account a =
        Account::fromMap({{"id", 1}, {"name", "Main Cash"}, {"balance", 250}, {"is_default", 1}});
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(a.name, QStringLiteral("Main Cash"));
    EXPECT_DOUBLE_EQ(a.balance, 250.0);
    EXPECT_TRUE(a.is_default);

    // The packing is present as null, which fromMap has to accept. The quantities fit together as
    // 1 + 2 × 12 = 25.
    const PurchaseItem p = PurchaseItem::fromMap({{"id", 4},
                                                  {"purchase_id", 2},
                                                  {"ingredient_id", 3},
                                                  {"item_packing_id", QVariant()},
                                                  {"quantity", 2},
                                                  {"unit_cost", 30.5},
                                                  {"pcs_in_packing", 12},
                                                  {"previous_qty", 1.0},
                                                  {"new_qty", 25.0},
                                                  {"ingredient_name", "Rice"}});
    EXPECT_EQ(p.ingredient_id, 3);
    EXPECT_EQ(p.ingredient_name, QStringLiteral("Rice"));
    EXPECT_DOUBLE_EQ(p.quantity, 2.0);
    EXPECT_DOUBLE_EQ(p.unit_cost, 30.5);
    EXPECT_DOUBLE_EQ(p.pcs_in_packing, 12.0);
    EXPECT_DOUBLE_EQ(p.previous_qty, 1.0);
    EXPECT_DOUBLE_EQ(p.new_qty, 25.0);
}

// Roles are matched by exact text: another case or a trailing space gives neither right. The two
// checks are also separate, so a Super Admin doesn't count as a manager, and code that admits both
// has to ask both.
TEST(RecordRoles, OnlyExactRoleTextsCount) {
    struct Case {
        const char* role;
        bool superAdmin;
        bool manager;
    };
    const Case cases[] = {{"Super Admin", true, false},  {"Manager", false, true},
                          {"super admin", false, false}, {"MANAGER", false, false},
                          {"Cashier", false, false},     {"Super Admin ", false, false}};
    for (const Case& c : cases) {
        const User u(QStringLiteral("x"), QStringLiteral("1"), QString::fromLatin1(c.role));
        EXPECT_EQ(u.isSuperAdmin(), c.superAdmin) << c.role;
        EXPECT_EQ(u.isManager(), c.manager) << c.role;
    }
}
