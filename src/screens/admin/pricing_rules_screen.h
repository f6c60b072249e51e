#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QWidget>
#include <optional>

#include "models/pricing_rules.h"

class AppState;
class DataTable;
class FormDialog;
class QTabWidget;

// The pricing rules a manager keeps beside the catalogue's quantity tiers: the customer-group
// rules (first tab) and the promotion campaigns (second tab), each listed with an edit and a
// delete button and added or edited in a dialog. The store refuses the writes of any role
// but "Super Admin" and "Manager", whatever the navigation offers.
class PricingRulesScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kReloadDelayMs = 100;

    explicit PricingRulesScreen(AppState& state, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return _tabs; }
    DataTable* groupList() const { return _groupList; }
    DataTable* promoList() const { return _promoList; }
    const QList<CustomerGroupPriceRule>& shownGroupRules() const { return _groupRules; }
    const QList<PromoCampaignRule>& shownPromotions() const { return _promotions; }

    // The texts of a rule's row, in the configured language.
    QString groupRuleTitle(const CustomerGroupPriceRule& rule) const;
    QString groupRuleSubtitle(const CustomerGroupPriceRule& rule) const;
    QString promoTypeLine(const PromoCampaignRule& rule) const;
    QString promoDescription(const PromoCampaignRule& rule) const;
    static QString promoSchedule(const PromoCampaignRule& rule);

    FormDialog* _showAddGroupRuleDialog(const std::optional<CustomerGroupPriceRule>& rule);
    FormDialog* _showAddPromoDialog(const std::optional<PromoCampaignRule>& rule);

private:
    QWidget* _buildCustomerGroupTab();
    QWidget* _buildPromotionsTab();
    void _redraw();
    void _delete(QFuture<void> deletion);
    // Once a dialog's save has been stored: the lists are read again a moment later.
    void _reloadSoon();
    // The names of the items the campaigns name: the loaded ones, then the store's for the
    // ones not loaded yet.
    void _lookUpItemNames();
    QString _itemName(std::optional<qint64> id) const;
    QString _categoryName(std::optional<qint64> id) const;
    QString _pick(const QString& en, const QString& ar) const;

    AppState& _state;
    QList<CustomerGroupPriceRule> _groupRules;
    QList<PromoCampaignRule> _promotions;
    QHash<qint64, QString> _storedItemNames;
    QTabWidget* _tabs;
    DataTable* _groupList = nullptr;
    DataTable* _promoList = nullptr;
};
