/*
 * Asks for a supervisor PIN and turns the answer into futures. The pad hands an entry to
 * _verifyPin, which checks it on the password hash pool and then either closes the dialog as
 * accepted or has the pad show a refusal. askSupervisorPin opens the dialog and settles its future
 * once, with the PIN or with nothing; verifySupervisorPin reduces that to a yes or no, and the
 * last two functions chain an action or a refusal handler behind it through continueWhen.
 */
#include "pin_verify_dialog.h"

#include <QDebug>
#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include "platform/password_hash.h"
#include "state/future_utils.h"
#include "widgets/kit.h"
#include "widgets/pin_pad.h"
#include "widgets/theme.h"

namespace {
const QString kInvalid = QStringLiteral("Invalid PIN / الرمز غير صحيح");
const QString kDenied = QStringLiteral("Access Denied: Manager or Admin PIN required / غير مصرح");
}  // namespace

PinVerifyDialog::PinVerifyDialog(const QString& title, QWidget* anyWidgetInWindow)
    : CardDialog(anyWidgetInWindow, false, 340, Theme::popup(), 16),
      _pad(new PinPad(PinPad::Style::Supervisor, Theme::error(), card())) {
    setObjectName(QStringLiteral("PinVerifyDialog"));
    auto* heading =
        Kit::label(title, Kit::TextRole::Subheading, QStringLiteral("pinVerifyTitle"), card());
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    cardLayout()->addWidget(heading);
    cardLayout()->addSpacing(4);
    cardLayout()->addWidget(_pad);
    connect(_pad, &PinPad::leftKeyPressed, this, [this] { done(QDialog::Rejected); });
    connect(_pad, &PinPad::testRequested, this, &PinVerifyDialog::_verifyPin);
}

// The entry is captured by value because the check runs on a worker while the pad can go on
// changing.
void PinVerifyDialog::_verifyPin(const QString& entry, quint64 generation) {
    // Checks of a growing entry overlap; each answers only for the entry it tested.
    const QFuture<SupervisorCheck> check =
        QtConcurrent::run(password_hash::pool(), [entry] { return checkSupervisorPin(entry); });
    onFinished(check, this, [this, entry, generation](const QFuture<SupervisorCheck>& finished) {
        if (!_pad->isCurrent(generation)) return;  // the entry changed meanwhile
        // Starting from NoMatch means that both catch blocks lead to a refusal: result() rethrows
        // what the worker threw, and no failure can reach the Accepted case.
        SupervisorCheck result = SupervisorCheck::NoMatch;
        try {
            result = finished.result();
        } catch (const std::exception& e) {
            // A store that cannot be read accepts nobody.
            qWarning().noquote() << "Supervisor PIN check failed: " + Kit::errorText(e);
        } catch (...) {
            qWarning() << "Supervisor PIN check failed";
        }
        switch (result) {
            case SupervisorCheck::Accepted:
                // Stored before done(), because done() emits finished and the handler in
                // askSupervisorPin reads acceptedPin() there.
                _accepted = entry;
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

QFuture<std::optional<QString>> askSupervisorPin(QWidget* caller) {
    // QPromise can only be moved, so it is shared between the two connections that hold a copy of
    // settle.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* dialog = new PinVerifyDialog(
        QStringLiteral("Security Override Required / تفويض أمني مطلوب"), caller);
    auto settle = [promise](std::optional<QString> value) {
        // Both finished and destroyed call settle for a dialog that closes normally; the first
        // call decides and the later one stops here.
        if (promise->future().isFinished()) return;
        promise->addResult(std::move(value));
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, settle](int result) {
        settle(result == QDialog::Accepted ? std::optional<QString>(dialog->acceptedPin())
                                           : std::nullopt);
    });
    // A dialog destroyed without closing (its window went away) counts as cancelled.
    QObject::connect(dialog, &QObject::destroyed, [settle] { settle(std::nullopt); });
    // open() returns at once, so the caller gets a future that is still pending while the dialog
    // is up.
    dialog->open();
    // The keyboard types on the pad.
    dialog->pinPad()->setFocus(Qt::OtherFocusReason);
    return promise->future();
}

QFuture<bool> verifySupervisorPin(QWidget* caller) {
    return askSupervisorPin(caller).then(
        [](const std::optional<QString>& pin) { return pin.has_value(); });
}

QFuture<void> afterSupervisorPin(QWidget* caller, std::function<QFuture<void>()> action,
                                 std::function<void()> refused) {
    return continueWhen(verifySupervisorPin(caller), caller, std::move(action), std::move(refused));
}

QFuture<void> withSupervisorPin(QWidget* caller, std::function<QFuture<void>(QString)> action,
                                std::function<void()> refused) {
    QFuture<std::optional<QString>> asked = askSupervisorPin(caller);
    // The action runs only after has_value() gave true, so dereferencing the result is valid
    // there. The captured future keeps the PIN until then.
    return continueWhen(
        asked.then([](const std::optional<QString>& pin) { return pin.has_value(); }), caller,
        [asked, action = std::move(action)] { return action(*asked.result()); },
        std::move(refused));
}
