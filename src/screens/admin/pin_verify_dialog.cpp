#include "pin_verify_dialog.h"

#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include "platform/password_hash.h"
#include "services/database_helper.h"
#include "state/future_utils.h"
#include "widgets/pin_pad.h"
#include "widgets/theme.h"

namespace {
const QString kInvalid = QStringLiteral("Invalid PIN / الرمز غير صحيح");
const QString kDenied = QStringLiteral("Access Denied: Manager or Admin PIN required / غير مصرح");
}  // namespace

SupervisorCheck checkSupervisorPin(const QString& pin) {
    DatabaseHelper& db = DatabaseHelper::instance();
    if (const std::optional<User> user = db.verifyUserPin(pin)) {
        return user->isSuperAdmin() || user->isManager() ? SupervisorCheck::Accepted
                                                         : SupervisorCheck::NotSupervisor;
    }
    try {
        const AppConfig config = db.getAppConfig();
        if (DatabaseHelper::pinMatches(pin, config.super_admin_pin)) {
            return SupervisorCheck::Accepted;
        }
    } catch (const std::exception&) {
        // No readable configuration: nothing more to match.
    }
    return SupervisorCheck::NoMatch;
}

PinVerifyDialog::PinVerifyDialog(const QString& title, QWidget* anyWidgetInWindow)
    : CardDialog(anyWidgetInWindow, false, 340, QColor(0x26, 0x32, 0x38), 16),
      _pad(new PinPad(PinPad::Style::Supervisor, Theme::error(), card())) {
    setObjectName(QStringLiteral("PinVerifyDialog"));
    auto* heading = new QLabel(title, card());
    heading->setObjectName(QStringLiteral("pinVerifyTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    cardLayout()->addWidget(heading);
    cardLayout()->addSpacing(4);
    cardLayout()->addWidget(_pad);
    connect(_pad, &PinPad::leftKeyPressed, this, [this] { done(QDialog::Rejected); });
    connect(_pad, &PinPad::testRequested, this, &PinVerifyDialog::_verifyPin);
}

void PinVerifyDialog::_verifyPin(const QString& entry, quint64 generation) {
    // Checks of a growing entry overlap; each answers only for the entry it tested.
    const QFuture<SupervisorCheck> check =
        QtConcurrent::run(password_hash::pool(), [entry] { return checkSupervisorPin(entry); });
    onFinished(check, this, [this, generation](const QFuture<SupervisorCheck>& finished) {
        if (!_pad->isCurrent(generation)) return;  // the entry changed meanwhile
        SupervisorCheck result = SupervisorCheck::NoMatch;
        try {
            result = finished.result();
        } catch (...) {
            // A store that cannot be read accepts nobody.
        }
        switch (result) {
            case SupervisorCheck::Accepted:
                done(QDialog::Accepted);
                break;
            case SupervisorCheck::NotSupervisor:
                _pad->refuse(generation, kDenied);
                break;
            case SupervisorCheck::NoMatch:
                _pad->refuse(generation, kInvalid);
                break;
        }
    });
}

QFuture<bool> verifySupervisorPin(QWidget* caller) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* dialog = new PinVerifyDialog(
        QStringLiteral("Security Override Required / تفويض أمني مطلوب"), caller);
    auto settle = [promise](bool value) {
        if (promise->future().isFinished()) return;
        promise->addResult(value);
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [settle](int result) { settle(result == QDialog::Accepted); });
    // A dialog destroyed without closing (its window went away) counts as false.
    QObject::connect(dialog, &QObject::destroyed, [settle] { settle(false); });
    dialog->open();
    // The keyboard types on the pad.
    dialog->pinPad()->setFocus(Qt::OtherFocusReason);
    return promise->future();
}

QFuture<void> afterSupervisorPin(QWidget* caller, std::function<QFuture<void>()> action,
                                 std::function<void()> refused) {
    return continueWhen(verifySupervisorPin(caller), caller, std::move(action), std::move(refused));
}
