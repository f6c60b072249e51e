/*
 * Checks the write actions of AppState: barcode numbering, adding records, expenses, customer
 * balances and pricing rules. Each test seeds the store directly through store(), calls an action
 * on the state and then compares the store with the cached lists. An ordinary action writes first
 * and reloads afterwards, which shows as two changed signals for this small catalogue. A failed
 * write, or one of the NoNotify saves, leaves the lists and the signal count as they were. Direct
 * writes reach the lists only with the next reload.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "state/app_state.h"
#include "support/await.h"
#include "support/temp_env.h"

namespace {

// The configuration is loaded on each call, so the helper can be a test's first access to its own
// temporary environment.
DatabaseHelper& store() {
    DatabaseHelper::loadDbConfig();
    return DatabaseHelper::instance();
}

// Empties the seeded catalogue (11 items) and stores items with these barcodes.
void catalogueWith(const QList<std::optional<QString>>& barcodes) {
    // This bypasses the state, so the item list of an AppState does not follow until it reloads.
    store().database()->remove("items");
    int n = 0;
    for (const auto& code : barcodes) {
        Item item(1, QString("Item %1").arg(++n), 1.0, 0.5);
        item.barcode = code;
        store().insertItem(item);
    }
}

// An empty text gives an optional that holds an empty string, which is not the same as the missing
// barcode that none stands for in the tables.
std::optional<QString> text(const char* s) {
    return QString::fromUtf8(s);
}

// The next number is one above the highest item barcode that reads as a signed 64-bit integer, and
// at least 100001. Blanks around it, one sign and a lower-case 0x prefix are accepted: 0x1E8480 is
// 2000000, so 2000001 follows. A text that does not read as a whole, such as 12a, is passed over
// and not cut short.
TEST(Barcodes, NextNumberTable) {
    TempEnv env;
    const std::optional<QString> none;
    const struct {
        const char* what;
        QList<std::optional<QString>> barcodes;
        const char* next;
    } cases[] = {
        {"empty catalogue", {}, "100001"},
        {"seeded floor only", {text("100000")}, "100001"},
        {"letters, empty and none skipped",
         {text("100050"), text("ABC999999"), text(""), none, text("12a")},
         "100051"},
        {"13-digit product code", {text("100004"), text("6291041500213")}, "6291041500214"},
        {"hexadecimal", {text("0x1E8480")}, "2000001"},
        {"hexadecimal digits in either case", {text("0x1e848A")}, "2000011"},
        {"capital X is not hexadecimal", {text("0X1E8480")}, "100001"},
        {"white space and plus sign", {text(" \t+100200\n")}, "100201"},
        {"negative numbers count but stay below the floor", {text("-900000")}, "100001"},
        {"negative hexadecimal", {text("-0x1E8480"), text("100009")}, "100010"},
        {"two signs", {text("+-100300"), text("--100400")}, "100001"},
        {"inner blank", {text("100 500")}, "100001"},
        {"prefix without digits", {text("0x"), text("+")}, "100001"},
        {"leading zeros", {text("000100777")}, "100778"},
        {"above the 64-bit range", {text("9223372036854775808"), text("100003")}, "100004"},
        {"hexadecimal above the range", {text("0x8000000000000000")}, "100001"},
        {"the lowest 64-bit value", {text("-9223372036854775808")}, "100001"},
    };
    AppState s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is never reloaded between rows, so the number has to come from the store and
        // not from the cached items.
        catalogueWith(c.barcodes);
        EXPECT_EQ(await(s.generateNextBarcode()), c.next);
    }
}

TEST(Barcodes, PackingsDoNotCountAndTheTopIsRefused) {
    TempEnv env;
    catalogueWith({text("100020")});
    // The id is read back because catalogueWith does not return the ids the store gave out.
    const qint64 itemId = store().getItems().first().id.value();
    store().insertItemPacking(ProductPacking(itemId, "Box", "500000", 12.0, 10.0, 6.0));
    AppState s;
    // The packing's 500000 does not raise the highest number; only the item's 100020 does.
    EXPECT_EQ(await(s.generateNextBarcode()), "100021");

    // This is the highest signed 64-bit value, so one more cannot be represented. A number above
    // the range is skipped in the table above, but this one is valid and ends in an error.
    catalogueWith({text("9223372036854775807")});
    EXPECT_THROW(await(s.generateNextBarcode()), AppError);
}

// Packings do not set the highest number, yet their codes are taken. The search starts above the
// highest item code and moves up past the numbers that packings hold.
TEST(Barcodes, NumbersHeldByPackingsAreSkipped) {
    TempEnv env;
    catalogueWith({text("100020")});
    const qint64 itemId = store().getItems().first().id.value();
    AppState s;
    await(s.refreshData());
    // Two packings numbered in a row, then an item: three numbers, none shared.
    await(s.addProductPacking(ProductPacking(itemId, "Box", "", 12.0, 10.0, 6.0)));
    // Blanks alone count as no barcode. The Box already holds 100021, so this one gets 100022
    // although the highest item code is still 100020.
    await(s.addProductPacking(ProductPacking(itemId, "Crate", "  ", 24.0, 18.0, 11.0)));
    Item next(1, "Next", 2.0, 1.0);
    // The item has no barcode of its own. With 100021 and 100022 held by packings, it gets 100023.
    await(s.addMenuItem(next));
    QStringList packingCodes;
    for (const ProductPacking& p : store().getItemPackings()) packingCodes << p.barcode;
    EXPECT_EQ(packingCodes, QStringList({"100021", "100022"}));
    EXPECT_EQ(store().getItems().last().barcode, "100023");
    // The scanner finds each under its own code.
    EXPECT_EQ(store().findPackingByBarcode("100022")->name, "Crate");
    EXPECT_FALSE(store().findItemByBarcode("100022").has_value());

    // A packing holding the very next number pushes it on.
    store().insertItemPacking(ProductPacking(itemId, "Pallet", "100024", 100.0, 70.0, 40.0));
    // 0x186A1 is 100001, which lies below the item numbers and changes nothing. From the highest
    // item code 100023 the next is 100024, held by the Pallet, so the result is 100025.
    store().insertItemPacking(ProductPacking(itemId, "Tray", "0x186A1", 6.0, 5.0, 3.0));
    EXPECT_EQ(await(s.generateNextBarcode()), "100025");
}

TEST(WriteActions, AddMenuItemNumbersBlankBarcodes) {
    TempEnv env;
    catalogueWith({});
    const std::optional<QString> none;
    // The rows build on one another in the same store. The entered 123 reads as a number but stays
    // below the floor, so the next generated code is 100002 and not 124.
    const struct {
        std::optional<QString> entered;
        std::optional<QString> stored;
    } cases[] = {
        {text("   "), text("100001")},
        {text(" 123 "), text(" 123 ")},  // entered text is kept as it is
        {none, text("100002")},
        {text(""), text("100003")},
        {text("ABC-1"), text("ABC-1")},
    };
    AppState s;
    await(s.refreshData());
    for (const auto& c : cases) {
        Item item(1, "New", 2.0, 1.0);
        item.barcode = c.entered;
        item.sku = "SKU-1";
        await(s.addMenuItem(item));
        ASSERT_FALSE(s.items.isEmpty());
        // New items come last, and with at most five in the store they are all on the first page
        // that the await has brought in.
        const Item& added = s.items.last();  // the reload ran
        EXPECT_EQ(added.barcode, c.stored);
        EXPECT_EQ(added.sku, "SKU-1");
    }
}

TEST(WriteActions, ReloadAfterTheWriteOnlyWhenItSucceeds) {
    TempEnv env;
    AppState s;
    await(s.refreshData());
    // The spy is made after the first reload, so it counts only what addSupplier causes.
    QSignalSpy spy(&s, &AppState::changed);
    const qint64 id = await(s.addSupplier(Supplier("Harbour Traders")));
    EXPECT_GT(id, 0);
    EXPECT_EQ(spy.count(), 2);  // the reload: its first page, then the rest
    ASSERT_FALSE(s.suppliers.isEmpty());
    EXPECT_TRUE(std::any_of(s.suppliers.begin(), s.suppliers.end(),
                            [&](const Supplier& x) { return x.id == id; }));

    // The user is set directly, without a sign-in. The role is checked because a refusal for lack
    // of rights would also be an AppError and would hide the reason this test is after.
    s.currentUser = store().getAllUsers().first();  // the Super Admin, who manages users
    ASSERT_TRUE(s.currentUser->isSuperAdmin());
    spy.clear();
    // The user name is unique: the insert fails and no reload follows.
    EXPECT_THROW(await(s.addUser(User("Store Manager", "8080", "Cashier"))), AppError);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(s.users.size(), 4);
}

// The due amount is the amount less what was paid, but not below 0: 100 with 30 paid leaves 70,
// while 50 with 80 paid leaves 0 and not -30.
TEST(WriteActions, QuickAddExpenseDueAmount) {
    TempEnv env;
    AppState s;
    await(s.refreshData());
    const struct {
        double amount;
        double paid;
        double due;
    } cases[] = {{100.0, 30.0, 70.0}, {50.0, 80.0, 0.0}, {40.0, 40.0, 0.0}};
    for (const auto& c : cases) {
        await(s.quickAddExpense(2, 5, "sales floor", "Cash", std::nullopt, c.amount, c.paid,
                                "Cleaning"));
        ASSERT_FALSE(s.expenses.isEmpty());
        // Expenses of earlier rows stay in the list, so the new one is found by its two amounts
        // and not by its position.
        const auto found = std::find_if(
            s.expenses.begin(), s.expenses.end(),
            [&](const Expense& e) { return e.amount == c.amount && e.amount_paid == c.paid; });
        ASSERT_NE(found, s.expenses.end());
        EXPECT_DOUBLE_EQ(found->due_amount, c.due);
        EXPECT_EQ(found->title, "Cleaning");
        EXPECT_EQ(found->category_id, 5);
        EXPECT_EQ(found->account_id, 2);
        EXPECT_EQ(found->notes, QStringLiteral("sales floor"));
        EXPECT_FALSE(found->supplier_id.has_value());
    }
}

TEST(CustomerCredit, OutstandingBalance) {
    TempEnv env;
    auto db = store().database();
    const qint64 customer = store().insertCustomer(Customer("Credit Only", DateTime::now()));
    const QString now = DateTime::now().toIso();
    for (const auto& [type, amount] :
         {std::pair{"payment", 30.0}, std::pair{"payment", 12.5}, std::pair{"refund", 500.0}}) {
        db->insert("customer_ledger", Row{{"customer_id", customer},
                                          {"type", QString(type)},
                                          {"amount", amount},
                                          {"created_at", now}});
    }
    AppState s;
    EXPECT_DOUBLE_EQ(await(s.getCustomerOutstandingBalance(customer)), -42.5);
    db->insert("customer_ledger", Row{{"customer_id", customer},
                                      {"type", QString("sale")},
                                      {"amount", 100.0},
                                      {"created_at", now}});
    EXPECT_DOUBLE_EQ(await(s.getCustomerOutstandingBalance(customer)), 57.5);
    // The statement lists all four rows, including the refund that the balance leaves out.
    EXPECT_EQ(await(s.getCustomerLedgerStatement(customer)).size(), 4);

    // Without its table the query has to fail. The balance then comes back as 0.0 with a log line,
    // so a caller cannot tell this from a settled account by the value alone.
    db->execute("DROP TABLE customer_ledger");
    LogCapture log;
    EXPECT_DOUBLE_EQ(await(s.getCustomerOutstandingBalance(customer)), 0.0);
    EXPECT_TRUE(log.contains("Error getting outstanding balance: "));
}

TEST(PricingRules, NoNotifySavesLeaveTheListsAlone) {
    TempEnv env;
    AppState s;
    await(s.refreshData());
    s.currentUser = User("Store Manager", "6947", "Manager");  // pricing rules are a manager's
    // The sizes are noted before the saves because the seeded store may already hold rules.
    const qsizetype promos = s.promotions.size();
    const qsizetype groups = s.customerGroupPricingRules.size();
    QSignalSpy spy(&s, &AppState::changed);

    PromoCampaignRule promo("Two for one", "BOGO_FREE", "2024-01-01", "2099-12-31");
    promo.item_id_buy = 1;
    promo.item_id_get = 1;
    await(s.savePromoCampaignRuleNoNotify(promo));
    CustomerGroupPriceRule group("Wholesale", "markup_on_cost");
    group.markup_percent = 10.0;
    await(s.saveCustomerGroupPricingRuleNoNotify(group));
    // Both saves are done, yet no signal was sent and the cached lists are out of date on purpose.
    // A caller has to reload when it wants to see them.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(s.promotions.size(), promos);
    EXPECT_EQ(s.customerGroupPricingRules.size(), groups);

    // The rule is read back from the store because the update and the later delete need its id,
    // which the local object was built without.
    Row stored = store().getPromotions().last();
    promo = PromoCampaignRule::fromMap(stored);
    promo.name = "Three for two";
    await(s.updatePromoCampaignRuleNoNotify(promo));
    group = CustomerGroupPriceRule::fromMap(store().getCustomerGroupPricingRules().last());
    group.markup_percent = 20.0;
    await(s.updateCustomerGroupPricingRuleNoNotify(group));
    EXPECT_EQ(spy.count(), 0);

    // This reload makes the saves visible. One rule more in each list shows that the updates
    // changed the stored rows and did not add new ones.
    await(s.refreshData());
    ASSERT_EQ(s.promotions.size(), promos + 1);
    EXPECT_EQ(s.promotions.last().name, "Three for two");
    ASSERT_EQ(s.customerGroupPricingRules.size(), groups + 1);
    EXPECT_DOUBLE_EQ(s.customerGroupPricingRules.last().markup_percent, 20.0);

    spy.clear();
    await(s.deletePromoCampaignRule(*promo.id));  // the other actions reload
    EXPECT_EQ(spy.count(), 2);                    // its first page, then the rest
    EXPECT_EQ(s.promotions.size(), promos);
}

}  // namespace
