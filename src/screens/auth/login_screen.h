#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "models/user.h"

class AppState;
class PinPad;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The home screen while nobody is signed in: the user picks a profile, then types its PIN on
// the keypad. The screen takes no keyboard input.
class LoginScreen : public QWidget {
    Q_OBJECT

public:
    // Above this width the brand panel stands beside the sign-in panel.
    static constexpr int kWideAbove = 750;

    explicit LoginScreen(AppState& state, QWidget* parent = nullptr);

    const std::optional<User>& selectedUser() const { return _selectedUser; }
    PinPad* pinPad() const { return _pad; }
    bool isWide() const { return _wide; }
    // A tap on the profile card of `user`.
    void selectUser(const User& user);
    // The back arrow of the PIN entry.
    void backToProfiles();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _refresh();
    void _rebuildCards();
    void _layoutCards();
    void _submitPin(const QString& entry, quint64 generation);
    void _toggleLanguage();
    QString _language() const;

    AppState& _state;
    std::optional<User> _selectedUser;
    bool _wide = true;
    QList<User> _shownUsers;
    QString _shownLanguage;

    QWidget* _brand;
    QLabel* _brandName;
    QLabel* _brandTagline;
    QPushButton* _brandLanguage;

    QWidget* _signIn;
    QStackedWidget* _pages;
    QVBoxLayout* _profileLayout;
    QVBoxLayout* _pinLayout;
    QLabel* _profileTitle;
    QLabel* _profileSubtitle;
    QWidget* _cardGrid;
    QGridLayout* _cardLayout;
    QList<QWidget*> _cards;
    QPushButton* _narrowLanguage;

    QToolButton* _backButton;
    QLabel* _pinFor;
    QLabel* _pinPrompt;
    PinPad* _pad;
};
