/*
 * Gives the back office tests a seeded store, a window and shortcuts for data and dialogs. The
 * constructor opens the store and sets the printers; a test then places a screen, drives it
 * through the ui helpers and checks the result in the database or the printed documents. Order
 * helpers write straight to the database, past the screens, so the state's lists show such an
 * order only after a reload.
 */
#include "seeded_ui_test.h"

#include <QApplication>

#include "screens/admin/pin_verify_dialog.h"
#include "support/ui_forms.h"
#include "widgets/form_dialog.h"
#include "widgets/message_bar.h"

const QString SeededUiTest::kDrawer = QStringLiteral("Main Cash Drawer");
const QString SeededUiTest::kBank = QStringLiteral("Business Bank Account");
const QString SeededUiTest::kPetty = QStringLiteral("Petty Cash Fund");
const QString SeededUiTest::kSupervisorPin = ui::UiStore::kOwnerPin;

SeededUiTest::SeededUiTest() {
    store.openSeeded();
    configure([](AppConfig& c) {
        c.receipt_printer_address = QStringLiteral("Front Desk");
        c.kot_printer_address = QString();
    });
}

SeededUiTest::~SeededUiTest() {
    // The direction belongs to the application, which outlives the fixture, so a right-to-left
    // test would turn the next one too.
    qApp->setLayoutDirection(Qt::LeftToRight);
    // The widgets go while the state they were built on still exists.
    window.reset();
    // Let started print jobs and deferred deletions end before the stand-in goes.
    pumpEvents(50);
}

void SeededUiTest::setLanguage(const QString& language) {
    configure([&](AppConfig& c) { c.language = language; });
    const Qt::LayoutDirection d = language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
    qApp->setLayoutDirection(d);
    window->setLayoutDirection(d);
    // Comes last, so listeners react with the language and both directions already in place.
    s.notifyListeners();
}

Item SeededUiTest::item(const QString& barcode) {
    const auto found = h().findItemByBarcode(barcode);
    // Throws because a gtest ASSERT cannot be used in a function that returns a value.
    if (!found) throw std::runtime_error("no seeded item with that barcode");
    return *found;
}

qint64 SeededUiTest::storeOrder(const QString& status, const DateTime& created,
                                const std::optional<QString>& method, const QList<OrderItem>& lines,
                                std::optional<qint64> id) {
    Order o(QStringLiteral("Takeaway"), status, 0, 0, 0, created, created);
    o.id = id;
    o.payment_method = method;
    // Adds plain price times quantity, where sale() takes each line's itemTotal().
    for (const OrderItem& l : lines) o.total += l.price * l.quantity;
    // Prices include 5 percent tax: a total of 105 splits into tax 5 and subtotal 100.
    o.tax = o.total - o.total / 1.05;
    o.subtotal = o.total - o.tax;
    // An order without a method matches neither name and keeps both amounts unset.
    if (method == u"Cash") o.cash_amount = o.total;
    if (method == u"Card") o.card_amount = o.total;
    o.items = lines;
    return h().insertOrder(o);
}

qint64 SeededUiTest::sale(const QString& status, const DateTime& created,
                          const std::optional<QString>& method, const QList<OrderItem>& lines,
                          double discount) {
    Order o(QStringLiteral("Takeaway"), status, 0, 0, 0, created, created);
    o.payment_method = method;
    for (const OrderItem& l : lines) o.total += l.itemTotal();
    // The discount comes off before the tax is split: lines of 115 less 10 give total 105, tax 5,
    // subtotal 100.
    o.total -= discount;
    o.discount = discount;
    o.tax = o.total - o.total / 1.05;
    o.subtotal = o.total - o.tax;
    if (method == u"Cash") o.cash_amount = o.total;
    if (method == u"Card") o.card_amount = o.total;
    o.items = lines;
    const qint64 id = h().insertOrder(o);
    await(s.refreshData());
    return id;
}

// A row of that name must exist.
double SeededUiTest::balance(const QString& accountName) {
    return db()
        ->first("accounts", {.where = "name = ?", .args = {accountName}})
        ->value(u"balance")
        .toDouble();
}

double SeededUiTest::stock(qint64 itemId) {
    return db()->first("items", {.where = "id = ?", .args = {itemId}})->value(u"stock").toDouble();
}

qint64 SeededUiTest::accountId(const QString& name) {
    return db()
        ->first("accounts", {.where = "name = ?", .args = {name}})
        ->value(u"id")
        .toLongLong();
}

QStringList SeededUiTest::printedAtLeast(int n) {
    // The wait's result is dropped on purpose: after 10 seconds the caller gets the shorter list,
    // and its own check shows what was printed.
    static_cast<void>(QTest::qWaitFor([&] { return printed().size() >= n; }, 10000));
    return printed();
}

void SeededUiTest::passSupervisorCheck() {
    auto* pin = qobject_cast<PinVerifyDialog*>(dialog(QStringLiteral("PinVerifyDialog")));
    ASSERT_NE(pin, nullptr) << "no supervisor PIN dialog";
    ui::typePin(pin->pinPad(), kSupervisorPin);
    ASSERT_TRUE(gone(QStringLiteral("PinVerifyDialog")));
}

void SeededUiTest::pick(TypeAheadFieldBase* field, const QString& text) {
    ui::pick(field, text);
}

void SeededUiTest::pick(StorePicker* picker, const QString& text) {
    ui::pick(picker, text);
}

FormDialog* SeededUiTest::form(const QString& name) {
    return qobject_cast<FormDialog*>(dialog(name));
}

void SeededUiTest::confirm(FormDialog* dialog) {
    ui::pressConfirm(dialog);
    // A fatal failure inside pressConfirm() only leaves that function, so it is tested here before
    // waiting for a write that may never have started.
    if (HasFatalFailure()) return;
    settle();
}

QString SeededUiTest::messageBar() {
    return MessageBar::currentText(window.get());
}

void SeededUiTest::settle() {
    ui::settle(s);
}
