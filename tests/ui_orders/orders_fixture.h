#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "printing_transport/print_fixture.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/temp_env.h"
#include "ui_shell/shell_helpers.h"

// The message of the AppError that a future fails with, or "(no error)".
template <class T>
QString failureOf(QFuture<T> future) {
    try {
        await(std::move(future));
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// A seeded store in a temporary folder, a state over it signed in as the super administrator
// (PIN 3749, also the supervisor PIN), documents printed to the PowerShell stand-in, and a
// desktop-sized window to put a screen or a dialog's owner in.
class OrdersUiTest : public ::testing::Test {
protected:
    static const QString kDrawer;
    static const QString kBank;
    static const QString kSupervisorPin;

    OrdersUiTest();
    ~OrdersUiTest() override;

    DatabaseHelper& h() { return DatabaseHelper::instance(); }
    std::shared_ptr<Store> db() { return h().database(); }
    template <class F>
    void configure(F&& change) {
        AppConfig c = h().getAppConfig();
        change(c);
        h().updateAppConfig(c);
        s.config = c;
    }
    // Puts `screen` into the window, shown.
    void place(QWidget* screen);
    // Stores `language` in the configuration and turns the window (and the application, for
    // dialogs) to its direction; the test's end turns the application back left to right.
    void setLanguage(const QString& language);

    Item item(const QString& barcode);
    // A sale stored without the cart (an invoice of another day), `id` when given.
    qint64 storeOrder(const QString& status, const DateTime& created,
                      const std::optional<QString>& method, const QList<OrderItem>& lines,
                      std::optional<qint64> id = std::nullopt);
    double balance(const QString& accountName);
    double stock(qint64 itemId);
    int count(const QString& table, const QString& where = {}, const Args& args = {});
    // Texts of the documents the stand-in printed so far, in order.
    QStringList printed();
    QStringList printedAtLeast(int n);

    // The visible dialog named `name`, waited for.
    QDialog* dialog(const QString& name);
    bool gone(const QString& dialogName);
    // Types the supervisor PIN into the PIN dialog that opens.
    void passSupervisorCheck();

    TempEnv env;
    WorkDir dir;
    std::shared_ptr<StandInPowerShell> ps;
    AppState s;
    std::unique_ptr<QWidget> window;
};
