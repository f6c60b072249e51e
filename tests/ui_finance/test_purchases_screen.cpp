/*
 * Drives the purchases screen as a user would, by picking, typing and clicking, and then compares
 * the message bar and the form with what the database holds. Most tests go through fill, which
 * opens a screen and enters a purchase, and save, which presses the button and waits for the write
 * to end. Tests of the log store their purchases directly and wait for the screen to read them.
 * Refused input is checked by comparing the stored rows before and after. The last test leaves the
 * screen aside and runs the period log alone, on a clock it controls.
 */
#include <QComboBox>
#include <QSignalSpy>
#include <functional>

#include "finance_ui_fixture.h"
#include "screens/admin/pin_verify_dialog.h"
#include "screens/period_log.h"
#include "screens/purchases/purchases_screen.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/store_picker.h"

namespace {

// The expected texts are built in two parts: a general line in both languages, then a line that
// names the field or row at fault. The tests compare the whole text, so a change of wording on the
// screen must be made here as well.
const QString kMandatory = "Please fill all mandatory fields / الرجاء ملء جميع الخانات";
const QString kRows =
    "Please select items and fill valid Qty/Cost in all rows / الرجاء ملء كافة الأسطر";
const QString kPaid =
    "Amount paid must be between 0 and the total / المبلغ المدفوع يجب أن يكون بين صفر والإجمالي";
const QString kNoSupplier =
    kMandatory + "\nChoose the supplier from the list / اختر المورد من القائمة";
const QString kNoAccount =
    kMandatory + "\nChoose the account from the list / اختر الحساب من القائمة";
const QString kNoItem =
    kRows + "\nRow 1: choose the item from the list / السطر 1: اختر الصنف من القائمة";
const QString kBadQty =
    kRows + "\nRow 1: Qty must be a number above 0 / السطر 1: الكمية يجب أن تكون رقماً أكبر من صفر";
const QString kBadCost = kRows +
                         "\nRow 1: Unit Cost must be a number of 0 or more / السطر 1: سعر الوحدة "
                         "يجب أن يكون رقماً لا يقل عن صفر";

// One row of the purchase form as it is typed. Quantity and cost are text so that a case can enter
// "two", "abc" or nothing; item tells whether milk is picked or the picker is left empty.
struct RowInput {
    bool item;
    QString qty;
    QString cost;
};

// Holds the steps the tests share: filling the form, saving it, and building a fully paid purchase
// to store directly.
class PurchasesScreenTest : public FinanceUiTest {
protected:
    // Fills the form: the chosen supplier and account (empty names choose none), the rows and
    // the amount paid.
    PurchasesScreen* fill(const QString& supplier, const QString& account,
                          const QList<RowInput>& rows, const QString& paid) {
        auto* screen = open<PurchasesScreen>();
        if (!supplier.isEmpty()) pick(screen->supplierField(), supplier);
        if (!account.isEmpty()) pick(screen->accountField(), account);
        for (const RowInput& r : rows) {
            screen->_addItemRow();
            const PurchaseItemRow& row = screen->itemRows().back();
            if (r.item) pick(row.picker, "milk");
            // Quantity and cost are typed after the pick because picking an item fills in its
            // cost. In the other order the cost of the case would be overwritten.
            type(row.qty->edit(), r.qty);
            type(row.cost->edit(), r.cost);
        }
        type(screen->paidField()->edit(), paid);
        return screen;
    }
    // Presses Save and waits up to ten seconds for the button to stop being busy. It answers no
    // dialog, so a save that asks a question first has to be clicked by hand in its test. A failed
    // ASSERT in here leaves only this helper: the calling test records the failure and goes on.
    void save(PurchasesScreen* screen) {
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saveButton()->isBusy(); }, 10000));
        settle();
    }
    // Builds a purchase paid in full from the bank, so storing it leaves the supplier's balance at
    // 0 and later changes of that balance are easy to read.
    Purchase purchaseAt(const DateTime& when, double total) {
        Purchase p(total, "Cash", accountId(kBank), when);
        p.supplier_id = supplierId("Fresh Dairy Supplies");
        p.supplier_name = "Fresh Dairy Supplies";
        p.amount_paid = total;
        return p;
    }
};

TEST_F(PurchasesScreenTest, BadInputGivesItsMessageAndStoresNothing) {
    // 2 x 3 makes a total of 6: paying "6" is right, and "6.01" is the smallest amount too much.
    const QList<RowInput> good = {{true, "2", "3"}};
    // The second row in several cases keeps the total above 0, because a total of 0 gives the
    // general line about mandatory fields instead of the one about rows. With quantity 0 in row 1,
    // the second row still makes 1 x 1 = 1; with a cost of -1, the rows make -2 + 3 = 1. Dropping
    // those rows would change the expected message.
    const struct {
        const char* name;
        QString supplier, account;
        QList<RowInput> rows;
        QString paid;
        QString message;
    } cases[] = {
        {"no supplier", "", "Bank", good, "6", kNoSupplier},
        {"no account", "Fresh", "", good, "6", kNoAccount},
        {"no rows",
         "Fresh",
         "Bank",
         {},
         "",
         kMandatory + "\nAdd the items bought / أضف المواد المشتراة"},
        {"a row without an item", "Fresh", "Bank", {{false, "2", "3"}}, "", kNoItem},
        {"quantity 0", "Fresh", "Bank", {{true, "0", "3"}, {true, "1", "1"}}, "", kBadQty},
        {"quantity not a number",
         "Fresh",
         "Bank",
         {{true, "two", "3"}, {true, "1", "1"}},
         "",
         kBadQty},
        // Alone, the unreadable quantity leaves a total of 0: the row is named all the same.
        {"only a quantity not a number",
         "Fresh",
         "Bank",
         {{true, "two", "3"}},
         "",
         kMandatory + "\nRow 1: Qty must be a number above 0 / السطر 1: الكمية يجب أن تكون رقماً "
                      "أكبر من صفر"},
        {"cost not a number",
         "Fresh",
         "Bank",
         {{true, "2", "abc"}, {true, "1", "1"}},
         "",
         kBadCost},
        {"negative cost", "Fresh", "Bank", {{true, "2", "-1"}, {true, "3", "1"}}, "", kBadCost},
        {"paid above the total by a cent", "Fresh", "Bank", good, "6.01", kPaid},
        {"negative paid", "Fresh", "Bank", good, "-1", kPaid},
        {"paid not a number", "Fresh", "Bank", good, "six", kPaid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Purchases and accounts are read together: a refused purchase must neither be stored nor
        // move money.
        const QStringList before = tableRows(*db(), "purchases") + tableRows(*db(), "accounts");
        PurchasesScreen* screen = fill(c.supplier, c.account, c.rows, c.paid);
        save(screen);
        EXPECT_EQ(messageBar(), c.message);
        EXPECT_EQ(tableRows(*db(), "purchases") + tableRows(*db(), "accounts"), before);
        // The next case opens its own screen, so nothing typed in this one can carry over.
        delete screen;
    }
}

TEST_F(PurchasesScreenTest, FullAlwaysPassesAndAnEmptyCostIsZero) {
    // Both rows buy this same item, so the stock must rise by 3 + 2 = 5.
    const qint64 milk = item("100001").id.value();
    const double stockBefore = stock(milk);
    // 3 x 0.1 is 0.30000000000000004; "Full" fills 0.30, which is the total in cents.
    PurchasesScreen* screen = fill("Fresh", "Bank", {{true, "3", "0.1"}, {true, "2", ""}}, "");
    // The amount paid was left empty; the button fills it from the total. If the save compared the
    // raw sum with 0.30 instead of cents, the filled amount could differ from the total by a
    // rounding error.
    QTest::mouseClick(screen->findChild<QPushButton*>("fullButton"), Qt::LeftButton);
    EXPECT_EQ(screen->paidField()->text(), "0.30");
    EXPECT_EQ(screen->totalLabel()->text(), "0.30 AED");
    EXPECT_EQ(screen->dueLabel()->text(), "0.00 AED");
    save(screen);
    EXPECT_EQ(messageBar(), "Purchase logged successfully! / تم حفظ الفاتورة بنجاح");
    ASSERT_EQ(count("purchases"), 1);
    EXPECT_EQ(tableRows(*db(), "purchase_items").size(), 2);
    // Read in the order of insertion, index 1 is the second row, the one whose cost was left
    // empty: it is stored as 0 and not as NULL.
    EXPECT_EQ(
        db()->rawQuery("SELECT unit_cost FROM purchase_items ORDER BY id")[1].value(u"unit_cost"),
        0.0);
    EXPECT_DOUBLE_EQ(stock(milk), stockBefore + 5);
    // The form starts afresh.
    EXPECT_TRUE(screen->itemRows().isEmpty());
    // The choices are optional values, and empty ones mean that nothing is chosen for the next
    // purchase.
    EXPECT_FALSE(screen->selectedSupplierId());
    EXPECT_FALSE(screen->selectedAccountId());
    EXPECT_EQ(screen->paymentMethod(), "Cash");
    expectBooksBalance();
}

// The first click must disable the button before it returns. No events run between the two clicks,
// so a button disabled only later would let the second one through.
TEST_F(PurchasesScreenTest, ADoublePressStoresOnePurchase) {
    PurchasesScreen* screen = fill("Fresh", "Bank", {{true, "2", "3"}}, "6");
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saveButton()->isBusy(); }, 10000));
    settle();
    EXPECT_EQ(count("purchases"), 1);
    // A second write would also show here, as a second payment out of the bank.
    EXPECT_EQ(count("account_transactions"), 1);
}

// Makes the database itself refuse the write, after the form's own checks have passed, to see that
// the error text reaches the user and the input survives for another try.
TEST_F(PurchasesScreenTest, AFailedSaveShowsItsErrorAndKeepsTheForm) {
    PurchasesScreen* screen = fill("Fresh", "Bank", {{true, "2", "3"}}, "6");
    // The trigger is made after the form is filled and dropped right after the save, so it affects
    // only this one write. SQLite passes the text given to RAISE on as the error message, which is
    // why "disk full" can be looked for below.
    db()->execute(
        "CREATE TRIGGER fail_purchase BEFORE INSERT ON purchases BEGIN "
        "SELECT RAISE(ABORT, 'disk full'); END");
    save(screen);
    db()->execute("DROP TRIGGER fail_purchase");
    EXPECT_TRUE(messageBar().startsWith("Error logging purchase: ")) << messageBar().toStdString();
    EXPECT_TRUE(messageBar().contains("disk full"));
    EXPECT_EQ(count("purchases"), 0);
    // A successful save empties the form; after a failed one the row, the supplier and the amount
    // must still be there.
    EXPECT_EQ(screen->itemRows().size(), 1);
    EXPECT_TRUE(screen->selectedSupplierId());
    EXPECT_EQ(screen->paidField()->text(), "6");
}

// The screen keeps recent purchases at hand, but a period further back has to be read from the
// store. One purchase lies 60 days back and one is from today, so each period holds exactly one
// and they can be told apart by id.
TEST_F(PurchasesScreenTest, TheLogReadsThePickedPeriodFromTheStore) {
    const DateTime sixtyDaysAgo = DateTime::now().addDays(-60);
    const qint64 old = h().insertMaterialPurchase(
        purchaseAt(sixtyDaysAgo, 42),
        {Row{{"item_id", item("100002").id.value()}, {"quantity", 4.0}, {"unit_cost", 10.5}}});
    h().insertMaterialPurchase(purchaseAt(DateTime::now(), 7), {});
    await(s.refreshData());
    ASSERT_EQ(s.purchases.size(), 1);  // the 30-day cache lacks the old one

    auto* screen = open<PurchasesScreen>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loggedPurchases().size() == 1; }, 5000));
    const QDate day = sixtyDaysAgo.date();
    // The same day as start and end means that whole day, from its midnight to the next.
    screen->setPeriod(day, day);
    // A count of 1 is not enough to wait for, since today's purchase already gives 1. Only the old
    // id, together with the end of loading, shows that the new period has arrived.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !screen->isLogLoading() && screen->loggedPurchases().size() == 1 &&
                   screen->loggedPurchases()[0].id == old;
        },
        5000));
    EXPECT_EQ(screen->logTable()->cellText(0, 1), "42.00 AED");
    screen->openPurchase(old);
    // The stored quantity of 4.0 shows as 4, while the cost keeps two decimals.
    EXPECT_EQ(screen->openPurchaseLines()->text(), "- White Bread Loaf x 4    Cost: 10.50 AED/ea");
}

// Follows a user who lacks both the supplier and the item: each is added from the purchase form,
// and both are then used in one purchase without leaving the screen.
TEST_F(PurchasesScreenTest, QuickAddedSupplierIsChosenAndNewItemsCanBeBought) {
    auto* screen = open<PurchasesScreen>();
    QTest::mouseClick(screen->findChild<QToolButton*>("addSupplierButton"), Qt::LeftButton);
    FormDialog* supplier = form("AddSupplierDialog");
    // Confirmed while still empty: the dialog must stay open with its error, as the typing below
    // goes on in the same one.
    confirm(supplier);
    EXPECT_EQ(supplier->errorText(), "Name is required / الاسم مطلوب");
    // The spaces around the name are cut before storing, which is why the lookup by "Gulf
    // Packaging" finds it. A phone of spaces only is stored as NULL.
    type(supplier->findChild<QLineEdit*>("supplierNameField"), "  Gulf Packaging  ");
    type(supplier->findChild<QLineEdit*>("supplierPhoneField"), "   ");
    confirm(supplier);
    ASSERT_TRUE(gone("AddSupplierDialog"));
    const qint64 gulf = supplierId("Gulf Packaging");
    EXPECT_EQ(screen->selectedSupplierId(), gulf);
    EXPECT_EQ(screen->supplierField()->text(), "Gulf Packaging");
    EXPECT_TRUE(db()->first("suppliers", {.where = "id = ? AND phone IS NULL", .args = {gulf}}));
    EXPECT_EQ(messageBar(),
              "Supplier 'Gulf Packaging' added successfully! / تم إضافة المورد بنجاح");

    QTest::mouseClick(screen->findChild<QPushButton*>("newItemButton"), Qt::LeftButton);
    FormDialog* newItem = form("NewItemDialog");
    // All of these are tried in one open dialog, so each case sets all three fields. An empty
    // price is refused like a price of 0, although an empty unit cost on a purchase row counts as
    // 0.
    const struct {
        QString name, cost, price, error;
    } refusals[] = {
        {"  ", "1", "2", "Name and category are required / الاسم والتصنيف مطلوبان"},
        {"Paper Bags", "x", "2", "Enter prices of 0 or more / أدخل أسعاراً صفراً أو أكثر"},
        {"Paper Bags", "1", "-2", "Enter prices of 0 or more / أدخل أسعاراً صفراً أو أكثر"},
        // Nothing is made to sell at 0.00.
        {"Paper Bags", "1", "",
         "A new item needs a selling price above 0 / يجب أن يكون سعر بيع الصنف الجديد أكبر من 0"},
        {"Paper Bags", "1", "0",
         "A new item needs a selling price above 0 / يجب أن يكون سعر بيع الصنف الجديد أكبر من 0"},
    };
    // Counted once before the loop: not one of the refusals may add an item.
    const int items = count("items");
    for (const auto& r : refusals) {
        type(newItem->findChild<QLineEdit*>("newItemName"), r.name);
        type(newItem->findChild<QLineEdit*>("newItemCost"), r.cost);
        type(newItem->findChild<QLineEdit*>("newItemPrice"), r.price);
        confirm(newItem);
        EXPECT_EQ(newItem->errorText(), r.error);
        EXPECT_EQ(count("items"), items);
    }
    type(newItem->findChild<QLineEdit*>("newItemName"), "Paper Bags");
    type(newItem->findChild<QLineEdit*>("newItemCost"), "0.35");
    type(newItem->findChild<QLineEdit*>("newItemPrice"), "0.5");
    confirm(newItem);
    ASSERT_TRUE(gone("NewItemDialog"));
    const Row bag = *db()->first("items", {.where = "name = 'Paper Bags'"});
    EXPECT_EQ(bag.value(u"barcode").toString(), "200004");  // after the seed's 200003
    EXPECT_EQ(bag.value(u"sku").toString(), "SKU-200004");
    EXPECT_EQ(bag.value(u"price").toDouble(), 0.5);
    // Adding an item brings in no goods; the stock of 500 further down comes from the purchase
    // alone.
    EXPECT_EQ(bag.value(u"stock").toDouble(), 0.0);
    EXPECT_EQ(messageBar(), "Added Paper Bags successfully!");

    screen->_addItemRow();
    // The item was made a moment ago, so finding it shows that the picker searches the current
    // store. Its cost of 0.35 is filled in by the pick and not typed.
    pick(screen->itemRows()[0].picker, "paper");
    EXPECT_EQ(screen->itemRows()[0].picker->text(), "Paper Bags (Pcs)");
    EXPECT_EQ(screen->itemRows()[0].cost->text(), "0.35");
    type(screen->itemRows()[0].qty->edit(), "500");
    // An account is required even when nothing is paid. The empty amount counts as 0, so all of
    // 500 x 0.35 = 175 becomes debt to the supplier.
    pick(screen->accountField(), "Petty");
    save(screen);
    EXPECT_EQ(stock(bag.value(u"id").toLongLong()), 500.0);
    EXPECT_DOUBLE_EQ(supplierBalance("Gulf Packaging"), 175);  // nothing paid
}

// Takes one purchase of 100, fully paid, through a refused PIN, a bad amount, a good edit and a
// delete. A PIN that was passed once must not be remembered for the next press.
TEST_F(PurchasesScreenTest, EditAndDeleteAskForTheSupervisorPinEachTime) {
    const qint64 id = h().insertMaterialPurchase(
        purchaseAt(DateTime::now(), 100),
        {Row{{"item_id", item("100001").id.value()}, {"quantity", 10.0}, {"unit_cost", 10.0}}});
    await(s.refreshData());
    auto* screen = open<PurchasesScreen>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loggedPurchases().size() == 1; }, 5000));

    FormDialog* edit = screen->_showEditPurchaseDialog(screen->loggedPurchases()[0]);
    type(edit->findChild<QLineEdit*>("editPaid"), "40");
    QTest::mouseClick(edit->confirmButton(), Qt::LeftButton);
    // Turning the PIN dialog away must end the save and free the button, with the edit dialog
    // still open and nothing changed.
    dialog("PinVerifyDialog")->done(QDialog::Rejected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->confirmButton()->isBusy(); }, 5000));
    EXPECT_EQ(edit->errorText(), "Supervisor PIN Required / تفويض أمني مطلوب");
    EXPECT_DOUBLE_EQ(supplierBalance("Fresh Dairy Supplies"), 0);

    // The total is 100, so this is a cent too much. The PIN is asked for first here and the amount
    // refused after it, so the check has to be passed even for input that fails.
    type(edit->findChild<QLineEdit*>("editPaid"), "100.01");
    QTest::mouseClick(edit->confirmButton(), Qt::LeftButton);
    passSupervisorCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->confirmButton()->isBusy(); }, 5000));
    EXPECT_EQ(edit->errorText(), kPaid);

    type(edit->findChild<QLineEdit*>("editPaid"), "40");
    QTest::mouseClick(edit->confirmButton(), Qt::LeftButton);
    passSupervisorCheck();
    ASSERT_TRUE(gone("EditPurchaseDialog"));
    settle();
    // Paying 40 of 100 leaves 60 due. The bank had paid the full 100, so the edit gives 60 back
    // and the account stands at 25000 - 40 = 24960.
    EXPECT_DOUBLE_EQ(supplierBalance("Fresh Dairy Supplies"), 60);
    EXPECT_DOUBLE_EQ(balance(kBank), 25000 - 40);

    screen->_deletePurchase(id);
    // Deleting asks twice, in this order: first the PIN, then the confirmation.
    passSupervisorCheck();
    auto* ask = qobject_cast<ConfirmDialog*>(dialog("DeletePurchaseDialog"));
    ASSERT_NE(ask, nullptr);
    confirm(ask);
    ASSERT_TRUE(gone("DeletePurchaseDialog"));
    EXPECT_EQ(messageBar(), "Purchase deleted successfully / تم حذف فاتورة المشتريات");
    EXPECT_EQ(count("purchases"), 0);
    // With the purchase gone, the 60 still due on it must leave the supplier's balance too.
    EXPECT_DOUBLE_EQ(supplierBalance("Fresh Dairy Supplies"), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->loggedPurchases().isEmpty(); }, 5000));
    expectBooksBalance();
}

// Text typed over a choice must drop that choice. Otherwise the field would show one name while
// the purchase went to another.
TEST_F(PurchasesScreenTest, TypedButNotPickedChoosesNothing) {
    const struct {
        const char* name;
        // Types into one field of a form that was complete until then, so the message can only
        // come from that field.
        std::function<void(PurchasesScreen*)> typeOver;
        QString message;
    } cases[] = {
        {"supplier", [&](PurchasesScreen* p) { type(p->supplierField()->lineEdit(), "City Food"); },
         kNoSupplier},
        {"account", [&](PurchasesScreen* p) { type(p->accountField()->lineEdit(), "Petty"); },
         kNoAccount},
        {"item", [&](PurchasesScreen* p) { type(p->itemRows()[0].picker->lineEdit(), "bread"); },
         kNoItem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = storeSnapshot(*db());
        PurchasesScreen* screen = fill("Fresh", "Bank", {{true, "2", "3"}}, "");
        c.typeOver(screen);
        pumpEvents(20);
        save(screen);
        // Not stored under the earlier choice: nothing is stored, no supplier owes more.
        EXPECT_EQ(messageBar(), c.message);
        EXPECT_EQ(storeSnapshot(*db()), before);
        delete screen;
    }

    // Typed over and then picked: the new choice is the one stored.
    PurchasesScreen* screen = fill("Fresh", "Bank", {{true, "2", "3"}}, "");
    pick(screen->supplierField(), "City");
    save(screen);
    EXPECT_EQ(messageBar(), "Purchase logged successfully! / تم حفظ الفاتورة بنجاح");
    // Nothing was paid, so the full 2 x 3 = 6 is owed, and to the supplier picked last.
    EXPECT_DOUBLE_EQ(supplierBalance("City Food Distributors"), 6);
    EXPECT_DOUBLE_EQ(supplierBalance("Fresh Dairy Supplies"), 0);
}

// An account may go below zero, but only after the user agrees. The test declines first and then
// accepts, with the same form.
TEST_F(PurchasesScreenTest, PayingMoreThanTheAccountHoldsAsksFirst) {
    // The petty cash holds 500.
    PurchasesScreen* screen = fill("Fresh", "Petty", {{true, "100", "6"}}, "600");
    const QStringList before = storeSnapshot(*db());
    // Clicked directly, as save() would wait for a button that stays busy until the question is
    // answered.
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    auto* ask = qobject_cast<FormDialog*>(dialog("askFirstDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->findChild<QLabel*>("confirmText")
                    ->text()
                    .startsWith("Petty Cash Fund holds 500.00 AED: paying 600.00 AED out of it "
                                "leaves -100.00 AED."));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saveButton()->isBusy(); }, 5000));
    settle();
    // Declining must leave the whole store as it was, not just the purchases.
    EXPECT_EQ(storeSnapshot(*db()), before);
    EXPECT_EQ(screen->itemRows().size(), 1);  // the form keeps what was typed

    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // The second press asks again: the earlier question leaves no answer behind. After the yes,
    // 500 - 600 = -100 is stored.
    confirm(qobject_cast<FormDialog*>(dialog("askFirstDialog")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saveButton()->isBusy(); }, 5000));
    settle();
    EXPECT_EQ(messageBar(), "Purchase logged successfully! / تم حفظ الفاتورة بنجاح");
    EXPECT_DOUBLE_EQ(balance(kPetty), -100);
    expectBooksBalance();
}

// Stores the same milk once by the carton and once by the piece, to see how the lines of an opened
// purchase tell them apart.
TEST_F(PurchasesScreenTest, APackingLineNamesItsPacking) {
    const Item milk = item("100001");
    const qint64 carton =
        h().insertItemPacking(ProductPacking(milk.id.value(), "Carton", "990001", 24, 180, 120));
    // Only the first line carries a packing and its number of pieces; the second has neither and
    // must show the plain item name.
    h().insertMaterialPurchase(
        purchaseAt(DateTime::now(), 320),
        {Row{{"item_id", milk.id.value()},
             {"item_packing_id", carton},
             {"pcs_in_packing", 24.0},
             {"quantity", 2.5},
             {"unit_cost", 28.8}},
         Row{{"item_id", milk.id.value()}, {"quantity", 5.0}, {"unit_cost", 5.0}}});
    auto* screen = open<PurchasesScreen>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loggedPurchases().size() == 1; }, 5000));
    screen->openPurchase(screen->loggedPurchases()[0].id.value());
    // The pieces keep a decimal, "24.0 pcs", while quantities drop a zero after the point: 2.5
    // stays and 5.0 becomes 5.
    EXPECT_EQ(screen->openPurchaseLines()->text(),
              "- Whole Milk 1L - Carton (24.0 pcs) x 2.5    Cost: 28.80 AED/ea\n"
              "- Whole Milk 1L x 5    Cost: 5.00 AED/ea");
    EXPECT_EQ(screen->modeField()->combo()->itemText(2), "Bank Transfer / تحويل بنكي");
}

// Uses a reader that only records the bounds it is asked for, and a clock the test can move. If
// the period were worked out once at the start, a program left open overnight would miss the
// newest entries.
TEST_F(PurchasesScreenTest, TheDefaultPeriodFollowsTheClock) {
    // The clock, the list of reads and the owner are declared before the log because the log
    // refers to them; locals are destroyed in reverse order, so they outlive it.
    DateTime clock = DateTime::now();
    QList<std::pair<DateTime, DateTime>> reads;
    QWidget owner;
    PeriodLog<int> log(
        &owner, s,
        [&reads](const DateTime& from, const DateTime& to) {
            reads << std::pair{from, to};
            return QList<int>{};
        },
        {}, "Error: ", [&clock] { return clock; });
    // Reloads and lets the read run before the bounds are looked at. The ASSERT leaves only this
    // lambda, not the test.
    const auto readNow = [&] {
        log.reload();
        settle();
        ASSERT_FALSE(reads.isEmpty());
    };
    readNow();
    // The default runs from seven days back to one day past now.
    EXPECT_EQ(reads.back(), std::pair(clock.addDays(-7), clock.addDays(1)));
    // A day and more later, the default period runs up to the new now.
    clock = clock.addDays(1).addSecs(3600);
    readNow();
    EXPECT_EQ(reads.back(), std::pair(clock.addDays(-7), clock.addDays(1)));
    // The text ends at today although the read goes a day further: the extra day never shows.
    EXPECT_EQ(log.periodText(), clock.addDays(-7).toQDateTime().toString("yyyy-MM-dd") + " ~ " +
                                    clock.toQDateTime().toString("yyyy-MM-dd"));
    // A picked period stays as picked.
    log.setPeriod(QDate(2025, 3, 1), QDate(2025, 3, 2));
    settle();
    // Moving the clock must leave these bounds alone, unlike the default ones above.
    clock = clock.addDays(3);
    readNow();
    EXPECT_EQ(reads.back(), std::pair(DateTime::fromDate(QDate(2025, 3, 1)),
                                      DateTime::fromDate(QDate(2025, 3, 3))));
}

}  // namespace
