#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "widgets/icons.h"

class AppState;
class QFrame;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;

// One section of the main navigation.
struct NavigationItem {
    QString label;  // in the display language
    Icon icon;
    // Makes the section's screen; called once, when the section is first shown.
    std::function<QWidget*()> screen;
};

// The frame a signed-in user works in: the sections allowed to the user's role, the selected
// section's screen, the language switch and sign-out. From kWideFrom pixels of width up a side
// rail; below it an app bar with a drawer and a bottom bar holding the first five sections.
// The selected section is AppState::navigationIndex.
class MainNavigation : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideFrom = 900;
    static constexpr int kRailCollapsedWidth = 70;
    static constexpr int kRailExpandedWidth = 260;

    explicit MainNavigation(AppState& state, QWidget* parent = nullptr);

    // The sections for the present language and user, in order (the position is the index).
    static QList<NavigationItem> _getNavigationItems(AppState& state);

    bool isRailCollapsed() const { return _isRailCollapsed; }
    bool isWide() const { return _wide; }
    // The index of the section whose screen is shown.
    int shownSection() const { return _shown; }
    QWidget* currentScreen() const;
    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _choose(int index);
    void _rebuild();
    void _rebuildStructure();
    void _updateMarks();
    void _setRailCollapsed(bool collapsed);
    QString _language() const;
    QString _shopName() const;
    QString _roleText() const;
    QWidget* _buildBrandHeader(QWidget* parent, bool withCollapseButton);
    QWidget* _buildFooter(QWidget* parent, bool collapsed);
    void _toggleLanguage();

    AppState& _state;
    bool _isRailCollapsed = true;
    bool _wide = true;
    int _shown = 0;
    QList<NavigationItem> _items;
    QString _structureKey;

    QFrame* _rail;
    QVBoxLayout* _railLayout;
    QPointer<QWidget> _railContent;
    QVariantAnimation* _railAnimation;

    QFrame* _appBar;
    QToolButton* _menuButton;
    QLabel* _appBarTitle;
    QStackedWidget* _stack;
    QFrame* _bottomBar;
    QHBoxLayout* _bottomLayout;

    class Drawer;
    Drawer* _drawer;

    QHash<int, QPointer<QWidget>> _screens;
};
