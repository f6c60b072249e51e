/*
 * Signs a fresh store up with a loopback listener as either its kitchen and receipt printers or
 * its label printer.
 */
#include "signed_up_ui_test.h"

#include "widgets/message_bar.h"

SignedUpUiTest::SignedUpUiTest(Loopback loopback) {
    // The listener must run first, because its port is handed to the print service next.
    EXPECT_TRUE(printer.listen());
    s->printService().setNetworkPort(printer.port());
    const QString here = QStringLiteral("127.0.0.1");
    if (loopback == Loopback::KitchenAndReceipt) {
        store.signUp({.kitchen = here, .receipt = here, .label = {}});
    } else {
        store.signUp({.kitchen = {}, .receipt = {}, .label = here});
    }
}

SignedUpUiTest::~SignedUpUiTest() {
    window.reset();
    // Print jobs still on their way end before the state goes.
    QTest::qWait(20);
}

QString SignedUpUiTest::bar() const {
    return MessageBar::currentText(window.get());
}
