#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "catalogue_filter.h"
#include "models/addon.h"
#include "models/category.h"
#include "models/item.h"

class AppState;
class DataTable;
class QComboBox;
class QLineEdit;
class QPushButton;
class InnerPages;
class QTabWidget;

// The catalogue screen: categories, items and add-ons in three tabs, each a table with its
// add button and row actions, and the dialogs that edit them. It shows the state's cached
// lists (the items loaded so far) and writes through the state's actions; a failed write is
// reported on the message bar. A new visit (the screen shown again) starts from the first
// values: the first tab, no search, all categories, 30 items.
class MenuManagement : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageSize = 30;

    explicit MenuManagement(AppState& state, QWidget* parent = nullptr);

    // The screen's own state.
    QString itemSearchText;
    std::optional<qint64> itemCategoryFilter;
    int itemDisplayLimit = kPageSize;
    QString categorySearchText;

    // Dialog openers (a record to edit, or none for a new one).
    void _showItemDialog(const std::optional<Item>& item);
    void _showCategoryDialog(const std::optional<Category>& category);
    void _showAddonDialog(const std::optional<Addon>& addon);
    void _showPackingDialog(const Item& item);
    void _showTieredPricingDialog(const Item& item);
    void _showPrintLabelDialog(const Item& item);

    // Back to the first values, as on a new visit.
    void resetView();

    QTabWidget* tabs() const { return _tabs; }
    DataTable* itemsTable() const { return _itemsTable; }
    DataTable* categoriesTable() const { return _categoriesTable; }
    DataTable* addonsTable() const { return _addonsTable; }
    QLineEdit* itemSearchField() const { return _itemSearch; }
    QComboBox* categoryFilterBox() const { return _categoryBox; }
    QLineEdit* categorySearchField() const { return _categorySearch; }
    QPushButton* loadMoreButton() const { return _loadMore; }
    QPushButton* importButton() const { return _import; }
    // The item on row `row` of the items table, and how many rows it shows.
    const Item& shownItem(int row) const { return _shownItems.at(row); }
    int shownItemCount() const { return static_cast<int>(_shownItems.size()); }
    // The page pushed by "Import Products", or nullptr.
    QWidget* importPage() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildCategoriesTab();
    QWidget* _buildItemsTab();
    QWidget* _buildAddonsTab();
    void _onStateChanged();
    void _refreshTexts();
    void _refreshCategoryBox();
    void _refreshItems();
    void _refreshCategories();
    void _refreshAddons();
    void _deleteItem(const Item& item);
    void _deleteCategory(const Category& category);
    void _askDeleteCategory(qint64 id, const QString& name, const QStringList& rules);
    void _deleteAddon(const Addon& addon);
    void _openImportPage();

    AppState& _state;
    CatalogueFilter _filter;
    QWidget* _main;
    InnerPages* _pages;
    QPushButton* _import;
    QTabWidget* _tabs;
    QLineEdit* _itemSearch;
    QComboBox* _categoryBox;
    QPushButton* _loadMore;
    QLineEdit* _categorySearch;
    DataTable* _itemsTable;
    DataTable* _categoriesTable;
    DataTable* _addonsTable;
    // What each table shows, copied from the state when it changes.
    QList<Item> _shownItems;
    QHash<qint64, QString> _categoryNames;
    QList<Category> _allCategories;
    QList<Category> _shownCategories;
    QList<Addon> _shownAddons;
    QString _language;
};
