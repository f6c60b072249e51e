#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <functional>

class QLabel;

// A vertical list that makes widgets only for the rows in view and reuses them as the list
// scrolls or changes, so that a list of any length costs what one screenful costs. Entries
// are laid out in rows of equal height, in as many equal columns as the minimum column width
// allows (one when it is 0).
class VirtualList : public QAbstractScrollArea {
    Q_OBJECT

public:
    // `make` builds one reusable entry widget (its parent is the viewport); `bind` fills it
    // for the entry at an index.
    using Factory = std::function<QWidget*(QWidget* viewport)>;
    using Binder = std::function<void(QWidget* widget, int index)>;

    VirtualList(int rowHeight, Factory make, Binder bind, QWidget* parent = nullptr);

    void setMinimumColumnWidth(int width);
    // The entry count; the entries in view are filled again.
    void setCount(int count);
    // Fills the entries in view again (their data changed).
    void rebind();
    int count() const { return _count; }
    int columns() const;
    int rowHeight() const { return _rowHeight; }
    // The widget showing entry `index`, or nullptr when that entry is not in view.
    QWidget* widgetFor(int index) const;
    // How many entry widgets exist (the pool), shown or not.
    int poolSize() const { return static_cast<int>(_slots.size()); }
    // Scrolls just enough for entry `index` to be in view.
    void ensureVisible(int index);
    void setEmptyText(const QString& text);
    QLabel* emptyLabel() const { return _empty; }

signals:
    // On every scroll: the scrolled offset and the largest possible one.
    void scrolled(int value, int maximum);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    struct Slot {
        QWidget* widget = nullptr;
        int index = -1;
    };
    void _updateRange();
    void _layout(bool rebindAll);

    int _rowHeight;
    int _minColumnWidth = 0;
    int _count = 0;
    Factory _make;
    Binder _bind;
    QList<Slot> _slots;
    QLabel* _empty;
};
