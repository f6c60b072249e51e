/*
 * Shows the catalogue in three tabs of tables and starts the edits made from them. Each table
 * reads its cells by row number from a list kept here, a copy of what AppState held at the last
 * redraw after search and filter. A change in AppState or in a search field leads to a refresh
 * method, which builds the new list, compares it with the shown one and tells the table what
 * happened to its rows. The list has to be replaced before the table is told, because the cell
 * callbacks read it. Edits go to AppState, directly or through a dialog, and are not written into
 * the shown lists here.
 */
#include "menu_management.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include "category_addon_dialogs.h"
#include "inventory_ui.h"
#include "item_dialog.h"
#include "label_dialog.h"
#include "models/record_fields.h"
#include "packing_tier_dialogs.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "upload_menu_screen.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/field_combo.h"
#include "widgets/hex_color.h"
#include "widgets/icons.h"
#include "widgets/inner_pages.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

// Captions used by more than one table: the actions caption by all three, status and price by the
// items and the add-ons.
const QString kActions = QStringLiteral("Actions / الإجراءات");
const QString kStatus = QStringLiteral("Status / الحالة");
const QString kPrice = QStringLiteral("Price / السعر");

// The body of the "Import Products" page. The spreadsheet upload screen takes this place once
// it exists; until then the page says what it is.
QWidget* importProductsBody(AppState& state) {
    return new UploadMenuScreen(state);
}

// A filled circle of radius 16 in the category's colour with the white category symbol.
QPixmap categoryBadge(const QColor& color) {
    // Badges are kept by colour, so a table that redraws its rows paints each colour once and then
    // reuses the pixmap.
    static QHash<QRgb, QPixmap> cache;
    const auto found = cache.constFind(color.rgba());
    if (found != cache.constEnd()) return *found;
    const qreal dpr = qApp->devicePixelRatio();
    // The pixmap is sized in device pixels and the drawing in logical ones: at a ratio of 1.5 it
    // is 48 pixels wide, while the circle below still spans 0 to 32.
    QPixmap pm(qCeil(32 * dpr), qCeil(32 * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, 32, 32));
    // An 18-pixel symbol in a 32-pixel circle leaves 14, so an offset of 7 on both axes centres
    // it.
    p.drawPixmap(7, 7, Icons::pixmap(Icon::Category, Theme::ink(), 18));
    // Painting ends before the pixmap is copied into the cache, so the cached and the returned
    // pixmap can share the same finished pixels.
    p.end();
    cache.insert(color.rgba(), pm);
    return pm;
}

// The stretch in front of the button pushes it to the far end of the row. The row has no parent
// yet; it gets one when the caller adds it to a layout that belongs to a widget.
QWidget* addButtonRow(QPushButton* button) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(button);
    return row;
}

}  // namespace

// The tabs are built first, with empty tables, and filled at the end by the same _onStateChanged
// that later changes go through. The order matters: the refresh methods use the columns, the
// search fields and the category box that the _build methods set up.
MenuManagement::MenuManagement(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _main(new QWidget),
      _pages(new InnerPages(_main, this)),
      _import(
          Kit::button(QString(), Kit::ButtonVariant::Secondary, QStringLiteral("catalogueImport"))),
      _tabs(new QTabWidget),
      _itemSearch(new QLineEdit),
      _categoryBox(new FieldComboBox),
      _loadMore(Kit::button(QString(), Kit::ButtonVariant::Secondary,
                            QStringLiteral("catalogueLoadMore"))),
      _categorySearch(new QLineEdit),
      _itemsTable(new DataTable),
      _categoriesTable(new DataTable),
      _addonsTable(new DataTable) {
    setObjectName(QStringLiteral("MenuManagement"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_pages);

    auto* column = new QVBoxLayout(_main);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto* titleBar = new QHBoxLayout;
    auto* title = Kit::label(QStringLiteral("Products & Add-ons Control / التحكم بالمنتجات "
                                            "والإضافات"),
                             Kit::TextRole::Title, QStringLiteral("catalogueTitle"));
    title->setWordWrap(true);  // a narrow window breaks the title rather than growing
    titleBar->addWidget(title, 1);
    _import->setIcon(Icons::icon(Icon::Upload, Theme::ink()));
    connect(_import, &QPushButton::clicked, this, &MenuManagement::_openImportPage);
    titleBar->addWidget(_import);
    column->addLayout(titleBar);

    _tabs->setObjectName(QStringLiteral("catalogueTabs"));
    _tabs->setDocumentMode(true);
    _tabs->setUsesScrollButtons(true);
    _tabs->tabBar()->setExpanding(false);
    // Categories come first, at index 0, which is the tab resetView returns to.
    _tabs->addTab(_buildCategoriesTab(), QStringLiteral("Categories / التصنيفات"));
    _tabs->addTab(_buildItemsTab(), QStringLiteral("Items / الأصناف"));
    _tabs->addTab(_buildAddonsTab(), QStringLiteral("Add-ons / الإضافات"));
    column->addWidget(_tabs, 1);

    connect(&_state, &AppState::changed, this, &MenuManagement::_onStateChanged);
    _onStateChanged();
}

// ---- Tabs -------------------------------------------------------------------------------------

QWidget* MenuManagement::_buildItemsTab() {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);
    auto* add = Kit::button(QStringLiteral("Add Retail Item"), Kit::ButtonVariant::Primary,
                            QStringLiteral("catalogueAddItem"));
    add->setIcon(Icons::icon(Icon::Add, Theme::ink()));
    connect(add, &QPushButton::clicked, this, [this] { _showItemDialog(std::nullopt); });
    column->addWidget(addButtonRow(add));

    auto* filters = new QHBoxLayout;
    filters->setSpacing(10);
    _itemSearch->setObjectName(QStringLiteral("catalogueItemSearch"));
    _itemSearch->setClearButtonEnabled(true);
    _categoryBox->setObjectName(QStringLiteral("catalogueCategoryFilter"));
    filters->addWidget(_itemSearch, 3);
    filters->addWidget(_categoryBox, 2);
    column->addLayout(filters);
    // A new search starts again at the first page. Without resetting the limit, a list extended by
    // Load More would keep its length for the next search.
    connect(_itemSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        itemSearchText = text;
        itemDisplayLimit = kPageSize;
        _refreshItems();
    });
    // The signal activated comes from a choice by the user, not from setCurrentIndex. Refilling
    // the box or resetting the view therefore does not run this handler, and those places look
    // after the filter themselves.
    connect(_categoryBox, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _categoryBox->itemData(index);
        // The "All Categories" entry carries an invalid QVariant, which becomes an empty filter;
        // the other entries carry the category's id.
        itemCategoryFilter =
            id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::optional<qint64>();
        itemDisplayLimit = kPageSize;
        _refreshItems();
    });

    _itemsTable->setObjectName(QStringLiteral("catalogueItems"));
    // The SKU and price cells hold two lines of text, so the rows are set to a fixed, larger
    // height.
    _itemsTable->setRowHeight(58);
    // Returns the item by value. A row action thus works on its own copy, which stays valid when a
    // refresh replaces _shownItems while a dialog is open.
    auto itemAt = [this](int row) { return _shownItems.at(row); };
    const QColor red = Theme::error();
    const TableColumn actions = TableColumn::actionsColumn(
        kActions,
        {
            {Icon::Inventory, QStringLiteral("Manage Packings"), Theme::cyan(),
             [this, itemAt](int row) { _showPackingDialog(itemAt(row)); }},
            {Icon::Layers, QStringLiteral("Tiered Pricing"), Theme::violet(),
             [this, itemAt](int row) { _showTieredPricingDialog(itemAt(row)); }},
            {Icon::Barcode, QStringLiteral("Print Labels"), Theme::amber(),
             [this, itemAt](int row) { _showPrintLabelDialog(itemAt(row)); }},
            {Icon::Edit, QString(), Theme::primary(),
             [this, itemAt](int row) { _showItemDialog(itemAt(row)); }},
            {Icon::Bin, QString(), red, [this, itemAt](int row) { _deleteItem(itemAt(row)); }},
        });
    TableColumn name = TableColumn::textColumn(
        QStringLiteral("Name / الاسم"), 180, [this](int row) { return _shownItems.at(row).name; });
    name.bold = true;
    const TableColumn status = TableColumn::switchColumn(
        kStatus, 110, [this](int row) { return _shownItems.at(row).is_available; },
        [this](int row, bool on) {
            // Only the flag: whatever else changed meanwhile stays.
            inventory::reportFailure(
                this, _state.editMenuItemColumns(*_shownItems.at(row).id,
                                                 Row{{"is_available", fields::flag(on)}}));
        });
    // The category cell looks its name up in _categoryNames when it is read, and shows "Unknown"
    // for an id that is not in there. This is why _refreshCategories also refreshes this table
    // when the categories change, even if the items themselves are the same.
    _itemsTable->setColumns({
        actions,
        name,
        TableColumn::textColumn(QStringLiteral("Category / التصنيف"), 140,
                                [this](int row) {
                                    return _categoryNames.value(_shownItems.at(row).category_id,
                                                                QStringLiteral("Unknown"));
                                }),
        TableColumn::textColumn(QStringLiteral("SKU / Barcode"), 160,
                                [this](int row) {
                                    // Both codes are always given a line, so an item with neither
                                    // reads "SKU: N/A" over "BC: N/A". An empty SKU counts as
                                    // missing; for the barcode it is the unset optional that does.
                                    const Item& i = _shownItems.at(row);
                                    return QStringLiteral("SKU: ") +
                                           (i.sku.isEmpty() ? QStringLiteral("N/A") : i.sku) +
                                           QStringLiteral("\nBC: ") +
                                           i.barcode.value_or(QStringLiteral("N/A"));
                                }),
        TableColumn::numberColumn(
            QStringLiteral("Cost / التكلفة"), 110,
            [this](int row) { return StringFormatter::money(_shownItems.at(row).cost); }),
        TableColumn::numberColumn(kPrice, 110,
                                  [this](int row) {
                                      // The second line is the margin on the price, not the markup
                                      // on the cost: a price of 20 with a cost of 15 shows
                                      // (25.0%), as 5 / 20 * 100. An item with a price of 0 shows
                                      // (0.0%), since margin does not divide by it.
                                      const Item& i = _shownItems.at(row);
                                      return StringFormatter::money(i.price) +
                                             QStringLiteral("\n(") +
                                             QString::number(ItemDialog::margin(i.price, i.cost),
                                                             'f', 1) +
                                             QStringLiteral("%)");
                                  }),
        TableColumn::numberColumn(QStringLiteral("Stock / المخزون"), 110,
                                  [this](int row) {
                                      // Stock is shown with one decimal and the item's unit, so 12
                                      // reads "12.0" followed by the unit. This rounds the display
                                      // alone; the stored figure keeps its precision.
                                      const Item& i = _shownItems.at(row);
                                      return QString::number(i.stock, 'f', 1) + u' ' + i.unit;
                                  }),
        status,
    });
    column->addWidget(_itemsTable, 1);
    // Raising the limit leaves the rows already shown at the front of the new list, so
    // _refreshItems can append the new ones instead of resetting the table.
    connect(_loadMore, &QPushButton::clicked, this, [this] {
        itemDisplayLimit += kPageSize;
        _refreshItems();
    });
    column->addWidget(_loadMore, 0, Qt::AlignHCenter);
    return tab;
}

QWidget* MenuManagement::_buildCategoriesTab() {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);
    auto* add = Kit::button(QStringLiteral("Add Category"), Kit::ButtonVariant::Primary,
                            QStringLiteral("catalogueAddCategory"));
    add->setIcon(Icons::icon(Icon::Add, Theme::ink()));
    connect(add, &QPushButton::clicked, this, [this] { _showCategoryDialog(std::nullopt); });
    column->addWidget(addButtonRow(add));
    _categorySearch->setObjectName(QStringLiteral("catalogueCategorySearch"));
    _categorySearch->setPlaceholderText(
        QStringLiteral("Search Categories by Name... / بحث التصنيفات..."));
    _categorySearch->setClearButtonEnabled(true);
    // Unlike the item search there is no page limit to reset here: all matching categories are
    // listed.
    connect(_categorySearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        categorySearchText = text;
        _refreshCategories();
    });
    column->addWidget(_categorySearch);

    _categoriesTable->setObjectName(QStringLiteral("catalogueCategories"));
    // Matches the 32 logical pixels at which categoryBadge draws, so that the badge is not scaled
    // down.
    _categoriesTable->view()->setIconSize(QSize(32, 32));
    const TableColumn actions = TableColumn::actionsColumn(
        kActions, {{Icon::Edit, QString(), Theme::primary(),
                    [this](int row) { _showCategoryDialog(_shownCategories.at(row)); }},
                   {Icon::Bin, QString(), Theme::error(),
                    [this](int row) { _deleteCategory(_shownCategories.at(row)); }}});
    // The column has no text of its own. Its picture comes from the decoration callback, which
    // takes the colour from the shown category and so follows an edit of it at the next refresh.
    TableColumn icon =
        TableColumn::textColumn(QStringLiteral("Icon"), 70, [](int) { return QString(); });
    icon.decoration = [this](int row) {
        return categoryBadge(HexColor::fromHex(_shownCategories.at(row).color));
    };
    TableColumn name =
        TableColumn::textColumn(QStringLiteral("Category Name / اسم التصنيف"), 200,
                                [this](int row) { return _shownCategories.at(row).name; });
    name.bold = true;
    _categoriesTable->setColumns({
        actions,
        icon,
        name,
        TableColumn::textColumn(QStringLiteral("Details / التفاصيل"), 240,
                                [this](int row) {
                                    const Category& c = _shownCategories.at(row);
                                    return QStringLiteral("Icon: ") + c.icon +
                                           QStringLiteral(" | Color: #") + c.color;
                                }),
    });
    column->addWidget(_categoriesTable, 1);
    return tab;
}

// The add-ons have neither search nor paging, so _shownAddons is a plain copy of AppState's list
// and a row number is the same in both.
QWidget* MenuManagement::_buildAddonsTab() {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);
    auto* add = Kit::button(QStringLiteral("Add Addon"), Kit::ButtonVariant::Primary,
                            QStringLiteral("catalogueAddAddon"));
    add->setIcon(Icons::icon(Icon::Add, Theme::ink()));
    connect(add, &QPushButton::clicked, this, [this] { _showAddonDialog(std::nullopt); });
    column->addWidget(addButtonRow(add));

    _addonsTable->setObjectName(QStringLiteral("catalogueAddons"));
    _addonsTable->setEmptyText(QStringLiteral("No addons added"));
    const TableColumn actions = TableColumn::actionsColumn(
        kActions, {{Icon::Edit, QString(), Theme::primary(),
                    [this](int row) { _showAddonDialog(_shownAddons.at(row)); }},
                   {Icon::Bin, QString(), Theme::error(),
                    [this](int row) { _deleteAddon(_shownAddons.at(row)); }}});
    TableColumn name =
        TableColumn::textColumn(QStringLiteral("Add-on Name / اسم الإضافة"), 220,
                                [this](int row) { return _shownAddons.at(row).name; });
    name.bold = true;
    // As with the items, a flip of the switch sends the availability column by itself and leaves
    // the add-on's name and price alone.
    const TableColumn status = TableColumn::switchColumn(
        kStatus, 110, [this](int row) { return _shownAddons.at(row).is_available; },
        [this](int row, bool on) {
            inventory::reportFailure(
                this, _state.editMenuAddonColumns(*_shownAddons.at(row).id,
                                                  Row{{"is_available", fields::flag(on)}}));
        });
    _addonsTable->setColumns({
        actions,
        name,
        TableColumn::numberColumn(
            kPrice, 120,
            [this](int row) { return StringFormatter::money(_shownAddons.at(row).price); }),
        status,
    });
    column->addWidget(_addonsTable, 1);
    return tab;
}

// ---- Redraws ------------------------------------------------------------------------------------

void MenuManagement::_onStateChanged() {
    // Categories are refreshed before items, because the item rows take their category names from
    // the map that _refreshCategories fills. Each of the list methods compares before it touches
    // its table, so a change elsewhere in AppState costs comparisons but no redraw of the rows.
    _refreshTexts();
    _refreshCategories();
    _refreshItems();
    _refreshAddons();
}

void MenuManagement::_refreshTexts() {
    // The right to import is worked out on each change of state, ahead of the early return for an
    // unchanged language, since the user can change while the language does not. Without a user
    // the button is hidden. If the right goes while the import page is open, the page is left as
    // well.
    const bool mayImport = _state.currentUser &&
                           (_state.currentUser->isSuperAdmin() || _state.currentUser->isManager());
    _import->setVisible(mayImport);
    if (!mayImport) _pages->leave();
    const QString language = _state.language();
    // The texts below depend on the language alone, so they are set again when it differs from the
    // one last applied.
    if (language == _language) return;
    _language = language;
    _import->setText(
        Kit::pick(_state, QStringLiteral("Import Products"), QStringLiteral("استيراد المنتجات")));
    _itemSearch->setPlaceholderText(
        Kit::pick(_state, QStringLiteral("Search Items by Name, SKU, Barcode..."),
                  QStringLiteral("بحث بالاسم أو الباركود...")));
    _loadMore->setText(
        Kit::pick(_state, QStringLiteral("Load More"), QStringLiteral("تحميل المزيد")));
    // The box is still empty on the constructor's first call; _refreshCategoryBox then adds entry
    // 0 in the current language. Later a change of language has to rename that entry in place, as
    // the other entries are category names and need no translation.
    if (_categoryBox->count() > 0) {
        _categoryBox->setItemText(
            0, Kit::pick(_state, QStringLiteral("All Categories"), QStringLiteral("كل الفئات")));
    }
}

void MenuManagement::_refreshCategoryBox() {
    // Clearing drops the current choice along with the entries, so it is restored from
    // itemCategoryFilter afterwards. The filter is kept as an id rather than an index because the
    // same category can move to another position when the list changes.
    _categoryBox->clear();
    _categoryBox->addItem(
        Kit::pick(_state, QStringLiteral("All Categories"), QStringLiteral("كل الفئات")),
        QVariant());
    for (const Category& c : _allCategories) _categoryBox->addItem(c.name, QVariant(*c.id));
    const int index =
        itemCategoryFilter ? _categoryBox->findData(QVariant(*itemCategoryFilter)) : 0;
    _categoryBox->setCurrentIndex(qMax(0, index));
}

void MenuManagement::_refreshCategories() {
    // The name map, the category box and the item rows depend on the full list, not on the search.
    // They are rebuilt when that list changes, and typing in the search field skips them.
    const bool changed = _allCategories != _state.categories;
    if (changed) {
        _allCategories = _state.categories;
        _categoryNames.clear();
        // The first category of an id names it.
        for (const Category& c : _allCategories) {
            if (c.id && !_categoryNames.contains(*c.id)) _categoryNames.insert(*c.id, c.name);
        }
        _refreshCategoryBox();
        _itemsTable->refreshRows();
    }
    // Both sides are lowered, so the search ignores case and matches anywhere in the name: "rin"
    // finds "Drinks".
    const QString needle = categorySearchText.toLower();
    QList<Category> shown;
    for (const Category& c : _allCategories) {
        if (needle.isEmpty() || c.name.toLower().contains(needle)) shown << c;
    }
    // Set before the early return below: the list can be empty before and after a change while the
    // reason differs, as when text is typed into the search of a catalogue that has no categories.
    _categoriesTable->setEmptyText(categorySearchText.isEmpty()
                                       ? QStringLiteral("No categories added")
                                       : QStringLiteral("No matching categories found / لا توجد "
                                                        "نتائج"));
    if (shown == _shownCategories) return;
    _shownCategories = shown;
    _categoriesTable->resetRows(static_cast<int>(shown.size()));
}

void MenuManagement::_refreshItems() {
    // The filter is synced first, then given the query, then read. Its results are positions in
    // _state.items, so they have to be looked up in the very list it was synced with, before that
    // list can change.
    _filter.sync(_state.items, _state.catalogueGeneration());
    _filter.setQuery(itemSearchText, itemCategoryFilter, itemDisplayLimit);
    QList<Item> shown;
    shown.reserve(_filter.shownCount());
    for (int i = 0; i < _filter.shownCount(); ++i) shown << _state.items.at(_filter.shownAt(i));
    _loadMore->setVisible(_filter.hasMore());
    _itemsTable->setEmptyText(itemSearchText.isEmpty()
                                  ? QStringLiteral("No items added")
                                  : QStringLiteral("No matching items found / لا توجد نتائج"));
    // Compares whole items, not just ids, so a changed price or stock counts as a difference and
    // reaches the table.
    if (shown == _shownItems) return;
    // True when the old rows are an unchanged beginning of the new list: A, B becoming A, B, C. An
    // empty list becoming A counts too. The size test must stand first, since std::equal reads as
    // many elements from the second list as the first one has.
    const bool grew = shown.size() > _shownItems.size() &&
                      std::equal(_shownItems.cbegin(), _shownItems.cend(), shown.cbegin());
    // True when the same ids stand in the same order and other fields differ: A, B with a new
    // stock for B. If B, C follows A, B, neither test holds and the table is reset.
    const bool sameRows = shown.size() == _shownItems.size() &&
                          std::equal(shown.cbegin(), shown.cend(), _shownItems.cbegin(),
                                     [](const Item& a, const Item& b) { return a.id == b.id; });
    // Both comparisons need the old list, so it is replaced after them, yet before the table is
    // told. From here on the moved-from list must not be read, and the count is taken from
    // _shownItems.
    _shownItems = std::move(shown);
    const int count = static_cast<int>(_shownItems.size());
    if (grew) {
        _itemsTable->appendRows(count);
    } else if (sameRows) {
        _itemsTable->refreshRows();  // new figures on the same rows: the view stays put
    } else {
        _itemsTable->resetRows(count);
    }
}

void MenuManagement::_refreshAddons() {
    if (_shownAddons == _state.addons) return;
    // The count alone decides here. With as many add-ons as before, the rows stay and their cells
    // are read again, which also shows the right values when one add-on has taken the place of
    // another.
    const bool sameRows = _shownAddons.size() == _state.addons.size();
    _shownAddons = _state.addons;
    if (sameRows) {
        _addonsTable->refreshRows();
    } else {
        _addonsTable->resetRows(static_cast<int>(_shownAddons.size()));
    }
}

// Puts the screen back to how a visit starts: import page left, searches and filter empty, one
// page of items, first tab, tables scrolled to the start. The state members are reset along with
// the widgets, and the lists are rebuilt once at the end.
void MenuManagement::resetView() {
    _pages->leave();
    itemDisplayLimit = kPageSize;
    itemCategoryFilter.reset();
    for (QLineEdit* field : {_itemSearch, _categorySearch}) {
        // Clearing a field would emit textChanged and rebuild its list halfway through the reset.
        // With the signal held back the handlers do not run, which is why the two search texts are
        // cleared by hand after the loop.
        const QSignalBlocker quiet(field);
        field->clear();
    }
    itemSearchText.clear();
    categorySearchText.clear();
    // This does not emit activated, so the filter itself had to be reset separately above.
    _categoryBox->setCurrentIndex(0);
    _tabs->setCurrentIndex(0);
    for (DataTable* t : {_itemsTable, _categoriesTable, _addonsTable}) {
        t->view()->verticalScrollBar()->setValue(0);
        t->view()->horizontalScrollBar()->setValue(0);
    }
    _refreshCategories();
    _refreshItems();
}

// A show sent by the window system, as when a minimised window is restored, leaves the search, the
// filter and the scroll position as they were. Any other show, the first one included, starts
// over.
void MenuManagement::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown again by the navigation (not by the window system): a new visit.
    if (event->spontaneous()) return;
    resetView();
}

// ---- Row actions ----------------------------------------------------------------------------

void MenuManagement::_deleteItem(const Item& item) {
    // The id and name are copied because the count finishes later, when the item passed in, a
    // temporary from the row button, is gone. The question is asked from the continuation, so that
    // it can list what would be deleted along with the item.
    const qint64 id = item.id.value_or(0);
    const QString name = item.name;
    onFinished(
        _state.onStoreWorker([id] { return DatabaseHelper::instance().countItemDependents(id); }),
        this, [this, id, name](QFuture<ItemDependents> counted) {
            ItemDependents d;
            try {
                // An exception thrown by the count on the worker surfaces at result(). It is
                // shown, and the deletion is not offered without knowing what it would take along.
                d = counted.result();
            } catch (const std::exception& e) {
                MessageBar::show(this, Kit::errorText(e));
                return;
            }
            // One phrase for each kind of record that has a count above zero; kinds without
            // records are left out of the sentence.
            QStringList with;
            if (d.packings) with << inventory::counted(d.packings, "packing", "packings");
            if (d.tiers) with << inventory::counted(d.tiers, "quantity tier", "quantity tiers");
            if (d.promotions) with << inventory::counted(d.promotions, "promotion", "promotions");
            if (d.purchaseLines) {
                with << inventory::counted(d.purchaseLines, "purchase invoice line",
                                           "purchase invoice lines");
            }
            if (d.wastageEntries) {
                with << inventory::counted(d.wastageEntries, "wastage entry", "wastage entries");
            }
            QString text = QStringLiteral("\"%1\" will be deleted").arg(name);
            if (with.isEmpty()) {
                text += QStringLiteral(".");
            } else {
                // The last phrase is taken off so that it can be joined with "and": A, B, C reads
                // "A, B and C", while a single A leaves the list empty and stands alone.
                const QString last = with.takeLast();
                text += QStringLiteral(" together with its ") +
                        (with.isEmpty()
                             ? last
                             : with.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last) +
                        QStringLiteral(".");
            }
            text += QStringLiteral(" This cannot be undone.");
            ConfirmDialog::ask(this, QStringLiteral("Delete item? / حذف الصنف؟"), text,
                               QStringLiteral("Delete / حذف"), QStringLiteral("Cancel / إلغاء"),
                               [this, id] { return _state.deleteMenuItem(id); });
        });
}

void MenuManagement::_deleteCategory(const Category& category) {
    // The price rules come from the state in memory and are put into words now, while the number
    // of items is asked from the database. All of it is captured by value for the continuation.
    const qint64 id = category.id.value_or(0);
    QStringList rules;
    for (const CustomerGroupPriceRule& r : _state.customerGroupPricingRules) {
        if (r.category_id != id) continue;
        // A rule is worded by its type and shows the percentage that belongs to it: "Retail: 10%
        // markup on cost", or "Retail: 10% discount" for the types other than markup_on_cost. In
        // the pattern, the percent sign after %2 is printed as it is.
        rules << (r.rule_type == u"markup_on_cost"
                      ? QStringLiteral("%1: %2% markup on cost")
                            .arg(r.customer_group, StringFormatter::plainNumber(r.markup_percent))
                      : QStringLiteral("%1: %2% discount")
                            .arg(r.customer_group,
                                 StringFormatter::plainNumber(r.discount_percent)));
    }
    // A category that still holds items is refused by the store, with the reason, before
    // anything is asked; any other is asked about first.
    const QString name = category.name;
    onFinished(
        _state.onStoreWorker([id] { return DatabaseHelper::instance().countCategoryItems(id); }),
        this, [this, id, name, rules](QFuture<int> counted) {
            int inUse = 0;
            try {
                inUse = counted.result();
            } catch (const std::exception& e) {
                MessageBar::show(this, Kit::errorText(e));
                return;
            }
            if (inUse > 0) {
                inventory::reportFailure(this, _state.deleteMenuCategory(id));
                return;
            }
            _askDeleteCategory(id, name, rules);
        });
}

void MenuManagement::_askDeleteCategory(qint64 id, const QString& name, const QStringList& rules) {
    QString text = QStringLiteral("\"%1\" will be deleted.").arg(name);
    if (!rules.isEmpty()) {
        // The four values go into one arg call, which fills all places in a single pass. With
        // chained calls, a category whose name contains "%2" would have that part replaced by the
        // next value.
        text =
            QStringLiteral("\"%1\" has %2 limited to it (%3). %4 deleted with the category.")
                .arg(name,
                     inventory::counted(static_cast<int>(rules.size()), "customer-group price rule",
                                        "customer-group price rules"),
                     rules.join(QStringLiteral("; ")),
                     rules.size() == 1 ? QStringLiteral("It will be")
                                       : QStringLiteral("They will be"));
    }
    ConfirmDialog::ask(this, QStringLiteral("Delete category? / حذف التصنيف؟"),
                       text + QStringLiteral(" This cannot be undone."),
                       QStringLiteral("Delete / حذف"), QStringLiteral("Cancel / إلغاء"),
                       [this, id] { return _state.deleteMenuCategory(id); });
}

void MenuManagement::_deleteAddon(const Addon& addon) {
    // Nothing is counted beforehand here, so the question comes at once. The callback captures the
    // id rather than the add-on, whose row may have been replaced by the time the user answers.
    const qint64 id = addon.id.value_or(0);
    ConfirmDialog::ask(
        this, QStringLiteral("Delete add-on? / حذف الإضافة؟"),
        QStringLiteral("\"%1\" will be deleted. This cannot be undone.").arg(addon.name),
        QStringLiteral("Delete / حذف"), QStringLiteral("Cancel / إلغاء"),
        [this, id] { return _state.deleteMenuAddon(id); });
}

// ---- Dialogs -------------------------------------------------------------------------------

void MenuManagement::_showItemDialog(const std::optional<Item>& item) {
    (new ItemDialog(_state, this, item))->open();
}

// An empty optional opens the editor for a new category, as the Add button does; the edit button
// of a row passes the category shown there.
void MenuManagement::_showCategoryDialog(const std::optional<Category>& category) {
    (new CategoryDialog(_state, this, category))->open();
}

void MenuManagement::_showAddonDialog(const std::optional<Addon>& addon) {
    (new AddonDialog(_state, this, addon))->open();
}

// This dialog and the two after it work on an item that exists, so they take an Item where the
// editors take an optional.
void MenuManagement::_showPackingDialog(const Item& item) {
    (new PackingDialog(_state, this, item))->open();
}

void MenuManagement::_showTieredPricingDialog(const Item& item) {
    (new TieredPricingDialog(_state, this, item))->open();
}

// The dialog keeps its own copy of the item, so the label shows the item as it was when the dialog
// opened, whatever refreshes follow.
void MenuManagement::_showPrintLabelDialog(const Item& item) {
    (new PrintLabelDialog(_state, this, item))->open();
}

// ---- Import page ---------------------------------------------------------------------------

QWidget* MenuManagement::importPage() const {
    return _pages->page();
}

// A new import screen is built for each opening. The caption is picked in the language of that
// moment; _refreshTexts does not change it, but does leave the page if the user loses the right to
// import.
void MenuManagement::_openImportPage() {
    _pages->open(Kit::pick(_state, QStringLiteral("Import Products / استيراد الأصناف"),
                           QStringLiteral("استيراد الأصناف")),
                 importProductsBody(_state));
}
