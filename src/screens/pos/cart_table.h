#pragma once

#include <QWidget>
#include <functional>

#include "models/order_item.h"

class QHBoxLayout;
class QLabel;
class VirtualList;

// The catalogue facts a cart row shows beside the line itself.
struct CartRowFacts {
    QString barcode = QStringLiteral("N/A");
    QString unit = QStringLiteral("Pcs");
};

// The cart table of the sales screen: a header and one row per cart line, with the controls
// that change a line. Rows are made only for the lines in view and reused. A row shows the
// line's quantity and its own discount as the cashier gave them, and its unit price and
// total as charged (after group prices and tiers: `charged`, the same line as the sale will
// store it).
class CartTable : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 60;

    using Source = std::function<const OrderItem*(int index)>;
    using FactsOf = std::function<CartRowFacts(qint64 itemId)>;

    CartTable(Source source, Source charged, FactsOf factsOf, QWidget* parent = nullptr);

    // The header in the language; the rows are filled again for `count` lines.
    void refresh(int count, bool arabic);
    VirtualList* list() const { return _list; }
    // The row widget of line `index`, or nullptr when it is not in view.
    QWidget* rowFor(int index) const;

signals:
    void minusTapped(int index);
    void plusTapped(int index);
    void quantityTapped(int index);
    void priceTapped(int index);
    void discountTapped(int index);
    void removeTapped(int index);

private:
    QWidget* _makeRow(QWidget* viewport);
    void _bindRow(QWidget* row, int index);

    Source _source;
    Source _charged;
    FactsOf _factsOf;
    QWidget* _header;
    QList<QLabel*> _headerLabels;
    VirtualList* _list;
    bool _arabic = false;
};

// Spreads the cells of a cart row or the header by the column shares (4, 3, 2, 2, 3, 2, 2)
// and the fixed 40-pixel delete column.
void addCartColumns(QHBoxLayout* layout, const QList<QWidget*>& cells);
