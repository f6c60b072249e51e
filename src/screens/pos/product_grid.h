#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QTimer>
#include <functional>

#include "models/item.h"
#include "virtual_list.h"
#include "widgets/hex_color.h"

// One product of the catalogue list: a bar in the category's colour, the name, the SKU and
// barcode line, and the price. A press held for half a second is a long press, not a tap.
class ProductTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kLongPressMs = 500;

    explicit ProductTile(QWidget* parent = nullptr);
    void setItem(const Item& item, const QColor& color);
    int index() const { return _index; }
    void setIndex(int index) { _index = index; }
    QString name() const { return _name; }
    QString details() const { return _details; }
    QString priceText() const { return _price; }
    QColor barColor() const { return _color; }

signals:
    void longPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int _index = -1;
    QString _name;
    QString _details;
    QString _price;
    QColor _color;
    QTimer _hold;
    bool _held = false;
};

// The product list of the sales screen: tiles for the entries in view only, reused while the
// list scrolls; what entry i is comes from the source.
class ProductGrid : public VirtualList {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 58;
    static constexpr int kMinColumnWidth = 320;

    using Source = std::function<const Item*(int index)>;
    using ColorOf = std::function<QColor(qint64 categoryId)>;

    ProductGrid(Source source, ColorOf colorOf, QWidget* parent = nullptr);
    // The tile showing entry `index`, or nullptr when it is not in view.
    ProductTile* tileFor(int index) const;

signals:
    void tapped(int index);
    void longPressed(int index);

private:
    Source _source;
    ColorOf _colorOf;
};
