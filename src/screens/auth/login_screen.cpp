/*
 * Signs a user in by two steps on a stack of two pages: a profile card, then a PIN. _selectedUser
 * decides which page shows; selectUser and backToProfiles set it, clear the pad and call _refresh,
 * which derives the visible state from the selection, the language and the width.
 * AppState::changed leads to _refresh as well. A finished entry travels from the pad through
 * _submitPin to AppState::loginUser, and a refusal or failure goes back to the pad.
 */
#include "login_screen.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "services/localization.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/bidi.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/pin_pad.h"
#include "widgets/theme.h"

namespace {

// The brand panel's diagonal blue gradient.
class GradientPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The backdrop is asked for with the current rectangle at each paint, so the gradient
        // spans the panel after a resize.
        p.fillRect(rect(), Theme::backdrop(Theme::Backdrop::SignIn, rect()));
    }
};

struct RoleLook {
    Icon icon;
    QColor color;
};

// The match is exact, including case. "Waiter" and any role not named here get the last look, so
// an unknown role still has a card.
RoleLook roleLook(const QString& role) {
    if (role == u"Super Admin") return {Icon::AdminPanel, Theme::amber()};
    if (role == u"Manager") return {Icon::ManageAccounts, Theme::primary()};
    if (role == u"Cashier") return {Icon::PointOfSale, Theme::secondary()};
    return {Icon::Restaurant, Theme::orange()};
}

// A profile card: the role icon, the user name (one line, cut with an ellipsis), the role.
class ProfileCard : public QAbstractButton {
public:
    // The card keeps its own copy of the user, so it can paint while the screen's list is being
    // replaced. Its height is left fixed for _layoutCards to set. Without a focus policy a click
    // does not move the keyboard focus to the card.
    ProfileCard(const User& user, int position, QWidget* parent)
        : QAbstractButton(parent), _user(user) {
        setObjectName(QStringLiteral("profileCard_%1").arg(position));
        setText(user.username);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const User& user() const { return _user; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const RoleLook look = roleLook(_user.role);
        // The half-pixel inset puts the one-pixel outline wholly inside the widget; on the bare
        // rectangle its outer half would be clipped.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Theme::ink(underMouse() ? 60 : 25), 1));
        p.setBrush(Theme::ink(underMouse() ? 22 : 12));
        p.drawRoundedRect(box, 16, 16);
        // The icon takes a third of the height, kept within 24 to 48, and the icon, a gap of 10
        // and the text block are centred together. A card 156 high gives 52, cut to 48, and a top
        // of (156 - 48 - 10 - 44) / 2 = 27.
        const int iconSize = qBound(24, height() / 3, 48);
        const int textBlock = 44;
        const int top = (height() - iconSize - 10 - textBlock) / 2;
        p.drawPixmap((width() - iconSize) / 2, top, Icons::pixmap(look.icon, look.color, iconSize));
        QFont nameFont = font();
        nameFont.setBold(true);
        nameFont.setPointSizeF(12);
        p.setFont(nameFont);
        p.setPen(Theme::ink());
        const QRect nameRect(8, top + iconSize + 10, width() - 16, 22);
        // The name is cut to the width first and passed to isolateRuns afterwards, so the ellipsis
        // cannot remove anything that call adds.
        p.drawText(nameRect, Qt::AlignCenter,
                   Bidi::isolateRuns(QFontMetrics(nameFont).elidedText(
                                         _user.username, Qt::ElideRight, nameRect.width()),
                                     layoutDirection()));
        QFont roleFont = font();
        roleFont.setPointSizeF(9.5);
        p.setFont(roleFont);
        p.setPen(Theme::ink(150));
        p.drawText(QRect(8, nameRect.bottom() + 2, width() - 16, 20), Qt::AlignCenter,
                   Bidi::isolateRuns(_user.role, layoutDirection()));
    }
    // paintEvent picks its colours by underMouse(), so entering and leaving must each ask for a
    // repaint or the highlight would lag behind the pointer.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    User _user;
};

// The content follows the width of the view and scrolls only vertically; with the horizontal bar
// off, anything wider is cut. setWidget makes the scroll area the owner of the content.
QScrollArea* scrollPage(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// The text stays empty here because _refresh sets it in the current language. The button takes no
// focus, so a tap on it during PIN entry leaves the keyboard with the pad.
QPushButton* languageButton(QWidget* parent, const QString& objectName) {
    auto* b = Kit::button(QString(), Kit::ButtonVariant::Glass, objectName, parent);
    b->setIcon(Icons::icon(Icon::Globe, Theme::ink()));
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(20, 20));
    return b;
}

}  // namespace

// Members are initialised in the order the class declares them, and some serve as parent to later
// ones: _brand to its labels and button, _signIn to _pages, _cardGrid to _cardLayout. Moving those
// declarations would hand over a pointer that is not set yet.
LoginScreen::LoginScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _brand(new GradientPanel(this)),
      _brandName(Kit::label(QString(), Kit::TextRole::Brand, QStringLiteral("brandName"), _brand)),
      _brandTagline(Kit::label(QStringLiteral("Point of Sale & Management Terminal"),
                               Kit::TextRole::Tagline, {}, _brand)),
      _brandLanguage(languageButton(_brand, QStringLiteral("brandLanguage"))),
      _signIn(new QWidget(this)),
      _pages(new QStackedWidget(_signIn)),
      _profileLayout(nullptr),
      _pinLayout(nullptr),
      _profileTitle(Kit::label(QString(), Kit::TextRole::Display, QStringLiteral("loginTitle"))),
      _profileSubtitle(Kit::label(QString(), Kit::TextRole::Prompt)),
      _cardGrid(new QWidget),
      _cardLayout(new QGridLayout(_cardGrid)),
      _narrowLanguage(nullptr),
      _backButton(new QToolButton),
      _pinFor(Kit::label(QString(), Kit::TextRole::Title, QStringLiteral("pinFor"))),
      _pinPrompt(Kit::label(QString(), Kit::TextRole::Prompt)),
      _pad(new PinPad(PinPad::Style::SignIn, Theme::primary())) {
    setObjectName(QStringLiteral("LoginScreen"));
    Kit::setSurface(this, Kit::Surface::Screen);

    // Brand panel.
    auto* brandColumn = new QVBoxLayout(_brand);
    brandColumn->setContentsMargins(32, 32, 32, 32);
    brandColumn->setSpacing(16);
    brandColumn->addStretch();
    auto* logo = Kit::label(QString(), Kit::TextRole::Plain, {}, _brand);
    const QPixmap appIcon(QStringLiteral(":/assets/images/app_icon.png"));
    // If the image cannot be loaded, a drawn basket takes its place instead of an empty label.
    logo->setPixmap(appIcon.isNull() ? Icons::pixmap(Icon::Basket, Theme::ink(), 80)
                                     : appIcon.scaledToHeight(120, Qt::SmoothTransformation));
    brandColumn->addWidget(logo, 0, Qt::AlignHCenter);
    _brandName->setAlignment(Qt::AlignCenter);
    _brandName->setWordWrap(true);
    brandColumn->addWidget(_brandName);
    _brandTagline->setAlignment(Qt::AlignCenter);
    _brandTagline->setWordWrap(true);
    brandColumn->addWidget(_brandTagline);
    brandColumn->addSpacing(8);
    brandColumn->addWidget(_brandLanguage, 0, Qt::AlignHCenter);
    brandColumn->addStretch();
    connect(_brandLanguage, &QPushButton::clicked, this, &LoginScreen::_toggleLanguage);

    // Profile choice.
    auto* profiles = new QWidget;
    _profileLayout = new QVBoxLayout(profiles);
    _profileLayout->setSpacing(12);
    _profileTitle->setAlignment(Qt::AlignCenter);
    _profileSubtitle->setAlignment(Qt::AlignCenter);
    _cardLayout->setContentsMargins(0, 8, 0, 0);
    _cardGrid->installEventFilter(this);
    _cardLayout->setSpacing(16);
    _profileLayout->addStretch();
    _profileLayout->addWidget(_profileTitle);
    _profileLayout->addWidget(_profileSubtitle);
    _profileLayout->addWidget(_cardGrid);
    _narrowLanguage = languageButton(profiles, QStringLiteral("narrowLanguage"));
    _profileLayout->addWidget(_narrowLanguage, 0, Qt::AlignHCenter);
    _profileLayout->addStretch();
    connect(_narrowLanguage, &QPushButton::clicked, this, &LoginScreen::_toggleLanguage);

    // PIN entry.
    auto* pinPage = new QWidget;
    _pinLayout = new QVBoxLayout(pinPage);
    _pinLayout->setSpacing(12);
    _backButton->setObjectName(QStringLiteral("loginBack"));
    _backButton->setIconSize(QSize(26, 26));
    _backButton->setCursor(Qt::PointingHandCursor);
    _backButton->setFocusPolicy(Qt::NoFocus);
    connect(_backButton, &QToolButton::clicked, this, &LoginScreen::backToProfiles);
    _pinFor->setAlignment(Qt::AlignCenter);
    _pinFor->setWordWrap(true);
    _pinPrompt->setAlignment(Qt::AlignCenter);
    _pinPrompt->setWordWrap(true);
    _pinLayout->addStretch();
    _pinLayout->addWidget(_backButton, 0, Qt::AlignLeading);
    _pinLayout->addWidget(_pinFor);
    _pinLayout->addWidget(_pinPrompt);
    _pinLayout->addSpacing(8);
    _pinLayout->addWidget(_pad);
    _pinLayout->addStretch();
    connect(_pad, &PinPad::testRequested, this, &LoginScreen::_submitPin);

    // The order is relied on by _refresh, which selects the pages by index: 0 for the profiles, 1
    // for the PIN.
    _pages->addWidget(scrollPage(profiles, _pages));
    _pages->addWidget(scrollPage(pinPage, _pages));

    auto* signInColumn = new QHBoxLayout(_signIn);
    signInColumn->addStretch();
    signInColumn->addWidget(_pages, 100);
    signInColumn->addStretch();
    // 400 for the content plus the margin of 40 on each side that _refresh sets in the wide
    // layout. Past 480 the column stops growing and the stretches around it keep it centred.
    _pages->setMaximumWidth(400 + 2 * 40);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(_brand, 4);
    root->addWidget(_signIn, 5);

    connect(&_state, &AppState::changed, this, &LoginScreen::_refresh);
    // The width is tested here so that the first _refresh already shows the right layout. The
    // limit itself counts as narrow: 750 hides the brand panel, 751 shows it.
    _wide = width() > kWideAbove;
    _refresh();
}

QString LoginScreen::_language() const {
    return _state.language();
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() > kWideAbove;
    // The full refresh runs only when the limit is crossed; the card heights depend on the exact
    // width and are redone at each resize.
    if (wide != _wide) {
        _wide = wide;
        _refresh();
    }
    _layoutCards();
}

// The grid can get its new width from the layouts after the screen's own resizeEvent has run, so
// its resizes are watched too. Heights follow from the width alone, so a resize that changes only
// the grid's height yields the same values again and does not loop. The event is passed on, not
// consumed.
bool LoginScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _cardGrid && event->type() == QEvent::Resize) _layoutCards();
    return QWidget::eventFilter(watched, event);
}

void LoginScreen::_refresh() {
    const QString lang = _language();
    _brand->setVisible(_wide);
    const int margin = _wide ? 40 : 20;
    _profileLayout->setContentsMargins(margin, margin, margin, margin);
    _pinLayout->setContentsMargins(margin, margin, margin, margin);
    _narrowLanguage->setVisible(!_wide);

    _brandName->setText(_state.config ? _state.config->restaurant_name
                                      : QStringLiteral("Velka Retail"));
    const QString languageText = Localization::translate(QStringLiteral("language"), lang);
    _brandLanguage->setText(languageText);
    _narrowLanguage->setText(languageText);
    _profileTitle->setText(Localization::translate(QStringLiteral("login_title"), lang));
    _profileSubtitle->setText(Kit::pick(_state, QStringLiteral("Select profile to login"),
                                        QStringLiteral("اختر حساباً لتسجيل الدخول")));
    _pinPrompt->setText(Localization::translate(QStringLiteral("enter_pin"), lang));
    _backButton->setIcon(Icons::icon(Icon::ArrowBack, Theme::ink(), isRightToLeft()));
    _pad->setConfirmText(Kit::pick(_state, QStringLiteral("Enter"), QStringLiteral("دخول")));
    if (_selectedUser) {
        _pinFor->setText(Kit::pick(_state, QStringLiteral("Enter PIN for"),
                                   QStringLiteral("أدخل رمز الدخول لـ")) +
                         QLatin1Char(' ') + _selectedUser->username);
    }
    // Cards are rebuilt only when the user list differs; other changes, such as a new language or
    // selection, leave them in place.
    if (_shownUsers != _state.users) _rebuildCards();
    // A refusal in the other language has no reason to stay.
    if (lang != _shownLanguage) _pad->clearError();
    _shownLanguage = lang;
    // The page is switched before the pad asks for the focus, since a widget on a hidden page
    // cannot hold it.
    _pages->setCurrentIndex(_selectedUser ? 1 : 0);
    // The keyboard types on the pad while a PIN is asked for.
    if (_selectedUser && !_pad->hasFocus()) _pad->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::_rebuildCards() {
    // A click on a card can lead here through selectUser and _refresh, so the cards are deleted
    // later rather than under their own signal. Hiding them at once keeps the old ones from
    // showing among the new until then.
    for (QWidget* card : _cards) {
        card->hide();
        card->deleteLater();
    }
    _cards.clear();
    _shownUsers = _state.users;
    for (int i = 0; i < _shownUsers.size(); ++i) {
        auto* card = new ProfileCard(_shownUsers.at(i), i, _cardGrid);
        const User user = _shownUsers.at(i);
        connect(card, &QAbstractButton::clicked, this, [this, user] { selectUser(user); });
        // Cards fill the grid row by row: index 3 goes to row 1, column 1.
        _cardLayout->addWidget(card, i / 2, i % 2);
        _cards << card;
    }
    _layoutCards();
}

void LoginScreen::_layoutCards() {
    // Cards 1.1 times as wide as high, two to a row.
    const int width = _cardGrid->width() > 0 ? _cardGrid->width() : 360;
    // The spacing is taken off before halving: a width of 360 gives (360 - 16) / 2 / 1.1, so 156.
    // A narrow grid of 200 would give 83, which the next line raises to 100 to keep room for the
    // icon and both text lines. The 360 above stands in while the grid has no width yet.
    const int cardHeight = static_cast<int>((width - _cardLayout->horizontalSpacing()) / 2 / 1.1);
    for (QWidget* card : _cards) card->setFixedHeight(qMax(100, cardHeight));
}

void LoginScreen::selectUser(const User& user) {
    _selectedUser = user;
    // Digits typed for one profile must not carry over to the next, so the pad is cleared on each
    // change of selection, here and in backToProfiles.
    _pad->pressClear();
    _refresh();
}

void LoginScreen::backToProfiles() {
    _selectedUser.reset();
    _pad->pressClear();
    _refresh();
}

// The login answers later, when the user may have typed on or gone back. The generation that came
// with the entry is returned unchanged, so the pad can tell which entry the answer belongs to.
void LoginScreen::_submitPin(const QString& entry, quint64 generation) {
    if (!_selectedUser) return;
    const qint64 id = _selectedUser->id.value_or(-1);
    onFinished(_state.loginUser(id, entry), this, [this, generation](const QFuture<bool>& done) {
        // result() rethrows an exception stored in the future, which gives three outcomes: true
        // needs nothing, false is a wrong PIN, and an exception is a failure whose own text is
        // shown without "Exception: ".
        try {
            if (done.result()) return;  // the home choice replaces this screen
            _pad->refuse(generation,
                         Localization::translate(QStringLiteral("invalid_pin"), _language()));
        } catch (const std::exception& e) {
            _pad->fail(generation,
                       QString::fromUtf8(e.what()).remove(QStringLiteral("Exception: ")));
        }
    });
}

void LoginScreen::_toggleLanguage() {
    onFinished(_state.toggleLanguage(), this, [this](QFuture<void> done) {
        try {
            // The future is already finished, so this does not block; it is called because it
            // rethrows a stored exception. On success nothing is done here, as relabelling belongs
            // to _refresh.
            done.waitForFinished();
        } catch (const std::exception& e) {
            MessageBar::show(this, QString::fromUtf8(e.what()));
        }
    });
}
