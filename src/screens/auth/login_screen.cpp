#include "login_screen.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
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
#include "widgets/icons.h"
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
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(0x1E, 0x3A, 0x8A));
        g.setColorAt(1, QColor(0x25, 0x63, 0xEB));
        p.fillRect(rect(), g);
    }
};

struct RoleLook {
    Icon icon;
    QColor color;
};

RoleLook roleLook(const QString& role) {
    if (role == u"Super Admin") return {Icon::AdminPanel, Theme::amber()};
    if (role == u"Manager") return {Icon::ManageAccounts, Theme::primary()};
    if (role == u"Cashier") return {Icon::PointOfSale, Theme::secondary()};
    return {Icon::Restaurant, Theme::orange()};
}

// A profile card: the role icon, the user name (one line, cut with an ellipsis), the role.
class ProfileCard : public QAbstractButton {
public:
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
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(QColor(255, 255, 255, underMouse() ? 60 : 25), 1));
        p.setBrush(QColor(255, 255, 255, underMouse() ? 22 : 12));
        p.drawRoundedRect(box, 16, 16);
        const int iconSize = qBound(24, height() / 3, 48);
        const int textBlock = 44;
        const int top = (height() - iconSize - 10 - textBlock) / 2;
        p.drawPixmap((width() - iconSize) / 2, top, Icons::pixmap(look.icon, look.color, iconSize));
        QFont nameFont = font();
        nameFont.setBold(true);
        nameFont.setPointSizeF(12);
        p.setFont(nameFont);
        p.setPen(Qt::white);
        const QRect nameRect(8, top + iconSize + 10, width() - 16, 22);
        p.drawText(
            nameRect, Qt::AlignCenter,
            QFontMetrics(nameFont).elidedText(_user.username, Qt::ElideRight, nameRect.width()));
        QFont roleFont = font();
        roleFont.setPointSizeF(9.5);
        p.setFont(roleFont);
        p.setPen(QColor(255, 255, 255, 150));
        p.drawText(QRect(8, nameRect.bottom() + 2, width() - 16, 20), Qt::AlignCenter, _user.role);
    }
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

QScrollArea* scrollPage(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

QPushButton* languageButton(QWidget* parent, const QString& objectName) {
    auto* b = new QPushButton(Icons::icon(Icon::Globe, Qt::white), QString(), parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(20, 20));
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255, 255, 255, 25); border: 1px solid rgba(255, 255, "
        "255, 60); border-radius: 18px; padding: 8px 18px; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 40); }"));
    return b;
}

}  // namespace

LoginScreen::LoginScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _brand(new GradientPanel(this)),
      _brandName(new QLabel(_brand)),
      _brandTagline(new QLabel(QStringLiteral("Point of Sale & Management Terminal"), _brand)),
      _brandLanguage(languageButton(_brand, QStringLiteral("brandLanguage"))),
      _signIn(new QWidget(this)),
      _pages(new QStackedWidget(_signIn)),
      _profileLayout(nullptr),
      _pinLayout(nullptr),
      _profileTitle(new QLabel),
      _profileSubtitle(new QLabel),
      _cardGrid(new QWidget),
      _cardLayout(new QGridLayout(_cardGrid)),
      _narrowLanguage(nullptr),
      _backButton(new QToolButton),
      _pinFor(new QLabel),
      _pinPrompt(new QLabel),
      _pad(new PinPad(PinPad::Style::SignIn, Theme::primary())) {
    setObjectName(QStringLiteral("LoginScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#LoginScreen { background-color: %1; }")
                      .arg(Theme::css(Theme::background())));

    // Brand panel.
    auto* brandColumn = new QVBoxLayout(_brand);
    brandColumn->setContentsMargins(32, 32, 32, 32);
    brandColumn->setSpacing(16);
    brandColumn->addStretch();
    auto* logo = new QLabel(_brand);
    const QPixmap appIcon(QStringLiteral(":/assets/images/app_icon.png"));
    logo->setPixmap(appIcon.isNull() ? Icons::pixmap(Icon::Basket, Qt::white, 80)
                                     : appIcon.scaledToHeight(120, Qt::SmoothTransformation));
    brandColumn->addWidget(logo, 0, Qt::AlignHCenter);
    _brandName->setObjectName(QStringLiteral("brandName"));
    _brandName->setAlignment(Qt::AlignCenter);
    _brandName->setWordWrap(true);
    _brandName->setStyleSheet(QStringLiteral("font-size: 30pt; font-weight: bold; color: white;"));
    brandColumn->addWidget(_brandName);
    _brandTagline->setAlignment(Qt::AlignCenter);
    _brandTagline->setWordWrap(true);
    _brandTagline->setStyleSheet(
        QStringLiteral("font-size: 13pt; color: rgba(255, 255, 255, 200);"));
    brandColumn->addWidget(_brandTagline);
    brandColumn->addSpacing(8);
    brandColumn->addWidget(_brandLanguage, 0, Qt::AlignHCenter);
    brandColumn->addStretch();
    connect(_brandLanguage, &QPushButton::clicked, this, &LoginScreen::_toggleLanguage);

    // Profile choice.
    auto* profiles = new QWidget;
    _profileLayout = new QVBoxLayout(profiles);
    _profileLayout->setSpacing(12);
    _profileTitle->setObjectName(QStringLiteral("loginTitle"));
    _profileTitle->setAlignment(Qt::AlignCenter);
    _profileTitle->setStyleSheet(QStringLiteral("font-size: 24pt; font-weight: bold;"));
    _profileSubtitle->setAlignment(Qt::AlignCenter);
    _profileSubtitle->setStyleSheet(
        QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, 160);"));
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
    _pinFor->setObjectName(QStringLiteral("pinFor"));
    _pinFor->setAlignment(Qt::AlignCenter);
    _pinFor->setWordWrap(true);
    _pinFor->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    _pinPrompt->setAlignment(Qt::AlignCenter);
    _pinPrompt->setWordWrap(true);
    _pinPrompt->setStyleSheet(QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, 160);"));
    _pinLayout->addStretch();
    _pinLayout->addWidget(_backButton, 0, Qt::AlignLeading);
    _pinLayout->addWidget(_pinFor);
    _pinLayout->addWidget(_pinPrompt);
    _pinLayout->addSpacing(8);
    _pinLayout->addWidget(_pad);
    _pinLayout->addStretch();
    connect(_pad, &PinPad::testRequested, this, &LoginScreen::_submitPin);

    _pages->addWidget(scrollPage(profiles, _pages));
    _pages->addWidget(scrollPage(pinPage, _pages));

    auto* signInColumn = new QHBoxLayout(_signIn);
    signInColumn->addStretch();
    signInColumn->addWidget(_pages, 100);
    signInColumn->addStretch();
    _pages->setMaximumWidth(400 + 2 * 40);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(_brand, 4);
    root->addWidget(_signIn, 5);

    connect(&_state, &AppState::changed, this, &LoginScreen::_refresh);
    _wide = width() > kWideAbove;
    _refresh();
}

QString LoginScreen::_language() const {
    return _state.language();
}

bool LoginScreen::_arabic() const {
    return _language() == u"ar";
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() > kWideAbove;
    if (wide != _wide) {
        _wide = wide;
        _refresh();
    }
    _layoutCards();
}

bool LoginScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _cardGrid && event->type() == QEvent::Resize) _layoutCards();
    return QWidget::eventFilter(watched, event);
}

void LoginScreen::_refresh() {
    const QString lang = _language();
    const bool ar = _arabic();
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
    _profileSubtitle->setText(ar ? QStringLiteral("اختر حساباً لتسجيل الدخول")
                                 : QStringLiteral("Select profile to login"));
    _pinPrompt->setText(Localization::translate(QStringLiteral("enter_pin"), lang));
    _backButton->setIcon(Icons::icon(Icon::ArrowBack, Qt::white, isRightToLeft()));
    _pad->setConfirmText(ar ? QStringLiteral("دخول") : QStringLiteral("Enter"));
    if (_selectedUser) {
        _pinFor->setText(
            (ar ? QStringLiteral("أدخل رمز الدخول لـ") : QStringLiteral("Enter PIN for")) +
            QLatin1Char(' ') + _selectedUser->username);
    }
    if (_shownUsers != _state.users) _rebuildCards();
    // A refusal in the other language has no reason to stay.
    if (lang != _shownLanguage) _pad->clearError();
    _shownLanguage = lang;
    _pages->setCurrentIndex(_selectedUser ? 1 : 0);
    // The keyboard types on the pad while a PIN is asked for.
    if (_selectedUser && !_pad->hasFocus()) _pad->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::_rebuildCards() {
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
        _cardLayout->addWidget(card, i / 2, i % 2);
        _cards << card;
    }
    _layoutCards();
}

void LoginScreen::_layoutCards() {
    // Cards 1.1 times as wide as high, two to a row.
    const int width = _cardGrid->width() > 0 ? _cardGrid->width() : 360;
    const int cardHeight = static_cast<int>((width - _cardLayout->horizontalSpacing()) / 2 / 1.1);
    for (QWidget* card : _cards) card->setFixedHeight(qMax(100, cardHeight));
}

void LoginScreen::selectUser(const User& user) {
    _selectedUser = user;
    _pad->pressClear();
    _refresh();
}

void LoginScreen::backToProfiles() {
    _selectedUser.reset();
    _pad->pressClear();
    _refresh();
}

void LoginScreen::_submitPin(const QString& entry, quint64 generation) {
    if (!_selectedUser) return;
    const qint64 id = _selectedUser->id.value_or(-1);
    onFinished(_state.loginUser(id, entry), this, [this, generation](const QFuture<bool>& done) {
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
            done.waitForFinished();
        } catch (const std::exception& e) {
            MessageBar::show(this, QString::fromUtf8(e.what()));
        }
    });
}
