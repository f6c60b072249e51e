// Weighing-scale labels and the resolution of scanned codes against the whole store.
#include <QThread>
#include <atomic>

#include "cart_fixture.h"

namespace {

// Cost is set to half the price, and nothing is written to the store. An empty barcode leaves the
// field as the constructor made it, while the sku is set even when it is empty.
Item loaded(qint64 id, const QString& barcode, const QString& sku, double price, bool weighted) {
    Item i(1, QStringLiteral("Item %1").arg(id), price, price / 2);
    i.id = id;
    if (!barcode.isEmpty()) i.barcode = barcode;
    i.sku = sku;
    i.is_weighted = weighted;
    return i;
}

}  // namespace

// Each row replaces the catalogue and the code length, then reads one label. A price label is an
// item code followed by six digits in thousandths: 2012345 and 012345 give 12.345, divided by the
// price 20. With a price of 0 the amount itself is the quantity, as in 789.012. A weight label has
// the code in characters 3 to 7 and the weight in the next five: 2012345012345 gives 12345 and
// 01234, so 1.234, and the last digit is left out.
TEST_F(CartTest, ScaleBarcodeForms) {
    const struct {
        const char* name;
        QList<Item> items;
        qint64 codeLength;
        QString scan;
        QString code;
        double quantity;
        bool isScale;
    } cases[] = {
        {"price label, code of L",
         {loaded(1, "2012345", "", 20, true)},
         7,
         "2012345012345",
         "2012345",
         12.345 / 20,
         true},
        {"price label found by sku",
         {loaded(1, "", "2012345", 20, true)},
         7,
         " 2012345012345 ",
         "2012345",
         12.345 / 20,
         true},
        {"not weighed: read as a weight label",
         {loaded(1, "2012345", "", 20, false)},
         7,
         "2012345012345",
         "12345",
         1.234,
         true},
        {"weight label", {}, 7, "2012345012345", "12345", 1.234, true},
        {"weight label with 02", {}, 7, "0212345012345", "12345", 1.234, true},
        {"19 is no scale prefix", {}, 7, "1912345012345", "1912345012345", 0, false},
        {"price label, code of any length",
         {loaded(1, "123456", "", 0, true)},
         7,
         "123456789012",
         "123456",
         789.012,
         true},
        {"twelve characters without an item", {}, 7, "123456789012", "123456789012", 0, false},
        {"eight characters", {loaded(1, "12", "", 1, true)}, 7, "12345678", "12345678", 0, false},
        {"configured length 5",
         {loaded(1, "12345", "", 2, true)},
         5,
         "12345002000",
         "12345",
         1.0,
         true},
        {"price digits that are no number",
         {loaded(1, "2012345", "", 20, true)},
         7,
         "2012345-12.34",
         "2012345",
         0,
         true},
        {"a length below 1 reads no code of that length",
         {loaded(1, "", "", 1, true)},
         0,
         "9912345678",
         "9912345678",
         0,
         false},
    };
    // All rows share one state, so both the items and the length must be set anew each time, or a
    // row would match what the previous one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.items = c.items;
        s.config->scale_barcode_length = c.codeLength;
        const ScaleBarcodeResult r = s.parseScaleBarcode(c.scan);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NEAR(r.quantity, c.quantity, 1e-12);
        EXPECT_EQ(r.isScale, c.isScale);
    }
    // No configuration: L = 7.
    s.config.reset();
    // The item is needed again because the last row left one without a barcode. Read as a weight
    // label the scan would give 12345, so the seven-character code shows that the price label
    // still comes first.
    s.items = {loaded(1, "2012345", "", 20, true)};
    EXPECT_EQ(s.parseScaleBarcode("2012345012345").code, "2012345");
}

TEST_F(CartTest, ScannedCodesAreFoundBeyondTheLoadedPages) {
    // A catalogue of several pages; the codes below belong to its last items.
    auto store = db();
    // The fillers go straight to the store in one transaction, without a reload for each. Their
    // codes start with letters and cannot be mistaken for the digits scanned below.
    store->transaction([&](Store& tx) {
        for (int i = 0; i < 400; ++i) {
            tx.insert("items", Row{{"category_id", 1},
                                   {"name", QString("Filler %1").arg(i)},
                                   {"price", 1.0},
                                   {"cost", 0.5},
                                   {"barcode", QString("FILL%1").arg(i)},
                                   {"sku", QString("F-%1").arg(i)}});
        }
    });
    // Inserted after the 400 fillers, these rows land behind the first pages of the catalogue.
    const qint64 plain = insertItem("Late Soap", 3.0, 2.0, "6290000000017");
    const qint64 boxed = insertItem("Late Tea", 1.5, 1.0, "6290000000024");
    // The carton has its own price of 30.0, which differs from 24 pieces at 1.5, or 36.0. The cart
    // total at the end therefore tells which price was used.
    h().insertItemPacking(ProductPacking(boxed, "Carton", "6290000000031", 24, 30.0, 20.0));
    const qint64 weighed = insertItem("Late Olives", 20.0, 12.0, "2054321", "OLV-1", true);
    const qint64 byCode = insertItem("Late Dates", 30.0, 20.0, "", "54322", true);
    await(s.refreshData());
    // Once the pre-fetch has reached the end, nothing loads items behind the scans' back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isPreFetching; }, 20000));
    // With no item in memory, a match below can only come from the store.
    s.items.clear();

    // An unknown code still reports a quantity of 1, unlike parseScaleBarcode, which gives 0 for a
    // code that is no label. 2054322012345 has no item under its first seven characters, so
    // characters 3 to 7, 54322, find the item by its sku.
    const struct {
        const char* name;
        QString scan;
        std::optional<qint64> item;
        bool packing;
        double quantity;
        bool isScale;
    } cases[] = {
        {"item barcode", "6290000000017", plain, false, 1, false},
        {"packing barcode", " 6290000000031 ", boxed, true, 1, false},
        {"price label of a weighed item", "2054321012345", weighed, false, 12.345 / 20, true},
        {"weight label found by its five-digit code", "2054322012345", byCode, false, 1.234, true},
        {"unknown code", "6290000000999", std::nullopt, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BarcodeMatch m = await(s.lookupBarcode(c.scan));
        EXPECT_EQ(m.item ? m.item->id : std::nullopt, c.item);
        EXPECT_EQ(m.packing.has_value(), c.packing);
        EXPECT_NEAR(m.quantity, c.quantity, 1e-12);
        EXPECT_EQ(m.isScale, c.isScale);
    }

    // The found item goes into the cart and is priced from its own record.
    const BarcodeMatch m = await(s.lookupBarcode("6290000000031"));
    // The loaded list is still empty here, so the cart has to work from the match that is handed
    // over.
    s.addToCart(*m.item, {}, m.packing);
    EXPECT_EQ(s.cart.front().item_name, "Late Tea (Carton)");
    EXPECT_NEAR(s.cartTotal(), 30.0, 1e-9);
}

TEST_F(CartTest, ScansAndSearchesDoNotWaitForTheStoreWorker) {
    insertItem("Late Soap", 3.0, 2.0, "6290000000017");
    // A long read on the store worker, as a reload after a sale on a busy store is.
    std::atomic<bool> holding = false, release = false;
    // The row callback spins until it is released, which keeps the worker inside the read. The
    // lambda refers to the two flags on this stack.
    QFuture<void> reload = s.onStoreWorker([&] {
        h().database()->scan("SELECT * FROM items", {}, [&](const ResultRow&) {
            holding = true;
            while (!release) QThread::yieldCurrentThread();
        });
    });
    // A failed ASSERT leaves the test at once. The destructor then raises the flag, so that the
    // worker is not left spinning.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } releaseAtEnd{release};
    // Without this wait the lookup could be over before the read has begun, and the test would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return holding.load(); }, 20000));

    const BarcodeMatch m = await(s.lookupBarcode("6290000000017"));
    ASSERT_TRUE(m.item.has_value());
    EXPECT_EQ(m.item->name, "Late Soap");
    await(s.performSearch("late so", std::nullopt));
    ASSERT_EQ(s.searchResults.size(), 1);
    EXPECT_EQ(s.searchResults.front().name, "Late Soap");
    // The read is still held, so both answers above came while the worker was busy.
    EXPECT_FALSE(reload.isFinished());

    // The flag must be raised before the await, which would otherwise wait for a loop that cannot
    // end.
    release = true;
    await(reload);
}
