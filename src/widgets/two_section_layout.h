#pragma once

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QStackedLayout;
class QTabWidget;

// The frame of the two-section screens (a form and its log): side by side, with a divider
// between them, when the width available is greater than kSideBySideAbove logical pixels;
// otherwise two tabs, the first section on the first tab. The sections are the same widgets
// in both layouts, so what is typed survives a change of width.
class TwoSectionLayout : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSideBySideAbove = 750;

    // `firstStretch` and `secondStretch` share the width side by side (5 and 6: five parts
    // to the first section, six to the second).
    TwoSectionLayout(QWidget* first, QWidget* second, int firstStretch = 1, int secondStretch = 1,
                     QWidget* parent = nullptr);
    void setTabTitles(const QString& first, const QString& second);
    bool isSideBySide() const { return _sideBySide; }
    QTabWidget* tabs() const { return _tabs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _arrange(bool sideBySide);

    QWidget* _first;
    QWidget* _second;
    int _firstStretch;
    int _secondStretch;
    bool _sideBySide = false;
    bool _arranged = false;
    QStackedLayout* _stack;
    QWidget* _split;
    QHBoxLayout* _splitLayout;
    QFrame* _divider;
    QTabWidget* _tabs;
    QString _firstTitle;
    QString _secondTitle;
};
