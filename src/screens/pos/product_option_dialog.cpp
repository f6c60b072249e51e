#include "product_option_dialog.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "pos_ui.h"
#include "state/app_state.h"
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
        setFixedHeight(subtitle.isEmpty() ? 44 : 54);
    }
    QString price() const { return _price; }
    QString subtitle() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, isDown() ? 35 : 18));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        const bool rtl = isRightToLeft();
        QFont pf = font();
        pf.setBold(true);
        const QFontMetrics pfm(pf);
        const int pw = pfm.horizontalAdvance(_price);
        const QRect inner = rect().adjusted(12, 4, -12, -4);
        const QRect priceRect(rtl ? inner.left() : inner.right() - pw, inner.top(), pw,
                              inner.height());
        const QRect textRect(rtl ? inner.left() + pw + 12 : inner.left(), inner.top(),
                             inner.width() - pw - 12, inner.height());
        const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        p.setPen(Qt::white);
        if (_subtitle.isEmpty()) {
            p.drawText(textRect, align | Qt::AlignVCenter,
                       fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
        } else {
            const int half = textRect.height() / 2;
            p.drawText(QRect(textRect.x(), textRect.y(), textRect.width(), half),
                       align | Qt::AlignBottom, text());
            QFont sf = font();
            sf.setPointSizeF(9);
            p.setFont(sf);
            p.setPen(QColor(255, 255, 255, 150));
            p.drawText(QRect(textRect.x(), textRect.y() + half + 2, textRect.width(), half),
                       align | Qt::AlignTop, _subtitle);
        }
        p.setLayoutDirection(Qt::LeftToRight);
        p.setFont(pf);
        p.setPen(QColor(0x34, 0xD3, 0x99));
        p.drawText(priceRect, Qt::AlignVCenter | Qt::AlignHCenter, _price);
    }
    void enterEvent(QEnterEvent* e) override {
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
    line->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 30);"));
    return line;
}

QLabel* heading(const QString& text, QWidget* parent) {
    return pos::label(text, QStringLiteral("optionHeading"),
                      QStringLiteral("color: rgba(255, 255, 255, 150); font-weight: bold; "
                                     "font-size: 10pt; padding-top: 6px;"),
                      parent);
}

}  // namespace

Item ProductOptionDialog::sizeVariant(const Item& item, Size size) {
    return sizeVariantOf(item, size);
}

ProductOptionDialog::ProductOptionDialog(AppState& state, QWidget* anyWidgetInWindow,
                                         const Item& item, const QList<Addon>& addons)
    : CardDialog(anyWidgetInWindow, true, 420) {
    setObjectName(QStringLiteral("optionDialog"));
    const bool ar = pos::arabic(state);
    const auto tr = [ar](const char* en, const char* arText) {
        return ar ? QString::fromUtf8(arText) : QString::fromUtf8(en);
    };
    cardLayout()->addWidget(pos::title(tr("Select Product Option", "اختر خيار المنتج"), card()));

    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    AppState* st = &state;
    const auto add = [this, st, addons](const Item& chosen,
                                        const std::optional<ProductPacking>& packing) {
        st->addToCart(chosen, addons, packing, 1.0);
        accept();
    };

    auto* standard = new OptionRow(
        QStringLiteral("optionStandard"),
        (ar ? QStringLiteral("الوحدة القياسية (") : QStringLiteral("Standard Unit (")) + item.unit +
            u')',
        QString(), pos::money(item.price), rows);
    connect(standard, &QAbstractButton::clicked, this, [add, item] { add(item, std::nullopt); });
    column->addWidget(standard);
    column->addWidget(divider(rows));

    const bool hasSizes = item.price_small || item.price_medium || item.price_large;
    if (hasSizes) {
        column->addWidget(heading(tr("Available Sizes", "الأحجام المتاحة"), rows));
        const struct {
            const std::optional<double>& price;
            Size size;
            const char* name;
            const char* en;
            const char* ar;
        } sizes[] = {{item.price_small, Size::Small, "optionSmall", "Small", "صغير"},
                     {item.price_medium, Size::Medium, "optionMedium", "Medium", "متوسط"},
                     {item.price_large, Size::Large, "optionLarge", "Large", "كبير"}};
        for (const auto& s : sizes) {
            if (!s.price) continue;
            auto* row = new OptionRow(QString::fromLatin1(s.name), tr(s.en, s.ar), QString(),
                                      pos::money(*s.price), rows);
            const Item variant = sizeVariant(item, s.size);
            connect(row, &QAbstractButton::clicked, this,
                    [add, variant] { add(variant, std::nullopt); });
            column->addWidget(row);
        }
        column->addWidget(divider(rows));
    }

    QList<ProductPacking> packings;
    for (const ProductPacking& p : state.itemPackings)
        if (item.id && p.item_id == *item.id) packings << p;
    if (!packings.isEmpty()) {
        column->addWidget(heading(tr("Available Packings", "التعبئة المتوفرة"), rows));
        for (int i = 0; i < packings.size(); ++i) {
            const ProductPacking& p = packings.at(i);
            auto* row = new OptionRow(QStringLiteral("optionPacking_%1").arg(i), p.name,
                                      pos::decimalText(p.pcs_in_packing) + QStringLiteral(" pcs"),
                                      pos::money(p.price), rows);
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
    scroll->setMinimumHeight(qMin(420, rows->sizeHint().height()));
    scroll->setMaximumHeight(420);
    cardLayout()->addWidget(scroll);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel =
        pos::button(tr("Cancel", "إلغاء"), QStringLiteral("optionCancel"), QColor(), card());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    cardLayout()->addLayout(actions);
}
