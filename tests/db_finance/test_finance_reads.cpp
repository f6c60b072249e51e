// The reads and narrow writes behind the finance screens: profile-only and terms-only
// updates, grouped outstanding amounts, postings in pages, purchase lines in batches, the
// store search of the pickers and the indexes they run on.
#include <QSet>

#include "finance_fixture.h"

namespace {

// EXPLAIN QUERY PLAN describes how SQLite would run a statement without running it, one row per
// step. The steps are joined so that a test can look for an index name anywhere in the plan.
QString planOf(Store& db, const QString& sql, const Args& args) {
    QStringList details;
    for (const Row& r : db.rawQuery("EXPLAIN QUERY PLAN " + sql, args))
        details << r.value(u"detail").toString();
    return details.join(" | ");
}

// Needs a name that exists, as the row is used without a check.
qint64 customerId(Store& db, const QString& name) {
    return db.first("customers", {.where = "name = ?", .args = {name}})->value(u"id").toLongLong();
}

// Writes the row directly, so a test can use any type and amount without moving money in an
// account.
void ledger(Store& db, qint64 customer, const QString& type, double amount) {
    db.insert("customer_ledger", Row{{"customer_id", customer},
                                     {"type", type},
                                     {"amount", amount},
                                     {"created_at", DateTime::now().toIso()}});
}

}  // namespace

TEST_F(FinanceTest, SupplierProfileUpdateKeepsTheBalanceMovedSince) {
    Supplier shown = h.getSuppliers()[1];  // the screen's copy, balance 0
    // ASSERT stops the test if the order of suppliers ever changes, because the rest edits and
    // compares the supplier at index 1.
    ASSERT_EQ(shown.id, dairy);
    // The balance rises to 200 after the copy was taken, so shown still says 0. With no lines, the
    // purchase leaves the stock alone.
    h.insertMaterialPurchase(purchaseOf(300, 100, 200, kDrawer, dairy), {});

    shown.name = "Fresh Dairy LLC";
    // An emptied optional must be stored as such and not be skipped as unchanged.
    shown.phone.reset();
    shown.email = "new@dairy.example";
    shown.address = "Al Quoz 3";
    EXPECT_EQ(h.updateSupplierProfile(shown), 1);
    // Everything comes from the edited copy except the balance. An update that wrote the whole
    // record would put the stale 0 back.
    Supplier expected = shown;
    expected.balance = 200;
    EXPECT_EQ(h.getSuppliers()[1], expected);

    Supplier missing = shown;
    missing.id = 999;
    // The result is the number of rows changed, so an unknown id gives 0 and no error.
    EXPECT_EQ(h.updateSupplierProfile(missing), 0);
}

TEST_F(FinanceTest, CreditTermsUpdateWritesLimitAndGroupOnly) {
    const qint64 one = customerId(*db, "Customer One");
    Customer stored =
        Customer::fromMap(*db->first("customers", {.where = "id = ?", .args = {one}}));
    // Changes two other fields after stored was read, as another screen might. Writing back an old
    // copy of the customer would lose them.
    db->rawUpdate("UPDATE customers SET loyalty_points = 42.5, phone = '055' WHERE id = ?", {one});

    // A limit of 0 is a real value and has to replace the stored one.
    EXPECT_EQ(h.updateCustomerCreditTerms(one, 0, "Wholesale"), 1);
    const Customer after =
        Customer::fromMap(*db->first("customers", {.where = "id = ?", .args = {one}}));
    // Starts from the old record and names each field allowed to differ, so a change to any other
    // compared field fails the test.
    stored.loyalty_points = 42.5;
    stored.phone = "055";
    stored.credit_limit = 0;
    stored.customer_group = "Wholesale";
    EXPECT_EQ(after, stored);
    EXPECT_EQ(h.updateCustomerCreditTerms(999, 10, "VIP"), 0);
}

TEST_F(FinanceTest, OutstandingAmountsOfAllCustomersComeFromOneGroupedRead) {
    const qint64 one = customerId(*db, "Customer One");
    const qint64 two = customerId(*db, "Customer Two");  // seeded: sale 250, payment 100
    const qint64 three = customerId(*db, "Customer Three");
    ledger(*db, one, "sale", 80.5);
    ledger(*db, one, "payment", 100);  // overpaid
    ledger(*db, one, "refund", 1000);  // neither sale nor payment: ignored
    ledger(*db, three, "refund", 7);

    const QHash<qint64, double> balances = h.getCustomerOutstandingBalances();
    // Sales add and payments subtract: 80.5 - 100 gives -19.5, and 250 - 100 gives 150. The third
    // customer has just a refund, which counts as 0 but still yields an entry.
    EXPECT_EQ(balances, (QHash<qint64, double>{{one, -19.5}, {two, 150}, {three, 0}}));

    // With no condition this empties the table. A customer without ledger rows gets no entry at
    // all, unlike one whose rows add up to 0.
    db->remove("customer_ledger");
    EXPECT_TRUE(h.getCustomerOutstandingBalances().isEmpty());
    if (sqlServerVariant()) return;  // SQLite's query plan
    // A covering index answers the query without reading the table. The plan is that of the SQL
    // written here, so this text has to be kept in step with the query it stands for.
    EXPECT_TRUE(planOf(*db,
                       "SELECT customer_id, SUM(CASE WHEN type = ? THEN amount WHEN type = ? THEN "
                       "-amount ELSE 0 END) FROM customer_ledger GROUP BY customer_id",
                       {"sale", "payment"})
                    .contains("COVERING INDEX idx_customer_ledger_customer_type_amount"));
}

TEST_F(FinanceTest, PostingPagesWalkTheWholeLedgerNewestFirstWithoutGapsOrRepeats) {
    // Postings of one transaction share their time stamp: pages must step past them by id.
    for (int i = 0; i < 7; ++i) h.transferFunds(kBank, QString::number(i), kDrawer, 1);
    // The eighth posting of the drawer, after one from each of the seven transfers.
    h.recordSupplierPayment(kDrawer, "pay", "Cash", dairy, 5);
    // Puts the rows with ids 1 to 8 at one time stamp, so among them the id alone decides the
    // order and small pages have to break inside the tie.
    db->rawUpdate(
        "UPDATE account_transactions SET created_at = '2025-01-01T10:00:00.000' "
        "WHERE id <= 8");

    // The unpaged read gives the order that the pages must reproduce.
    QList<qint64> all;
    for (const Row& r : h.getAccountTransactions(kDrawer)) all << r.value(u"id").toLongLong();
    ASSERT_EQ(all.size(), 8);
    // Eight rows in pages of 3 come as 3, 3 and 2. A page of 8 fills exactly and needs an empty
    // page to end the walk, while 20 takes everything at once.
    for (int pageSize : {1, 3, 8, 20}) {
        SCOPED_TRACE(pageSize);
        QList<qint64> walked;
        std::optional<PostingCursor> cursor;
        // Pages of 1 need nine reads, eight full and one empty, so 20 is enough. The bound keeps a
        // cursor that does not advance from looping forever.
        for (int guard = 0; guard < 20; ++guard) {
            const Rows page = h.getAccountTransactionsPage(kDrawer, pageSize, cursor);
            for (const Row& r : page) walked << r.value(u"id").toLongLong();
            // A short page is the last one. Leaving here also keeps page.back() from being called
            // on an empty page.
            if (page.size() < pageSize) break;
            cursor = PostingCursor::after(page.back());
        }
        EXPECT_EQ(walked, all);
    }
    // A posting written while the user scrolls does not shift the pages already read.
    const Rows first = h.getAccountTransactionsPage(kDrawer, 3);
    h.transferFunds(kBank, "late", kDrawer, 1);
    // The late posting sorts ahead of the first page, and the cursor continues behind its last
    // row. Skipping three rows by count would show all[2] a second time.
    const Rows next = h.getAccountTransactionsPage(kDrawer, 3, PostingCursor::after(first.back()));
    EXPECT_EQ(next.front().value(u"id").toLongLong(), all[3]);

    if (sqlServerVariant()) return;  // SQLite's query plan
    EXPECT_TRUE(planOf(*db,
                       "SELECT * FROM account_transactions WHERE account_id = ? ORDER BY "
                       "created_at DESC, id DESC LIMIT 50",
                       {kDrawer})
                    .contains("idx_account_transactions_account_created"));
    // SQLite reports a temporary B-tree when it has to sort the rows itself. Its absence shows
    // that the index already delivers them in order.
    EXPECT_FALSE(planOf(*db,
                        "SELECT * FROM account_transactions WHERE account_id = ? ORDER BY "
                        "created_at DESC, id DESC LIMIT 50",
                        {kDrawer})
                     .contains("TEMP B-TREE"));
}

TEST_F(FinanceTest, PurchaseLinesAreReadInBatchesForEveryPurchase) {
    const qint64 milk = itemId("100001"), bread = itemId("100002");
    // More purchases than one IN list holds, each with lines of its own.
    QHash<qint64, QList<double>> expected;
    db->transaction([&](Store&) {
        for (int i = 0; i < 620; ++i) {
            // Every third purchase has no lines, 207 of the 620. The milk quantity is i, so lines
            // attached to the wrong purchase give a wrong number.
            const qint64 id = h.insertMaterialPurchase(
                purchaseOf(10, 0, 0, kDrawer, std::nullopt),
                i % 3 == 0 ? Rows{} : Rows{purchaseLine(milk, i, 1), purchaseLine(bread, 1, 2)});
            if (i % 3 != 0) expected.insert(id, {double(i), 1.0});
        }
    });
    // The end of the period is exclusive and is read after the inserts.
    const QList<Purchase> read = h.getPurchases(DateTime::now().addDays(-1), DateTime::now());
    ASSERT_EQ(read.size(), 620);
    int withLines = 0;
    for (const Purchase& p : read) {
        QList<double> quantities;
        for (const PurchaseItem& l : p.items) quantities << l.quantity;
        // A purchase without lines is not in expected, so value() gives an empty list and the same
        // comparison covers it.
        EXPECT_EQ(quantities, expected.value(*p.id)) << *p.id;
        if (!p.items.isEmpty()) {
            ++withLines;
            // The lines were inserted without names, so these must have been looked up from the
            // item ids.
            EXPECT_EQ(p.items[0].ingredient_name, "Whole Milk 1L");
            EXPECT_EQ(p.items[1].ingredient_name, "White Bread Loaf");
        }
    }
    // Both sides should come to 413.
    EXPECT_EQ(withLines, expected.size());
}

TEST_F(FinanceTest, StoreSearchFindsItemsOfAnyAvailabilityThenPackings) {
    const qint64 milk = itemId("100001");
    // Search has to find an item that is not available, so milk is switched off first.
    db->rawUpdate("UPDATE items SET is_available = 0 WHERE id = ?", {milk});
    // The name holds % and _, which are wildcards in an SQL LIKE pattern.
    Item odd(1, "50% Off_Bin", 1, 1);
    odd.sku = "SKU-ODD";
    odd.barcode = "555000";
    h.insertItem(odd);
    ProductPacking crate(milk, "Crate", "900012", 12, 80);
    crate.cost = 55;
    const qint64 crateId = h.insertItemPacking(crate);
    h.insertItemPacking(ProductPacking(itemId("100004"), "Shrink 24", "900024", 24, 30));

    // Flattens items first and packings after them, in the order returned, so that one list can be
    // compared.
    auto names = [](const CatalogueMatches& m) {
        QStringList out;
        for (const Item& i : m.items) out << i.name;
        for (const PackingMatch& p : m.packings) out << p.itemName + " - " + p.packing.name;
        return out;
    };
    // A packing is also found through its item: "milk" finds the Crate by item name and
    // "bev-water" the Shrink 24 by SKU. "f_b" matches inside "Off_Bin" regardless of case.
    const struct {
        const char* name;
        QString text;
        QStringList found;
    } cases[] = {
        {"name, ignoring case, unavailable included",
         "milk",
         {"Whole Milk 1L", "Whole Milk 1L - Crate"}},
        {"SKU", "bev-water", {"Mineral Water 500ml", "Mineral Water 500ml - Shrink 24"}},
        {"item barcode",
         "10000",
         {"Chocolate Bar", "Mineral Water 500ml", "Organic Apple Juice", "Potato Chips Bag",
          "Whole Milk 1L", "White Bread Loaf", "Wireless Mouse", "Cotton T-Shirt (Large)"}},
        {"packing name or barcode",
         "9000",
         {"Whole Milk 1L - Crate", "Mineral Water 500ml - Shrink 24"}},
        {"% and _ match only themselves", "50%", {"50% Off_Bin"}},
        {"underscore", "f_b", {"50% Off_Bin"}},
        {"nothing", "zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList found = names(h.searchCatalogue(c.text, 50));
        QStringList expected = c.found;
        // These cases check which entries are found; sorting both sides leaves their order out of
        // it.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);
    }
    const CatalogueMatches crates = h.searchCatalogue("crate", 50);
    // The packing is indexed below, so an empty result has to stop the test here.
    ASSERT_EQ(crates.packings.size(), 1);
    EXPECT_EQ(crates.packings[0].packing.id, crateId);
    EXPECT_DOUBLE_EQ(crates.packings[0].packing.cost, 55);
    EXPECT_EQ(crates.packings[0].packing.pcs_in_packing, 12);

    // Limits hold per kind; without packings none are read; an empty text lists by name.
    const CatalogueMatches limited = h.searchCatalogue("", 2);
    // A limit of 2 gives two items and two packings, four entries in all. The Crate comes before
    // the Shrink 24 although its item name sorts later, so packings are not listed by item name.
    EXPECT_EQ(names(limited), (QStringList{"50% Off_Bin", "Bulk Bananas", "Whole Milk 1L - Crate",
                                           "Mineral Water 500ml - Shrink 24"}));
    // The same text does find the Crate when packings are read, as the first case shows.
    EXPECT_TRUE(h.searchCatalogue("milk", 10, false).packings.isEmpty());
}
