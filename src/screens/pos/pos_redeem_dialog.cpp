#include "pos_redeem_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include "pos_ui.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

const QString kInvalidPoints = QStringLiteral("Invalid points amount!");
const QString kInvalidPointsAr = QStringLiteral("قيمة نقاط غير صالحة!");

QLabel* line(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 13pt;"));
    return label;
}

QPixmap checkMark(int size) {
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap pm(qCeil(size * dpr), qCeil(size * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::secondary());
    p.drawEllipse(QRectF(0, 0, size, size));
    p.setPen(QPen(Qt::white, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal s = size / 24.0;
    p.drawPolyline(QPolygonF{{7 * s, 12.5 * s}, {10.5 * s, 16 * s}, {17 * s, 8.5 * s}});
    return pm;
}

QPushButton* strongButton(const QString& text, const QString& objectName, const QColor& color,
                          QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; font-weight: bold; "
                                    "padding: 10px 22px; } QPushButton:disabled { "
                                    "background-color: rgba(255, 255, 255, 30); }")
                         .arg(Theme::css(color)));
    return b;
}

}  // namespace

double voucherConversionRate(const std::optional<AppConfig>& config) {
    const double rate = config ? config->points_per_voucher_aed : 0.0;
    return rate > 0 ? rate : 100.0;
}

double voucherValueFor(double points, const std::optional<AppConfig>& config) {
    return points / voucherConversionRate(config);
}

RedeemDialog::RedeemDialog(QWidget* screen, AppState& state, const Customer& customer)
    : CardDialog(screen, true, 420),
      _state(state),
      _customer(customer),
      _arabic(state.config && state.config->language == u"ar"),
      _screen(screen),
      _points(new QLineEdit(card())),
      _value(nullptr),
      _redeemButton(nullptr) {
    setObjectName(QStringLiteral("RedeemDialog"));
    const std::optional<AppConfig>& config = state.config;

    auto* title =
        new QLabel(_text("Redeem Loyalty Points", QStringLiteral("استرداد نقاط الولاء")), card());
    title->setObjectName(QStringLiteral("redeemTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    cardLayout()->addWidget(title);

    cardLayout()->addWidget(line(_text("Available Points:", QStringLiteral("النقاط المتوفرة:")) +
                                     u' ' + StringFormatter::fixed(customer.loyalty_points, 1),
                                 QStringLiteral("redeemAvailable"), card()));
    cardLayout()->addWidget(line(_text("Conversion Rate:", QStringLiteral("معدل التحويل:")) + u' ' +
                                     StringFormatter::fixed(voucherConversionRate(config), 0) +
                                     QStringLiteral(" points = 1 AED"),
                                 QStringLiteral("redeemRate"), card()));

    auto* label = new QLabel(_text("Points to Redeem", QStringLiteral("النقاط للاسترداد")), card());
    label->setStyleSheet(QStringLiteral("font-size: 13pt; color: rgba(255, 255, 255, 170);"));
    cardLayout()->addWidget(label);
    _points->setObjectName(QStringLiteral("redeemPoints"));
    _points->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _points->setText(QString::number(qRound64(customer.loyalty_points)));
    cardLayout()->addWidget(_points);

    _value = line(QString(), QStringLiteral("redeemValue"), card());
    _value->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold; color: %1;")
                              .arg(Theme::css(Theme::secondary())));
    cardLayout()->addWidget(_value);
    _refreshValue();

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(_text("Cancel", QStringLiteral("إلغاء")), card());
    cancel->setObjectName(QStringLiteral("redeemCancel"));
    _redeemButton =
        strongButton(_text("Redeem && Create Voucher", QStringLiteral("استرداد وقسيمة")),
                     QStringLiteral("redeemConfirm"), Theme::primary(), card());
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(_redeemButton);
    cardLayout()->addLayout(buttons);

    connect(_points, &QLineEdit::textChanged, this, &RedeemDialog::_refreshValue);
    connect(cancel, &QPushButton::clicked, this, &RedeemDialog::reject);
    connect(_redeemButton, &QPushButton::clicked, this, &RedeemDialog::_redeem);
}

QString RedeemDialog::_text(const char* english, const QString& arabic) const {
    return _arabic ? arabic : QString::fromUtf8(english);
}

void RedeemDialog::reject() {
    // A redemption under way decides itself whether the dialog closes.
    if (_redeeming) return;
    CardDialog::reject();
}

void RedeemDialog::_refreshValue() {
    const double value = voucherValueFor(pos::parseNumberOr(_points->text(), 0.0), _state.config);
    _value->setText(_text("Voucher Value:", QStringLiteral("قيمة القسيمة:")) +
                    QStringLiteral(" AED ") + StringFormatter::twoDecimals(value));
}

void RedeemDialog::_redeem() {
    if (_redeeming) return;
    const double points = pos::parseNumberOr(_points->text(), 0.0);
    const double value = voucherValueFor(points, _state.config);
    if (points <= 0 || points > _customer.loyalty_points) {
        MessageBar::show(this, _arabic ? kInvalidPointsAr : kInvalidPoints);
        return;
    }

    // One press spends the points once: the button waits for the outcome.
    _redeeming = true;
    _redeemButton->setEnabled(false);
    onFinished(_state.redeemLoyaltyPoints(_customer, points, value), this,
               [this, points, value](QFuture<QString> f) {
                   _redeeming = false;
                   _redeemButton->setEnabled(true);
                   QString code;
                   try {
                       code = f.result();
                   } catch (const AppError& e) {
                       // The store refuses points the customer no longer holds (spent meanwhile).
                       const bool refused = e.message() == kInvalidPoints;
                       MessageBar::show(this, refused && _arabic ? kInvalidPointsAr : e.message());
                       return;
                   } catch (const std::exception& e) {
                       MessageBar::show(this, QString::fromUtf8(e.what()));
                       return;
                   }
                   _state.simulatePrintVoucher(code, _customer.name, value, points);
                   if (!_screen) {
                       done(QDialog::Accepted);
                       return;
                   }
                   // Once the sales screen has been drawn with the remaining points.
                   QPointer<RedeemDialog> self(this);
                   QWidget* screen = _screen;
                   const bool arabic = _arabic;
                   QTimer::singleShot(0, screen, [self, screen, code, value, arabic] {
                       if (self) self->done(QDialog::Accepted);
                       (new VoucherCreatedDialog(screen, code, value, arabic))->open();
                   });
               });
}

VoucherCreatedDialog::VoucherCreatedDialog(QWidget* anyWidgetInWindow, const QString& code,
                                           double value, bool arabic)
    : CardDialog(anyWidgetInWindow, true, 400) {
    setObjectName(QStringLiteral("VoucherCreatedDialog"));
    const QString amount = StringFormatter::twoDecimals(value);

    auto* title = new QLabel(
        arabic ? QStringLiteral("تم إنشاء القسيمة!") : QStringLiteral("Voucher Created!"), card());
    title->setObjectName(QStringLiteral("voucherCreatedTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    cardLayout()->addWidget(title);

    auto* check = new QLabel(card());
    check->setPixmap(checkMark(56));
    check->setAlignment(Qt::AlignCenter);
    cardLayout()->addWidget(check);

    auto* text = new QLabel(arabic ? QStringLiteral("قسيمة خصم بقيمة AED ") + amount +
                                         QStringLiteral(" جاهزة للاستخدام.")
                                   : QStringLiteral("Discount voucher of AED ") + amount +
                                         QStringLiteral(" is ready for use."),
                            card());
    text->setObjectName(QStringLiteral("voucherCreatedText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, 210);"));
    cardLayout()->addWidget(text);

    auto* codeLabel = new QLabel(code, card());
    codeLabel->setObjectName(QStringLiteral("voucherCreatedCode"));
    codeLabel->setAlignment(Qt::AlignCenter);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(26);
    mono.setBold(true);
    codeLabel->setFont(mono);
    codeLabel->setStyleSheet(QStringLiteral("color: %1; background-color: rgba(255, 255, 255, 13); "
                                            "border-radius: 8px; padding: 10px;")
                                 .arg(Theme::css(Theme::amber())));
    cardLayout()->addWidget(codeLabel);

    auto* ok = strongButton(QStringLiteral("OK"), QStringLiteral("voucherCreatedOk"),
                            Theme::secondary(), card());
    cardLayout()->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
