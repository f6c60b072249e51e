/*
 * Frames the application: it lists the sections open to the user's role, shows one at a time in a
 * stack, and puts the navigation around it, a rail when wide, else an app bar, a bottom bar and a
 * drawer. A click ends in _choose, which gives the index to the state; the switch itself is made
 * in _rebuild, which runs on the state's changed signal. There the screen is made if need be, and
 * the navigation widgets are replaced when the texts or the layout they were built from have
 * changed. Screens are kept by index, so the order in _getNavigationItems ties an index to its
 * section.
 */
#include "main_navigation.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "models/bilingual_text.h"
#include "screens/accounts/accounts_screen.h"
#include "screens/admin/pricing_rules_screen.h"
#include "screens/admin/shift_management_screen.h"
#include "screens/admin/user_management.h"
#include "screens/customers/credit_ledger_screen.h"
#include "screens/expenses/expenses_screen.h"
#include "screens/inventory/menu_management.h"
#include "screens/inventory/upload_menu_screen.h"
#include "screens/inventory/wastage_screen.h"
#include "screens/orders/orders_screen.h"
#include "screens/orders/pending_deliveries_screen.h"
#include "screens/placeholder_screen.h"
#include "screens/pos/pos_screen.h"
#include "screens/purchases/purchases_screen.h"
#include "screens/purchases/suppliers_screen.h"
#include "screens/reports/eod_screen.h"
#include "screens/reports/reports_center_screen.h"
#include "screens/settings/settings_screen.h"
#include "services/localization.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/elided_label.h"
#include "widgets/inner_pages.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

// The icons and labels of the entries not chosen.
QColor dimmed() {
    return Theme::ink(150);
}

// One entry of the rail or the drawer.
class NavEntry : public QAbstractButton {
public:
    NavEntry(int index, const NavigationItem& item, bool iconOnly, int radius, QWidget* parent)
        : QAbstractButton(parent), _icon(item.icon), _iconOnly(iconOnly), _radius(radius) {
        setText(item.label);
        setObjectName(QStringLiteral("navEntry_%1").arg(index));
        // _updateMarks reads this property to learn which section the entry stands for.
        setProperty("navIndex", index);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The label is not drawn in this form, so the tooltip is where the user can read it.
        if (iconOnly) setToolTip(item.label);
        setFixedHeight(48);
    }

    void setSelected(bool selected) {
        // Set before the early return, so that an entry which was never selected carries the
        // property too.
        setProperty("navSelected", selected);
        if (_selected == selected) return;
        _selected = selected;
        update();
    }
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Of the 48 pixels in height the box fills 44. With the list's spacing of 2, the boxes of
        // two neighbours are 6 apart.
        const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
        if (_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::error());
            p.drawRoundedRect(box, _radius, _radius);
        } else if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::ink(15));
            p.drawRoundedRect(box, _radius, _radius);
        }
        const QColor fg = _selected ? Theme::ink() : dimmed();
        const int iconSize = 22;
        const bool rtl = isRightToLeft();
        if (_iconOnly) {
            p.drawPixmap((width() - iconSize) / 2, (height() - iconSize) / 2,
                         Icons::pixmap(_icon, fg, iconSize));
            return;
        }
        const int pad = 14;
        const int iconX = rtl ? width() - pad - iconSize : pad;
        p.drawPixmap(iconX, (height() - iconSize) / 2, Icons::pixmap(_icon, fg, iconSize));
        QFont f = font();
        f.setBold(_selected);
        f.setPointSizeF(11);
        p.setFont(f);
        p.setPen(fg);
        // The text starts past the icon and a second gap: 14 + 22 + 14 = 50. In an entry 240 wide
        // it runs from 50 to 226. Right to left, the icon sits at 240 - 14 - 22 = 204 and the text
        // runs from 14 to 190, which keeps the same gap of 14.
        const int textStart = pad + iconSize + 14;
        const QRect textRect = rtl ? QRect(pad, 0, width() - textStart - pad, height())
                                   : QRect(textStart, 0, width() - textStart - pad, height());
        const QString shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
    }
    // The hover fill depends on underMouse(), so both entering and leaving have to ask for a
    // repaint.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    Icon _icon;
    bool _iconOnly;
    int _radius;
    bool _selected = false;
};

// One item of the bottom bar: the icon over the label.
class BottomItem : public QAbstractButton {
public:
    BottomItem(int index, const NavigationItem& item, QWidget* parent)
        : QAbstractButton(parent), _icon(item.icon) {
        setText(item.label);
        setObjectName(QStringLiteral("bottomItem_%1").arg(index));
        // Matched in _updateMarks against the section to mark, which for a section outside the bar
        // is the first item.
        setProperty("navIndex", index);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(item.label);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void setMarked(bool marked) {
        setProperty("navMarked", marked);
        if (_marked == marked) return;
        _marked = marked;
        update();
    }
    bool isMarked() const { return _marked; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = _marked ? Theme::error() : dimmed();
        const int iconSize = 24;
        p.drawPixmap((width() - iconSize) / 2, 8, Icons::pixmap(_icon, fg, iconSize));
        QFont f = font();
        f.setPointSizeF(_marked ? 9.5 : 9);
        f.setBold(_marked);
        p.setFont(f);
        p.setPen(fg);
        // The label takes what the icon leaves: in the bar's height of 64 it starts at 8 + 24 + 2
        // = 34 and is 28 high, ending 2 pixels above the edge.
        const QRect textRect(2, 8 + iconSize + 2, width() - 4, height() - iconSize - 12);
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width()));
    }
    // Equal hints together with the expanding size policy let the bar share its width evenly among
    // the items.
    QSize sizeHint() const override { return {80, 64}; }

private:
    Icon _icon;
    bool _marked = false;
};

QToolButton* iconButton(Icon icon, const QColor& color, const QString& tooltip,
                        const QString& objectName, QWidget* parent, bool mirrored = false) {
    auto* b = new QToolButton(parent);
    b->setIcon(Icons::icon(icon, color, mirrored));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tooltip);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    // A click takes no focus, so the keyboard stays with the screen the user is working in.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// The drawer of the narrow layout: a panel at the start edge over a dimmed layer; a click on
// the layer closes it.
class MainNavigation::Drawer : public QWidget {
public:
    explicit Drawer(QWidget* parent) : QWidget(parent), panel(new QFrame(this)) {
        setObjectName(QStringLiteral("navDrawer"));
        panel->setObjectName(QStringLiteral("navDrawerPanel"));
        Kit::setSurface(panel, Kit::Surface::Panel);
        layout = new QVBoxLayout(panel);
        layout->setContentsMargins(12, 16, 12, 16);
        layout->setSpacing(6);
        // Hidden by a call of its own, the drawer does not come up with its parent; isDrawerOpen
        // relies on the same flag.
        hide();
    }

    // No layout manages the drawer, so it is fitted to the parent by hand, on opening and on a
    // resize while open. The panel leaves at least 56 pixels of the layer free to click: a window
    // 320 wide gives a panel of 264, one of 600 gives the full 304. Right to left, the panel of
    // 264 starts at 56.
    void place() {
        setGeometry(parentWidget()->rect());
        const int w = qMin(304, width() - 56);
        panel->setGeometry(isRightToLeft() ? width() - w : 0, 0, w, height());
    }

    QFrame* panel;
    QVBoxLayout* layout;
    // Becomes null when the content is deleted. A change to the wide layout deletes it without a
    // successor, and the next _rebuildStructure must not touch the dead widget.
    QPointer<QWidget> content;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::shade(130));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Qt passes a press on a bare part of the panel up to this widget, so the position has to
        // be tested, or such a press would close the drawer too.
        if (!panel->geometry().contains(event->position().toPoint())) hide();
    }
};

MainNavigation::MainNavigation(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _rail(new QFrame(this)),
      _railLayout(new QVBoxLayout(_rail)),
      _railAnimation(new QVariantAnimation(this)),
      _appBar(new QFrame(this)),
      _menuButton(nullptr),
      _appBarTitle(new QLabel(_appBar)),
      _stack(new QStackedWidget(this)),
      _bottomBar(new QFrame(this)),
      _bottomLayout(new QHBoxLayout(_bottomBar)),
      _drawer(new Drawer(this)) {
    setObjectName(QStringLiteral("MainNavigation"));
    Kit::setSurface(this, Kit::Surface::Screen);

    _rail->setObjectName(QStringLiteral("navRail"));
    Kit::setSurface(_rail, Kit::Surface::Panel);
    _rail->setFixedWidth(kRailCollapsedWidth);
    _railLayout->setContentsMargins(0, 0, 0, 0);
    _railAnimation->setDuration(300);
    _railAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    // Every step fixes a new rail width, and the root layout gives the rest to the column with the
    // screens.
    connect(_railAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { _rail->setFixedWidth(v.toInt()); });

    _appBar->setObjectName(QStringLiteral("navAppBar"));
    Kit::setSurface(_appBar, Kit::Surface::Panel);
    _appBar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(_appBar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    _menuButton =
        iconButton(Icon::Menu, Theme::ink(), QString(), QStringLiteral("navMenuButton"), _appBar);
    connect(_menuButton, &QToolButton::clicked, this, &MainNavigation::openDrawer);
    _appBarTitle->setObjectName(QStringLiteral("navAppBarTitle"));
    Kit::setTextRole(_appBarTitle, Kit::TextRole::Subheading);
    _appBarTitle->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(_menuButton);
    barLayout->addWidget(_appBarTitle, 1);
    // Room as wide as the menu button on the other side balances it, so the title stands in the
    // middle of the bar.
    barLayout->addSpacing(_menuButton->sizeHint().width());

    _bottomBar->setObjectName(QStringLiteral("navBottomBar"));
    Kit::setSurface(_bottomBar, Kit::Surface::Panel);
    _bottomBar->setFixedHeight(64);
    _bottomLayout->setContentsMargins(0, 0, 0, 0);
    _bottomLayout->setSpacing(0);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_appBar);
    column->addWidget(_stack, 1);
    column->addWidget(_bottomBar);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(_rail);
    root->addLayout(column, 1);

    connect(&_state, &AppState::changed, this, &MainNavigation::_rebuild);
    // Set before the first _rebuild, which builds the navigation for this mode. resizeEvent acts
    // on the mode just when it differs from this value.
    _wide = width() >= kWideFrom;
    _rebuild();
}

QString MainNavigation::_language() const {
    return _state.language();
}

QString MainNavigation::_shopName() const {
    // An empty name counts as no name, so the header has a text to show before there is a config
    // as well.
    if (!_state.config || _state.config->restaurant_name.isEmpty())
        return QStringLiteral("Velka POS");
    return _state.config->restaurant_name;
}

QString MainNavigation::_roleText() const {
    // Covers both the time without a user and a user whose role is empty.
    if (!_state.currentUser || _state.currentUser->role.isEmpty()) return QStringLiteral("Guest");
    return _state.currentUser->role;
}

// An entry's position is its index, used as the key of _screens and as the state's
// navigationIndex. The 14 entries open to everyone come first, so 0 to 13 mean the same for each
// role; the first five of them also fill the bottom bar. Entries that depend on the role follow as
// 14 to 16. A new entry put in between shifts the indexes after it.
QList<NavigationItem> MainNavigation::_getNavigationItems(AppState& state) {
    const QString lang = state.language();
    // Two labels show their Arabic text in any language but English.
    const auto allButEn = BilingualText::ArabicFor::AllButEn;

    QList<NavigationItem> items;
    // The factories run later, when their section is first shown, so the state must outlive the
    // items that hold this pointer.
    AppState* shared = &state;
    items.append(
        {Kit::pick(state, QStringLiteral("POS / Orders"), QStringLiteral("نقطة البيع والطلبات")),
         Icon::Cart, [shared] { return new PosScreen(*shared); }});
    items.append({Kit::pick(state, QStringLiteral("Items & Categories"),
                            QStringLiteral("المنتجات والتصنيفات")),
                  Icon::Inventory, [shared] { return new MenuManagement(*shared); }});
    items.append({Kit::pick(state, QStringLiteral("Closing Day / Shift Close"),
                            QStringLiteral("إغلاق اليوم / الوردية")),
                  Icon::Sun, [shared] { return new EodScreen(*shared); }});
    items.append({Kit::pick(state, QStringLiteral("Reports / Transactions"),
                            QStringLiteral("التقارير والمعاملات")),
                  Icon::Analytics, [shared] { return new ReportsCenterScreen(*shared); }});
    items.append({Localization::translate(QStringLiteral("settings"), lang), Icon::Settings,
                  [shared] { return new SettingsScreen(*shared); }});
    items.append({Localization::translate(QStringLiteral("orders"), lang), Icon::Receipt,
                  [shared] { return new OrdersScreen(*shared); }});
    items.append(
        {BilingualText{QStringLiteral("Pending Deliveries"), QStringLiteral("توصيل الطلبات")}.in(
             lang, allButEn),
         Icon::Truck, [shared] { return new PendingDeliveriesScreen(*shared); }});
    items.append(
        {Kit::pick(state, QStringLiteral("Credit Ledger"), QStringLiteral("الحسابات الآجلة")),
         Icon::Groups, [shared] { return new CreditLedgerScreen(*shared); }});
    items.append({QStringLiteral("Purchases"), Icon::Basket,
                  [shared] { return new PurchasesScreen(*shared); }});
    items.append({Localization::translate(QStringLiteral("suppliers"), lang), Icon::Truck,
                  [shared] { return new SuppliersScreen(*shared); }});
    items.append({Localization::translate(QStringLiteral("expenses"), lang), Icon::Wallet,
                  [shared] { return new ExpensesScreen(*shared); }});
    items.append({BilingualText{QStringLiteral("Wastage / Spoiled"),
                                QStringLiteral("المواد التالفة / الهدر")}
                      .in(lang, allButEn),
                  Icon::Bin, [shared] { return new WastageScreen(*shared); }});
    items.append({Localization::translate(QStringLiteral("accounts"), lang), Icon::Coin,
                  [shared] { return new AccountsScreen(*shared); }});
    items.append({Kit::pick(state, QStringLiteral("Shifts & Cash Drawer"),
                            QStringLiteral("الورديات والصندوق")),
                  Icon::Clock, [shared] { return new ShiftManagementScreen(*shared); }});
    // Without a user both are false and the list ends after the 14 common entries.
    const bool superAdmin = state.currentUser && state.currentUser->isSuperAdmin();
    const bool manager = state.currentUser && state.currentUser->isManager();
    // Both roles are tested, so a super admin gets these two entries whatever isManager() says.
    // That also keeps the user entry below at index 16.
    if (superAdmin || manager) {
        items.append({Kit::pick(state, QStringLiteral("Pricing Rules & Promos"),
                                QStringLiteral("العروض وقواعد الأسعار")),
                      Icon::Tag, [shared] { return new PricingRulesScreen(*shared); }});
        items.append({Kit::pick(state, QStringLiteral("Import Products (Excel)"),
                                QStringLiteral("استيراد المنتجات")),
                      Icon::Upload, [shared] { return new UploadMenuScreen(*shared); }});
    }
    if (superAdmin) {
        items.append({QStringLiteral("User Control"), Icon::People,
                      [shared] { return new UserManagement(*shared); }});
    }
    return items;
}

QWidget* MainNavigation::currentScreen() const {
    return _stack->currentWidget();
}

bool MainNavigation::isDrawerOpen() const {
    // isHidden() tells the drawer's own state, so the answer holds even while the window itself is
    // not on screen.
    return !_drawer->isHidden();
}

void MainNavigation::openDrawer() {
    // Fitted before it is shown, since the window may have changed size while the drawer was
    // closed. Raising it puts it over the bars and the stack, which are its siblings.
    _drawer->place();
    _drawer->show();
    _drawer->raise();
}

void MainNavigation::closeDrawer() {
    _drawer->hide();
}

void MainNavigation::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideFrom;
    // Just crossing kWideFrom changes the kind of navigation; other resizes are left to the
    // layouts.
    if (wide != _wide) {
        _wide = wide;
        _rebuild();
    }
    if (isDrawerOpen()) _drawer->place();
}

void MainNavigation::_choose(int index) {
    // Choosing a section, also the one shown, always shows its screen itself.
    InnerPages::leaveAll(_screens.value(index));
    _state.setNavigationIndex(index);
}

// Runs on every change of the state, so the costly part, new navigation widgets, is kept behind a
// comparison of keys.
void MainNavigation::_rebuild() {
    setLayoutDirection(Localization::getDirection(_language()));
    _items = _getNavigationItems(_state);
    const int index = _state.navigationIndex;
    const int before = _shown;
    // An index beyond the list falls back to the first section. For instance 16, kept from a super
    // admin, is out of range for a user with 14 entries and shows section 0.
    _shown = (index >= 0 && index < _items.size()) ? index : 0;

    // Screens are made on first show and kept, so a section keeps its state while the user
    // moves between sections; those the present role lacks are dropped.
    for (auto it = _screens.begin(); it != _screens.end();) {
        // The second test finds screens that were deleted elsewhere: their guarded pointer is null
        // and just the map entry is left to remove. erase() gives the next position, so the
        // iterator moves on by itself in the other branch alone.
        if (it.key() >= _items.size() || !it.value()) {
            if (it.value()) it.value()->deleteLater();
            it = _screens.erase(it);
        } else {
            if (auto* placeholder = qobject_cast<PlaceholderScreen*>(it.value().data())) {
                placeholder->setTitle(_items.at(it.key()).label);
            }
            ++it;
        }
    }
    // The factory returns a widget without a parent. The stack becomes its parent and owner, and
    // _screens merely refers to it.
    if (!_screens.contains(_shown)) {
        QWidget* screen = _items.at(_shown).screen();
        _stack->addWidget(screen);
        _screens.insert(_shown, screen);
    }
    // A section reached from elsewhere (an invoice loaded for editing) shows its screen too.
    if (_shown != before) InnerPages::leaveAll(_screens.value(_shown));
    _stack->setCurrentWidget(_screens.value(_shown));

    QStringList labels;
    for (const NavigationItem& item : _items) labels << item.label;
    // The key joins what the navigation widgets are built from. The chosen section is not in it,
    // so moving between sections keeps the widgets and changes their marks. A new text or mode
    // shown by these widgets must be added here, or they will keep the old one.
    const QString key = QStringList{_language(), _shopName(), _roleText(),
                                    _isRailCollapsed ? QStringLiteral("c") : QStringLiteral("e"),
                                    _wide ? QStringLiteral("w") : QStringLiteral("n")}
                            .join(QChar(0x1F)) +
                        labels.join(QChar(0x1E));
    if (key != _structureKey) {
        _structureKey = key;
        _rebuildStructure();
    }
    // Comes last: entries just built are still unmarked, and the title is read from the new _items
    // at _shown.
    _updateMarks();
}

// Name and role are written in once. They change by a new header being built, which is why both
// are part of the key in _rebuild.
QWidget* MainNavigation::_buildBrandHeader(QWidget* parent, bool withCollapseButton) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 8, 4, 8);
    auto* icon = new QLabel(header);
    icon->setPixmap(Icons::pixmap(Icon::Restaurant, Theme::error(), 28));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ElidedLabel(1, header);
    name->setText(_shopName());
    name->setObjectName(QStringLiteral("navShopName"));
    Kit::setTextRole(name, Kit::TextRole::Strong);
    // A pixel of room below the line, as the header has always given the name.
    name->ensurePolished();
    // Read after polishing, because a style may set the label's font at that point and the metrics
    // would otherwise be those of another font.
    const QFontMetrics metrics = name->fontMetrics();
    // With a height and a line spacing of 18 one pixel is added. With a spacing of 20 the sum
    // would be -1, and qMax makes it 0.
    name->setContentsMargins(0, 0, 0, qMax(0, metrics.height() + 1 - metrics.lineSpacing()));
    auto* role = Kit::label(_roleText(), Kit::TextRole::Small, QStringLiteral("navRole"), header);
    Kit::setTone(role, Kit::Tone::Green);
    texts->addWidget(name);
    texts->addWidget(role);
    row->addLayout(texts, 1);
    if (withCollapseButton) {
        auto* collapse =
            iconButton(Icon::MoreVert, Theme::ink(), QStringLiteral("Collapse / تقليص"),
                       QStringLiteral("navCollapse"), header);
        connect(collapse, &QToolButton::clicked, this, [this] { _setRailCollapsed(true); });
        row->addWidget(collapse);
    }
    return header;
}

// Two icon buttons with their texts as tooltips when collapsed, else two full buttons. The object
// names are the same in both forms, and there is one footer in use at a time.
QWidget* MainNavigation::_buildFooter(QWidget* parent, bool collapsed) {
    // The switch names the other language: Arabic while English is shown, else English.
    const QString languageText =
        BilingualText{QStringLiteral("العربية"), QStringLiteral("English")}.in(
            _language(), BilingualText::ArabicFor::AllButEn);
    const QString logoutText = Localization::translate(QStringLiteral("logout"), _language());
    auto* footer = new QWidget(parent);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(collapsed ? 4 : 12, 8, collapsed ? 4 : 12, 12);
    column->setSpacing(8);
    if (collapsed) {
        auto* language = iconButton(Icon::Globe, Theme::ink(), languageText,
                                    QStringLiteral("navLanguage"), footer);
        auto* logout = iconButton(Icon::Logout, Theme::error(), logoutText,
                                  QStringLiteral("navLogout"), footer);
        connect(language, &QToolButton::clicked, this, &MainNavigation::_toggleLanguage);
        // The collapsed form is built for the rail alone, so there is no drawer to close here.
        connect(logout, &QToolButton::clicked, this, [this] { _state.logout(); });
        column->addWidget(language, 0, Qt::AlignHCenter);
        column->addWidget(logout, 0, Qt::AlignHCenter);
        return footer;
    }
    auto* language = Kit::button(languageText, Kit::ButtonVariant::Secondary,
                                 QStringLiteral("navLanguage"), footer);
    language->setIcon(Icons::icon(Icon::Globe, Theme::ink()));
    auto* logout =
        Kit::button(logoutText, Kit::ButtonVariant::Danger, QStringLiteral("navLogout"), footer);
    logout->setIcon(Icons::icon(Icon::Logout, Theme::ink()));
    for (QPushButton* b : {language, logout}) {
        Kit::setButtonSize(b, Kit::ButtonSize::Block);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(20, 20));
        column->addWidget(b);
    }
    connect(language, &QPushButton::clicked, this, &MainNavigation::_toggleLanguage);
    // This form serves the drawer as well as the open rail; on the rail, closing the drawer
    // changes nothing. The logout comes last, so no member is used after it.
    connect(logout, &QPushButton::clicked, this, [this] {
        closeDrawer();
        _state.logout();
    });
    return footer;
}

void MainNavigation::_toggleLanguage() {
    // Success needs no work here: a new language reaches the widgets through the state's changed
    // signal and _rebuild.
    onFinished(_state.toggleLanguage(), this, [this](QFuture<void> done) {
        try {
            // The future has finished, so this returns at once or rethrows the error of the
            // toggle.
            done.waitForFinished();
        } catch (const std::exception& e) {
            MessageBar::show(this, QString::fromUtf8(e.what()));
        }
    });
}

void MainNavigation::_rebuildStructure() {
    // Old widgets go later: this may run inside a click handler of one of them.
    if (_railContent) {
        // Hidden at once, since the old content stays in the layout until it is deleted, and a
        // hidden widget takes no room beside the new one.
        _railContent->hide();
        _railContent->deleteLater();
    }
    if (_drawer->content) {
        _drawer->content->hide();
        _drawer->content->deleteLater();
    }
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. It returns null when the bar is empty, which ends the loop.
    while (QLayoutItem* item = _bottomLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }

    _rail->setVisible(_wide);
    _appBar->setVisible(!_wide);
    _bottomBar->setVisible(!_wide);

    // Builds the scrolling list of sections for both the rail and the drawer; the rail alone asks
    // for icons without labels.
    auto entryList = [this](QWidget* parent, bool iconOnly, int radius) {
        auto* scroll = new QScrollArea(parent);
        scroll->setObjectName(QStringLiteral("navList"));
        // Lets the list take the width of the visible area, so the entries fill it and need no
        // sideways scrolling.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QWidget(scroll);
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(iconOnly ? 8 : 10, 4, iconOnly ? 8 : 10, 4);
        column->setSpacing(2);
        for (int i = 0; i < _items.size(); ++i) {
            auto* entry = new NavEntry(i, _items.at(i), iconOnly, radius, list);
            // The index is captured by value, so each entry keeps its own. The choice may lead to
            // a rebuild that replaces this very entry, which is why nothing follows it.
            connect(entry, &QAbstractButton::clicked, this, [this, i] {
                closeDrawer();
                _choose(i);
            });
            column->addWidget(entry);
        }
        // Takes up the spare height, so a short list stays at the top.
        column->addStretch();
        scroll->setWidget(list);
        return scroll;
    };

    if (_wide) {
        auto* content = new QWidget(_rail);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(4);
        // The collapsed rail has no room for the shop's name, so a button to expand it stands in
        // place of the header.
        if (_isRailCollapsed) {
            auto* expand =
                iconButton(Icon::MoreVert, Theme::ink(), QStringLiteral("Expand / توسيع"),
                           QStringLiteral("navExpand"), content);
            connect(expand, &QToolButton::clicked, this, [this] { _setRailCollapsed(false); });
            column->addWidget(expand, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(_buildBrandHeader(content, true));
        }
        // The list alone stretches, which holds the footer at the bottom of the rail.
        column->addWidget(entryList(content, _isRailCollapsed, 10), 1);
        column->addWidget(_buildFooter(content, _isRailCollapsed));
        _railLayout->addWidget(content);
        _railContent = content;
    } else {
        auto* content = new QWidget(_drawer->panel);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(_buildBrandHeader(content, false));
        // The drawer shows labels whether or not the rail was left collapsed.
        column->addWidget(entryList(content, false, 10), 1);
        column->addWidget(_buildFooter(content, false));
        _drawer->layout->addWidget(content);
        _drawer->content = content;

        // The type is given to qMin because 5 is an int and size() a qsizetype. These items need
        // not close the drawer: while open it lies over the whole window, this bar included.
        for (int i = 0; i < qMin<qsizetype>(5, _items.size()); ++i) {
            auto* item = new BottomItem(i, _items.at(i), _bottomBar);
            connect(item, &QAbstractButton::clicked, this, [this, i] { _choose(i); });
            _bottomLayout->addWidget(item);
        }
    }
    // New drawer content starts closed. This is also what closes the drawer after a change of
    // language, as the language button does not do so itself.
    if (!_wide) closeDrawer();
}

void MainNavigation::_updateMarks() {
    const int index = _state.navigationIndex;
    // The bottom bar marks its first item for any section beyond its five.
    const int marked = (index >= 0 && index <= 4) ? index : 0;
    // The search goes through the whole tree, the buttons inside the screens included, and the
    // casts pick out the navigation's own. dynamic_cast is used because these classes have no
    // Q_OBJECT, which qobject_cast requires. Old buttons that wait for deletion may be found too;
    // they are hidden, so marking them shows nowhere.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (auto* entry = dynamic_cast<NavEntry*>(button)) {
            entry->setSelected(entry->property("navIndex").toInt() == index);
        } else if (auto* item = dynamic_cast<BottomItem*>(button)) {
            item->setMarked(item->property("navIndex").toInt() == marked);
        }
    }
    // _shown has been checked against the list, while the state's index may lie outside it.
    _appBarTitle->setText(_items.at(_shown).label);
}

void MainNavigation::_setRailCollapsed(bool collapsed) {
    if (_isRailCollapsed == collapsed) return;
    _isRailCollapsed = collapsed;
    // Starts from the present width and not from the fixed one, so a click during a running
    // animation turns it round without a jump.
    _railAnimation->stop();
    _railAnimation->setStartValue(_rail->width());
    _railAnimation->setEndValue(collapsed ? kRailCollapsedWidth : kRailExpandedWidth);
    _railAnimation->start();
    // Called directly, as the rail's form is not part of the state and no signal reports it. The
    // new content is in place at once, while the width follows over 300 milliseconds.
    _rebuild();
}
