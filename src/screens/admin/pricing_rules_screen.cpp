/*
 * Lists customer group price rules and promotion campaigns in two tabs and edits them through form
 * dialogs. The tables draw from copies of AppState's rule lists, which _redraw compares with the
 * state at each changed signal, resetting a table only when its rules differ. Campaigns refer to
 * items by id, and names absent from the loaded items are read on the store worker and kept in
 * _storedItemNames. A dialog checks its fields, builds a fresh rule and hands it to AppState; when
 * the dialog reports done, a delayed refreshData brings the lists up to date.
 */
#include "pricing_rules_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/bilingual_label.h"
#include "widgets/data_table.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/store_picker.h"
#include "widgets/theme.h"

namespace {

using SF = StringFormatter;

// These texts are the rule_type and promo_type values written into the rules, and the choice
// fields carry them as entry values. Changing one would leave rules already stored with the old
// text unmatched by the comparisons below.
const QString kMarkup = QStringLiteral("markup_on_cost");
const QString kFlat = QStringLiteral("flat_category_discount");
const QString kBogoFree = QStringLiteral("BOGO_FREE");
const QString kBogoHalf = QStringLiteral("BOGO_HALF");
const QString kPackage = QStringLiteral("CATEGORY_PACKAGE");

// Texts written exactly in the form the pricing engine compares.
bool isDateText(const QString& text) {
    // Parsing rejects dates that do not exist, such as 2025-02-30, and writing the date back must
    // give the same text, so a looser spelling fails too. The fixed width makes text order equal
    // date order, which the end-before-start test in the campaign dialog relies on.
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() && d.toString(QStringLiteral("yyyy-MM-dd")) == text;
}

// The same round trip for times: 08:30:00 passes and 24:00:00 does not, since hours end at 23.
bool isTimeText(const QString& text) {
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return t.isValid() && t.toString(QStringLiteral("HH:mm:ss")) == text;
}

QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    // Equal stretch shares the width evenly, and the layout makes the new widget the parent of
    // those passed in.
    for (QWidget* each : widgets) layout->addWidget(each, 1);
    return w;
}

// Makes a picker option from an id and a name alone, for rules whose item may not be loaded.
// itemIdOf gets the id back when the form is saved.
StorePickerOption itemOption(qint64 id, const QString& name) {
    return {StorePickerOption::itemKey(id), name, std::nullopt, std::nullopt};
}

// Prefers the id of the item carried by the option and falls back to the key: "item_42" gives 42,
// while another prefix or a tail that is no number gives nothing. The campaign dialog turns
// nothing into a request to choose both items.
std::optional<qint64> itemIdOf(const std::optional<StorePickerOption>& option) {
    if (!option) return std::nullopt;
    if (option->item && option->item->id) return option->item->id;
    const QString prefix = QStringLiteral("item_");
    if (!option->key.startsWith(prefix)) return std::nullopt;
    bool ok = false;
    const qint64 id = option->key.mid(prefix.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

}  // namespace

PricingRulesScreen::PricingRulesScreen(AppState& state, QWidget* parent)
    : QWidget(parent), _state(state), _tabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("PricingRulesScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->addWidget(new BilingualLabel(state, QStringLiteral("Pricing Rules & Campaigns"),
                                       QStringLiteral("إدارة العروض وقواعد الأسعار"),
                                       Kit::TextRole::Title));
    _tabs->setObjectName(QStringLiteral("pricingTabs"));
    // Both tabs are built before _redraw runs, because it uses the two tables these calls create.
    // The titles start empty since _redraw sets them in the current language.
    _tabs->addTab(_buildCustomerGroupTab(), QString());
    _tabs->addTab(_buildPromotionsTab(), QString());
    root->addWidget(_tabs, 1);
    connect(&_state, &AppState::changed, this, &PricingRulesScreen::_redraw);
    _redraw();
}

// Chooses by the state at the moment of the call. Texts that must follow a language switch are
// therefore set again on AppState::changed, while a dialog keeps the texts it was opened with.
QString PricingRulesScreen::_pick(const QString& en, const QString& ar) const {
    return Kit::pick(_state, en, ar);
}

// ---- Lists ------------------------------------------------------------------------------------

QWidget* PricingRulesScreen::_buildCustomerGroupTab() {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    auto* head = new QHBoxLayout;
    head->addWidget(
        new BilingualLabel(_state, QStringLiteral("Customer Group Pricing Rules"),
                           QStringLiteral("قواعد أسعار فئات العملاء"), Kit::TextRole::Heading),
        1);
    auto* add = Kit::button(QString(), Kit::ButtonVariant::Primary, QStringLiteral("addGroupRule"));
    add->setIcon(Icons::icon(Icon::Add, Theme::ink()));
    connect(add, &QPushButton::clicked, this, [this] { _showAddGroupRuleDialog(std::nullopt); });
    // The button is the context object, so the connection ends with it and the captured pointer is
    // not used after its deletion.
    connect(&_state, &AppState::changed, add, [this, add] {
        Kit::setButtonText(
            add, _pick(QStringLiteral("Add Group Rule"), QStringLiteral("إضافة قاعدة جديدة")));
    });
    // The signal has not reached this new button yet, so its first text is set directly.
    Kit::setButtonText(
        add, _pick(QStringLiteral("Add Group Rule"), QStringLiteral("إضافة قاعدة جديدة")));
    head->addWidget(add);
    column->addLayout(head);

    _groupList = new DataTable;
    _groupList->setObjectName(QStringLiteral("groupRuleList"));
    _groupList->setRowHeight(64);
    // Cells are read from _groupRules by row number when the table asks, so the row count given to
    // the table must match that list. The row height above leaves room for the two lines joined
    // here.
    TableColumn text = TableColumn::textColumn(QString(), 360, [this](int r) {
        const CustomerGroupPriceRule& rule = _groupRules.at(r);
        return groupRuleTitle(rule) + u'\n' + groupRuleSubtitle(rule);
    });
    TableColumn actions;
    actions.kind = TableColumn::Kind::Actions;
    // Sized for the two buttons below plus a margin; a third action needs a larger factor.
    actions.width = 2 * DataTable::kActionSize + 16;
    actions.actions = {
        {Icon::Edit, QStringLiteral("Edit"), Theme::info(),
         [this](int r) { _showAddGroupRuleDialog(_groupRules.at(r)); }},
        {Icon::Bin, QStringLiteral("Delete"), Theme::error(),
         [this](int r) {
             // The row is not removed here: the table follows AppState's list through _redraw, and
             // _delete only reports a failure.
             _delete(_state.deleteCustomerGroupPricingRule(_groupRules.at(r).id.value_or(0)));
         }},
    };
    _groupList->setColumns({text, actions});
    column->addWidget(_groupList, 1);
    return tab;
}

QWidget* PricingRulesScreen::_buildPromotionsTab() {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    auto* head = new QHBoxLayout;
    head->addWidget(
        new BilingualLabel(_state, QStringLiteral("Active Promotions & BOGO Campaigns"),
                           QStringLiteral("حملات التخفيضات النشطة"), Kit::TextRole::Heading),
        1);
    auto* add = Kit::button(QString(), Kit::ButtonVariant::Primary, QStringLiteral("addPromotion"));
    add->setIcon(Icons::icon(Icon::Add, Theme::ink()));
    connect(add, &QPushButton::clicked, this, [this] { _showAddPromoDialog(std::nullopt); });
    // One lambda serves both the changed signal and the first call, so the two cannot drift apart
    // in wording.
    auto label = [this, add] {
        Kit::setButtonText(add,
                           _pick(QStringLiteral("Add Campaign"), QStringLiteral("حملة جديدة")));
    };
    connect(&_state, &AppState::changed, add, label);
    label();
    head->addWidget(add);
    column->addLayout(head);

    _promoList = new DataTable;
    _promoList->setObjectName(QStringLiteral("promotionList"));
    _promoList->setRowHeight(96);
    // Four lines per campaign, which the taller rows allow for. A promo_type that is none of the
    // known ones leaves the second and third lines empty, as promoTypeLine and promoDescription
    // then return an empty text.
    TableColumn text = TableColumn::textColumn(QString(), 420, [this](int r) {
        const PromoCampaignRule& p = _promotions.at(r);
        return p.name + u'\n' + promoTypeLine(p) + u'\n' + promoDescription(p) + u'\n' +
               promoSchedule(p);
    });
    // Campaigns that are not exclusive give an empty text, so the fixed amber colour shows only on
    // exclusive ones.
    TableColumn badge = TableColumn::textColumn(QString(), 80, [this](int r) {
        return _promotions.at(r).is_exclusive
                   ? _pick(QStringLiteral("Exclusive"), QStringLiteral("حصري"))
                   : QString();
    });
    badge.bold = true;
    badge.color = [](int) { return Theme::amber(); };
    TableColumn actions;
    actions.kind = TableColumn::Kind::Actions;
    actions.width = 2 * DataTable::kActionSize + 16;
    actions.actions = {
        {Icon::Edit, QStringLiteral("Edit"), Theme::info(),
         [this](int r) { _showAddPromoDialog(_promotions.at(r)); }},
        {Icon::Bin, QStringLiteral("Delete"), Theme::error(),
         [this](int r) {
             _delete(_state.deletePromoCampaignRule(_promotions.at(r).id.value_or(0)));
         }},
    };
    _promoList->setColumns({text, badge, actions});
    column->addWidget(_promoList, 1);
    return tab;
}

// Runs once from the constructor and then on each AppState::changed, so it has to cope with
// changes of language and categories as well as of the rules themselves.
void PricingRulesScreen::_redraw() {
    _tabs->setTabText(
        0, _pick(QStringLiteral("Customer Group Pricing"), QStringLiteral("فئات العملاء")));
    // A tab bar reads "&" as a shortcut mark; "&&" shows it as itself.
    _tabs->setTabText(
        1, _pick(QStringLiteral("Promotions & BOGO"), QStringLiteral("الحملات الترويجية (BOGO)"))
               .replace(u'&', QStringLiteral("&&")));
    _groupList->setEmptyText(_pick(QStringLiteral("No customer group rules configured."),
                                   QStringLiteral("لا توجد قواعد معرفة لفئات العملاء")));
    _promoList->setEmptyText(_pick(QStringLiteral("No promotional campaigns configured."),
                                   QStringLiteral("لا توجد حملات ترويجية مضافة")));
    // The copy is replaced before resetRows, because the column callbacks index the copy; a new
    // row count over the old list could ask for a row that is not there.
    if (_groupRules != _state.customerGroupPricingRules) {
        _groupRules = _state.customerGroupPricingRules;
        _groupList->resetRows(static_cast<int>(_groupRules.size()));
    } else {
        _groupList->refreshRows();  // category names and language
    }
    // Item names are looked up only when the campaigns differ, so other state changes do not start
    // a store read.
    if (_promotions != _state.promotions) {
        _promotions = _state.promotions;
        _promoList->resetRows(static_cast<int>(_promotions.size()));
        _lookUpItemNames();
    } else {
        _promoList->refreshRows();
    }
}

// Finds the item ids that campaigns use but neither the loaded items nor earlier lookups can name,
// and reads them in one request. Until the answer arrives, _itemName gives "Unknown" for them.
void PricingRulesScreen::_lookUpItemNames() {
    QSet<qint64> loaded;
    for (const Item& item : _state.items) {
        if (item.id) loaded.insert(*item.id);
    }
    QList<qint64> missing;
    for (const PromoCampaignRule& p : _promotions) {
        for (const std::optional<qint64>& id : {p.item_id_buy, p.item_id_get}) {
            // The last test keeps the list free of duplicates: a campaign that buys and gives item
            // 7 asks for it once.
            if (id && !loaded.contains(*id) && !_storedItemNames.contains(*id) &&
                !missing.contains(*id)) {
                missing.append(*id);
            }
        }
    }
    // With every id already known there is nothing to read, and the worker is left alone.
    if (missing.isEmpty()) return;
    // The worker gets its own copy of the ids, so it does not touch the screen's members. Names
    // are stored in the second lambda, once the read has ended.
    onFinished(_state.onStoreWorker(
                   [missing] { return DatabaseHelper::instance().getItemsByIds(missing); }),
               this, [this](const QFuture<QList<Item>>& done) {
                   try {
                       // result() rethrows a failure of the read, which the handler below logs
                       // without disturbing the list.
                       for (const Item& item : done.result()) {
                           if (item.id) _storedItemNames.insert(*item.id, item.name);
                       }
                   } catch (const std::exception& e) {
                       qWarning().noquote() << "Error loading campaign items: " + Kit::errorText(e);
                   }
                   // Redraws after a failure too. An id the store did not return stays out of
                   // _storedItemNames, so it is asked for again the next time the campaigns
                   // change.
                   _promoList->refreshRows();
               });
}

// Looks in the loaded items first, so a name in the current state wins over one read earlier from
// the store.
QString PricingRulesScreen::_itemName(std::optional<qint64> id) const {
    if (id) {
        for (const Item& item : _state.items) {
            if (item.id == id) return item.name;
        }
        if (const auto it = _storedItemNames.constFind(*id); it != _storedItemNames.cend()) {
            return *it;
        }
    }
    // The campaign dialog compares with this exact text to tell that no name was found, so the two
    // must change together.
    return QStringLiteral("Unknown");
}

QString PricingRulesScreen::_categoryName(std::optional<qint64> id) const {
    if (id) {
        for (const Category& c : _state.categories) {
            // Compares two optionals. As id is set here, a category without an id cannot match it.
            if (c.id == id) return c.name;
        }
    }
    return QStringLiteral("Unknown");
}

// Shared by both tables. A success shows nothing, and an exception from the deletion appears as an
// error message on this screen.
void PricingRulesScreen::_delete(QFuture<void> deletion) {
    onFinished(deletion, this, [this](QFuture<void> done) {
        try {
            // The future has already ended, so this does not block; it is called because it
            // rethrows the exception the future holds.
            done.waitForFinished();
        } catch (const std::exception& e) {
            MessageBar::show(this, Kit::errorText(e), Theme::error());
        }
    });
}

void PricingRulesScreen::_reloadSoon() {
    AppState* s = &_state;
    // The screen is the context of the timer, so the refresh is dropped if the screen is destroyed
    // during the delay.
    QTimer::singleShot(kReloadDelayMs, this, [s] { s->refreshData(); });
}

QString PricingRulesScreen::groupRuleTitle(const CustomerGroupPriceRule& rule) const {
    return _pick(QStringLiteral("Group"), QStringLiteral("فئة")) + QStringLiteral(": ") +
           rule.customer_group;
}

QString PricingRulesScreen::groupRuleSubtitle(const CustomerGroupPriceRule& rule) const {
    // A markup rule is described by its percentage alone, since the dialog stores a category only
    // for flat discounts.
    if (rule.rule_type == kMarkup) {
        const QString p = SF::plainNumber(rule.markup_percent);
        return _pick(QStringLiteral("Cost Price + ") + p + QStringLiteral("% Markup"),
                     QStringLiteral("تكلفت الشراء + ") + p + QStringLiteral("% هامش ربح"));
    }
    QString category = _pick(QStringLiteral("All Categories"), QStringLiteral("الكل"));
    // A rule without a category applies to all of them and keeps the text chosen above.
    if (rule.category_id) {
        category = QStringLiteral("All / الكل");
        for (const Category& c : _state.categories) {
            if (c.id == rule.category_id) category = c.name;
        }
    }
    const QString p = SF::plainNumber(rule.discount_percent);
    return _pick(QStringLiteral("Flat ") + p + QStringLiteral("% Discount on ") + category,
                 QStringLiteral("خصم ") + p + QStringLiteral("% على تصنيف ") + category);
}

QString PricingRulesScreen::promoTypeLine(const PromoCampaignRule& rule) const {
    if (rule.promo_type == kBogoFree) {
        return _pick(QStringLiteral("Buy X Get Y Free"),
                     QStringLiteral("اشترِ قطعة واحصل على الأخرى مجاناً"));
    }
    if (rule.promo_type == kBogoHalf) {
        return _pick(QStringLiteral("Buy X Get Y Discounted"),
                     QStringLiteral("اشترِ قطعة واحصل على الأخرى بنصف السعر"));
    }
    if (rule.promo_type == kPackage) {
        return _pick(QStringLiteral("Mix & Match Category Package"),
                     QStringLiteral("حزمة حسم تصنيف (مزيج ومطابقة)"));
    }
    // A type none of the branches knows yields an empty line rather than a wrong description.
    return QString();
}

// Writes the rule out as a sentence, for example "Buy 2 of Tea, Get 1 of Cup Free". The two buy
// and get types share the sentence and differ only in its ending.
QString PricingRulesScreen::promoDescription(const PromoCampaignRule& p) const {
    const QString buy = _itemName(p.item_id_buy);
    const QString get = _itemName(p.item_id_get);
    // Quantities whole when they are (2, not 2.0).
    const QString qb = SF::quantity(p.qty_buy);
    const QString qg = SF::quantity(p.qty_get);
    if (p.promo_type == kBogoFree || p.promo_type == kBogoHalf) {
        const QString en = QStringLiteral("Buy ") + qb + QStringLiteral(" of ") + buy +
                           QStringLiteral(", Get ") + qg + QStringLiteral(" of ") + get;
        const QString ar = QStringLiteral("اشترِ ") + qb + QStringLiteral(" من ") + buy +
                           QStringLiteral(" واحصل على ") + qg + QStringLiteral(" من ") + get;
        if (p.promo_type == kBogoFree) {
            return _pick(en + QStringLiteral(" Free"), ar + QStringLiteral(" مجاناً"));
        }
        // The percentage comes from the rule itself, so despite the type's name the reward can be
        // any discount the dialog accepts, not only half price.
        const QString d = SF::plainNumber(p.discount_percent_get);
        return _pick(en + QStringLiteral(" at ") + d + QStringLiteral("% Off"),
                     ar + QStringLiteral(" بخصم ") + d + u'%');
    }
    // A package uses the category fields and ignores the item names resolved above. The price is
    // for the whole set, so 3 items at 50 means 50 together and not 50 each.
    if (p.promo_type == kPackage) {
        const QString qty = SF::quantity(p.category_qty);
        const QString price = SF::plainNumber(p.category_price);
        const QString category = _categoryName(p.category_id);
        return _pick(QStringLiteral("Select any ") + qty + QStringLiteral(" items from Category ") +
                         category + QStringLiteral(" for ") + price + QStringLiteral(" AED total"),
                     QStringLiteral("اختر أي ") + qty + QStringLiteral(" قطع من تصنيف ") +
                         category + QStringLiteral(" بسعر ") + price +
                         QStringLiteral(" درهم إجمالي"));
    }
    return QString();
}

// Dates and times are printed as the stored texts, without parsing, so a malformed value shows up
// as it is.
QString PricingRulesScreen::promoSchedule(const PromoCampaignRule& p) {
    return QStringLiteral("Schedule: ") + p.start_date + QStringLiteral(" to ") + p.end_date +
           QStringLiteral(" (") + p.start_time + u'-' + p.end_time +
           QStringLiteral(") | Priority: ") + QString::number(p.priority);
}

// ---- Dialogs ----------------------------------------------------------------------------------

FormDialog* PricingRulesScreen::_showAddGroupRuleDialog(
    const std::optional<CustomerGroupPriceRule>& rule) {
    auto* dialog = new FormDialog(this,
                                  rule ? _pick(QStringLiteral("Edit Customer Group Rule"),
                                               QStringLiteral("تعديل قاعدة فئة عملاء"))
                                       : _pick(QStringLiteral("Add Customer Group Rule"),
                                               QStringLiteral("إضافة قاعدة فئة عملاء")),
                                  _pick(QStringLiteral("Save"), QStringLiteral("حفظ")),
                                  _pick(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), {});
    dialog->setObjectName(QStringLiteral("GroupRuleDialog"));
    auto* group =
        new ChoiceField(_pick(QStringLiteral("Customer Group"), QStringLiteral("فئة العميل")),
                        QStringLiteral("groupRuleGroup"));
    group->setEntries({{QStringLiteral("VIP"), QStringLiteral("VIP")},
                       {QStringLiteral("Wholesale"), QStringLiteral("Wholesale")},
                       {QStringLiteral("Distributor"), QStringLiteral("Distributor")}});
    // A new rule starts as a Wholesale markup; an existing one starts from its own values.
    group->setValue(rule ? rule->customer_group : QStringLiteral("Wholesale"));
    auto* type = new ChoiceField(_pick(QStringLiteral("Rule Type"), QStringLiteral("نوع القاعدة")),
                                 QStringLiteral("groupRuleType"));
    type->setEntries(
        {{_pick(QStringLiteral("Markup on Cost"), QStringLiteral("هامش ربح على التكلفة")), kMarkup},
         {_pick(QStringLiteral("Flat Category Discount"), QStringLiteral("خصم ثابت على تصنيف")),
          kFlat}});
    type->setValue(rule ? rule->rule_type : kMarkup);
    auto* percent = new NumberField(QString(), QStringLiteral("groupRulePercent"));
    // One field serves both rule types, so it is filled from whichever percentage the stored type
    // uses. For a new rule it stays empty.
    if (rule) {
        percent->setValue(rule->rule_type == kMarkup ? rule->markup_percent
                                                     : rule->discount_percent);
    }
    auto* category = new ChoiceField(_pick(QStringLiteral("Category (Optional, blank for all)"),
                                           QStringLiteral("التصنيف (اختياري، فارغ للكل)")),
                                     QStringLiteral("groupRuleCategory"));
    // The first entry carries an invalid QVariant to stand for all categories, and the save leaves
    // category_id unset when it finds it.
    QList<std::pair<QString, QVariant>> categories{
        {_pick(QStringLiteral("All Categories"), QStringLiteral("جميع التصنيفات")), QVariant()}};
    for (const Category& c : _state.categories) {
        categories.append({c.name, QVariant::fromValue(c.id.value_or(0))});
    }
    category->setEntries(categories);
    if (rule && rule->category_id) {
        category->setValue(QVariant::fromValue(*rule->category_id));
    } else {
        // Entry 0 is "All Categories". It is selected by position because it has no value to
        // search for.
        category->combo()->setCurrentIndex(0);
    }
    // Anything but the flat discount counts as markup, including no choice at all. The caption,
    // the visibility of the category and the save all use this test, so what is shown agrees with
    // what is stored.
    const auto isMarkup = [type] {
        const auto v = type->value();
        return !v || v->toString() != kFlat;
    };
    auto arrange = [this, isMarkup, percent, category] {
        percent->setCaption(
            isMarkup()
                ? _pick(QStringLiteral("Markup Percent (%)"), QStringLiteral("نسبة هامش الربح (%)"))
                : _pick(QStringLiteral("Discount Percent (%)"), QStringLiteral("نسبة الخصم (%)")));
        category->setVisible(!isMarkup());
    };
    connect(type->combo(), &QComboBox::currentIndexChanged, dialog, arrange);
    // The type was set before the signal was connected, so the first caption and visibility are
    // arranged by hand.
    arrange();
    for (QWidget* w : std::initializer_list<QWidget*>{group, type, percent, category}) {
        dialog->body()->addWidget(w);
    }

    AppState* s = &_state;
    // The lambda runs after this function has returned, so it holds its own copy of rule; the
    // parameter can refer to a temporary made from a table row.
    dialog->setAction(
        [this, s, dialog, group, percent, category, isMarkup, rule]() -> QFuture<void> {
            // Empty reads as 0; text that is no number is refused rather than stored as 0.
            double value = 0.0;
            if (!percent->text().trimmed().isEmpty()) {
                const std::optional<double> read = percent->value();
                if (!read) {
                    dialog->refuse(_pick(QStringLiteral("The percentage must be a number"),
                                         QStringLiteral("النسبة يجب أن تكون رقماً")));
                    // A default-constructed QFuture is a cancelled one, so a refused input ends
                    // here with no write started.
                    return {};
                }
                value = *read;
            }
            const bool markup = isMarkup();
            // A markup has a lower limit only: 250 passes and -5 is refused. A discount may be
            // anything from 0 to 100, both included.
            if (markup && value < 0) {
                dialog->refuse(_pick(QStringLiteral("The markup cannot be negative"),
                                     QStringLiteral("هامش الربح لا يمكن أن يكون سالباً")));
                return {};
            }
            if (!markup && (value < 0 || value > 100)) {
                dialog->refuse(_pick(QStringLiteral("The discount must be between 0 and 100"),
                                     QStringLiteral("الخصم يجب أن يكون بين 0 و 100")));
                return {};
            }
            const std::optional<QVariant> g = group->value();
            // The rule is built anew and only the id is taken from the old one, so nothing left
            // from the earlier type survives an edit.
            CustomerGroupPriceRule next(g ? g->toString() : QStringLiteral("Wholesale"),
                                        markup ? kMarkup : kFlat);
            if (rule) next.id = rule->id;
            // The percentage of the other type is cleared: turning a 20 markup into a 10 discount
            // stores markup 0 and discount 10.
            next.markup_percent = markup ? value : 0.0;
            next.discount_percent = markup ? 0.0 : value;
            // The category field is hidden for a markup, so a choice made there before switching
            // the type is not stored.
            if (!markup) {
                const std::optional<QVariant> c = category->value();
                if (c && c->isValid() && !c->isNull()) next.category_id = c->toLongLong();
            }
            // An edit goes to the update with the id copied above, a new rule to the save without
            // one.
            return rule ? s->updateCustomerGroupPricingRuleNoNotify(next)
                        : s->saveCustomerGroupPricingRuleNoNotify(next);
        });
    connect(dialog, &FormDialog::done, this, &PricingRulesScreen::_reloadSoon);
    dialog->open();
    return dialog;
}

// Builds the fields of all three campaign types at once and shows those the chosen type needs.
// Values typed into hidden fields stay there, so switching the type back brings them up again.
FormDialog* PricingRulesScreen::_showAddPromoDialog(const std::optional<PromoCampaignRule>& rule) {
    auto* dialog = new FormDialog(this,
                                  rule ? _pick(QStringLiteral("Edit Promotional Campaign"),
                                               QStringLiteral("تعديل الحملة الترويجية"))
                                       : _pick(QStringLiteral("Create Promotional Campaign"),
                                               QStringLiteral("إنشاء حملة ترويجية")),
                                  _pick(QStringLiteral("Save"), QStringLiteral("حفظ")),
                                  _pick(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), {},
                                  Kit::ButtonVariant::Primary, 560);
    dialog->setObjectName(QStringLiteral("PromoDialog"));

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);
    auto* name =
        new TextField(_pick(QStringLiteral("Campaign Name *"), QStringLiteral("اسم الحملة")),
                      QStringLiteral("promoName"));
    auto* type = new ChoiceField(_pick(QStringLiteral("Promo Type"), QStringLiteral("نوع العرض")),
                                 QStringLiteral("promoType"));
    type->setEntries(
        {{_pick(QStringLiteral("Buy X Get Y Free"), QStringLiteral("اشترِ X واحصل على Y مجاناً")),
          kBogoFree},
         {_pick(QStringLiteral("Buy X Get Y with Discount %"),
                QStringLiteral("اشترِ X واحصل على Y بخصم %")),
          kBogoHalf},
         {_pick(QStringLiteral("Mix & Match Category Package"),
                QStringLiteral("حزمة تصنيف (مزيج ومطابقة)")),
          kPackage}});
    // A campaign stores plain item ids, so the pickers leave out packings and show the name alone.
    // Both pickers share this configuration.
    const StorePicker::Config itemsOnly{.withPackings = false,
                                        .itemLabel = [](const Item& i) { return i.name; }};
    auto* buyItem = new StorePicker(
        _state, _pick(QStringLiteral("Buy Item"), QStringLiteral("اشترِ سلعة")), itemsOnly);
    buyItem->lineEdit()->setObjectName(QStringLiteral("promoBuyItem"));
    auto* buyQty = new NumberField(
        _pick(QStringLiteral("Required Buy Qty"), QStringLiteral("الكمية المطلوبة للشراء")),
        QStringLiteral("promoBuyQty"));
    auto* getItem = new StorePicker(
        _state, _pick(QStringLiteral("Get Item"), QStringLiteral("احصل على سلعة")), itemsOnly);
    getItem->lineEdit()->setObjectName(QStringLiteral("promoGetItem"));
    auto* getQty = new NumberField(
        _pick(QStringLiteral("Rewarded Get Qty"), QStringLiteral("الكمية الممنوحة مجاناً/مخصومة")),
        QStringLiteral("promoGetQty"));
    auto* discount = new NumberField(_pick(QStringLiteral("Get Item Discount (%)"),
                                           QStringLiteral("نسبة خصم السلعة الممنوحة (%)")),
                                     QStringLiteral("promoDiscount"));
    auto* category =
        new ChoiceField(_pick(QStringLiteral("Target Category"), QStringLiteral("التصنيف المطبق")),
                        QStringLiteral("promoCategory"));
    // There is no entry for all categories here, unlike in the group rule dialog, because a
    // package is refused without a category.
    QList<std::pair<QString, QVariant>> categories;
    for (const Category& c : _state.categories) {
        categories.append({c.name, QVariant::fromValue(c.id.value_or(0))});
    }
    category->setEntries(categories);
    auto* packageQty = new NumberField(
        _pick(QStringLiteral("Package Total Items Qty"), QStringLiteral("عدد حبات الحزمة")),
        QStringLiteral("promoPackageQty"));
    auto* packagePrice = new NumberField(_pick(QStringLiteral("Total Package Price (AED)"),
                                               QStringLiteral("السعر الإجمالي للحزمة (درهم)")),
                                         QStringLiteral("promoPackagePrice"));
    auto* startDate = new TextField(
        _pick(QStringLiteral("Start Date (YYYY-MM-DD)"), QStringLiteral("تاريخ البدء")),
        QStringLiteral("promoStartDate"));
    auto* endDate = new TextField(
        _pick(QStringLiteral("End Date (YYYY-MM-DD)"), QStringLiteral("تاريخ الانتهاء")),
        QStringLiteral("promoEndDate"));
    auto* startTime =
        new TextField(_pick(QStringLiteral("Start Time (HH:mm:ss)"), QStringLiteral("وقت البدء")),
                      QStringLiteral("promoStartTime"));
    auto* endTime =
        new TextField(_pick(QStringLiteral("End Time (HH:mm:ss)"), QStringLiteral("وقت الانتهاء")),
                      QStringLiteral("promoEndTime"));
    auto* priority = new TextField(
        _pick(QStringLiteral("Priority (higher executes first)"), QStringLiteral("الأولوية")),
        QStringLiteral("promoPriority"));
    // The hint only suggests a keyboard to input methods and does not filter what is typed, so the
    // text is parsed again on save.
    priority->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* exclusive =
        new QCheckBox(_pick(QStringLiteral("Exclusive Rule"), QStringLiteral("حصري")));
    exclusive->setObjectName(QStringLiteral("promoExclusive"));

    // The initial values: stored numbers in their plain form, so an edit that touches nothing
    // stores what it read.
    const std::optional<Item> firstItem =
        _state.items.isEmpty() ? std::nullopt : std::optional<Item>(_state.items.first());
    // Chooses what a picker starts with: the rule's own item if it has one, otherwise the first
    // loaded item, otherwise nothing. firstItem is captured by reference, so this lambda must not
    // be kept beyond the function.
    auto pickerValue = [this,
                        &firstItem](std::optional<qint64> id) -> std::optional<StorePickerOption> {
        if (id) {
            const QString known = _itemName(id);
            // An id without a known name is still selected, as "Item #42" for id 42, so saving the
            // campaign keeps its item instead of replacing it.
            return itemOption(*id,
                              known == u"Unknown" ? QStringLiteral("Item #%1").arg(*id) : known);
        }
        if (firstItem && firstItem->id) return itemOption(*firstItem->id, firstItem->name);
        return std::nullopt;
    };
    const QDateTime now = QDateTime::currentDateTime();
    name->setText(rule ? rule->name : QString());
    type->setValue(rule ? rule->promo_type : kBogoFree);
    // If the stored type matches no entry and leaves the field without a value, the campaign is
    // treated as buy and get free.
    if (!type->value()) type->setValue(kBogoFree);
    buyItem->setSelection(pickerValue(rule ? rule->item_id_buy : std::nullopt));
    getItem->setSelection(pickerValue(rule ? rule->item_id_get : std::nullopt));
    if (rule) {
        buyQty->setValue(rule->qty_buy);
        getQty->setValue(rule->qty_get);
        discount->setValue(rule->discount_percent_get);
        packageQty->setValue(rule->category_qty);
        packagePrice->setValue(rule->category_price);
    } else {
        // A new campaign starts as buy 1, get 1 with the whole price off. The package size is
        // filled in as well, ready for a switch to that type.
        buyQty->setText(QStringLiteral("1"));
        getQty->setText(QStringLiteral("1"));
        discount->setText(QStringLiteral("100"));
        packageQty->setText(QStringLiteral("3"));
    }
    if (rule && rule->category_id) {
        category->setValue(QVariant::fromValue(*rule->category_id));
    } else if (!categories.isEmpty()) {
        // With categories loaded, the first one is preselected; with none, the field stays without
        // a choice.
        category->combo()->setCurrentIndex(0);
    }
    startDate->setText(rule ? rule->start_date : now.date().toString(QStringLiteral("yyyy-MM-dd")));
    // 2592000 seconds are 30 days of 86400, so a campaign begun at noon on 2025-03-01 is offered
    // 2025-03-31 as its end.
    endDate->setText(rule ? rule->end_date
                          : now.addSecs(2592000).date().toString(QStringLiteral("yyyy-MM-dd")));
    // The default times span the whole day, from the first second to the last.
    startTime->setText(rule ? rule->start_time : QStringLiteral("00:00:00"));
    endTime->setText(rule ? rule->end_time : QStringLiteral("23:59:59"));
    priority->setText(rule ? QString::number(rule->priority) : QStringLiteral("1"));
    exclusive->setChecked(rule && rule->is_exclusive);

    // The fields are grouped into two containers so that one call shows or hides all that belong
    // to a type. Both groups sit in the same form, between the type and the schedule.
    auto* bogo = new QWidget;
    auto* bogoColumn = new QVBoxLayout(bogo);
    bogoColumn->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{buyItem, buyQty, getItem, getQty, discount}) {
        bogoColumn->addWidget(w);
    }
    auto* package = new QWidget;
    auto* packageColumn = new QVBoxLayout(package);
    packageColumn->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{category, packageQty, packagePrice}) {
        packageColumn->addWidget(w);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             name, type, bogo, package, Kit::divider(), row({startDate, endDate}),
             row({startTime, endTime}), row({priority, exclusive})}) {
        column->addWidget(w);
    }
    // Falls back to buy and get free when nothing is chosen. The arrangement and the save both use
    // it, so the fields checked are those on view.
    auto typeOf = [type] {
        const auto v = type->value();
        return v ? v->toString() : kBogoFree;
    };
    auto arrange = [typeOf, bogo, package, discount] {
        const QString t = typeOf();
        bogo->setVisible(t != kPackage);
        package->setVisible(t == kPackage);
        // The discount field lies inside the buy and get container, so a package hides it along
        // with the rest. For a free reward it is hidden alone, since the save then fixes the
        // discount at 100.
        discount->setVisible(t == kBogoHalf);
    };
    connect(type->combo(), &QComboBox::currentIndexChanged, dialog, arrange);
    arrange();

    auto* scroll = new QScrollArea;
    // The form follows the width of the scroll area, so only vertical scrolling is needed and the
    // horizontal bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the form. The form's layout has to be in place by now,
    // because a layout added after setWidget would leave the form invisible.
    scroll->setWidget(form);
    scroll->setMinimumHeight(420);
    dialog->body()->addWidget(scroll);

    AppState* s = &_state;
    // Everything is captured by value, as the action runs after this function has returned: widget
    // pointers, the typeOf lambda and a copy of the rule. The checks run in order, and the first
    // that fails shows its message and ends the attempt.
    dialog->setAction([=, this]() -> QFuture<void> {
        // Captures by reference, which holds because it is only called while the action itself is
        // running.
        auto refuse = [&](const QString& en, const QString& ar) -> QFuture<void> {
            dialog->refuse(_pick(en, ar));
            return {};
        };
        const QString campaign = name->trimmed();
        if (campaign.isEmpty()) {
            return refuse(QStringLiteral("The campaign needs a name"),
                          QStringLiteral("اسم الحملة مطلوب"));
        }
        if (!isDateText(startDate->text()) || !isDateText(endDate->text())) {
            return refuse(QStringLiteral("Dates are written YYYY-MM-DD, as 2025-03-01"),
                          QStringLiteral("يكتب التاريخ بالشكل YYYY-MM-DD مثل 2025-03-01"));
        }
        if (!isTimeText(startTime->text()) || !isTimeText(endTime->text())) {
            return refuse(QStringLiteral("Times are written HH:mm:ss, as 08:30:00"),
                          QStringLiteral("يكتب الوقت بالشكل HH:mm:ss مثل 08:30:00"));
        }
        // Both are compared as text by the pricing engine, so an end before the start
        // would never let the campaign run.
        if (endDate->text() < startDate->text() || endTime->text() < startTime->text()) {
            // Dates and times are tested separately, so 22:00:00 to 02:00:00 is refused even when
            // the end date is later. Equal values pass, which allows a campaign of a single day.
            return refuse(QStringLiteral("The end cannot come before the start"),
                          QStringLiteral("لا يمكن أن تسبق النهاية البداية"));
        }
        const QString t = typeOf();
        // As with group rules, a fresh object takes over only the old id; the rest comes from the
        // form or is set below for the type.
        PromoCampaignRule next(campaign, t, startDate->text(), endDate->text());
        if (rule) next.id = rule->id;
        next.start_time = startTime->text();
        next.end_time = endTime->text();
        bool wholeNumber = false;
        const qint64 p = priority->text().trimmed().toLongLong(&wholeNumber);
        // A priority that is no whole number is replaced by 1 without a message: "5" gives 5,
        // while an empty text or "1.5" gives 1. Negative whole numbers are kept.
        next.priority = wholeNumber ? p : 1;
        next.is_exclusive = exclusive->isChecked();
        if (t == kPackage) {
            // A package does not use the buy and get fields, so they receive fixed neutral values
            // and the item ids stay unset, whatever the hidden fields hold.
            next.qty_buy = 1.0;
            next.qty_get = 1.0;
            next.discount_percent_get = 0.0;
            const std::optional<QVariant> c = category->value();
            // Without a choice category_id stays unset, and the test below refuses the package.
            if (c) next.category_id = c->toLongLong();
            next.category_qty = packageQty->valueOr(0.0);
            next.category_price = packagePrice->valueOr(0.0);
            if (!next.category_id || next.category_qty <= 0) {
                return refuse(QStringLiteral("A package needs its category and its size above 0"),
                              QStringLiteral("الحزمة تحتاج إلى تصنيف وعدد حبات أكبر من 0"));
            }
            // Only a price below 0 is refused here; 0 itself passes.
            if (next.category_price < 0) {
                return refuse(QStringLiteral("The package price cannot be negative"),
                              QStringLiteral("سعر الحزمة لا يمكن أن يكون سالباً"));
            }
        } else {
            // The ids stay empty when a picker holds no usable selection. category_id is not set
            // on this path, so a campaign changed from a package loses its category.
            next.item_id_buy = itemIdOf(buyItem->selection());
            next.item_id_get = itemIdOf(getItem->selection());
            next.qty_buy = buyQty->valueOr(1.0);
            next.qty_get = getQty->valueOr(1.0);
            // The field counts only for the discounted type. If 50 was typed and the type was then
            // switched to free, 100 is stored.
            next.discount_percent_get = t == kBogoHalf ? discount->valueOr(100.0) : 100.0;
            next.category_qty = 0.0;
            next.category_price = 0.0;
            if (!next.item_id_buy || !next.item_id_get) {
                return refuse(QStringLiteral("Choose both the buy item and the get item"),
                              QStringLiteral("اختر سلعة الشراء والسلعة الممنوحة"));
            }
            // Fractions such as 0.5 pass; only 0 and below are refused.
            if (next.qty_buy <= 0 || next.qty_get <= 0) {
                return refuse(QStringLiteral("Quantities must be above 0"),
                              QStringLiteral("الكميات يجب أن تكون أكبر من 0"));
            }
            // This can refuse only the discounted type, as a free reward has been fixed at 100
            // above.
            if (next.discount_percent_get < 0 || next.discount_percent_get > 100) {
                return refuse(QStringLiteral("The discount must be between 0 and 100"),
                              QStringLiteral("الخصم يجب أن يكون بين 0 و 100"));
            }
        }
        // Reached only when the checks for the chosen type have passed. The presence of the old
        // rule decides between update and save, matching the id copied earlier.
        return rule ? s->updatePromoCampaignRuleNoNotify(next)
                    : s->savePromoCampaignRuleNoNotify(next);
    });
    // The lists are not changed by the dialog itself; they follow once the delayed refresh updates
    // AppState and _redraw sees the difference.
    connect(dialog, &FormDialog::done, this, &PricingRulesScreen::_reloadSoon);
    dialog->open();
    name->edit()->setFocus();
    return dialog;
}
