// The user screen over a real store: what the user dialog refuses, an edit that keeps the
// PIN, and the last Super Admin kept.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QTableView>
#include <QTextLayout>

#include "support/admin_ui_test.h"
#include "screens/admin/user_management.h"
#include "widgets/data_table.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"

namespace {

// The tests look past the screen: a case types through fill, presses through confirm, and then
// asks the store itself through stored and count. The dialogs are reached by object names, so
// renaming a field there breaks the lookup here at run time, not at compile time.
class UsersUiTest : public AdminUiTest {
protected:
    // Reads all users afresh on each call and returns a copy, so a User taken before an edit keeps
    // its old values for comparison. The match is exact, blanks and case included. An unknown name
    // gives nullopt, which has to be ruled out before dereferencing.
    std::optional<User> stored(const QString& name) {
        for (const User& u : h().getAllUsers()) {
            if (u.username == name) return u;
        }
        return std::nullopt;
    }
    // Types without pressing anything, so nothing is saved before confirm. The role is left as the
    // dialog opens it, which is why the accepted user further down is expected to be a Cashier.
    void fill(FormDialog* d, const QString& name, const QString& pin) {
        d->findChild<QLineEdit*>(QStringLiteral("userNameField"))->setText(name);
        d->findChild<QLineEdit*>(QStringLiteral("userPinField"))->setText(pin);
    }
};

}  // namespace

TEST_F(UsersUiTest, UserDialogRefusesBadNamesAndPins) {
    auto* screen = open<UserManagement>();
    // Each row breaks one rule and keeps the other field good, so the message can come from that
    // rule alone. " Store Manager " shows that the name is trimmed before it is compared with the
    // names in use.
    const struct {
        const char* name;
        const char* pin;
        const char* refusal;
    } cases[] = {
        {"", "2468", "Username is required"},
        {"   ", "2468", "Username is required"},
        {"Night Cashier", "", "The PIN must be 4 to 6 digits"},
        {"Night Cashier", "123", "The PIN must be 4 to 6 digits"},
        {"Night Cashier", "12a4", "The PIN must be 4 to 6 digits"},
        {"Night Cashier", "２４６８", "The PIN must be 4 to 6 digits"},  // digits of another script
        {" Store Manager ", "2468", "The username Store Manager is already taken"},
        {"Night Cashier", "6947", "This PIN is already used by another user"},
    };
    // Counted once for all cases: no refusal may add a row, so every case is held to the same
    // figure.
    const int users = count("users");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.pin);
        FormDialog* d = screen->_showUserDialog(std::nullopt);
        // The full-width digits arrive as four QChars, so a check of length alone would let them
        // through. The refusal has to look at which characters they are.
        fill(d, QString::fromUtf8(c.name), QString::fromUtf8(c.pin));
        confirm(d);
        EXPECT_EQ(d->errorText(), c.refusal);
        EXPECT_EQ(count("users"), users);
        // A refused dialog stays open with its error, so it is closed here before the next case
        // opens its own.
        d->reject();
    }
    FormDialog* d = screen->_showUserDialog(std::nullopt);
    // The accepted counterpart: six digits is the upper end of the PIN range, and the outer blanks
    // have to go, as the lookup below finds the user under the bare name.
    fill(d, QStringLiteral("  Night Cashier "), QStringLiteral("246810"));
    confirm(d);
    ASSERT_TRUE(gone("AddUserDialog"));
    ASSERT_TRUE(stored("Night Cashier").has_value());
    EXPECT_EQ(stored("Night Cashier")->role, "Cashier");
}

TEST_F(UsersUiTest, EditWithAnEmptyPinKeepsTheSignInAndTheLastSuperAdminStays) {
    auto* screen = open<UserManagement>();
    // A copy from before the rename. Its pin is what the stored one is compared with after the
    // edit.
    const User manager = *stored("Store Manager");
    FormDialog* d = screen->_showUserDialog(manager);
    auto* pin = d->findChild<QLineEdit*>(QStringLiteral("userPinField"));
    EXPECT_TRUE(pin->text().isEmpty());  // the stored hash never shows
    d->findChild<QLineEdit*>(QStringLiteral("userNameField"))->setText("Floor Manager");
    confirm(d);
    ASSERT_TRUE(gone("EditUserDialog"));
    EXPECT_EQ(stored("Floor Manager")->pin, manager.pin);
    // An equal hash shows the column was left alone; signing in with the old PIN shows that it
    // still works and leads to the renamed user.
    const std::optional<User> signsIn = h().verifyUserPin(kManagerPin);
    ASSERT_TRUE(signsIn.has_value());
    EXPECT_EQ(signsIn->username, "Floor Manager");

    // The owner is the only Super Admin: another role is refused, the signed-in user kept.
    const User owner = *s.currentUser;
    d = screen->_showUserDialog(owner);
    // findData looks for the role kept with the item, not its label. It returns -1 for an unknown
    // role, which would clear the choice instead of changing it.
    d->findChild<QComboBox*>(QStringLiteral("userRoleField"))
        ->setCurrentIndex(
            d->findChild<QComboBox*>(QStringLiteral("userRoleField"))->findData("Manager"));
    confirm(d);
    EXPECT_EQ(d->errorText(), "The last Super Admin can neither be deleted nor given another role");
    EXPECT_EQ(stored(owner.username)->role, "Super Admin");
    d->reject();

    // Renamed, the signed-in user follows.
    d = screen->_showUserDialog(owner);
    // The role is unchanged this time, so the rule about the last Super Admin does not stand in
    // the way of a rename.
    d->findChild<QLineEdit*>(QStringLiteral("userNameField"))->setText("Shop Owner");
    confirm(d);
    ASSERT_TRUE(gone("EditUserDialog"));
    EXPECT_EQ(s.currentUser->username, "Shop Owner");
}

TEST_F(UsersUiTest, ADeleteAsksFirst) {
    auto* screen = open<UserManagement>();
    // Serves twice: it finds the row to click, and its -1 proves at the end that the list dropped
    // the user.
    const auto rowOf = [&](const QString& name) {
        for (int r = 0; r < screen->shownUsers().size(); ++r) {
            if (screen->shownUsers().at(r).username == name) return r;
        }
        return -1;
    };
    // The button's place is worked out at each press, since the list may have changed in between.
    // The click goes to the viewport, where a table view takes its mouse events. A failed ASSERT
    // leaves just this lambda, so the caller still checks that the question appeared.
    const auto pressDelete = [&] {
        const QRect r = screen->list()->actionRect(rowOf("Sales Associate"), 1, 1);
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(screen->list()->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          r.center());
    };
    const int users = count("users");

    pressDelete();
    FormDialog* ask = form("ConfirmDeleteUser");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>("confirmText")->text(),
              "Delete the user \"Sales Associate\" (Cashier)? They can no longer sign in.");
    EXPECT_EQ(count("users"), users);  // nothing yet
    ask->reject();
    ASSERT_TRUE(gone("ConfirmDeleteUser"));
    settle();
    // Counted again after settle(), so that a delete wrongly started by the refusal would show
    // here.
    EXPECT_EQ(count("users"), users);
    EXPECT_TRUE(stored("Sales Associate").has_value());

    pressDelete();
    confirm(form("ConfirmDeleteUser"));
    ASSERT_TRUE(gone("ConfirmDeleteUser"));
    EXPECT_EQ(count("users"), users - 1);
    EXPECT_FALSE(stored("Sales Associate").has_value());
    EXPECT_EQ(rowOf("Sales Associate"), -1);
}

TEST_F(UsersUiTest, TheRoleLineKeepsItsOrderBesideAnArabicName) {
    await(s.addUser(User("أمينة الصندوق", "2580", "Cashier")));
    auto* screen = open<UserManagement>();
    int row = -1;
    for (int r = 0; r < screen->shownUsers().size(); ++r) {
        if (screen->shownUsers().at(r).username == u"أمينة الصندوق") row = r;
    }
    ASSERT_GE(row, 0);
    const QString cell = screen->list()->view()->model()->index(row, 0).data().toString();
    // isRightToLeft goes by the first strongly directed character, here a letter of the Arabic
    // name that opens the cell.
    ASSERT_TRUE(cell.isRightToLeft());  // the cell reads right to left, from its Arabic name
    const QString roleLine = cell.section(u'\n', 1);
    // Laid out as the cell is, the role line reads left to right: "Role", then "PIN", then
    // the stars.
    QTextLayout layout(roleLine);
    QTextOption option;
    // Taken alone the role line starts with a Latin letter and would be laid out left to right by
    // itself. Forcing the cell's direction puts it under the conditions in which its parts could
    // change places.
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Inside each word: at a run's edge the cursor's place depends on the side it leans to.
    const auto x = [&](const QString& part) { return line.cursorToX(roleLine.indexOf(part) + 1); };
    // Three comparisons chain the four parts from left to right; if any two neighbours swapped,
    // one of them would fail.
    EXPECT_LT(x("Role"), x("Cashier"));
    EXPECT_LT(x("Cashier"), x("PIN"));
    EXPECT_LT(x("PIN"), x("****"));
}
