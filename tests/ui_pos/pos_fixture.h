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

class CheckoutDialog;

namespace pos_test {

// The first visible descendant of `root` (windows it owns included) of type T named `name`.
template <class T>
T* visible(QObject* root, const QString& name = QString()) {
    for (T* w : root->findChildren<T*>(name)) {
        if (w->isVisible()) return w;
    }
    return nullptr;
}

// A mouse click in the middle of `w` (fails the test when it is missing).
void click(QWidget* w);
void click(QObject* root, const QString& name);
// Replaces the text of a field by typing.
void type(QLineEdit* field, const QString& text);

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
