/*
 * Fills pickers and confirms form dialogs with simulated keys and clicks, then waits for the work
 * these start. The two pick overloads differ in when options are expected: right after typing, or
 * after a search signal. A failed ASSERT leaves only the helper, so the calling test goes on.
 */
#include "ui_forms.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "state/app_state.h"
#include "support/await.h"
#include "widgets/app_typeahead.h"
#include "widgets/busy_button.h"
#include "widgets/form_dialog.h"
#include "widgets/store_picker.h"

namespace ui {

void pick(TypeAheadFieldBase* field, const QString& text) {
    field->lineEdit()->setFocus();
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), text);
    ASSERT_FALSE(field->listedTexts().isEmpty()) << "nothing listed for " << text.toStdString();
    field->chooseListed(0);
}

void pick(StorePicker* picker, const QString& text) {
    picker->lineEdit()->setFocus();
    picker->lineEdit()->clear();
    QSignalSpy searched(picker, &StorePicker::searched);
    QTest::keyClicks(picker->lineEdit(), text);
    // wait() counts only signals that arrive after it is called, so the search has to answer from
    // the event loop, not during the typing.
    ASSERT_TRUE(searched.wait(5000)) << "no search answered for " << text.toStdString();
    ASSERT_FALSE(picker->listedTexts().isEmpty()) << "nothing found for " << text.toStdString();
    picker->chooseListed(0);
}

void pressConfirm(FormDialog* dialog) {
    ASSERT_NE(dialog, nullptr);
    // A dialog whose write succeeded closes and deletes itself.
    QPointer<FormDialog> d(dialog);
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    // Either end counts: the dialog is gone, or it is still there with its button idle again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d || !d->confirmButton()->isBusy(); }, 10000));
}

void settle(AppState& state) {
    await(state.onStoreWorker([] {}));
    pumpEvents(20);
}

}  // namespace ui
