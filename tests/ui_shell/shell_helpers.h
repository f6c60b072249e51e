#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include "models/user.h"
#include "screens/shell/my_app.h"
#include "state/app_state.h"
#include "support/ui_input.h"
#include "support/ui_window.h"

class LoginScreen;
class MainNavigation;

namespace shell {

// Waits (running the event loop) until `app` shows `home`.
bool waitForHome(MyApp& app, int home, int timeoutMs = 20000);

// Labels of the visible entries of the main navigation (rail, drawer or bottom bar, by the
// object name prefix "navEntry_" or "bottomItem_"), in order.
QStringList visibleLabels(QWidget* root, const QString& prefix);

struct WizardUser {
    QString name;
    QString pin;
    QString role;
};

// A window over its own state, shown at a desktop size.
struct Window {
    AppState state;
    MyApp app{state};
    Window();
    ~Window();
    bool waitFor(MyApp::Home home) { return waitForHome(app, static_cast<int>(home)); }
    LoginScreen* login() const;
    MainNavigation* nav() const;
};

// Goes through the wizard shown by `app`: keeps the profile and printer defaults, gives the
// preset super administrator `adminPin`, adds `extra` users and finishes; waits for the main
// navigation.
void completeWizard(MyApp& app, const QString& adminPin, const QList<WizardUser>& extra);

// Makes the wizard's user dialog, already open in `app`, hold these values and saves it.
void fillUserDialog(MyApp& app, const QString& name, const QString& pin, const QString& role);

}  // namespace shell
