#include "signup_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <tuple>
#include <utility>

#include "state/app_state.h"
#include "state/config_rules.h"
#include "state/future_utils.h"
#include "widgets/card_dialog.h"
#include "widgets/icons.h"
#include "widgets/printer_chooser.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"
#include "widgets/toggle_switch.h"

namespace {

const QString kSuperAdmin = QStringLiteral("Super Admin");

class IntroPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(0x11, 0x18, 0x27));
        g.setColorAt(1, QColor(0x1E, 0x1B, 0x4B));
        p.fillRect(rect(), g);
    }
};

// One of the three step markers: a round badge with the step's icon over its label.
class StepMarker : public QWidget {
public:
    enum State { Later, Current, Completed };

    StepMarker(const QString& label, Icon icon, int index, QWidget* parent)
        : QWidget(parent), _label(label), _icon(icon) {
        setObjectName(QStringLiteral("stepMarker_%1").arg(index));
        setFixedSize(150, 78);
    }
    void setState(State state) {
        _state = state;
        setProperty("stepState", static_cast<int>(state));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = _state == Current     ? Theme::cyan()
                             : _state == Completed ? Theme::violet()
                                                   : QColor(0x64, 0x74, 0x8B);
        const QRectF badge((width() - 44) / 2.0, 2, 44, 44);
        p.setPen(QPen(color, 2));
        p.setBrush(QColor(color.red(), color.green(), color.blue(), 40));
        p.drawEllipse(badge);
        p.drawPixmap(QPointF(badge.center().x() - 11, badge.center().y() - 11),
                     Icons::pixmap(_icon, color, 22));
        QFont f = font();
        f.setPointSizeF(9.5);
        f.setBold(_state == Current);
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRect(0, 50, width(), 26), Qt::AlignCenter,
                   QFontMetrics(f).elidedText(_label, Qt::ElideRight, width()));
    }

private:
    QString _label;
    Icon _icon;
    State _state = Later;
};

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    return l;
}

QLabel* note(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size: 11pt; color: rgba(255, 255, 255, 150);"));
    return l;
}

// The common look of the wizard's text fields: the label above, the error under, and
// `trailing` (a button) beside the field when given.
QLineEdit* field(QWidget* parent, QVBoxLayout* into, const QString& label,
                 const QString& objectName, const QString& initial, QLabel** errorOut = nullptr,
                 QWidget* trailing = nullptr) {
    auto* title = new QLabel(label, parent);
    title->setStyleSheet(QStringLiteral("font-size: 13pt; color: rgba(255, 255, 255, 170);"));
    auto* edit = new QLineEdit(initial, parent);
    edit->setObjectName(objectName);
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(title);
    if (trailing) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(edit, 1);
        row->addWidget(trailing);
        box->addLayout(row);
    } else {
        box->addWidget(edit);
    }
    if (errorOut) {
        auto* error = new QLabel(parent);
        error->setObjectName(objectName + QStringLiteral("Error"));
        error->setWordWrap(true);  // a long refusal wraps rather than widening the field
        error->setStyleSheet(
            QStringLiteral("color: %1; font-size: 10pt;").arg(Theme::css(Theme::error())));
        error->hide();
        box->addWidget(error);
        *errorOut = error;
    }
    into->addLayout(box);
    return edit;
}

QPushButton* primaryButton(const QString& objectName, const QColor& color, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; "
                       "border-radius: 10px; padding: 12px 24px; font-weight: bold; "
                       "font-size: 12pt; }"
                       "QPushButton:hover { background-color: %3; }")
            .arg(Theme::css(color),
                 color == Theme::cyan() ? QStringLiteral("#0B1120") : QStringLiteral("white"),
                 Theme::css(color.lighter(112))));
    return b;
}

bool isPin(const QString& pin) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,6}$"));
    return digits.match(pin).hasMatch();
}

}  // namespace

QString SignupScreen::usersProblem(const QList<User>& users) {
    QSet<QString> pins;
    QSet<QString> names;
    for (const User& u : users) {
        if (!isPin(u.pin) || pins.contains(u.pin)) {
            return QStringLiteral(
                "Every user needs a PIN of its own (4-6 digits).\n"
                "يجب أن يكون لكل مستخدم رمز دخول خاص به (4-6 أرقام).");
        }
        if (names.contains(u.username)) {
            return QStringLiteral(
                "Every user needs a name of its own.\n"
                "يجب أن يكون لكل مستخدم اسم خاص به.");
        }
        pins.insert(u.pin);
        names.insert(u.username);
    }
    return {};
}

QString SignupScreen::passwordsProblem(const QString& supervisor, const QString& supervisorRepeated,
                                       const QString& maintenance,
                                       const QString& maintenanceRepeated) {
    const struct {
        const QString& typed;
        const QString& repeated;
        const char* name;
    } passwords[] = {
        {supervisor, supervisorRepeated, "Supervisor password / كلمة مرور المشرف"},
        {maintenance, maintenanceRepeated, "Maintenance password / كلمة مرور الصيانة"},
    };
    for (const auto& p : passwords) {
        if (p.typed.isEmpty() && p.repeated.isEmpty()) continue;  // the default stays
        if (const auto problem = config_rules::newPasswordProblem(p.typed, p.repeated)) {
            return QString::fromUtf8(p.name) + QStringLiteral(":\n") + *problem;
        }
    }
    return {};
}

SignupScreen::SignupScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _intro(new IntroPanel(this)),
      _wizardLayout(nullptr),
      _steps(new QStackedWidget),
      _vatInclusive(nullptr),
      _vatTitle(nullptr),
      _vatSubtitle(nullptr),
      _receiptPrinter(nullptr),
      _kotPrinter(nullptr),
      _barcodePrinter(nullptr),
      _receiptDiscover(nullptr),
      _barcodeDiscover(nullptr),
      _addUser(nullptr),
      _userRows(nullptr),
      _supervisorPassword(nullptr),
      _supervisorRepeat(nullptr),
      _maintenancePassword(nullptr),
      _maintenanceRepeat(nullptr),
      _back(nullptr),
      _next(nullptr),
      _finish(nullptr) {
    setObjectName(QStringLiteral("SignupScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SignupScreen { background-color: #0B1120; }"));

    // The super administrator's PIN is chosen by whoever sets the terminal up: a preset PIN
    // would be known to everyone who has read the manual.
    _users << User(kSuperAdmin, QString(), kSuperAdmin);

    // Introduction panel.
    auto* introColumn = new QVBoxLayout(_intro);
    introColumn->setContentsMargins(48, 48, 48, 48);
    introColumn->setSpacing(14);
    introColumn->addStretch();
    auto* rocket = new QLabel(_intro);
    rocket->setPixmap(Icons::pixmap(Icon::Rocket, Theme::cyan(), 64));
    introColumn->addWidget(rocket);
    auto* brand = new QLabel(QStringLiteral("VELKA RETAIL"), _intro);
    brand->setStyleSheet(QStringLiteral("font-size: 30pt; font-weight: bold; color: white;"));
    introColumn->addWidget(brand);
    auto* console = new QLabel(QStringLiteral("TERMINAL SETUP CONSOLE"), _intro);
    console->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold; color: %1;")
                               .arg(Theme::css(Theme::cyan())));
    introColumn->addWidget(console);
    auto* divider = new QFrame(_intro);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 40);"));
    introColumn->addWidget(divider);
    introColumn->addWidget(note(
        QStringLiteral("Welcome to your next-generation point-of-sale platform. Please complete "
                       "the one-time system configuration wizard to format database profiles, "
                       "connect printer drivers, and initialize security modules."),
        _intro));
    auto* arabicIntro =
        note(QStringLiteral("مرحباً بك في نظام فيلكا الجيل الجديد لإدارة التجزئة ونقاط البيع. يرجى "
                            "تهيئة إعدادات النظام وتحديد الطابعات وإنشاء مستخدمين لتفعيل قاعدة "
                            "البيانات وبدء تشغيل النظام."),
             _intro);
    arabicIntro->setLayoutDirection(Qt::RightToLeft);
    // Right-aligned on either side: absolute, or the label's own direction would flip it.
    arabicIntro->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    introColumn->addWidget(arabicIntro);
    introColumn->addStretch();

    // Wizard.
    auto* wizard = new QWidget;
    _wizardLayout = new QVBoxLayout(wizard);
    _wizardLayout->setSpacing(20);

    auto* markers = new QHBoxLayout;
    markers->setSpacing(0);
    markers->addStretch();
    const QList<std::pair<QString, Icon>> stepInfo{
        {QStringLiteral("Profile / البيانات"), Icon::Business},
        {QStringLiteral("Printers / الطابعات"), Icon::Printer},
        {QStringLiteral("Users / المستخدمين"), Icon::People}};
    for (int i = 0; i < stepInfo.size(); ++i) {
        if (i > 0) {
            auto* line = new QFrame(wizard);
            line->setObjectName(QStringLiteral("stepLine_%1").arg(i - 1));
            line->setFixedSize(40, 2);
            markers->addWidget(line, 0, Qt::AlignTop);
            markers->setAlignment(line, Qt::AlignVCenter);
            _lines << line;
        }
        auto* marker = new StepMarker(stepInfo[i].first, stepInfo[i].second, i, wizard);
        markers->addWidget(marker);
        _markers << marker;
    }
    markers->addStretch();
    _wizardLayout->addLayout(markers);

    // Step 0: profile.
    auto* profile = new QWidget;
    auto* profileColumn = new QVBoxLayout(profile);
    profileColumn->setContentsMargins(0, 0, 0, 0);
    profileColumn->setSpacing(14);
    profileColumn->addWidget(
        heading(QStringLiteral("Business Profile / ملف تعريف المنشأة"), profile));
    profileColumn->addWidget(
        note(QStringLiteral("Configure business name, address, contact and tax "
                            "parameters shown in sales receipts."),
             profile));
    _name.edit =
        field(profile, profileColumn, QStringLiteral("Business Name / اسم الشركة *"),
              QStringLiteral("setupName"), QStringLiteral("Velka Retail Store"), &_name.error);
    _address.edit = field(profile, profileColumn, QStringLiteral("Address / العنوان *"),
                          QStringLiteral("setupAddress"),
                          QStringLiteral("Sheikh Zayed Road, Dubai, UAE"), &_address.error);
    _phone.edit =
        field(profile, profileColumn, QStringLiteral("Phone / الهاتف *"),
              QStringLiteral("setupPhone"), QStringLiteral("+971 4 123 4567"), &_phone.error);
    _trn.edit = field(profile, profileColumn, QStringLiteral("TRN Tax Number / الرقم الضريبي *"),
                      QStringLiteral("setupTrn"), QStringLiteral("100246813570003"), &_trn.error);
    auto* vatRow = new QHBoxLayout;
    vatRow->setSpacing(16);
    auto* vatColumn = new QVBoxLayout;
    _vat.edit =
        field(profile, vatColumn, QStringLiteral("VAT Percentage / نسبة ضريبة القيمة المضافة (%)"),
              QStringLiteral("setupVat"), QStringLiteral("5.0"), &_vat.error);
    _vat.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    vatRow->addLayout(vatColumn, 1);
    auto* switchBox = new QHBoxLayout;
    _vatInclusive = new ToggleSwitch(profile, Theme::cyan());
    _vatInclusive->setObjectName(QStringLiteral("setupVatInclusive"));
    _vatInclusive->setChecked(true);
    auto* switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(0);
    _vatTitle = new QLabel(profile);
    _vatTitle->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold;"));
    _vatSubtitle = new QLabel(profile);
    _vatSubtitle->setStyleSheet(
        QStringLiteral("font-size: 10pt; color: rgba(255, 255, 255, 150);"));
    switchTexts->addWidget(_vatTitle);
    switchTexts->addWidget(_vatSubtitle);
    switchBox->addWidget(_vatInclusive);
    switchBox->addLayout(switchTexts);
    switchBox->addStretch();
    vatRow->addLayout(switchBox, 1);
    profileColumn->addLayout(vatRow);
    profileColumn->addStretch();
    connect(_vatInclusive, &QAbstractButton::toggled, this, &SignupScreen::_refresh);
    _steps->addWidget(profile);

    // Step 1: printers.
    auto* printers = new QWidget;
    auto* printerColumn = new QVBoxLayout(printers);
    printerColumn->setContentsMargins(0, 0, 0, 0);
    printerColumn->setSpacing(14);
    printerColumn->addWidget(
        heading(QStringLiteral("Printer Configuration / طابعات النظام"), printers));
    printerColumn->addWidget(
        note(QStringLiteral("Input printer addresses (e.g. driver name 'POS-80' "
                            "for USB, or IP address for thermal network "
                            "connection)."),
             printers));
    auto discoverButton = [printers](const QString& objectName) {
        auto* b = new QPushButton(Icons::icon(Icon::Printer, Qt::white), QString(), printers);
        b->setObjectName(objectName);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 10px 16px; font-size: 12pt; }"));
        return b;
    };
    _receiptDiscover = discoverButton(QStringLiteral("setupReceiptDiscover"));
    _barcodeDiscover = discoverButton(QStringLiteral("setupBarcodeDiscover"));
    _receiptPrinter = field(
        printers, printerColumn, QStringLiteral("Receipt Printer / طابعة الفواتير"),
        QStringLiteral("setupReceiptPrinter"), QStringLiteral("USB001"), nullptr, _receiptDiscover);
    _kotPrinter =
        field(printers, printerColumn, QStringLiteral("Kitchen KOT Printer / طابعة المطبخ"),
              QStringLiteral("setupKotPrinter"), QString());
    _barcodePrinter = field(
        printers, printerColumn, QStringLiteral("Barcode Sticker Printer / طابعة ملصقات الباركود"),
        QStringLiteral("setupBarcodePrinter"), QString(), nullptr, _barcodeDiscover);
    connect(_receiptDiscover, &QPushButton::clicked, this,
            [this] { _discoverPrinters(_receiptPrinter); });
    connect(_barcodeDiscover, &QPushButton::clicked, this,
            [this] { _discoverPrinters(_barcodePrinter); });
    printerColumn->addStretch();
    _steps->addWidget(printers);

    // Step 2: users.
    auto* usersPage = new QWidget;
    auto* usersColumn = new QVBoxLayout(usersPage);
    usersColumn->setContentsMargins(0, 0, 0, 0);
    usersColumn->setSpacing(14);
    auto* usersHead = new QHBoxLayout;
    usersHead->addWidget(heading(QStringLiteral("User Accounts / مستخدمو النظام"), usersPage), 1);
    _addUser = new QPushButton(Icons::icon(Icon::Add, Qt::white), QString(), usersPage);
    _addUser->setObjectName(QStringLiteral("setupAddUser"));
    _addUser->setCursor(Qt::PointingHandCursor);
    connect(_addUser, &QPushButton::clicked, this, [this] { _showUserDialog(std::nullopt); });
    usersHead->addWidget(_addUser);
    usersColumn->addLayout(usersHead);
    usersColumn->addWidget(note(QStringLiteral("Setup security access PINs (4-6 digits) for "
                                               "cashiers and managers."),
                                usersPage));
    _userRows = new QVBoxLayout;
    _userRows->setSpacing(10);
    usersColumn->addLayout(_userRows);

    // The two passwords kept with the installation, which no user's PIN replaces.
    usersColumn->addSpacing(8);
    auto* passwordsTitle =
        new QLabel(QStringLiteral("Installation Passwords / كلمات مرور النظام"), usersPage);
    passwordsTitle->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    usersColumn->addWidget(passwordsTitle);
    usersColumn->addWidget(
        note(QStringLiteral("The supervisor password is asked when the shop's address or phone "
                            "is changed; the maintenance password unlocks the database settings "
                            "and confirms a factory reset. Left empty, the installed default "
                            "stays."),
             usersPage));
    auto* arabicPasswordsNote =
        note(QStringLiteral("تُطلب كلمة مرور المشرف عند تغيير عنوان المحل أو هاتفه، وتفتح كلمة "
                            "مرور الصيانة إعدادات قاعدة البيانات وتؤكد إعادة ضبط المصنع. إذا "
                            "تُركت فارغة تبقى الكلمة الافتراضية للتثبيت."),
             usersPage);
    // Right-aligned on either side, as the introduction's Arabic text.
    arabicPasswordsNote->setLayoutDirection(Qt::RightToLeft);
    arabicPasswordsNote->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    usersColumn->addWidget(arabicPasswordsNote);
    // One block per password: its two fields, or, when the installation has set it already,
    // a line saying where it is changed (a first run on a new store does not replace it).
    const auto block = [usersPage, usersColumn](const QString& label, const QString& repeat,
                                                const QString& name, const QString& alreadySet,
                                                QLineEdit*& typed, QLineEdit*& repeated) {
        auto* holder = new QWidget(usersPage);
        holder->setObjectName(name + QStringLiteral("Block"));
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        for (auto [edit, caption, objectName] :
             {std::tuple{&typed, label, name},
              std::tuple{&repeated, repeat, name + QStringLiteral("Repeat")}}) {
            *edit = field(holder, column, caption, objectName, QString());
            (*edit)->setEchoMode(QLineEdit::Password);
            (*edit)->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        }
        usersColumn->addWidget(holder);
        auto* set = note(alreadySet, usersPage);
        set->setObjectName(name + QStringLiteral("AlreadySet"));
        set->hide();
        usersColumn->addWidget(set);
        return std::pair<QWidget*, QWidget*>(holder, set);
    };
    const auto supervisor = block(
        QStringLiteral("Supervisor Password / كلمة مرور المشرف"),
        QStringLiteral("Repeat the supervisor password / أعد كتابة كلمة مرور المشرف"),
        QStringLiteral("setupSupervisorPassword"),
        QStringLiteral("Supervisor password: already set for this installation; change it in "
                       "the settings / كلمة مرور المشرف معيّنة لهذا التثبيت؛ تُغيَّر من الإعدادات"),
        _supervisorPassword, _supervisorRepeat);
    const auto maintenance = block(
        QStringLiteral("Maintenance Password / كلمة مرور الصيانة"),
        QStringLiteral("Repeat the maintenance password / أعد كتابة كلمة مرور الصيانة"),
        QStringLiteral("setupMaintenancePassword"),
        QStringLiteral("Maintenance password: already set for this installation; change it in "
                       "the settings / كلمة مرور الصيانة معيّنة لهذا التثبيت؛ تُغيَّر من "
                       "الإعدادات"),
        _maintenancePassword, _maintenanceRepeat);
    for (const auto& [kind, shown] :
         {std::pair{installation_passwords::Kind::Supervisor, supervisor},
          std::pair{installation_passwords::Kind::Maintenance, maintenance}}) {
        onFinished(_state.isInstalledDefaultPassword(kind), this,
                   [shown](const QFuture<bool>& done) {
                       bool isDefault = true;
                       try {
                           isDefault = done.result();
                       } catch (const std::exception&) {
                           // Unreadable: the fields stay, and the state says why on finish.
                       }
                       shown.first->setVisible(isDefault);
                       shown.second->setVisible(!isDefault);
                   });
    }
    usersColumn->addStretch();
    _steps->addWidget(usersPage);

    _wizardLayout->addWidget(_steps);

    auto* buttons = new QHBoxLayout;
    _back = new QPushButton(wizard);
    _back->setObjectName(QStringLiteral("setupBack"));
    _back->setCursor(Qt::PointingHandCursor);
    _back->setStyleSheet(QStringLiteral("QPushButton { padding: 12px 24px; font-size: 12pt; }"));
    _next = primaryButton(QStringLiteral("setupNext"), Theme::primary(), wizard);
    _finish = primaryButton(QStringLiteral("setupFinish"), Theme::cyan(), wizard);
    auto* glow = new QGraphicsDropShadowEffect(_finish);
    glow->setColor(Theme::cyan());
    glow->setBlurRadius(24);
    glow->setOffset(0, 0);
    _finish->setGraphicsEffect(glow);
    buttons->addWidget(_back);
    buttons->addStretch();
    buttons->addWidget(_next);
    buttons->addWidget(_finish);
    connect(_back, &QPushButton::clicked, this, &SignupScreen::_prevStep);
    connect(_next, &QPushButton::clicked, this, &SignupScreen::_nextStep);
    connect(_finish, &QPushButton::clicked, this, &SignupScreen::_submitSetup);
    _wizardLayout->addLayout(buttons);
    _wizardLayout->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(wizard);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(_intro, 2);
    root->addWidget(scroll, 3);

    connect(&_state, &AppState::changed, this, &SignupScreen::_refresh);
    _wide = width() > kWideAbove;
    _rebuildUserRows();
    _refresh();
}

QString SignupScreen::_language() const {
    return _state.language();
}

bool SignupScreen::_arabic() const {
    return _language() == u"ar";
}

void SignupScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() > kWideAbove;
    if (wide != _wide) {
        _wide = wide;
        _refresh();
    }
}

void SignupScreen::_refresh() {
    const bool ar = _arabic();
    _intro->setVisible(_wide);
    const int margin = _wide ? 40 : 20;
    _wizardLayout->setContentsMargins(margin, margin, margin, margin);

    for (int i = 0; i < _markers.size(); ++i) {
        static_cast<StepMarker*>(_markers[i])
            ->setState(i == _step  ? StepMarker::Current
                       : i < _step ? StepMarker::Completed
                                   : StepMarker::Later);
    }
    for (int i = 0; i < _lines.size(); ++i) {
        const QColor c = i < _step ? Theme::violet() : QColor(0x64, 0x74, 0x8B);
        _lines[i]->setStyleSheet(QStringLiteral("background-color: %1;").arg(Theme::css(c)));
    }
    _steps->setCurrentIndex(_step);

    const bool inclusive = _vatInclusive->isChecked();
    _vatTitle->setText(inclusive ? QStringLiteral("VAT Inclusive")
                                 : QStringLiteral("VAT Exclusive"));
    _vatSubtitle->setText(inclusive ? QStringLiteral("الأسعار شاملة")
                                    : QStringLiteral("الأسعار مضافة"));

    for (QPushButton* discover : {_receiptDiscover, _barcodeDiscover})
        discover->setText(ar ? QStringLiteral("كشف") : QStringLiteral("Discover"));
    _addUser->setText(ar ? QStringLiteral("إضافة") : QStringLiteral("Add User"));
    _back->setText(ar ? QStringLiteral("السابق") : QStringLiteral("Back"));
    _next->setText(ar ? QStringLiteral("التالي") : QStringLiteral("Next"));
    _finish->setText(ar ? QStringLiteral("بدء تشغيل النظام والـ POS")
                        : QStringLiteral("INITIALIZE TERMINAL && GO"));
    Theme::alignLabelsToStart(this);
    _back->setVisible(_step > 0);
    _next->setVisible(_step < 2);
    _finish->setVisible(_step == 2);
}

void SignupScreen::_showFieldError(const Field& f, const QString& error) {
    f.error->setText(error);
    f.error->setVisible(!error.isEmpty());
    f.edit->setProperty("error", !error.isEmpty());
    f.edit->style()->unpolish(f.edit);
    f.edit->style()->polish(f.edit);
}

bool SignupScreen::_validateProfile() {
    bool ok = true;
    for (const Field* f : {&_name, &_address, &_phone, &_trn, &_vat}) {
        QString error;
        const QString text = f->edit->text().trimmed();
        if (text.isEmpty()) {
            error = QStringLiteral("Required / مطلوب");
        } else if (f == &_vat) {
            bool parsed = false;
            const double value = text.toDouble(&parsed);
            if (!parsed || !qIsFinite(value)) {
                error = QStringLiteral("Invalid number / غير صحيح");
            } else if (config_rules::vatProblem(value, QStringLiteral("en"))) {
                // The state's own range, shown here before anything is stored.
                error = *config_rules::vatProblem(value, QStringLiteral("en")) +
                        QStringLiteral(" / ") +
                        *config_rules::vatProblem(value, QStringLiteral("ar"));
            }
        }
        _showFieldError(*f, error);
        ok = ok && error.isEmpty();
    }
    return ok;
}

void SignupScreen::_nextStep() {
    if (_step == 0) {
        if (!_validateProfile()) return;
        _step = 1;
    } else if (_step == 1) {
        _step = 2;
    }
    _refresh();
}

void SignupScreen::_prevStep() {
    if (_step > 0) --_step;
    _refresh();
}

void SignupScreen::_rebuildUserRows() {
    while (QLayoutItem* item = _userRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < _users.size(); ++i) {
        const User& user = _users.at(i);
        const bool superAdmin = user.role == kSuperAdmin;
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("userRow_%1").arg(i));
        row->setStyleSheet(
            QStringLiteral("#userRow_%1 { background-color: rgba(255, 255, 255, 10); "
                           "border-radius: 12px; }")
                .arg(i));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(12);
        auto* avatar = new QLabel(row);
        avatar->setFixedSize(44, 44);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setPixmap(superAdmin ? Icons::pixmap(Icon::AdminPanel, Theme::cyan(), 24)
                                     : Icons::pixmap(Icon::Person, Qt::white, 24));
        avatar->setStyleSheet(superAdmin
                                  ? QStringLiteral("border: 2px solid %1; border-radius: 22px;")
                                        .arg(Theme::css(Theme::cyan()))
                                  : QStringLiteral("background-color: rgba(255, 255, 255, "
                                                   "25); border-radius: 22px;"));
        h->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(user.username, row);
        name->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold;"));
        auto* role = new QLabel(QStringLiteral("Role: ") + user.role, row);
        role->setStyleSheet(QStringLiteral("font-size: 10pt; color: rgba(255, 255, 255, 150);"));
        texts->addWidget(name);
        texts->addWidget(role);
        if (user.pin.isEmpty()) {
            auto* hint = new QLabel(QStringLiteral("PIN not set / لم يتم تعيين الرمز"), row);
            hint->setObjectName(QStringLiteral("userPinMissing_%1").arg(i));
            hint->setStyleSheet(
                QStringLiteral("font-size: 10pt; color: %1;").arg(Theme::css(Theme::amber())));
            texts->addWidget(hint);
        }
        h->addLayout(texts, 1);
        auto* edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("userEdit_%1").arg(i));
        edit->setIcon(Icons::icon(Icon::Edit, Theme::primary()));
        edit->setIconSize(QSize(20, 20));
        edit->setCursor(Qt::PointingHandCursor);
        connect(edit, &QToolButton::clicked, this, [this, i] { _showUserDialog(i); });
        h->addWidget(edit);
        if (!superAdmin) {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("userDelete_%1").arg(i));
            remove->setIcon(Icons::icon(Icon::Bin, Theme::error()));
            remove->setIconSize(QSize(20, 20));
            remove->setCursor(Qt::PointingHandCursor);
            connect(remove, &QToolButton::clicked, this, [this, i] {
                if (i < _users.size()) _users.removeAt(i);
                _rebuildUserRows();
            });
            h->addWidget(remove);
        }
        _userRows->addWidget(row);
    }
    Theme::alignLabelsToStart(this);
}

void SignupScreen::_showUserDialog(std::optional<int> row) {
    if (row && (*row < 0 || *row >= _users.size())) return;
    const std::optional<User> editing =
        row ? std::optional<User>(_users.at(*row)) : std::optional<User>();
    const bool editingSuperAdmin = editing && editing->role == kSuperAdmin;

    auto* dialog = new CardDialog(this, true, 440);
    dialog->setObjectName(QStringLiteral("userDialog"));
    QWidget* card = dialog->card();
    QVBoxLayout* column = dialog->cardLayout();
    auto* title = new QLabel(editing ? QStringLiteral("Edit User Profile / تعديل مستخدم")
                                     : QStringLiteral("Add User Profile / إضافة مستخدم"),
                             card);
    title->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    column->addWidget(title);

    auto* form = new QVBoxLayout;
    form->setSpacing(12);
    QLineEdit* name =
        field(card, form, QStringLiteral("Username / اسم المستخدم *"),
              QStringLiteral("userDialogName"), editing ? editing->username : QString());
    QLineEdit* pin = field(card, form, QStringLiteral("Passcode PIN (4-6 Digits) / رمز الدخول *"),
                           QStringLiteral("userDialogPin"), editing ? editing->pin : QString());
    pin->setEchoMode(QLineEdit::Password);
    pin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), pin));
    pin->setInputMethodHints(Qt::ImhDigitsOnly);

    auto* roleTitle = new QLabel(QStringLiteral("User Role / صلاحية المستخدم"), card);
    roleTitle->setStyleSheet(QStringLiteral("font-size: 13pt; color: rgba(255, 255, 255, 170);"));
    auto* role = new QComboBox(card);
    role->setObjectName(QStringLiteral("userDialogRole"));
    const bool plainSuperAdminLabel = editing && !editingSuperAdmin;
    role->addItem(plainSuperAdminLabel ? QStringLiteral("Super Admin")
                                       : QStringLiteral("Super Admin (Owner)"),
                  kSuperAdmin);
    for (const char* r : {"Manager", "Cashier", "Waiter"}) {
        role->addItem(QString::fromLatin1(r), QString::fromLatin1(r));
    }
    const QString startRole = editing ? editing->role : QStringLiteral("Cashier");
    role->setCurrentIndex(qMax(0, role->findData(startRole)));
    if (editingSuperAdmin) {
        // The super administrator stays one.
        connect(role, &QComboBox::currentIndexChanged, role, [role](int) {
            if (role->currentData().toString() != kSuperAdmin) role->setCurrentIndex(0);
        });
    }
    form->addWidget(roleTitle);
    form->addWidget(role);
    column->addLayout(form);

    auto* error = new QLabel(card);
    error->setObjectName(QStringLiteral("userDialogError"));
    error->setWordWrap(true);
    error->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11pt;").arg(Theme::css(Theme::error())));
    error->hide();
    column->addWidget(error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel / إلغاء"), card);
    cancel->setObjectName(QStringLiteral("userDialogCancel"));
    auto* save = primaryButton(QStringLiteral("userDialogSave"), Theme::primary(), card);
    save->setText(QStringLiteral("Save / حفظ"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<SignupScreen> self(this);
    connect(save, &QPushButton::clicked, dialog, [=, this] {
        if (!self) return;
        const QString trimmedName = name->text().trimmed();
        const QString trimmedPin = pin->text().trimmed();
        if (trimmedName.isEmpty() || trimmedPin.size() < 4) return;
        QString problem;
        if (!isPin(trimmedPin)) {
            problem = QStringLiteral("The PIN must be 4 to 6 digits / الرمز من 4 إلى 6 أرقام");
        }
        for (int i = 0; problem.isEmpty() && i < _users.size(); ++i) {
            if (row && i == *row) continue;
            if (_users.at(i).pin == trimmedPin) {
                problem = QStringLiteral(
                    "This PIN is already used by another user / هذا الرمز "
                    "مستخدم لمستخدم آخر");
            } else if (_users.at(i).username == trimmedName) {
                problem = QStringLiteral("This username is already taken / اسم المستخدم موجود");
            }
        }
        if (!problem.isEmpty()) {
            error->setText(problem);
            error->show();
            return;
        }
        const User user(trimmedName, trimmedPin, role->currentData().toString());
        if (row) {
            _users[*row] = user;
        } else {
            _users.append(user);
        }
        _rebuildUserRows();
        dialog->accept();
    });
    dialog->open();
    name->setFocus();
}

void SignupScreen::_discoverPrinters(QLineEdit* target) {
    QPointer<QLineEdit> into(target);
    discoverAndChoosePrinter(
        this, _state,
        _arabic() ? QStringLiteral("اختر طابعة النظام") : QStringLiteral("Select System Printer"),
        QStringLiteral("No printers found / لم يتم العثور على طابعات"),
        [into](const QString& name) {
            if (into) into->setText(name);
        });
}

void SignupScreen::_submitSetup() {
    if (!_validateProfile()) {
        _step = 0;
        _refresh();
        return;
    }
    const bool hasSuperAdmin = std::any_of(_users.begin(), _users.end(),
                                           [](const User& u) { return u.role == kSuperAdmin; });
    if (!hasSuperAdmin) {
        CardDialog::alert(this, QStringLiteral("Configuration Error"),
                          QStringLiteral("You must define at least one Super Admin profile to "
                                         "proceed.\nيجب إضافة مستخدم بصلاحية مدير عام لتشغيل "
                                         "النظام."),
                          QStringLiteral("OK"));
        return;
    }
    const QString problem = usersProblem(_users);
    if (!problem.isEmpty()) {
        CardDialog::alert(this, QStringLiteral("Configuration Error"), problem,
                          QStringLiteral("OK"));
        return;
    }
    const QString passwords =
        passwordsProblem(_supervisorPassword->text(), _supervisorRepeat->text(),
                         _maintenancePassword->text(), _maintenanceRepeat->text());
    if (!passwords.isEmpty()) {
        CardDialog::alert(this, QStringLiteral("Configuration Error"), passwords,
                          QStringLiteral("OK"));
        return;
    }

    QPointer<ModalSpinner> spinner = ModalSpinner::open(this);
    bool vatParsed = false;
    double vat = _vat.edit->text().trimmed().toDouble(&vatParsed);
    if (!vatParsed || !qIsFinite(vat)) vat = 5.0;
    const QFuture<void> stored =
        _state.completeSignup(_name.edit->text().trimmed(), _address.edit->text().trimmed(),
                              _phone.edit->text().trimmed(), _trn.edit->text().trimmed(), vat,
                              _vatInclusive->isChecked(), _kotPrinter->text().trimmed(),
                              _receiptPrinter->text().trimmed(), _barcodePrinter->text().trimmed(),
                              _users, _supervisorPassword->text(), _maintenancePassword->text());
    onFinished(stored, this, [this, spinner](QFuture<void> done) {
        if (spinner) spinner->finish();
        QString failure;
        try {
            done.waitForFinished();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // On success the home choice has already moved on to the main navigation.
        if (failure.isEmpty()) return;
        CardDialog::alert(this, QStringLiteral("Error"),
                          QStringLiteral("Setup initialization failed: ") + failure,
                          QStringLiteral("Close"));
    });
}
