/*
 * Gives the admin screens' tests a cashier to sign in and hands to work the supervisor PIN dialog.
 * The constructor changes the cashier's PIN through h() and then has s reload, so sign-in must
 * come after it. The dialog helpers find the dialog by its class name and fail the test when it is
 * not there.
 */
#include "admin_ui_test.h"

#include <QPointer>

#include "screens/admin/pin_verify_dialog.h"
#include "widgets/pin_pad.h"

const QString AdminUiTest::kCashierPin = QStringLiteral("1111");
const QString AdminUiTest::kManagerPin = QStringLiteral("6947");

AdminUiTest::AdminUiTest() {
    // The seed gives the cashier the owner's PIN, which the supervisor check would accept.
    for (User u : h().getAllUsers()) {
        if (u.username == u"Front Cashier") {
            u.pin = kCashierPin;
            h().updateUser(u);
        }
    }
    await(s.refreshData());
}

void AdminUiTest::signInCashier() {
    for (const User& u : s.users) {
        if (u.username == u"Front Cashier") {
            ASSERT_TRUE(await(s.loginUser(*u.id, kCashierPin)));
        }
    }
    // Also fails when no user is named Front Cashier: the loop then signs nobody in.
    ASSERT_TRUE(s.currentUser && s.currentUser->role == u"Cashier");
}

PinVerifyDialog* AdminUiTest::pinDialog() {
    return qobject_cast<PinVerifyDialog*>(dialog(QStringLiteral("PinVerifyDialog")));
}

void AdminUiTest::typeSupervisorPin(const QString& pin) {
    // Confirming may delete the dialog; the QPointer then turns null, which the wait below tests
    // first.
    QPointer<PinVerifyDialog> pad = pinDialog();
    ASSERT_NE(pad, nullptr) << "no supervisor PIN dialog";
    ui::typePin(pad->pinPad(), pin);
    pad->pinPad()->pressConfirm();
    // Either the dialog closes or the pad shows its refusal.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !pad || !pad->isVisible() || !pad->pinPad()->errorText().isEmpty(); }, 10000));
}

void AdminUiTest::cancelPinDialog() {
    PinVerifyDialog* pad = pinDialog();
    ASSERT_NE(pad, nullptr);
    ui::reject(pad);
    ASSERT_TRUE(gone(QStringLiteral("PinVerifyDialog")));
}
