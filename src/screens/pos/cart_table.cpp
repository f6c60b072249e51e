/*
 * Shows the cart as a heading row above a scrolling list whose row widgets are reused for
 * different lines. The table stores no lines: binding a row asks the callbacks for the cart's
 * line, the charged line and the item's facts, each time anew. refresh gets just the number of
 * lines and the language, and either changes the list's length or binds its rows again. Taps
 * travel back as signals carrying the index the row holds at that moment. Headings and rows are
 * laid out by the same addCartColumns, which keeps them in line.
 */
#include "cart_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/bilingual_text.h"
#include "models/money.h"
#include "pos_text.h"
#include "virtual_list.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/theme.h"

namespace {

// Width shares of the columns before the delete button, one for each. They add up to 18, so 900 px
// of spare width gives the name 200, the barcode 150 and the unit 100.
constexpr int kShares[] = {4, 3, 2, 2, 3, 2, 2};
constexpr int kDeleteWidth = 40;

// A +/- stepper: a bold glyph in the tone.
QToolButton* glyphButton(const QString& glyph, const QString& objectName, Kit::Tone tone,
                         QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(glyph);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    // Without this a tap would take the keyboard focus away from the barcode field. The other
    // buttons of a row do the same.
    b->setFocusPolicy(Qt::NoFocus);
    Kit::setTone(b, tone);
    return pos::look(b, "glyph");
}

// A value that opens an editor: underlined, with a small edit mark.
QPushButton* editableValue(const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(Icons::icon(Icon::Edit, Theme::ink(120)));
    b->setIconSize(QSize(12, 12));
    QFont f = b->font();
    f.setUnderline(true);
    b->setFont(f);
    return pos::look(b, "editable");
}

// One reusable row. It only creates and places its widgets; _makeRow connects the buttons and
// _bindRow fills in the texts, which is why the members are public.
class CartRow : public QWidget {
public:
    explicit CartRow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("cartRow"));
        name = new ElidedLabel(2, this);
        name->setObjectName(QStringLiteral("cartRowName"));
        name->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        Kit::setTextRole(name, Kit::TextRole::Bold);
        addons = new ElidedLabel(1, this);
        addons->setObjectName(QStringLiteral("cartRowAddons"));
        addons->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        QFont af = addons->font();
        af.setPointSizeF(8.5);
        addons->setFont(af);
        Kit::setTone(addons, Kit::Tone::Info);
        auto* nameCell = new QWidget(this);
        auto* nameColumn = new QVBoxLayout(nameCell);
        nameColumn->setContentsMargins(0, 0, 0, 0);
        nameColumn->setSpacing(0);
        // The name takes the spare height, so when the add-ons label is hidden it has the whole
        // cell to itself.
        nameColumn->addWidget(name, 1);
        nameColumn->addWidget(addons);

        barcode = pos::look(
            Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("cartRowBarcode"), this),
            "code");
        unit = pos::look(
            Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("cartRowUnit"), this),
            "dim");
        price = editableValue(QStringLiteral("cartRowPrice"), this);

        auto* qtyCell = new QWidget(this);
        auto* qtyRow = new QHBoxLayout(qtyCell);
        qtyRow->setContentsMargins(0, 0, 0, 0);
        qtyRow->setSpacing(2);
        minus = glyphButton(QStringLiteral("−"), QStringLiteral("cartRowMinus"), Kit::Tone::Red,
                            qtyCell);
        plus = glyphButton(QStringLiteral("+"), QStringLiteral("cartRowPlus"), Kit::Tone::Green,
                           qtyCell);
        quantity = new QPushButton(qtyCell);
        quantity->setObjectName(QStringLiteral("cartRowQty"));
        quantity->setCursor(Qt::PointingHandCursor);
        quantity->setFocusPolicy(Qt::NoFocus);
        pos::restyleTill(quantity, "quantity");
        // The stretches on both sides keep the stepper together in the middle of its column, under
        // the centred heading.
        qtyRow->addStretch();
        qtyRow->addWidget(minus);
        qtyRow->addWidget(quantity);
        qtyRow->addWidget(plus);
        qtyRow->addStretch();

        discount = editableValue(QStringLiteral("cartRowDiscount"), this);
        total = Kit::label(QString(), Kit::TextRole::Bold, QStringLiteral("cartRowTotal"), this);
        Kit::setTone(total, Kit::Tone::Mint);
        remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("cartRowDelete"));
        remove->setIcon(Icons::icon(Icon::Bin, Theme::error()));
        remove->setIconSize(QSize(18, 18));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFocusPolicy(Qt::NoFocus);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(6);
        // The order must be that of the headings in CartTable::refresh and of kShares, with the
        // fixed-width delete button last.
        addCartColumns(row, {nameCell, barcode, unit, price, qtyCell, discount, total, remove});
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Theme::ink(18));
        // Rows of pixels are counted from 0, so the bottom one of a row 50 px high is 49. A line
        // drawn at height() would fall outside the widget.
        p.drawLine(0, height() - 1, width(), height() - 1);
    }

    // The line shown at present, or -1 until the row is first bound.
    int index = -1;
    ElidedLabel* name;
    ElidedLabel* addons;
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

// Places the cells of one row, or of the heading, in the shared columns. The first seven take
// their widths from kShares, and what follows gets the fixed delete width.
void addCartColumns(QHBoxLayout* layout, const QList<QWidget*>& cells) {
    for (int i = 0; i < cells.size(); ++i) {
        QWidget* cell = cells.at(i);
        if (i < 7) {
            // Ignoring the cell's own preferred width leaves the share to decide alone. Otherwise
            // a long name would widen its column in one row and push the others out of line with
            // the headings. The vertical policy is kept.
            cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
            layout->addWidget(cell, kShares[i]);
        } else {
            cell->setFixedWidth(kDeleteWidth);
            layout->addWidget(cell, 0);
        }
    }
}

// charged may be an empty function, as _bindRow tests it. source and factsOf are called without a
// test and must be given.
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
    pos::restyleTill(_header, "cartHeader");
    auto* headerRow = new QHBoxLayout(_header);
    // The list's scroll bar (always shown) sits at the end of every row.
    headerRow->setContentsMargins(8, 6, 8 + 8, 6);
    headerRow->setSpacing(6);
    QList<QWidget*> cells;
    for (int i = 0; i < 8; ++i) {
        auto* l = pos::look(Kit::label(QString(), Kit::TextRole::Plain,
                                       QStringLiteral("cartHeader_%1").arg(i), _header),
                            "columnHeading");
        if (i == 4) l->setAlignment(Qt::AlignCenter);
        _headerLabels << l;
        cells << l;
    }
    addCartColumns(headerRow, cells);
    _list->setObjectName(QStringLiteral("cartList"));
    // A bar that came and went with the number of lines would change the row width and shift the
    // columns against the headings.
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(_header);
    column->addWidget(_list, 1);
    // Fills the headings in English, so they are readable before the owner's first refresh. It
    // needs the labels and the list, so it stays last.
    refresh(0, false);
}

// Headings are written on the first call, when the first label is still empty, and after that only
// when the language changes. The last heading is blank, as it stands above the delete buttons.
void CartTable::refresh(int count, bool arabic) {
    if (_headerLabels.first()->text().isEmpty() || arabic != _arabic) {
        _arabic = arabic;
        static const BilingualText kHeadings[] = {
            {QStringLiteral("Item Name"), QStringLiteral("الصنف")},
            {QStringLiteral("Barcode"), QStringLiteral("الباركود")},
            {QStringLiteral("Unit"), QStringLiteral("الوحدة")},
            {QStringLiteral("Base Price"), QStringLiteral("السعر")},
            {QStringLiteral("Quantity"), QStringLiteral("الكمية")},
            {QStringLiteral("Discount"), QStringLiteral("الخصم")},
            {QStringLiteral("Total"), QStringLiteral("المجموع")},
            {},
        };
        for (int i = 0; i < 8; ++i)
            _headerLabels[i]->setText(Kit::pick(arabic, kHeadings[i].en, kHeadings[i].ar));
    }
    // The same count does not mean the same content: a quantity, a price or the whole cart may
    // have changed, so the rows are bound again. Going from 3 lines to 4 counts as an addition and
    // scrolls to index 3, while a removal leaves the scrolling to the list.
    if (count != _list->count()) {
        const bool added = count > _list->count();
        // The length has to be set first, since the last index does not exist in the list until
        // then.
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
    // The buttons are connected once, when the row is made, and the row is reused later. The
    // handlers therefore capture the row and read its index at the click; a captured index would
    // go on naming the first line the row showed.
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
    // The cast holds because _makeRow creates nothing but CartRow.
    auto* row = static_cast<CartRow*>(widget);
    // Set before the null check, so that even a row left unfilled reports its new position.
    row->index = index;
    const OrderItem* line = _source(index);
    if (!line) return;
    const OrderItem* charged = _charged ? _charged(index) : nullptr;
    // Without a charged line the cart's own prices are shown instead of none.
    if (!charged) charged = line;
    row->name->setText(line->item_name);
    // Two add-ons read "+ Cheese, Sauce". With none the label is emptied and hidden.
    QStringList names;
    for (const Addon& a : line->addons) names << a.name;
    row->addons->setText(names.isEmpty() ? QString()
                                         : QStringLiteral("+ ") + names.join(QStringLiteral(", ")));
    row->addons->setVisible(!names.isEmpty());
    const CartRowFacts facts = _factsOf(line->item_id);
    setTextIfChanged(row->barcode, facts.barcode);
    setTextIfChanged(row->unit, facts.unit);
    // The shown price includes the add-ons: 10.00 with 2.50 of add-ons reads 12.50. Price and
    // total come from the charged line, while quantity and discount come from the cart's line,
    // where they are edited.
    setTextIfChanged(row->price, Money::twoDecimals(charged->price + charged->addonsTotal()));
    setTextIfChanged(row->quantity, pos::quantityText(line->quantity));
    // A percentage shows without decimals, 10 as "10%", and any other discount as an amount with
    // one, 5 as "5.0". Rounding here affects only the display.
    const QString discount = line->discount_type == u"percentage"
                                 ? QString::number(line->discount, 'f', 0) + u'%'
                                 : QString::number(line->discount, 'f', 1);
    setTextIfChanged(row->discount, discount);
    setTextIfChanged(row->total, Money::twoDecimals(charged->itemTotal()));
}
