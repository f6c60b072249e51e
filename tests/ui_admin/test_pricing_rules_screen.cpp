// The pricing-rules screen over a real store: what its two dialogs refuse, and a campaign
// edited without a change storing exactly what it read.
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QTabWidget>

#include "support/admin_ui_test.h"
#include "screens/admin/pricing_rules_screen.h"
#include "widgets/form_dialog.h"
#include "widgets/store_picker.h"

namespace {

// Drives the pricing-rules screen through its group-rule and promotion dialogs and compares the
// outcome with the rows in the store. A test opens a dialog, fills its fields by object name and
// confirms. A refused dialog stays open with its error text, leaves the row count as it was and
// has to be rejected before the next case. The helpers here look up the fields, and one puts a
// campaign straight into the store for the tests that edit or describe one.
class PricingUiTest : public AdminUiTest {
protected:
    // Uses EXPECT because an ASSERT can't be used in a function that returns a value. A missing
    // field is reported by name and returned as null.
    QLineEdit* edit(FormDialog* d, const char* name) {
        auto* e = d->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // Selects by the stored type value and not by the visible label, so it doesn't depend on the
    // language. The ASSERT leaves this helper but not the calling test.
    void chooseType(FormDialog* d, const char* name, const QString& value) {
        auto* combo = d->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(combo, nullptr) << name;
        // findData gives -1 for an unknown value, which clears the selection, so the value must
        // match the combo's data exactly.
        combo->setCurrentIndex(combo->findData(value));
    }
    // A campaign stored through the store, bypassing the dialog.
    PromoCampaignRule storedCampaign(qint64 buy, qint64 get) {
        PromoCampaignRule r(QStringLiteral("Weekend"), QStringLiteral("BOGO_HALF"),
                            QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31"));
        r.item_id_buy = buy;
        r.item_id_get = get;
        // Fractions, times and a set flag make a field that is lost or rounded on the way through
        // the dialog show up in the comparison.
        r.qty_buy = 1.5;
        r.qty_get = 1.0;
        r.discount_percent_get = 12.5;
        r.start_time = QStringLiteral("08:00:00");
        r.end_time = QStringLiteral("22:30:00");
        r.priority = 3;
        r.is_exclusive = true;
        // The id comes from the insert and is put into the returned rule, so the rule can be
        // compared whole with the row read back.
        r.id = h().insertPromotion(r.toMap());
        // The insert went past the application state, so the state is reloaded before the screen
        // works with the campaign.
        await(s.refreshData());
        return r;
    }
};

}  // namespace

// Both rule types share one percentage field but have different limits. A markup must be 0 or
// more, while a discount must also stay within 100, which is itself accepted. Text that isn't a
// number is refused before either range applies.
TEST_F(PricingUiTest, GroupRuleDialogRefusesBadPercentages) {
    auto* screen = open<PricingRulesScreen>();
    const struct {
        const char* type;
        const char* percent;
        const char* refusal;  // nullptr: stored
    } cases[] = {
        {"markup_on_cost", "ten", "The percentage must be a number"},
        {"markup_on_cost", "-1", "The markup cannot be negative"},
        {"flat_category_discount", "-0.5", "The discount must be between 0 and 100"},
        {"flat_category_discount", "100.5", "The discount must be between 0 and 100"},
        {"markup_on_cost", "250", nullptr},  // a markup has no upper bound
        {"flat_category_discount", "100", nullptr},
    };
    // A running count: refused cases must leave it alone, and each accepted one raises it by
    // exactly one for the cases that follow.
    int stored = count("customer_group_pricing");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.percent);
        FormDialog* d = screen->_showAddGroupRuleDialog(std::nullopt);
        chooseType(d, "groupRuleType", QString::fromLatin1(c.type));
        edit(d, "groupRulePercent")->setText(QString::fromLatin1(c.percent));
        confirm(d);
        if (c.refusal) {
            EXPECT_EQ(d->errorText(), c.refusal);
            EXPECT_EQ(count("customer_group_pricing"), stored);
            // A refused dialog is still open, so it is closed here to let the next case start with
            // a fresh one.
            d->reject();
            continue;
        }
        EXPECT_EQ(count("customer_group_pricing"), ++stored);
    }
}

// Each case spoils one field of a promotion that has a name, so the refusal can be traced to that
// field. 2025-02-30 has the right form but is no real day, and 24:00:00 is past the last hour.
// 2000-01-01 is a valid date and fails only when compared with the start.
TEST_F(PricingUiTest, PromotionDialogRefusesBadInputAndStoresNothing) {
    auto* screen = open<PricingRulesScreen>();
    const struct {
        const char* field;
        const char* text;
        const char* type;  // nullptr: the dialog's default (buy X get Y free)
        const char* refusal;
    } cases[] = {
        {"promoName", "   ", nullptr, "The campaign needs a name"},
        {"promoStartDate", "2025-3-1", nullptr, "Dates are written YYYY-MM-DD, as 2025-03-01"},
        {"promoEndDate", "2025-02-30", nullptr, "Dates are written YYYY-MM-DD, as 2025-03-01"},
        {"promoStartTime", "8:00", nullptr, "Times are written HH:mm:ss, as 08:30:00"},
        {"promoEndTime", "24:00:00", nullptr, "Times are written HH:mm:ss, as 08:30:00"},
        {"promoEndDate", "2000-01-01", nullptr, "The end cannot come before the start"},
        {"promoBuyQty", "0", nullptr, "Quantities must be above 0"},
        {"promoGetQty", "-1", nullptr, "Quantities must be above 0"},
        {"promoDiscount", "101", "BOGO_HALF", "The discount must be between 0 and 100"},
        {"promoDiscount", "-5", "BOGO_HALF", "The discount must be between 0 and 100"},
        {"promoPackageQty", "0", "CATEGORY_PACKAGE",
         "A package needs its category and its size above 0"},
        {"promoPackagePrice", "-0.01", "CATEGORY_PACKAGE", "The package price cannot be negative"},
    };
    // Stays fixed through the whole test, since none of the cases may store anything.
    const int before = count("promotions");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        FormDialog* d = screen->_showAddPromoDialog(std::nullopt);
        // Filled in before the field under test, so that the promoName case can overwrite it with
        // blanks.
        edit(d, "promoName")->setText(QStringLiteral("Summer"));
        // The type is chosen before its field is filled, because the discount and package cases
        // are checked under their own type and not under the default.
        if (c.type) chooseType(d, "promoType", QString::fromLatin1(c.type));
        edit(d, c.field)->setText(QString::fromLatin1(c.text));
        confirm(d);
        EXPECT_EQ(d->errorText(), c.refusal);
        EXPECT_EQ(count("promotions"), before);
        d->reject();
    }

    // Without both items there is nothing to give.
    FormDialog* d = screen->_showAddPromoDialog(std::nullopt);
    edit(d, "promoName")->setText(QStringLiteral("Summer"));
    // Takes the second picker in findChildren order, so this line depends on how the dialog
    // arranges its pickers.
    d->findChildren<StorePicker*>().at(1)->setSelection(std::nullopt);
    confirm(d);
    EXPECT_EQ(d->errorText(), "Choose both the buy item and the get item");
    EXPECT_EQ(count("promotions"), before);
}

// Opening a campaign and confirming it at once must store the same values, including the id of an
// item that isn't among the loaded ones.
TEST_F(PricingUiTest, CampaignSavedUntouchedKeepsWhatItRead) {
    auto* screen = open<PricingRulesScreen>();
    // The get item is one the state has not loaded: its id must survive the edit.
    const Item buy = s.items.first();
    Item hidden(buy.category_id, QStringLiteral("Back Room Only"), 4.0, 1.0);
    // An unavailable item, inserted directly into the store. If the dialog saved what its picker
    // can show and not the id it was given, this id would be lost.
    hidden.is_available = false;
    const qint64 hiddenId = h().insertItem(hidden);
    const PromoCampaignRule rule = storedCampaign(*buy.id, hiddenId);

    FormDialog* d = screen->_showAddPromoDialog(rule);
    // 1.5 and 12.5 must be shown in full, because confirming parses these texts back into the
    // rule.
    EXPECT_EQ(edit(d, "promoBuyQty")->text(), "1.5");
    EXPECT_EQ(edit(d, "promoDiscount")->text(), "12.5");
    confirm(d);
    // Checks that the dialog has closed before the store is read; an open dialog would mean that
    // the campaign was refused.
    ASSERT_TRUE(gone("PromoDialog"));
    const Rows after = h().getPromotions();
    // One row shows that the edit updated the campaign and didn't insert a second one.
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(PromoCampaignRule::fromMap(after.first()), rule);
}

// Covers two kinds of displayed text: the tab title in both languages, and descriptions in which
// whole quantities appear without decimals, as 2 and not 2.0.
TEST_F(PricingUiTest, TabsShowTheirAmpersandAndQuantitiesReadWhole) {
    auto* screen = open<PricingRulesScreen>();
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        setLanguage(QString::fromLatin1(language));
        // Lets the screen take up the new language before the tab text is read.
        settle();
        // Shown as typed: no "&" taken as a shortcut mark (which drew "Promotions_BOGO").
        const QString tab = screen->tabs()->tabText(1);
        EXPECT_TRUE(QKeySequence::mnemonic(tab).isEmpty()) << tab.toStdString();
        // Qt draws "&&" as one ampersand, so the pair is folded before comparing. The replacement
        // works on a copy and leaves tab as it was.
        EXPECT_EQ(QString(tab).replace(QStringLiteral("&&"), QStringLiteral("&")),
                  QString::fromLatin1(language) == u"en" ? "Promotions & BOGO"
                                                         : "الحملات الترويجية (BOGO)");
    }
    // The loop ended in Arabic, and the descriptions below are expected in English.
    setLanguage(QStringLiteral("en"));

    const Item buy = s.items.first();
    // The same item is bought and given, so one arg call fills both %1 places with its name.
    PromoCampaignRule rule = storedCampaign(*buy.id, *buy.id);
    const struct {
        double buy, get;
        const char* shown;
    } cases[] = {
        {1.0, 1.0, "Buy 1 of %1, Get 1 of %1 at 12.5% Off"},
        {2.0, 3.0, "Buy 2 of %1, Get 3 of %1 at 12.5% Off"},
        {1.5, 0.25, "Buy 1.5 of %1, Get 0.25 of %1 at 12.5% Off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Changes just the rule in memory: the description is made from the rule passed in, so the
        // campaign need not be stored again.
        rule.qty_buy = c.buy;
        rule.qty_get = c.get;
        EXPECT_EQ(screen->promoDescription(rule), QString::fromLatin1(c.shown).arg(buy.name));
    }
    PromoCampaignRule package(QStringLiteral("Mix"), QStringLiteral("CATEGORY_PACKAGE"),
                              QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31"));
    package.category_id = s.categories.first().id;
    package.category_qty = 3.0;
    package.category_price = 20.0;
    // The quantity 3.0 must read as "3" in a package too. The check stops before the category's
    // name.
    EXPECT_TRUE(screen->promoDescription(package).startsWith("Select any 3 items from Category "));
}
