/*
 * Turns loyalty points into a voucher and then shows its code. The typed points drive a live
 * preview through _refreshValue, and _redeem computes the value again with the same
 * voucherValueFor, so preview and voucher share one rule. On success the voucher is printed
 * through the state, this dialog closes and a VoucherCreatedDialog opens over the sales screen. A
 * refusal or failure shows a message and leaves the dialog open with its input.
 */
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

#include "pos_text.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

// Used both as a text to show and as the key by which _redeem recognises a refusal from the store,
// so the wording has to stay equal to the store's message. If the two drift apart, the Arabic text
// is no longer shown for that case.
const QString kInvalidPoints = QStringLiteral("Invalid points amount!");
const QString kInvalidPointsAr = QStringLiteral("قيمة نقاط غير صالحة!");

QLabel* line(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = pos::look(Kit::label(text, Kit::TextRole::Plain, objectName, parent), "line");
    label->setWordWrap(true);
    return label;
}

// The pixmap is made in device pixels and drawn in logical ones: size 56 at a ratio of 1.5 gives
// 84 pixels a side. The ratio has to be set before the painter starts, or the drawing would fill
// only part of the pixmap.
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
    // The tick is laid out on a 24 unit grid and scaled to the size: at 56 a unit is about 2.33,
    // so its first point lies near (16.3, 29.2).
    const qreal s = size / 24.0;
    p.drawPolyline(QPolygonF{{7 * s, 12.5 * s}, {10.5 * s, 16 * s}, {17 * s, 8.5 * s}});
    return pm;
}

// The dialog's one action, in its variant's colour.
QPushButton* strongButton(const QString& text, Kit::ButtonVariant variant,
                          const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    Kit::setVariant(b, variant);
    return pos::look(b, "strong");
}

}  // namespace

// The number of points that make 1 AED. A missing config and a rate of zero or below both give
// 100, so callers can divide by the result.
double voucherConversionRate(const std::optional<AppConfig>& config) {
    const double rate = config ? config->points_per_voucher_aed : 0.0;
    return rate > 0 ? rate : 100.0;
}

// With the fallback rate of 100, 250 points are worth 2.5 AED. The result is not rounded here.
double voucherValueFor(double points, const std::optional<AppConfig>& config) {
    return points / voucherConversionRate(config);
}

// Without a config the texts are English. The language is read once, so the dialog keeps it while
// it is open.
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

    auto* title = Kit::label(Kit::pick(_arabic, QStringLiteral("Redeem Loyalty Points"),
                                       QStringLiteral("استرداد نقاط الولاء")),
                             Kit::TextRole::Heading, QStringLiteral("redeemTitle"), card());
    cardLayout()->addWidget(title);

    cardLayout()->addWidget(line(Kit::pick(_arabic, QStringLiteral("Available Points:"),
                                           QStringLiteral("النقاط المتوفرة:")) +
                                     u' ' + StringFormatter::fixed(customer.loyalty_points, 1),
                                 QStringLiteral("redeemAvailable"), card()));
    cardLayout()->addWidget(line(
        Kit::pick(_arabic, QStringLiteral("Conversion Rate:"), QStringLiteral("معدل التحويل:")) +
            u' ' + StringFormatter::fixed(voucherConversionRate(config), 0) +
            QStringLiteral(" points = 1 AED"),
        QStringLiteral("redeemRate"), card()));

    auto* label = pos::look(Kit::label(Kit::pick(_arabic, QStringLiteral("Points to Redeem"),
                                                 QStringLiteral("النقاط للاسترداد")),
                                       Kit::TextRole::Plain, QString(), card()),
                            "field");
    cardLayout()->addWidget(label);
    _points->setObjectName(QStringLiteral("redeemPoints"));
    _points->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _points->setText(QString::number(qRound64(customer.loyalty_points)));
    cardLayout()->addWidget(_points);

    _value = line(QString(), QStringLiteral("redeemValue"), card());
    pos::restyleTill(_value, "voucherValue");
    cardLayout()->addWidget(_value);
    // The points were filled in before textChanged was connected, so the first preview has to be
    // written by hand.
    _refreshValue();

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(
        Kit::pick(_arabic, QStringLiteral("Cancel"), QStringLiteral("إلغاء")), card());
    cancel->setObjectName(QStringLiteral("redeemCancel"));
    // One press spends the points once: the button waits for the outcome.
    _redeemButton = pos::look(
        new BusyButton(Kit::pick(_arabic, QStringLiteral("Redeem & Create Voucher"),
                                 QStringLiteral("استرداد وقسيمة")),
                       Kit::ButtonVariant::Primary, QStringLiteral("redeemConfirm"), card()),
        "strong");
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(_redeemButton);
    cardLayout()->addLayout(buttons);

    // Connected only after _value exists, because _refreshValue writes to that label without a
    // check.
    connect(_points, &QLineEdit::textChanged, this, &RedeemDialog::_refreshValue);
    connect(cancel, &QPushButton::clicked, this, &RedeemDialog::reject);
    _redeemButton->setAction([this] { return _redeem(); });
}

// Serves the Cancel button and the Escape key alike. The success path calls done() directly and so
// is not stopped while the button is still busy.
void RedeemDialog::reject() {
    // A redemption under way decides itself whether the dialog closes.
    if (_redeemButton->isBusy()) return;
    CardDialog::reject();
}

// Empty or unreadable input previews as 0. The preview does not check the balance; that happens in
// _redeem.
void RedeemDialog::_refreshValue() {
    const double value = voucherValueFor(pos::parseNumberOr(_points->text(), 0.0), _state.config);
    _value->setText(
        Kit::pick(_arabic, QStringLiteral("Voucher Value:"), QStringLiteral("قيمة القسيمة:")) +
        QStringLiteral(" AED ") + StringFormatter::twoDecimals(value));
}

QFuture<void> RedeemDialog::_redeem() {
    const double points = pos::parseNumberOr(_points->text(), 0.0);
    const double value = voucherValueFor(points, _state.config);
    // Accepts more than zero points up to and including the whole balance. With a balance of 250,
    // 250 passes while 0 and 251 get the message and start nothing.
    if (points <= 0 || points > _customer.loyalty_points) {
        MessageBar::show(this, Kit::pick(_arabic, kInvalidPoints, kInvalidPointsAr));
        return {};
    }

    const QFuture<QString> redeemed = _state.redeemLoyaltyPoints(_customer, points, value);
    // points and value are captured as they were at the press, so the printed voucher matches the
    // request even if the field is edited meanwhile.
    onFinished(redeemed, this, [this, points, value](QFuture<QString> f) {
        QString code;
        try {
            // Rethrows an exception stored in the future, so the catches below see the store's
            // failures.
            code = f.result();
        } catch (const AppError& e) {
            // The store refuses points the customer no longer holds (spent meanwhile).
            const bool refused = e.message() == kInvalidPoints;
            MessageBar::show(
                this, refused ? Kit::pick(_arabic, kInvalidPoints, kInvalidPointsAr) : e.message());
            // Leaving here skips the printing and the closing, so the user can correct the points
            // and try again.
            return;
        } catch (const std::exception& e) {
            MessageBar::show(this, QString::fromUtf8(e.what()));
            return;
        }
        // Reached only with a code in hand, so a failed redemption prints nothing.
        _state.simulatePrintVoucher(code, _customer.name, value, points);
        // With no screen left to open over, the dialog just closes and the code is not shown in a
        // second dialog.
        if (!_screen) {
            done(QDialog::Accepted);
            return;
        }
        // Once the sales screen has been drawn with the remaining points.
        QPointer<RedeemDialog> self(this);
        // Copied into locals because the deferred call may run after this dialog is gone, and its
        // second step runs after done() in any case; neither may read the members.
        QWidget* screen = _screen;
        const bool arabic = _arabic;
        // The screen is the context, so the call is dropped if the screen is destroyed before it
        // runs.
        QTimer::singleShot(0, screen, [self, screen, code, value, arabic] {
            // The guarded pointer is null if the dialog was destroyed in between; the voucher is
            // shown either way, since its points are already spent.
            if (self) self->done(QDialog::Accepted);
            (new VoucherCreatedDialog(screen, code, value, arabic))->open();
        });
    });
    // Drops the code from the type but follows the same operation, as the button needs only to
    // know when it ends.
    return QFuture<void>(redeemed);
}

// Works from the code and value it is given and needs neither the state nor the redeem dialog,
// which is already closing when this one is created.
VoucherCreatedDialog::VoucherCreatedDialog(QWidget* anyWidgetInWindow, const QString& code,
                                           double value, bool arabic)
    : CardDialog(anyWidgetInWindow, true, 400) {
    setObjectName(QStringLiteral("VoucherCreatedDialog"));
    const QString amount = StringFormatter::twoDecimals(value);

    auto* title = Kit::label(
        Kit::pick(arabic, QStringLiteral("Voucher Created!"), QStringLiteral("تم إنشاء القسيمة!")),
        Kit::TextRole::BarTitle, QStringLiteral("voucherCreatedTitle"), card());
    title->setAlignment(Qt::AlignCenter);
    cardLayout()->addWidget(title);

    auto* check = new QLabel(card());
    check->setPixmap(checkMark(56));
    check->setAlignment(Qt::AlignCenter);
    cardLayout()->addWidget(check);

    auto* text = Kit::label(Kit::pick(arabic,
                                      QStringLiteral("Discount voucher of AED ") + amount +
                                          QStringLiteral(" is ready for use."),
                                      QStringLiteral("قسيمة خصم بقيمة AED ") + amount +
                                          QStringLiteral(" جاهزة للاستخدام.")),
                            Kit::TextRole::Body, QStringLiteral("voucherCreatedText"), card());
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    cardLayout()->addWidget(text);

    auto* codeLabel = new QLabel(code, card());
    codeLabel->setObjectName(QStringLiteral("voucherCreatedCode"));
    codeLabel->setAlignment(Qt::AlignCenter);
    // Lets the code be selected and copied with the mouse or the keyboard; a plain label would not
    // allow it.
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    // Asks for another typewriter-style font where the named family is not installed.
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(26);
    mono.setBold(true);
    codeLabel->setFont(mono);
    pos::restyleTill(codeLabel, "voucherCode");
    cardLayout()->addWidget(codeLabel);

    auto* ok = strongButton(QStringLiteral("OK"), Kit::ButtonVariant::Success,
                            QStringLiteral("voucherCreatedOk"), card());
    cardLayout()->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
