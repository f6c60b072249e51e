/*
 * Builds the three pages of the set-up wizard and holds what is entered on them until the screen
 * reads it through the getters. The profile page checks its own fields, the printer page takes
 * addresses as typed, and the users page redraws its rows from a list of users. Field titles carry
 * both languages at once, but the Discover and Add User buttons have no caption until `retext` is
 * called, so the owner must call it after construction and when the language changes. The users
 * page also asks AppState whether each installation password is still the default.
 */
#include "signup_steps.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <tuple>
#include <utility>

#include "state/app_state.h"
#include "state/config_rules.h"
#include "state/future_utils.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/theme.h"
#include "widgets/toggle_switch.h"

namespace setup {

namespace {

// Margins are zero because the wizard's column around the steps already sets 40 or 20 pixels. The
// layout is installed on `step`, which owns it from then on, so call this once for each step.
QVBoxLayout* stepColumn(QWidget* step) {
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    return column;
}

}  // namespace

// ---- Profile --------------------------------------------------------------------------------

ProfileStep::ProfileStep(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* column = stepColumn(this);
    column->addWidget(heading(QStringLiteral("Business Profile / ملف تعريف المنشأة"), this));
    column->addWidget(note(QStringLiteral("Configure business name, address, contact and tax "
                                          "parameters shown in sales receipts."),
                           this));
    // The final `true`, given for the five fields of this step, asks for the refusal line that
    // `validate` writes to. The text before it is the editor's initial content, so a field left
    // alone is stored with it.
    _name = addField(this, column, QStringLiteral("Business Name / اسم الشركة *"),
                     QStringLiteral("setupName"), QStringLiteral("Velka Retail Store"), true);
    _address = addField(this, column, QStringLiteral("Address / العنوان *"),
                        QStringLiteral("setupAddress"),
                        QStringLiteral("Sheikh Zayed Road, Dubai, UAE"), true);
    _phone = addField(this, column, QStringLiteral("Phone / الهاتف *"),
                      QStringLiteral("setupPhone"), QStringLiteral("+971 4 123 4567"), true);
    _trn = addField(this, column, QStringLiteral("TRN Tax Number / الرقم الضريبي *"),
                    QStringLiteral("setupTrn"), QStringLiteral("100246813570003"), true);
    auto* vatRow = new QHBoxLayout;
    vatRow->setSpacing(16);
    auto* vatColumn = new QVBoxLayout;
    _vat =
        addField(this, vatColumn, QStringLiteral("VAT Percentage / نسبة ضريبة القيمة المضافة (%)"),
                 QStringLiteral("setupVat"), QStringLiteral("5.0"), true);
    // Only a hint to on-screen keyboards: letters can still be typed, so `validate` has to parse
    // the text.
    _vat.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    vatRow->addLayout(vatColumn, 1);
    auto* switchBox = new QHBoxLayout;
    _vatInclusive = new ToggleSwitch(this, Theme::cyan());
    _vatInclusive->setObjectName(QStringLiteral("setupVatInclusive"));
    // Set before the signal is connected, so this does not run `_showVatMode`; the call at the end
    // of the constructor fills the two labels, which are empty until then.
    _vatInclusive->setChecked(true);
    auto* switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(0);
    _vatTitle = Kit::label(QString(), Kit::TextRole::Emphasis, {}, this);
    _vatSubtitle = Kit::label(QString(), Kit::TextRole::Muted, {}, this);
    switchTexts->addWidget(_vatTitle);
    switchTexts->addWidget(_vatSubtitle);
    switchBox->addWidget(_vatInclusive);
    switchBox->addLayout(switchTexts);
    switchBox->addStretch();
    vatRow->addLayout(switchBox, 1);
    column->addLayout(vatRow);
    column->addStretch();
    connect(_vatInclusive, &QAbstractButton::toggled, this, &ProfileStep::_showVatMode);
    _showVatMode();
}

// Reads the switch instead of taking the signal's argument, so the constructor can call it too.
void ProfileStep::_showVatMode() {
    // Both languages at once, English above Arabic, whatever the screen's language.
    const bool inclusive = _vatInclusive->isChecked();
    _vatTitle->setText(inclusive ? QStringLiteral("VAT Inclusive")
                                 : QStringLiteral("VAT Exclusive"));
    _vatSubtitle->setText(inclusive ? QStringLiteral("الأسعار شاملة")
                                    : QStringLiteral("الأسعار مضافة"));
}

// Goes through the five fields without stopping at a refusal, so the user sees what is wrong with
// each at once. A field that passes gets an empty error, which clears the message of an earlier
// try.
bool ProfileStep::validate() {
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
        f->showError(error);
        ok = ok && error.isEmpty();
    }
    return ok;
}

// The text getters of this step trim just as `validate` does, so what is handed on is what was
// checked.
QString ProfileStep::name() const {
    return _name.edit->text().trimmed();
}
QString ProfileStep::address() const {
    return _address.edit->text().trimmed();
}
QString ProfileStep::phone() const {
    return _phone.edit->text().trimmed();
}
QString ProfileStep::trn() const {
    return _trn.edit->text().trimmed();
}

// Falls back to 5.0, the field's initial value, when the text is not a finite number. The range is
// not tested here: `120` gives 120.0, so `validate` must come first, as it does in
// SignupScreen::_submitSetup.
double ProfileStep::vat() const {
    bool parsed = false;
    const double vat = _vat.edit->text().trimmed().toDouble(&parsed);
    return parsed && qIsFinite(vat) ? vat : 5.0;
}

bool ProfileStep::vatInclusive() const {
    return _vatInclusive->isChecked();
}

// ---- Printers -------------------------------------------------------------------------------

PrintersStep::PrintersStep(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* column = stepColumn(this);
    column->addWidget(heading(QStringLiteral("Printer Configuration / طابعات النظام"), this));
    column->addWidget(note(QStringLiteral("Input printer addresses (e.g. driver name 'POS-80' "
                                          "for USB, or IP address for thermal network "
                                          "connection)."),
                           this));
    // The buttons are made before their fields because addField takes the finished button as its
    // trailing widget. Nothing is connected to them here; SignupScreen does that through
    // receiptDiscover() and barcodeDiscover().
    const auto discoverButton = [this](const QString& objectName) {
        QPushButton* b = Kit::button(QString(), Kit::ButtonVariant::Plain, objectName, this);
        b->setIcon(Icons::icon(Icon::Printer, Theme::ink()));
        Kit::setButtonSize(b, Kit::ButtonSize::Tall);
        return b;
    };
    _receiptDiscover = discoverButton(QStringLiteral("setupReceiptDiscover"));
    _barcodeDiscover = discoverButton(QStringLiteral("setupBarcodeDiscover"));
    // Only the editor is kept from the Field returned: the printer fields have no refusal line,
    // since an empty address is accepted.
    _receiptPrinter = addField(this, column, QStringLiteral("Receipt Printer / طابعة الفواتير"),
                               QStringLiteral("setupReceiptPrinter"), QStringLiteral("USB001"),
                               false, _receiptDiscover)
                          .edit;
    _kotPrinter = addField(this, column, QStringLiteral("Kitchen KOT Printer / طابعة المطبخ"),
                           QStringLiteral("setupKotPrinter"), QString())
                      .edit;
    _barcodePrinter =
        addField(this, column, QStringLiteral("Barcode Sticker Printer / طابعة ملصقات الباركود"),
                 QStringLiteral("setupBarcodePrinter"), QString(), false, _barcodeDiscover)
            .edit;
    column->addStretch();
}

void PrintersStep::retext(const AppState& state) {
    for (QPushButton* discover : {_receiptDiscover, _barcodeDiscover}) {
        Kit::setButtonText(discover,
                           Kit::pick(state, QStringLiteral("Discover"), QStringLiteral("كشف")));
    }
}

// ---- Users ----------------------------------------------------------------------------------

UsersStep::UsersStep(AppState& state, QWidget* parent) : QWidget(parent), _state(state) {
    // The super administrator's PIN is chosen by whoever sets the terminal up: a preset PIN
    // would be known to everyone who has read the manual.
    _users << User(QStringLiteral("Super Admin"), QString(), QStringLiteral("Super Admin"));

    QVBoxLayout* column = stepColumn(this);
    auto* head = new QHBoxLayout;
    head->addWidget(heading(QStringLiteral("User Accounts / مستخدمو النظام"), this), 1);
    _addUser =
        Kit::button(QString(), Kit::ButtonVariant::Plain, QStringLiteral("setupAddUser"), this);
    _addUser->setIcon(Icons::icon(Icon::Add, Theme::ink()));
    // No row number means a new user; the edit buttons in the rows pass their index instead.
    connect(_addUser, &QPushButton::clicked, this, [this] { showUserDialog(std::nullopt); });
    head->addWidget(_addUser);
    column->addLayout(head);
    column->addWidget(note(QStringLiteral("Setup security access PINs (4-6 digits) for "
                                          "cashiers and managers."),
                           this));
    // The user rows have a layout of their own, so `_rebuildRows` can empty and refill it without
    // touching the heading above or the passwords below.
    _rows = new QVBoxLayout;
    _rows->setSpacing(10);
    column->addLayout(_rows);

    // The two passwords kept with the installation, which no user's PIN replaces.
    column->addSpacing(8);
    column->addWidget(Kit::label(QStringLiteral("Installation Passwords / كلمات مرور النظام"),
                                 Kit::TextRole::Subheading, {}, this));
    column->addWidget(
        note(QStringLiteral("The supervisor password is asked when the shop's address or phone "
                            "is changed; the maintenance password unlocks the database settings "
                            "and confirms a factory reset. Left empty, the installed default "
                            "stays."),
             this));
    column->addWidget(
        arabicNote(QStringLiteral("تُطلب كلمة مرور المشرف عند تغيير عنوان المحل أو هاتفه، وتفتح "
                                  "كلمة مرور الصيانة إعدادات قاعدة البيانات وتؤكد إعادة ضبط "
                                  "المصنع. إذا تُركت فارغة تبقى الكلمة الافتراضية للتثبيت."),
                   this));
    // The last two arguments are members passed by reference, which the call points at the editors
    // it makes. The password getters use them without a null test, so both blocks must be built in
    // the constructor.
    _addPasswordBlock(
        column, QStringLiteral("Supervisor Password / كلمة مرور المشرف"),
        QStringLiteral("Repeat the supervisor password / أعد كتابة كلمة مرور المشرف"),
        QStringLiteral("setupSupervisorPassword"),
        QStringLiteral("Supervisor password: already set for this installation; change it in "
                       "the settings / كلمة مرور المشرف معيّنة لهذا التثبيت؛ تُغيَّر من الإعدادات"),
        installation_passwords::Kind::Supervisor, _supervisorPassword, _supervisorRepeat);
    _addPasswordBlock(
        column, QStringLiteral("Maintenance Password / كلمة مرور الصيانة"),
        QStringLiteral("Repeat the maintenance password / أعد كتابة كلمة مرور الصيانة"),
        QStringLiteral("setupMaintenancePassword"),
        QStringLiteral("Maintenance password: already set for this installation; change it in "
                       "the settings / كلمة مرور الصيانة معيّنة لهذا التثبيت؛ تُغيَّر من "
                       "الإعدادات"),
        installation_passwords::Kind::Maintenance, _maintenancePassword, _maintenanceRepeat);
    column->addStretch();
    _rebuildRows();
}

// Makes the two editors in a holder and a note below it, then shows one or the other. Object names
// grow from `name`: `setupSupervisorPassword` also gives `setupSupervisorPasswordRepeat`,
// `setupSupervisorPasswordBlock` and `setupSupervisorPasswordAlreadySet`.
void UsersStep::_addPasswordBlock(QVBoxLayout* column, const QString& title, const QString& repeat,
                                  const QString& name, const QString& alreadySet,
                                  installation_passwords::Kind kind, QLineEdit*& typed,
                                  QLineEdit*& repeated) {
    auto* holder = new QWidget(this);
    holder->setObjectName(name + QStringLiteral("Block"));
    auto* fields = new QVBoxLayout(holder);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(14);
    // Each tuple carries the address of the pointer, not its value, so the assignment in the loop
    // reaches the caller's member.
    for (auto [edit, caption, objectName] :
         {std::tuple{&typed, title, name},
          std::tuple{&repeated, repeat, name + QStringLiteral("Repeat")}}) {
        *edit = addField(holder, fields, caption, objectName, QString()).edit;
        (*edit)->setEchoMode(QLineEdit::Password);
        (*edit)->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    column->addWidget(holder);
    QLabel* set = note(alreadySet, this);
    set->setObjectName(name + QStringLiteral("AlreadySet"));
    // Until the state has answered, the fields are shown and the note is hidden.
    set->hide();
    column->addWidget(set);
    onFinished(_state.isInstalledDefaultPassword(kind), this,
               [holder, set](const QFuture<bool>& done) {
                   bool isDefault = true;
                   try {
                       // Rethrows an exception held by the future, in which case `isDefault` keeps
                       // its initial true.
                       isDefault = done.result();
                   } catch (const std::exception&) {
                       // Unreadable: the fields stay, and the state says why on finish.
                   }
                   // Hiding keeps the editors alive, so the getters still work. Fields nobody
                   // typed in give empty texts, which SignupScreen::passwordsProblem skips.
                   holder->setVisible(isDefault);
                   set->setVisible(!isDefault);
               });
}

// Not trimmed, unlike the profile's texts: a space at either end is part of the password. The same
// holds for the three getters below.
QString UsersStep::supervisorPassword() const {
    return _supervisorPassword->text();
}
QString UsersStep::supervisorRepeat() const {
    return _supervisorRepeat->text();
}
QString UsersStep::maintenancePassword() const {
    return _maintenancePassword->text();
}
QString UsersStep::maintenanceRepeat() const {
    return _maintenanceRepeat->text();
}

// The rows need no rebuilding here, as none of their texts depends on the state.
void UsersStep::retext(const AppState& state) {
    Kit::setButtonText(_addUser,
                       Kit::pick(state, QStringLiteral("Add User"), QStringLiteral("إضافة")));
}

// Discards the rows and builds them anew from `_users`. Each row's index is fixed in its object
// names and click handlers, so this must run after a change to the list: of users 0, 1 and 2, once
// 1 is removed the last becomes `userRow_1`, and its old handler would point past the end.
void UsersStep::_rebuildRows() {
    // takeAt passes ownership of the layout item to the caller. Deleting the item does not delete
    // the widget in it, so the two are disposed of separately.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The click that led here may come from a button inside this very row, which must not
            // be destroyed while its signal is being delivered. deleteLater waits for the event
            // loop, and hiding takes the row off the screen meanwhile.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < _users.size(); ++i) {
        const User& user = _users.at(i);
        const bool superAdmin = user.role == u"Super Admin";
        QFrame* row =
            Kit::card(Kit::CardKind::Row, Kit::Tone::None, QStringLiteral("userRow_%1").arg(i));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(12);
        auto* avatar = Kit::label(QString(), Kit::TextRole::Plain, {}, row);
        avatar->setFixedSize(44, 44);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setPixmap(superAdmin ? Icons::pixmap(Icon::AdminPanel, Theme::cyan(), 24)
                                     : Icons::pixmap(Icon::Person, Theme::ink(), 24));
        Kit::restyle(avatar, "avatar",
                     superAdmin ? QStringLiteral("owner") : QStringLiteral("member"));
        h->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(user.username, Kit::TextRole::Emphasis, {}, row));
        texts->addWidget(
            Kit::label(QStringLiteral("Role: ") + user.role, Kit::TextRole::Muted, {}, row));
        // A reminder only: nothing is refused here, and SignupScreen::usersProblem checks the PINs
        // on finish.
        if (user.pin.isEmpty()) {
            auto* hint =
                Kit::label(QStringLiteral("PIN not set / لم يتم تعيين الرمز"), Kit::TextRole::Small,
                           QStringLiteral("userPinMissing_%1").arg(i), row);
            Kit::setTone(hint, Kit::Tone::Amber);
            texts->addWidget(hint);
        }
        h->addLayout(texts, 1);
        auto* edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("userEdit_%1").arg(i));
        edit->setIcon(Icons::icon(Icon::Edit, Theme::primary()));
        edit->setIconSize(QSize(20, 20));
        edit->setCursor(Qt::PointingHandCursor);
        connect(edit, &QToolButton::clicked, this, [this, i] { showUserDialog(i); });
        h->addWidget(edit);
        // A super administrator's row gets no delete button, wherever it stands in the list, so
        // the last one cannot be removed this way.
        if (!superAdmin) {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("userDelete_%1").arg(i));
            remove->setIcon(Icons::icon(Icon::Bin, Theme::error()));
            remove->setIconSize(QSize(20, 20));
            remove->setCursor(Qt::PointingHandCursor);
            connect(remove, &QToolButton::clicked, this, [this, i] {
                // An index past the end is ignored. The rebuild follows the removal, so the
                // remaining rows take their new positions.
                if (i < _users.size()) _users.removeAt(i);
                _rebuildRows();
            });
            h->addWidget(remove);
        }
        // The card was given no parent; joining this layout makes it a child of the step.
        _rows->addWidget(row);
    }
}

}  // namespace setup
