#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

#include "support/db_support.h"

#include "ui_orders/orders_fixture.h"
#include "widgets/app_typeahead.h"

class FormDialog;
class StorePicker;

// The seeded store and signed-in state of OrdersUiTest, with the finance screens' helpers:
// put a screen in the window, fill pickers and dialogs as a user would, and read the money
// figures the screens move.
class FinanceUiTest : public OrdersUiTest {
protected:
    static const QString kPetty;

    template <class Screen>
    Screen* open() {
        auto* screen = new Screen(s);
        place(screen);
        return screen;
    }

    // Types `text` into a picker and chooses the first option listed for it.
    void pick(TypeAheadFieldBase* field, const QString& text);
    // The same for a store-searching picker, once its search has answered.
    void pick(StorePicker* picker, const QString& text);
    // Replaces the text of an edit as typing does.
    static void type(QLineEdit* edit, const QString& text);
    // The visible form dialog named `name` (waited for).
    FormDialog* form(const QString& name);
    // Presses the dialog's confirm button and waits until the write it started has ended.
    void confirm(FormDialog* dialog);
    // The message bar's text, or the empty text.
    QString messageBar();

    qint64 accountId(const QString& name);
    qint64 supplierId(const QString& name);
    double supplierBalance(const QString& name);
    // Every account holds the seed's opening balance plus its Cash-In rows less its Cash-Out
    // rows (the seed writes no postings).
    void expectBooksBalance();
    // Waits for the state's store worker and the continuations it queued.
    void settle();
};
