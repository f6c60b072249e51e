#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "state/app_state.h"
#include "support/await.h"
#include "support/print_stand_ins.h"
#include "support/ui_dialogs.h"
#include "support/ui_input.h"
#include "support/ui_store.h"
#include "support/ui_window.h"

class FormDialog;
class StorePicker;
class TypeAheadFieldBase;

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

// The back office's set-up, composed of the support parts: the seeded store in a temporary
// folder, a state over it signed in as the super administrator (PIN 3749, also the
// supervisor PIN), documents printed to the PowerShell stand-in, and a desktop-sized window
// to put a screen or a dialog's owner in; with the helpers the screens' tests share.
class SeededUiTest : public ::testing::Test {
protected:
    static const QString kDrawer;
    static const QString kBank;
    static const QString kPetty;
    static const QString kSupervisorPin;

    SeededUiTest();
    ~SeededUiTest() override;

    DatabaseHelper& h() { return DatabaseHelper::instance(); }
    std::shared_ptr<Store> db() { return h().database(); }
    template <class F>
    void configure(F&& change) {
        store.configure(std::forward<F>(change));
    }
    // Puts `screen` into the window, shown.
    void place(QWidget* screen) { win.place(screen); }
    template <class Screen>
    Screen* open() {
        auto* screen = new Screen(s);
        place(screen);
        return screen;
    }
    // Stores `language` in the configuration and turns the window (and the application, for
    // dialogs) to its direction; the test's end turns the application back left to right.
    void setLanguage(const QString& language);

    Item item(const QString& barcode);
    // A sale stored without the cart (an invoice of another day), `id` when given.
    qint64 storeOrder(const QString& status, const DateTime& created,
                      const std::optional<QString>& method, const QList<OrderItem>& lines,
                      std::optional<qint64> id = std::nullopt);
    // A sale of `lines` stored as it stands, at `created`; reloads the state's lists.
    qint64 sale(const QString& status, const DateTime& created,
                const std::optional<QString>& method, const QList<OrderItem>& lines,
                double discount = 0.0);
    double balance(const QString& accountName);
    double stock(qint64 itemId);
    qint64 accountId(const QString& name);
    int count(const QString& table, const QString& where = {}, const Args& args = {}) {
        return store.count(table, where, args);
    }
    // Texts of the documents the stand-in printed so far, in order.
    QStringList printed() { return ps->documents(); }
    QStringList printedAtLeast(int n);

    // The visible dialog named `name`, waited for; null when none comes.
    QDialog* dialog(const QString& name) { return ui::waitForDialog(window.get(), name); }
    bool gone(const QString& dialogName) { return ui::waitClosed(window.get(), dialogName); }
    // Types the supervisor PIN into the PIN dialog that opens.
    void passSupervisorCheck();

    // Types `text` into a picker and chooses the first option listed for it.
    void pick(TypeAheadFieldBase* field, const QString& text);
    // The same for a store-searching picker, once its search has answered.
    void pick(StorePicker* picker, const QString& text);
    // Replaces the text of an edit as typing does.
    static void type(QLineEdit* edit, const QString& text) { ui::type(edit, text); }
    // The visible form dialog named `name` (waited for).
    FormDialog* form(const QString& name);
    // Presses the dialog's confirm button and waits until the write it started has ended.
    void confirm(FormDialog* dialog);
    // The message bar's text, or the empty text.
    QString messageBar();
    // Waits for the state's store worker and the continuations it queued.
    void settle();

    StandInPrinters printers;
    WorkDir& dir = printers.dir;
    std::shared_ptr<StandInPowerShell>& ps = printers.ps;
    ui::UiStore store;
    TempEnv& env = store.env;
    AppState& s = *store.state;
    ui::TestWindow win;
    std::unique_ptr<QWidget>& window = win.window;
};
