#pragma once

#include <QWidget>

class AppState;
class DesktopHoverWindowControls;

// The root of the interface: the frameless main window "Velka Retail POS". On every change of
// AppState it chooses again which screen it shows (the loading screen, the first-run wizard,
// the sign-in or the main navigation) and turns the whole interface right-to-left for Arabic.
class MyApp : public QWidget {
    Q_OBJECT

public:
    // Failed: the start-up could not open or read the store; the loading screen shows why.
    enum class Home { Loading, Failed, Signup, Login, Navigation };

    explicit MyApp(AppState& state, QWidget* parent = nullptr);

    // Brings the window to a normal state, sizes it to 1280 x 720 centred on the screen under
    // the pointer (else the primary one), then shows, focuses and maximises it.
    void prepareWindow();

    // The kind of home screen the state calls for.
    static Home _buildHomeScreen(const AppState& state);
    // Shows every failed print job of `state` in `window`'s message bar, whichever screen (or
    // none) started it, without waiting for anything.
    static void showPrintFailures(AppState& state, QWidget* window);

    Home home() const { return _home; }
    QWidget* homeScreen() const;
    DesktopHoverWindowControls* controls() const { return _controls; }

private:
    void _rebuild();

    AppState& _state;
    DesktopHoverWindowControls* _controls;
    Home _home = Home::Loading;
    bool _hasHome = false;
};
