#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QtTest/QTest>
#include <memory>

#include "screens/pos/pos_screen.h"
#include "support/signed_up_ui_test.h"

class CheckoutDialog;

namespace pos_test {

// The shared ways of driving widgets, under the names these tests use.
using ui::click;
using ui::type;
using ui::visible;

// The drawer pulse as the receipt printer receives it.
const QByteArray kDrawerPulse("\x1b\x70\x00\x19\xfa", 5);

}  // namespace pos_test

// A fresh store whose kitchen and receipt printers are the loopback listener, and the sales
// screen in the window.
class PosTest : public SignedUpUiTest {
protected:
    PosTest();

    qint64 insertItem(const QString& name, double price, const QString& barcode,
                      const QString& sku = {}, bool weighted = false, qint64 categoryId = 1);

    // Types `code` into the barcode field as a scanner does, ended by Enter.
    void scan(const QString& code);
    // Waits until the cart holds `lines` lines and the table shows the last one.
    bool waitForLines(int lines);
    QString rowText(int index, const QString& cell) const;
    CheckoutDialog* openCheckout();
    int orderCount() { return count(QStringLiteral("orders")); }
    std::optional<Order> lastOrder();
    // The print jobs the loopback printer received since the last call, once `count` of them
    // have ended.
    QList<QByteArray> newJobs(int count);
    int jobsSoFar() const { return printer.connections(); }

    PosScreen* screen = nullptr;
    int _jobsSeen = 0;
};
