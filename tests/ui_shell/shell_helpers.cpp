/*
 * Drives the application's window for the tests: it waits for a home screen, reads the visible
 * navigation labels, and fills the set-up wizard and its user dialog by clicks and key strokes.
 * completeWizard is built on waitForHome and fillUserDialog, and a Window keeps the state and the
 * MyApp that shows it together. The ASSERT macros here leave just the helper they stand in, so a
 * test goes on after a failed helper unless it checks the outcome itself.
 */
#include "shell_helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "screens/auth/login_screen.h"
#include "screens/main_navigation.h"
#include "screens/shell/my_app.h"

namespace shell {

using ui::click;
using ui::visible;

bool waitForHome(MyApp& app, int home, int timeoutMs) {
    if (!QTest::qWaitFor([&] { return static_cast<int>(app.home()) == home; }, timeoutMs)) {
        return false;
    }
    // Let the new screen lay itself out before anything is clicked.
    QTest::qWait(10);
    return true;
}

QStringList visibleLabels(QWidget* root, const QString& prefix) {
    // Sorting the pairs orders the labels by navIndex and, where two are equal, by text; a button
    // without that property counts as 0.
    QList<std::pair<int, QString>> found;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->objectName().startsWith(prefix)) {
            found.append({b->property("navIndex").toInt(), b->text()});
        }
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto& f : found) out << f.second;
    return out;
}

void fillUserDialog(MyApp& app, const QString& name, const QString& pin, const QString& role) {
    auto* dialog = visible<QDialog>(&app, QStringLiteral("userDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("userDialogName"));
    auto* pinEdit = dialog->findChild<QLineEdit*>(QStringLiteral("userDialogPin"));
    auto* roleBox = dialog->findChild<QComboBox*>(QStringLiteral("userDialogRole"));
    ASSERT_TRUE(nameEdit && pinEdit && roleBox);
    nameEdit->clear();
    QTest::keyClicks(nameEdit, name);
    pinEdit->clear();
    QTest::keyClicks(pinEdit, pin);
    if (!role.isEmpty()) roleBox->setCurrentIndex(roleBox->findData(role));
    click(dialog, QStringLiteral("userDialogSave"));
    QTest::qWait(0);
}

void completeWizard(MyApp& app, const QString& adminPin, const QList<WizardUser>& extra) {
    ASSERT_TRUE(waitForHome(app, static_cast<int>(MyApp::Home::Signup)));
    // The check comes before each click, so from the profile step Next is pressed twice, and a
    // wizard with no Next in sight gets no click.
    for (int i = 0; i < 2 && visible<QWidget>(&app, QStringLiteral("setupNext")); ++i) {
        click(&app, QStringLiteral("setupNext"));
    }
    click(&app, QStringLiteral("userEdit_0"));
    fillUserDialog(app, QStringLiteral("Super Admin"), adminPin, QString());
    for (const WizardUser& u : extra) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !visible<QDialog>(&app, QStringLiteral("userDialog")); }));
        // The earlier dialog has to be gone by now, since fillUserDialog finds its dialog by name
        // and could otherwise type into the old one.
        click(&app, QStringLiteral("setupAddUser"));
        fillUserDialog(app, u.name, u.pin, u.role);
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !visible<QDialog>(&app, QStringLiteral("userDialog")); }));
    click(&app, QStringLiteral("setupFinish"));
    ASSERT_TRUE(waitForHome(app, static_cast<int>(MyApp::Home::Navigation)));
}

Window::Window() {
    ui::applyTheme();
    app.resize(1280, 720);
    app.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&app));
}

Window::~Window() {
    // Let screens that were replaced go before the state does.
    QTest::qWait(0);
}

LoginScreen* Window::login() const {
    return qobject_cast<LoginScreen*>(app.homeScreen());
}

MainNavigation* Window::nav() const {
    return qobject_cast<MainNavigation*>(app.homeScreen());
}

}  // namespace shell
