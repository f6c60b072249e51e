#include "finance_ui_fixture.h"

#include <QPointer>

#include "widgets/busy_button.h"
#include "widgets/form_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/store_picker.h"

const QString FinanceUiTest::kPetty = QStringLiteral("Petty Cash Fund");

void FinanceUiTest::pick(TypeAheadFieldBase* field, const QString& text) {
    field->lineEdit()->setFocus();
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), text);
    ASSERT_FALSE(field->listedTexts().isEmpty()) << "nothing listed for " << text.toStdString();
    field->chooseListed(0);
}

void FinanceUiTest::pick(StorePicker* picker, const QString& text) {
    picker->lineEdit()->setFocus();
    picker->lineEdit()->clear();
    QSignalSpy searched(picker, &StorePicker::searched);
    QTest::keyClicks(picker->lineEdit(), text);
    ASSERT_TRUE(searched.wait(5000)) << "no search answered for " << text.toStdString();
    ASSERT_FALSE(picker->listedTexts().isEmpty()) << "nothing found for " << text.toStdString();
    picker->chooseListed(0);
}

void FinanceUiTest::type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

FormDialog* FinanceUiTest::form(const QString& name) {
    return qobject_cast<FormDialog*>(dialog(name));
}

void FinanceUiTest::confirm(FormDialog* dialog) {
    ASSERT_NE(dialog, nullptr);
    // A dialog whose write succeeded closes and deletes itself.
    QPointer<FormDialog> d(dialog);
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d || !d->confirmButton()->isBusy(); }, 10000));
    settle();
}

QString FinanceUiTest::messageBar() {
    return MessageBar::currentText(window.get());
}

qint64 FinanceUiTest::accountId(const QString& name) {
    return db()
        ->first("accounts", {.where = "name = ?", .args = {name}})
        ->value(u"id")
        .toLongLong();
}

qint64 FinanceUiTest::supplierId(const QString& name) {
    return db()
        ->first("suppliers", {.where = "name = ?", .args = {name}})
        ->value(u"id")
        .toLongLong();
}

double FinanceUiTest::supplierBalance(const QString& name) {
    return db()
        ->first("suppliers", {.where = "name = ?", .args = {name}})
        ->value(u"balance")
        .toDouble();
}

void FinanceUiTest::expectBooksBalance() {
    const QHash<QString, double> opening{{kDrawer, 0.0}, {kPetty, 500.0}, {kBank, 25000.0}};
    for (const Row& a : db()->rawQuery(
             "SELECT a.name, a.balance, COALESCE(SUM(CASE WHEN t.type = 'Cash-In' THEN t.amount "
             "ELSE -t.amount END), 0) AS moved FROM accounts a LEFT JOIN account_transactions t "
             "ON t.account_id = a.id GROUP BY a.id")) {
        const QString name = a.value(u"name").toString();
        EXPECT_NEAR(a.value(u"balance").toDouble(),
                    opening.value(name) + a.value(u"moved").toDouble(), 1e-6)
            << name.toStdString();
    }
}

void FinanceUiTest::settle() {
    await(s.onStoreWorker([] {}));
    pumpEvents(20);
}
