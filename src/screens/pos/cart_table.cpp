#include "cart_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "pos_ui.h"
#include "virtual_list.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace {

constexpr int kShares[] = {4, 3, 2, 2, 3, 2, 2};
constexpr int kDeleteWidth = 40;

// A value that opens an editor: underlined, with a small edit mark.
QPushButton* editableValue(const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(Icons::icon(Icon::Edit, QColor(255, 255, 255, 120)));
    b->setIconSize(QSize(12, 12));
    QFont f = b->font();
    f.setUnderline(true);
    b->setFont(f);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; padding: 2px 4px; }"
                       "QPushButton:hover { background-color: rgba(255, 255, 255, 20); }"));
    return b;
}

class CartRow : public QWidget {
public:
    explicit CartRow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("cartRow"));
        name = new pos::ElidedLabel(2, this);
        name->setObjectName(QStringLiteral("cartRowName"));
        QFont nf = name->font();
        nf.setBold(true);
        name->setFont(nf);
        addons = new pos::ElidedLabel(1, this);
        addons->setObjectName(QStringLiteral("cartRowAddons"));
        QFont af = addons->font();
        af.setPointSizeF(8.5);
        addons->setFont(af);
        addons->setColor(QColor(0x60, 0xA5, 0xFA));
        auto* nameCell = new QWidget(this);
        auto* nameColumn = new QVBoxLayout(nameCell);
        nameColumn->setContentsMargins(0, 0, 0, 0);
        nameColumn->setSpacing(0);
        nameColumn->addWidget(name, 1);
        nameColumn->addWidget(addons);

        barcode = new QLabel(this);
        barcode->setObjectName(QStringLiteral("cartRowBarcode"));
        barcode->setStyleSheet(
            QStringLiteral("color: rgba(255, 255, 255, 170); font-size: 9.5pt;"));
        unit = new QLabel(this);
        unit->setObjectName(QStringLiteral("cartRowUnit"));
        unit->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 170);"));
        price = editableValue(QStringLiteral("cartRowPrice"), this);

        auto* qtyCell = new QWidget(this);
        auto* qtyRow = new QHBoxLayout(qtyCell);
        qtyRow->setContentsMargins(0, 0, 0, 0);
        qtyRow->setSpacing(2);
        minus = pos::glyphButton(QStringLiteral("−"), QStringLiteral("cartRowMinus"),
                                 Theme::error(), qtyCell);
        plus = pos::glyphButton(QStringLiteral("+"), QStringLiteral("cartRowPlus"),
                                Theme::secondary(), qtyCell);
        quantity = new QPushButton(qtyCell);
        quantity->setObjectName(QStringLiteral("cartRowQty"));
        quantity->setCursor(Qt::PointingHandCursor);
        quantity->setFocusPolicy(Qt::NoFocus);
        quantity->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: rgba(255, 255, 255, 15); padding: 4px 6px; "
            "font-weight: bold; min-width: 28px; }"));
        qtyRow->addStretch();
        qtyRow->addWidget(minus);
        qtyRow->addWidget(quantity);
        qtyRow->addWidget(plus);
        qtyRow->addStretch();

        discount = editableValue(QStringLiteral("cartRowDiscount"), this);
        total = new QLabel(this);
        total->setObjectName(QStringLiteral("cartRowTotal"));
        total->setStyleSheet(QStringLiteral("color: #34D399; font-weight: bold;"));
        remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("cartRowDelete"));
        remove->setIcon(Icons::icon(Icon::Bin, Theme::error()));
        remove->setIconSize(QSize(18, 18));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFocusPolicy(Qt::NoFocus);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(6);
        addCartColumns(row, {nameCell, barcode, unit, price, qtyCell, discount, total, remove});
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor(255, 255, 255, 18));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }

    int index = -1;
    pos::ElidedLabel* name;
    pos::ElidedLabel* addons;
    QLabel* barcode;
    QLabel* unit;
    QPushButton* price;
    QToolButton* minus;
    QPushButton* quantity;
    QToolButton* plus;
    QPushButton* discount;
    QLabel* total;
    QToolButton* remove;
};

}  // namespace

using pos::setTextIfChanged;

void addCartColumns(QHBoxLayout* layout, const QList<QWidget*>& cells) {
    for (int i = 0; i < cells.size(); ++i) {
        QWidget* cell = cells.at(i);
        if (i < 7) {
            cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
            layout->addWidget(cell, kShares[i]);
        } else {
            cell->setFixedWidth(kDeleteWidth);
            layout->addWidget(cell, 0);
        }
    }
}

CartTable::CartTable(Source source, Source charged, FactsOf factsOf, QWidget* parent)
    : QWidget(parent),
      _source(std::move(source)),
      _charged(std::move(charged)),
      _factsOf(std::move(factsOf)),
      _header(new QWidget(this)),
      _list(new VirtualList(
          kRowHeight, [this](QWidget* viewport) { return _makeRow(viewport); },
          [this](QWidget* row, int index) { _bindRow(row, index); }, this)) {
    setObjectName(QStringLiteral("posCartTable"));
    _header->setObjectName(QStringLiteral("cartHeader"));
    _header->setAttribute(Qt::WA_StyledBackground);
    _header->setStyleSheet(QStringLiteral(
        "#cartHeader { background-color: rgba(255, 255, 255, 12); border-radius: 6px; }"));
    auto* headerRow = new QHBoxLayout(_header);
    // The list's scroll bar (always shown) sits at the end of every row.
    headerRow->setContentsMargins(8, 6, 8 + 8, 6);
    headerRow->setSpacing(6);
    QList<QWidget*> cells;
    for (int i = 0; i < 8; ++i) {
        auto* l = new QLabel(_header);
        l->setObjectName(QStringLiteral("cartHeader_%1").arg(i));
        l->setStyleSheet(QStringLiteral(
            "color: rgba(255, 255, 255, 170); font-weight: bold; font-size: 9.5pt;"));
        if (i == 4) l->setAlignment(Qt::AlignCenter);
        _headerLabels << l;
        cells << l;
    }
    addCartColumns(headerRow, cells);
    _list->setObjectName(QStringLiteral("cartList"));
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(_header);
    column->addWidget(_list, 1);
    refresh(0, false);
}

void CartTable::refresh(int count, bool arabic) {
    if (_headerLabels.first()->text().isEmpty() || arabic != _arabic) {
        _arabic = arabic;
        const char* const en[] = {"Item Name", "Barcode",  "Unit",  "Base Price",
                                  "Quantity",  "Discount", "Total", ""};
        const char* const ar[] = {"الصنف",  "الباركود", "الوحدة",  "السعر",
                                  "الكمية", "الخصم",    "المجموع", ""};
        for (int i = 0; i < 8; ++i) {
            _headerLabels[i]->setText(QString::fromUtf8(arabic ? ar[i] : en[i]));
        }
    }
    if (count != _list->count()) {
        const bool added = count > _list->count();
        _list->setCount(count);
        // A line just added (a scan, a tap) is the one the cashier looks for.
        if (added) _list->ensureVisible(count - 1);
    } else {
        _list->rebind();
    }
}

QWidget* CartTable::rowFor(int index) const {
    return _list->widgetFor(index);
}

QWidget* CartTable::_makeRow(QWidget* viewport) {
    auto* row = new CartRow(viewport);
    connect(row->minus, &QToolButton::clicked, this, [this, row] { emit minusTapped(row->index); });
    connect(row->plus, &QToolButton::clicked, this, [this, row] { emit plusTapped(row->index); });
    connect(row->quantity, &QPushButton::clicked, this,
            [this, row] { emit quantityTapped(row->index); });
    connect(row->price, &QPushButton::clicked, this, [this, row] { emit priceTapped(row->index); });
    connect(row->discount, &QPushButton::clicked, this,
            [this, row] { emit discountTapped(row->index); });
    connect(row->remove, &QToolButton::clicked, this,
            [this, row] { emit removeTapped(row->index); });
    return row;
}

void CartTable::_bindRow(QWidget* widget, int index) {
    auto* row = static_cast<CartRow*>(widget);
    row->index = index;
    const OrderItem* line = _source(index);
    if (!line) return;
    const OrderItem* charged = _charged ? _charged(index) : nullptr;
    if (!charged) charged = line;
    row->name->setText(line->item_name);
    QStringList names;
    for (const Addon& a : line->addons) names << a.name;
    row->addons->setText(names.isEmpty() ? QString()
                                         : QStringLiteral("+ ") + names.join(QStringLiteral(", ")));
    row->addons->setVisible(!names.isEmpty());
    const CartRowFacts facts = _factsOf(line->item_id);
    setTextIfChanged(row->barcode, facts.barcode);
    setTextIfChanged(row->unit, facts.unit);
    setTextIfChanged(row->price, pos::amount2(charged->price + charged->addonsTotal()));
    setTextIfChanged(row->quantity, pos::quantityText(line->quantity));
    const QString discount = line->discount_type == u"percentage"
                                 ? QString::number(line->discount, 'f', 0) + u'%'
                                 : QString::number(line->discount, 'f', 1);
    setTextIfChanged(row->discount, discount);
    setTextIfChanged(row->total, pos::amount2(charged->itemTotal()));
}
