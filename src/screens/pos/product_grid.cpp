/*
 * Paints catalogue entries as tiles and tells a tap from a long press. VirtualList is given one
 * callback that makes tiles and one that fills them for an index; the filling asks the source for
 * the item and the colour function for its category's colour. A tile keeps only finished texts and
 * its current index, which it hands back when pressed, so the grid's signals speak of list
 * positions and not of items.
 */
#include "product_grid.h"

#include <QMouseEvent>
#include <QPainter>

#include "models/money.h"
#include "widgets/theme.h"

ProductTile::ProductTile(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("productTile"));
    setCursor(Qt::PointingHandCursor);
    // The barcode field keeps the focus while the cashier taps products.
    setFocusPolicy(Qt::NoFocus);
    _hold.setSingleShot(true);
    _hold.setInterval(kLongPressMs);
    // Fires once, half a second after the press. A press dragged off the tile is no longer down by
    // then and does not count. _held is set before the signal goes out, so the release that
    // follows can be recognised as the end of a long press.
    connect(&_hold, &QTimer::timeout, this, [this] {
        if (!isDown()) return;
        _held = true;
        setDown(false);
        emit longPressed();
    });
}

void ProductTile::setItem(const Item& item, const QColor& color) {
    const QString details = QStringLiteral("SKU: ") + item.sku + QStringLiteral(" | Barcode: ") +
                            item.barcode.value_or(QStringLiteral("N/A"));
    const QString price = Money::aed(item.price);
    // Compares the finished texts rather than the item, so rebinding a tile to the same content
    // costs no repaint.
    if (item.name == _name && details == _details && price == _price && color == _color) return;
    _name = item.name;
    _details = details;
    _price = price;
    _color = color;
    setText(_name);
    update();
}

void ProductTile::mousePressEvent(QMouseEvent* event) {
    _held = false;
    QAbstractButton::mousePressEvent(event);
    // The base class has to handle the press first, since it is what makes isDown() true. Other
    // mouse buttons never start the timer.
    if (event->button() == Qt::LeftButton && isDown()) _hold.start();
}

void ProductTile::mouseReleaseEvent(QMouseEvent* event) {
    // Stopping the timer first keeps a short tap from turning into a long press after the finger
    // is up.
    _hold.stop();
    if (_held) {
        // The long press already acted; the release is no tap.
        _held = false;
        setDown(false);
        event->accept();
        return;
    }
    // Only this path reaches the base class, which emits clicked() if the release is still on the
    // tile.
    QAbstractButton::mouseReleaseEvent(event);
}

void ProductTile::enterEvent(QEnterEvent* event) {
    // The card's fill depends on underMouse(), so entering and leaving both need a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void ProductTile::leaveEvent(QEvent* event) {
    update();
    QAbstractButton::leaveEvent(event);
}

void ProductTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(4, 3, -4, -3);
    p.setPen(QPen(Theme::ink(22), 1));
    p.setBrush(Theme::ink(isDown() ? 40 : (underMouse() ? 24 : 12)));
    p.drawRoundedRect(card, 10, 10);

    const bool rtl = isRightToLeft();
    const int pad = 12;
    const int w = width();
    // Left to right the bar covers x 16 to 26; right to left it is mirrored to start at w - 26.
    const QRect bar(rtl ? w - 4 - pad - 10 : 4 + pad, (height() - 35) / 2, 10, 35);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawRoundedRect(bar, 3, 3);

    QFont priceFont = font();
    priceFont.setBold(true);
    priceFont.setPointSizeF(11);
    const QFontMetrics pfm(priceFont);
    const int priceWidth = pfm.horizontalAdvance(_price);
    const int textStart = 4 + pad + 10 + 12;
    // The name gets what the price leaves over: with w = 320 and a 60 pixel price, 320 - 38 - 60 -
    // 12 - 4 - 12 = 194. The floor of 10 keeps the width positive on very narrow tiles.
    const int textWidth = qMax(10, w - textStart - priceWidth - pad - 4 - 12);
    const int textX = rtl ? w - textStart - textWidth : textStart;
    // AlignAbsolute stops Qt from swapping left and right again in a right-to-left layout; the
    // side is already chosen here.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;

    QFont nameFont = font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(11);
    const QFontMetrics nfm(nameFont);
    // Names read in their own direction (a Latin name stays Latin on an Arabic screen).
    p.setLayoutDirection(Qt::LayoutDirectionAuto);
    p.setFont(nameFont);
    p.setPen(Theme::ink());
    const int mid = height() / 2;
    p.drawText(QRect(textX, mid - nfm.height() - 1, textWidth, nfm.height()),
               align | Qt::AlignBottom, nfm.elidedText(_name, Qt::ElideRight, textWidth));
    QFont small = font();
    small.setPointSizeF(8.5);
    const QFontMetrics sfm(small);
    p.setFont(small);
    p.setPen(Theme::ink(150));
    p.drawText(QRect(textX, mid + 2, textWidth, sfm.height()), align | Qt::AlignTop,
               sfm.elidedText(_details, Qt::ElideRight, textWidth));

    // Amounts read left to right ("7.50 AED") in both languages.
    p.setLayoutDirection(Qt::LeftToRight);
    p.setFont(priceFont);
    p.setPen(Theme::mint());
    const QRect priceRect(rtl ? 4 + pad : w - 4 - pad - priceWidth, 0, priceWidth, height());
    p.drawText(priceRect, Qt::AlignVCenter | Qt::AlignHCenter, _price);
}

// The filling callback uses _source and _colorOf, which are initialised after the base class, so
// it must not run while VirtualList is still being constructed.
ProductGrid::ProductGrid(Source source, ColorOf colorOf, QWidget* parent)
    : VirtualList(
          kRowHeight,
          [this](QWidget* viewport) -> QWidget* {
              auto* tile = new ProductTile(viewport);
              connect(tile, &QAbstractButton::clicked, this, [this, tile] {
                  // The index is read at the moment of the click, because a reused tile may by
                  // then show another entry than the one it was made for.
                  if (tile->index() >= 0) emit tapped(tile->index());
              });
              connect(tile, &ProductTile::longPressed, this, [this, tile] {
                  if (tile->index() >= 0) emit longPressed(tile->index());
              });
              return tile;
          },
          [this](QWidget* widget, int index) {
              auto* tile = static_cast<ProductTile*>(widget);
              tile->setIndex(index);
              if (const Item* item = _source(index)) {
                  tile->setItem(*item, _colorOf(item->category_id));
              }
          },
          parent),
      _source(std::move(source)),
      _colorOf(std::move(colorOf)) {
    setObjectName(QStringLiteral("posProductGrid"));
    setMinimumColumnWidth(kMinColumnWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

ProductTile* ProductGrid::tileFor(int index) const {
    // The cast holds because the factory above makes nothing but ProductTiles; a null pointer
    // stays null.
    return static_cast<ProductTile*>(widgetFor(index));
}
