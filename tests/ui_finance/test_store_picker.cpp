/*
 * Tests the search field that picks an item or a packing from the store, without a screen around
 * it. Each test builds a picker, types through a helper that waits for the search to finish, and
 * reads the texts listed. Searching and choosing are kept apart: a choice is made only when a
 * listed entry is taken.
 */
#include <QSignalSpy>

#include "finance_ui_fixture.h"
#include "widgets/store_picker.h"

namespace {

class StorePickerTest : public FinanceUiTest {
protected:
    StorePicker* picker(StorePicker::Config config = {}) {
        auto* p = new StorePicker(s, "Select Item", std::move(config));
        place(p);
        return p;
    }
    // Types the text, waits for the picker's signal and returns what is listed. The signal has to
    // come after a failed search as well, or the failure test below would stop at this wait.
    QStringList search(StorePicker* p, const QString& text) {
        p->lineEdit()->setFocus();
        // Listening starts before the typing, so the signal cannot be missed.
        QSignalSpy searched(p, &StorePicker::searched);
        type(p->lineEdit(), text);
        EXPECT_TRUE(searched.wait(5000));
        // Typing alone chose nothing.
        return p->listedTexts();
    }
};

TEST_F(StorePickerTest, SearchesTheWholeStoreForItemsThenPackings) {
    const Item milk = item("100001");
    // An item marked as not available must still be found here, and its packing with it.
    db()->rawUpdate("UPDATE items SET is_available = 0 WHERE id = ?", {milk.id.value()});
    h().insertItemPacking(ProductPacking(milk.id.value(), "Crate", "900012", 12, 80, 55));
    await(s.refreshData());
    StorePicker* p = picker();
    QSignalSpy chosen(p, &StorePicker::selected);

    EXPECT_EQ(search(p, "MILK"),
              (QStringList{"Whole Milk 1L (Bottle)", "Whole Milk 1L - Crate (12.0 pcs)"}));
    EXPECT_EQ(search(p, "gro-bread"), (QStringList{"White Bread Loaf (Pack)"}));  // by SKU
    EXPECT_EQ(search(p, "900012"), (QStringList{"Whole Milk 1L - Crate (12.0 pcs)"}));
    EXPECT_TRUE(search(p, "nothing like it").isEmpty());
    // Four searches have run by now, one of them with a single match, and even that was not chosen
    // by itself.
    EXPECT_EQ(chosen.count(), 0);

    search(p, "milk");
    // Index 1 is the crate, as the item itself comes first.
    p->chooseListed(1);
    ASSERT_EQ(chosen.count(), 1);
    const auto option = chosen.at(0).at(0).value<StorePickerOption>();
    EXPECT_EQ(option.key,
              StorePickerOption::packingKey(p->options()[1].packing->packing.id.value()));
    ASSERT_TRUE(option.packing);
    EXPECT_DOUBLE_EQ(option.packing->packing.cost, 55);
    EXPECT_EQ(p->selection()->key, option.key);
    EXPECT_EQ(p->text(), "Whole Milk 1L - Crate (12.0 pcs)");
}

TEST_F(StorePickerTest, ItemsOnlyWithLabelsOfTheCaller) {
    // The crate is stored so that there is something to leave out: with packings on, "milk" would
    // list two entries.
    h().insertItemPacking(ProductPacking(item("100001").id.value(), "Crate", "900012", 12, 80));
    StorePicker* p = picker({.withPackings = false,
                             .limit = 2,
                             .itemLabel = [](const Item& i) { return i.name.toUpper(); },
                             .packingLabel = {}});
    EXPECT_EQ(search(p, "milk"), (QStringList{"WHOLE MILK 1L"}));
    // An empty text matches everything, so the limit of 2 is what cuts the list.
    EXPECT_EQ(search(p, "").size(), 2);
}

TEST_F(StorePickerTest, AFailedSearchSaysSoAndListsNothing) {
    StorePicker* p = picker();
    EXPECT_FALSE(search(p, "milk").isEmpty());
    // Without its table the query fails. The table is back before the last search, which must list
    // again and clear the error.
    db()->execute("ALTER TABLE items RENAME TO items_away");
    EXPECT_TRUE(search(p, "milk").isEmpty());
    db()->execute("ALTER TABLE items_away RENAME TO items");
    EXPECT_TRUE(p->errorText().startsWith("Search failed: ")) << p->errorText().toStdString();
    EXPECT_FALSE(search(p, "milk").isEmpty());
    EXPECT_TRUE(p->errorText().isEmpty());
}

}  // namespace
