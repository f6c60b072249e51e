/*
 * Keeps the screen inside the frameless main window in step with the application's state. Each
 * AppState::changed signal runs _rebuild(), which sets the layout direction, asks
 * _buildHomeScreen() for the kind of screen and replaces the one held by _controls when the kind
 * differs. The constructor makes the first pass itself, so a screen is there before any signal.
 * Failed print jobs go a separate way, from AppState::printFailed straight to the message bar.
 */
#include "my_app.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "desktop_hover_window_controls.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/signup_screen.h"
#include "screens/main_navigation.h"
#include "services/localization.h"
#include "state/app_state.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/scroll_behavior.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

// The loading screen; after a failed start-up it shows the reason in place of the spinner.
QWidget* loadingScreen(const std::optional<QString>& failure = std::nullopt) {
    // Made without a parent: setChild() takes the widget over.
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("LoadingScreen"));
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(48, 24, 48, 24);
    column->addStretch();
    if (!failure) {
        column->addWidget(new Spinner(Theme::primary(), 44, screen), 0, Qt::AlignHCenter);
        column->addSpacing(16);
    }
    auto* text =
        Kit::label(failure ? QStringLiteral("The system could not start / تعذر تشغيل النظام")
                           : QStringLiteral("Initializing System / تهيئة النظام..."),
                   Kit::TextRole::Status, QStringLiteral("loadingText"), screen);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    if (failure) {
        column->addSpacing(12);
        auto* reason =
            Kit::label(*failure, Kit::TextRole::Failure, QStringLiteral("startupFailure"), screen);
        reason->setAlignment(Qt::AlignCenter);
        reason->setWordWrap(true);
        // Lets the user select the reason and copy it.
        reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(reason);
    }
    column->addStretch();
    return screen;
}

}  // namespace

// `state` is kept by reference and must outlive the window. _controls has to exist before
// _rebuild() runs, since that puts the screen into it.
MyApp::MyApp(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      _state(state),
      _controls(new DesktopHoverWindowControls(this)) {
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("Velka Retail POS"));
    Kit::setSurface(this, Kit::Surface::Screen);
    setMinimumSize(360, 480);
    MyCustomScrollBehavior::install();
    auto* layout = new QVBoxLayout(this);
    // Without margins the control band lies right at the window's top edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_controls);
    connect(&_state, &AppState::changed, this, &MyApp::_rebuild);
    showPrintFailures(_state, this);
    _rebuild();
}

// `window` is also the connection's context, so the connection ends with it and the handler never
// uses a deleted window. A second call for the same pair would report each failure twice.
void MyApp::showPrintFailures(AppState& state, QWidget* window) {
    connect(&state, &AppState::printFailed, window, [window](const QString& message) {
        MessageBar::show(window, message, Theme::error());
    });
}

// The order of the tests is the priority: an initError counts only once isInitialized is set, and
// then wins over needsSignup and currentUser.
MyApp::Home MyApp::_buildHomeScreen(const AppState& state) {
    if (!state.isInitialized) return Home::Loading;
    if (state.initError) return Home::Failed;
    if (state.needsSignup) return Home::Signup;
    if (!state.currentUser) return Home::Login;
    return Home::Navigation;
}

QWidget* MyApp::homeScreen() const {
    return _controls->child();
}

void MyApp::_rebuild() {
    // The direction is applied before the test of the kind below, so a change of language takes
    // effect even when the screen stays.
    const QString language = _state.language();
    const Qt::LayoutDirection direction = Localization::getDirection(language);
    // The application's direction reaches dialogs and pop-ups; the window's its screens.
    if (QApplication::layoutDirection() != direction) QApplication::setLayoutDirection(direction);
    setLayoutDirection(direction);

    const Home home = _buildHomeScreen(_state);
    // _home starts as Loading, so without _hasHome a first pass in the loading state would return
    // with no screen set.
    if (_hasHome && home == _home) return;  // the screen there updates itself
    _hasHome = true;
    // Recorded before the screen is built: if building it emits AppState::changed, the nested call
    // finds the same kind and returns.
    _home = home;
    switch (home) {
        case Home::Loading:
            _controls->setChild(loadingScreen());
            break;
        case Home::Failed:
            // The reason is read once, when the screen is built.
            _controls->setChild(loadingScreen(_state.initError));
            break;
        case Home::Signup:
            _controls->setChild(new SignupScreen(_state));
            break;
        case Home::Login:
            _controls->setChild(new LoginScreen(_state));
            break;
        case Home::Navigation:
            _controls->setChild(new MainNavigation(_state));
            break;
    }
}

void MyApp::prepareWindow() {
    if (isFullScreen() || isMaximized() || isMinimized()) showNormal();
    resize(1280, 720);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt() gives null when no screen contains the pointer.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        if (area.isEmpty()) area = screen->geometry();
        // On an area of 1920 x 1040 at (0, 0) the window of 1280 x 720 goes to (320, 160).
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 2);
    }
    show();
    raise();
    activateWindow();
    // Maximising comes last, so the size and place set above remain the normal geometry that the
    // maximise button's showNormal() returns to.
    showMaximized();
}
