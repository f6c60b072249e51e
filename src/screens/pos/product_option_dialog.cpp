/*
 * Builds a list of priced choices for one item: the standard unit first, then the sizes that have
 * a price, then the packings found for it in AppState. Each row carries its own copy of what it
 * would add, and all of them end in one shared step that puts the choice into the cart and accepts
 * the dialog. Cancel rejects it without touching the cart. The rows are built once in the
 * constructor, so later changes to the item or the packings do not show in an open dialog.
 */
#include "product_option_dialog.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "models/bilingual_text.h"
#include "models/money.h"
#include "pos_text.h"
#include "state/app_state.h"
#include "widgets/bidi.h"
#include "widgets/kit.h"
#include "widgets/theme.h"

namespace {

// A choice: its title (and a second line for packings) and its price at the end.
class OptionRow : public QAbstractButton {
public:
    OptionRow(const QString& objectName, const QString& title, const QString& subtitle,
              const QString& price, QWidget* parent)
        : QAbstractButton(parent), _subtitle(subtitle), _price(price) {
        setObjectName(objectName);
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Rows with a second line are 10 pixels taller; paintEvent() splits that height between
        // the two lines.
        setFixedHeight(subtitle.isEmpty() ? 44 : 54);
    }
    QString price() const { return _price; }
    QString subtitle() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without hover or press nothing is filled and the card behind shows through.
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::ink(isDown() ? 35 : 18));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        const bool rtl = isRightToLeft();
        QFont pf = font();
        pf.setBold(true);
        const QFontMetrics pfm(pf);
        // The price is measured in the bold font it is drawn with, since the title's room is
        // worked out from this width.
        const int pw = pfm.horizontalAdvance(_price);
        const QRect inner = rect().adjusted(12, 4, -12, -4);
        const QRect priceRect(rtl ? inner.left() : inner.right() - pw, inner.top(), pw,
                              inner.height());
        // The title takes what the price leaves: a row 400 pixels wide with a 60 pixel price gives
        // 400 - 24 - 60 - 12 = 304. Right to left the price moves to the left edge and the title
        // starts 12 pixels after it.
        const QRect textRect(rtl ? inner.left() + pw + 12 : inner.left(), inner.top(),
                             inner.width() - pw - 12, inner.height());
        const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        p.setPen(Theme::ink());
        if (_subtitle.isEmpty()) {
            // The title is shortened first and its runs isolated afterwards, so the shortening
            // works on the plain text.
            p.drawText(textRect, align | Qt::AlignVCenter,
                       Bidi::isolateRuns(
                           fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()),
                           layoutDirection()));
        } else {
            // In a 54 pixel row the inner height is 46, so each line gets 23. The title sits at
            // the bottom of its half and the subtitle at the top of the next, which keeps the two
            // close together.
            const int half = textRect.height() / 2;
            p.drawText(QRect(textRect.x(), textRect.y(), textRect.width(), half),
                       align | Qt::AlignBottom, Bidi::isolateRuns(text(), layoutDirection()));
            QFont sf = font();
            sf.setPointSizeF(9);
            p.setFont(sf);
            p.setPen(Theme::ink(150));
            p.drawText(QRect(textRect.x(), textRect.y() + half + 2, textRect.width(), half),
                       align | Qt::AlignTop, Bidi::isolateRuns(_subtitle, layoutDirection()));
        }
        // Amounts read left to right in either language, so the direction is switched before the
        // price is drawn.
        p.setLayoutDirection(Qt::LeftToRight);
        p.setFont(pf);
        p.setPen(Theme::mint());
        p.drawText(priceRect, Qt::AlignVCenter | Qt::AlignHCenter, _price);
    }
    void enterEvent(QEnterEvent* e) override {
        // The hover fill follows underMouse(), so the row repaints when the pointer comes and
        // again when it goes.
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    QString _subtitle;
    QString _price;
};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    return pos::look(line, "divider");
}

QLabel* heading(const QString& text, QWidget* parent) {
    return pos::look(
        Kit::label(text, Kit::TextRole::Plain, QStringLiteral("optionHeading"), parent),
        "optionHeading");
}

}  // namespace

Item ProductOptionDialog::sizeVariant(const Item& item, Size size) {
    return sizeVariantOf(item, size);
}

ProductOptionDialog::ProductOptionDialog(AppState& state, QWidget* anyWidgetInWindow,
                                         const Item& item, const QList<Addon>& addons)
    : CardDialog(anyWidgetInWindow, true, 420) {
    setObjectName(QStringLiteral("optionDialog"));
    auto* title = Kit::label(Kit::pick(state, QStringLiteral("Select Product Option"),
                                       QStringLiteral("اختر خيار المنتج")),
                             Kit::TextRole::Heading, QStringLiteral("dialogTitle"), card());
    title->setWordWrap(true);
    cardLayout()->addWidget(title);

    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    AppState* st = &state;
    // The click handlers run long after the constructor has returned, so the add-ons are copied
    // into the lambda and the state is kept as a pointer. The state must therefore outlive the
    // dialog.
    const auto add = [this, st, addons](const Item& chosen,
                                        const std::optional<ProductPacking>& packing) {
        // The add comes before accept(), so whatever reacts to the dialog closing runs after the
        // cart was called.
        st->addToCart(chosen, addons, packing, 1.0);
        accept();
    };

    auto* standard = new OptionRow(
        QStringLiteral("optionStandard"),
        Kit::pick(state, QStringLiteral("Standard Unit ("), QStringLiteral("الوحدة القياسية (")) +
            item.unit + u')',
        QString(), Money::aed(item.price), rows);
    // The item is captured by value, because the reference passed to the constructor need not live
    // until the click.
    connect(standard, &QAbstractButton::clicked, this, [add, item] { add(item, std::nullopt); });
    column->addWidget(standard);
    column->addWidget(divider(rows));

    // Tests whether a size price is present, not its amount, so a size priced at 0 is still
    // offered. With no size prices the heading and its divider are left out too.
    const bool hasSizes = item.price_small || item.price_medium || item.price_large;
    if (hasSizes) {
        column->addWidget(heading(
            Kit::pick(state, QStringLiteral("Available Sizes"), QStringLiteral("الأحجام المتاحة")),
            rows));
        // The price members refer into the item, which is fine as the table is used only inside
        // this block.
        const struct {
            const std::optional<double>& price;
            Size size;
            const char* name;
            BilingualText text;
        } sizes[] = {{item.price_small,
                      Size::Small,
                      "optionSmall",
                      {QStringLiteral("Small"), QStringLiteral("صغير")}},
                     {item.price_medium,
                      Size::Medium,
                      "optionMedium",
                      {QStringLiteral("Medium"), QStringLiteral("متوسط")}},
                     {item.price_large,
                      Size::Large,
                      "optionLarge",
                      {QStringLiteral("Large"), QStringLiteral("كبير")}}};
        for (const auto& s : sizes) {
            if (!s.price) continue;
            auto* row = new OptionRow(QString::fromLatin1(s.name), s.text.in(state.language()),
                                      QString(), Money::aed(*s.price), rows);
            // The cart item for this size is made now and copied into the handler; it goes in
            // without a packing.
            const Item variant = sizeVariant(item, s.size);
            connect(row, &QAbstractButton::clicked, this,
                    [add, variant] { add(variant, std::nullopt); });
            column->addWidget(row);
        }
        column->addWidget(divider(rows));
    }

    QList<ProductPacking> packings;
    // Only packings already held in the state are considered. An item without an id matches none,
    // so it gets no packing rows.
    for (const ProductPacking& p : state.itemPackings)
        if (item.id && p.item_id == *item.id) packings << p;
    if (!packings.isEmpty()) {
        column->addWidget(heading(Kit::pick(state, QStringLiteral("Available Packings"),
                                            QStringLiteral("التعبئة المتوفرة")),
                                  rows));
        for (int i = 0; i < packings.size(); ++i) {
            // The reference is good only while the local list exists; capturing p in the handler
            // below copies the packing. The row's number counts within this item's packings, not
            // within the state's whole list.
            const ProductPacking& p = packings.at(i);
            auto* row = new OptionRow(QStringLiteral("optionPacking_%1").arg(i), p.name,
                                      pos::decimalText(p.pcs_in_packing) + QStringLiteral(" pcs"),
                                      Money::aed(p.price), rows);
            connect(row, &QAbstractButton::clicked, this, [add, item, p] { add(item, p); });
            column->addWidget(row);
        }
    }
    column->addStretch();

    auto* scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rows);
    // Measured after all rows are in. Content 300 pixels high gives a minimum of 300; content of
    // 600 gives 420 for both limits, so the area stays at 420 and scrolls.
    scroll->setMinimumHeight(qMin(420, rows->sizeHint().height()));
    scroll->setMaximumHeight(420);
    cardLayout()->addWidget(scroll);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = pos::untabbed(
        Kit::button(Kit::pick(state, QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
                    Kit::ButtonVariant::Plain, QStringLiteral("optionCancel"), card()));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    cardLayout()->addLayout(actions);
}
