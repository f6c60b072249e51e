#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QtTest/QTest>
#include <memory>

#include "printing_transport/print_fixture.h"
#include "screens/pos/pos_screen.h"
#include "services/database_helper.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/temp_env.h"
#include "support/ui_input.h"

class CheckoutDialog;

namespace pos_test {

// The shared ways of driving widgets, under the names these tests use.
using ui::click;
using ui::type;
using ui::visible;

// The drawer pulse as the receipt printer receives it.
const QByteArray kDrawerPulse("\x1b\x70\x00\x19\xfa", 5);

}  // namespace pos_test

// A seeded store, a state signed in with a super administrator whose kitchen and receipt
// printers are a loopback listener, and the sales screen in a window of its own.
class PosTest : public ::testing::Test {
protected:
    PosTest();
    ~PosTest() override;

    DatabaseHelper& h() { return DatabaseHelper::instance(); }
    std::shared_ptr<Store> db() { return h().database(); }
    qint64 insertItem(const QString& name, double price, const QString& barcode,
                      const QString& sku = {}, bool weighted = false, qint64 categoryId = 1);
    // Reloads the cached lists and lets the catalogue pre-fetch finish.
    void reload();
    void resize(int width, int height = 720);

    // Types `code` into the barcode field as a scanner does, ended by Enter.
    void scan(const QString& code);
    // Waits until the cart holds `lines` lines and the table shows the last one.
    bool waitForLines(int lines);
    QString rowText(int index, const QString& cell) const;
    QDialog* waitForDialog(const QString& name);
    bool waitClosed(const QString& name);
    CheckoutDialog* openCheckout();
    int orderCount();
    std::optional<Order> lastOrder();
    // The print jobs the loopback printer received since the last call, once `count` of them
    // have ended.
    QList<QByteArray> newJobs(int count);
    int jobsSoFar() const { return printer.connections(); }

    TempEnv env;
    LoopbackPrinter printer;
    std::unique_ptr<AppState> s;
    std::unique_ptr<QWidget> window;
    PosScreen* screen = nullptr;
    int _jobsSeen = 0;
};
