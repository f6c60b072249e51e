/*
 * Builds the settings form, fills it from the loaded configuration and turns it back into an
 * AppConfig to store. Each `_bind` call adds a pair of closures to `_settings`: `_loadForm` runs
 * the showing halves and `_formConfig` the reading halves, while the address, phone, backup folder
 * and logo are handled apart from that list. Texts work alike: `_follow` collects closures that
 * `_redraw` runs again on each AppState change. Values are loaded only at construction and when
 * the section is shown, so a state change refreshes wording and permissions without overwriting
 * what is being typed. The widgets must be built before any loading or redrawing.
 */
#include "settings_screen.h"

#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "services/localization.h"
#include "state/app_state.h"
#include "state/config_rules.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/form_fields.h"
#include "widgets/inner_pages.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

#include "settings_parts.h"

namespace settings {

// `setLayout()` also takes over the widgets already in the layout. The result has no parent until
// the caller places it in a layout or widget of its own.
QWidget* section(QLayout* layout) {
    auto* w = new QWidget;
    w->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

QString isolated(const QString& text) {
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Both invisible characters stay in
    // the string, so "abc" comes back five characters long: use the result for display, not as a
    // path or a value to compare.
    return QChar(0x2066) + text + QChar(0x2069);
}

// The clock has 24 hours and no seconds: seven minutes past two in the afternoon ends in "14:07".
// An invalid QDateTime gives an empty string.
QString stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace settings

SettingsScreen::SettingsScreen(AppState& state, QWidget* parent) : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("SettingsScreen"));
    auto* base = new QWidget;
    auto* column = new QVBoxLayout(base);
    column->setContentsMargins(16, 16, 16, 0);
    _title = Kit::label(QString(), Kit::TextRole::Title, QStringLiteral("settingsTitle"));
    _follow([this] { _title->setText(_tr("settings")); });
    column->addWidget(_title);
    column->addWidget(Kit::divider());
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(_buildForm());
    column->addWidget(scroll, 1);

    _pages = new InnerPages(base, this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_pages);

    // Connected to `_redraw` and not to `_loadForm`: AppState may change while the user is typing,
    // and reloading then would discard the unsaved input.
    connect(&_state, &AppState::changed, this, &SettingsScreen::_redraw);
    // These calls reach into fields that `_buildForm` creates, so they come after it.
    _loadForm();
    _loadDatabaseCard();
    _redraw();
}

QString SettingsScreen::_tr(const char* key) const {
    return Localization::translate(QString::fromLatin1(key), _state.language());
}

// Runs the closure once straight away, so its widgets must already exist, then keeps it for later
// redraws. Whatever it captures has to live as long as the screen.
void SettingsScreen::_follow(std::function<void()> retext) {
    retext();
    _retexts.append(std::move(retext));
}

// A duration of zero or less means the message bar's own default. An invalid QColor is passed for
// an ordinary message, the theme's error colour for a failure.
void SettingsScreen::_say(const QString& text, bool failure, int durationMs) {
    MessageBar::show(this, text, failure ? Theme::error() : QColor(),
                     durationMs > 0 ? durationMs : MessageBar::kDurationMs);
}

// The order of the builders matters beyond the layout: fields are bound as their cards are built,
// so it is also the order in which `_formConfig` reads them and picks the refusal to show first.
QWidget* SettingsScreen::_buildForm() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 12, 8, 16);
    column->setSpacing(14);
    _restrictedNote = Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("restrictedNote"));
    _restrictedNote->setWordWrap(true);
    Kit::setTone(_restrictedNote, Kit::Tone::Warning);
    _follow([this] {
        _restrictedNote->setText(Kit::pick(
            _state,
            QStringLiteral("Only a Super Admin or a Manager can change the tax, printer, "
                           "label, loyalty and backup settings: they are shown read-only."),
            QStringLiteral("تعديل إعدادات الضريبة والطابعات والملصقات والولاء والنسخ "
                           "الاحتياطي لمدير النظام والمدير فقط: وهي معروضة للقراءة فقط.")));
    });
    column->addWidget(_restrictedNote);
    column->addWidget(_buildProfile());
    column->addWidget(_buildLogo());
    column->addWidget(_buildTax());
    column->addWidget(_buildPrinters());
    column->addWidget(Kit::divider());
    column->addWidget(_buildBackups());
    column->addWidget(_buildLoyalty());
    column->addWidget(_buildPasswords());
    column->addWidget(Kit::divider(Kit::DividerKind::Danger));
    column->addWidget(_buildDangerZone());
    column->addWidget(Kit::divider());
    column->addWidget(_buildDatabaseCard());
    _save = new BusyButton(QStringLiteral("Save Settings / حفظ الإعدادات"),
                           Kit::ButtonVariant::Primary, QStringLiteral("saveSettings"));
    _save->setAction([this] { return _saveSettings(); });
    column->addWidget(_save);
    return form;
}

void SettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The section shown again: the form starts from what is stored. A window brought back
    // from the taskbar keeps what is being typed.
    if (!event->spontaneous()) {
        _loadForm();
        _loadDatabaseCard();
        _redraw();
    }
}

void SettingsScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window sends a spontaneous hide and leaves the card as it is; only a hide
    // from within the program, such as a change of section, locks it.
    if (!event->spontaneous()) _lockDatabaseCard();
}

void SettingsScreen::_loadForm() {
    // Without a configuration the fields and the last saved address and phone all stay as they
    // were.
    if (!_state.config) return;
    const AppConfig& c = *_state.config;
    for (const Setting& setting : _settings) setting.show(c);
    _address->setText(c.restaurant_address);
    _phone->setText(c.restaurant_phone);
    _backupFolder->setText(c.backup_directory);
    _logo = c.restaurant_logo;
    // What `_saveSettings` compares the typed address and phone with. They are taken from the same
    // configuration as the fields, so an untouched form counts as unchanged.
    _lastSavedAddress = c.restaurant_address;
    _lastSavedPhone = c.restaurant_phone;
    _backupRow->setVisible(c.is_backup_enabled);
    _loyaltyFields->setVisible(c.loyalty_enabled);
    _showLogo();
}

void SettingsScreen::_redraw() {
    for (const auto& retext : _retexts) retext();
    // With no user signed in the card is hidden too; the first test also keeps the second from
    // reading an absent user.
    _passwordsCard->setVisible(_state.currentUser && _state.currentUser->isSuperAdmin());
    // Page 1 of the stack is the unlocked card and page 0 the locked one.
    _databaseCard->setCurrentIndex(_unlocked ? 1 : 0);
    _applyRole();
}

// Disabling a widget affects only input. `_formConfig` still reads disabled fields, so a save by a
// user without the right passes on the values that were loaded into them.
void SettingsScreen::_applyRole() {
    const bool may = config_rules::mayChangeRestricted(_state.currentUser);
    _restrictedNote->setVisible(!may);
    for (QWidget* w : _restricted) {
        if (w) w->setEnabled(may);
    }
}

// The other overloads end here. A null `restricted` leaves the field open to anyone; otherwise
// `_applyRole` enables or disables that widget at each redraw.
void SettingsScreen::_bind(Setting setting, QWidget* restricted) {
    _settings.append(std::move(setting));
    if (restricted) _restricted.append(restricted);
}

// The member pointer names the AppConfig field for both directions. Text is taken exactly as
// typed, without trimming, and is not refused at this stage.
void SettingsScreen::_bind(TextField* field, QString AppConfig::*value, Access access) {
    _bind({[field, value](const AppConfig& c) { field->setText(c.*value); },
           [field, value](AppConfig& c) -> std::optional<QString> {
               c.*value = field->text();
               return std::nullopt;
           }},
          access == Access::Restricted ? field : nullptr);
}

void SettingsScreen::_bind(NumberField* field, double AppConfig::*value, double fallback,
                           Access access) {
    _bind({[field, value](const AppConfig& c) { field->setValue(c.*value); },
           [this, field, value, fallback](AppConfig& c) -> std::optional<QString> {
               // Set first so that an empty field can return at once: with a fallback of 5, a
               // field holding only spaces gives 5, not 0 or a refusal.
               c.*value = fallback;
               const QString typed = field->text().trimmed();
               if (typed.isEmpty()) return std::nullopt;
               // Text that does not read as a number falls through to the message. Its
               // two-argument `arg()` fills both places in one pass, so a typed "%1" is shown as
               // it is and not replaced in turn.
               if (const std::optional<double> v = field->value()) {
                   c.*value = *v;
                   return std::nullopt;
               }
               // What was typed, kept in its own order inside an Arabic message.
               return Kit::pick(_state, QStringLiteral("%1: \"%2\" is not a number"),
                                QStringLiteral("%1: \"%2\" ليس رقماً"))
                   .arg(field->caption()->text(),
                        Kit::pick(_state, typed, settings::isolated(typed)));
           }},
          access == Access::Restricted ? field : nullptr);
}

// `setChecked()` emits `toggled` when the state differs, so loading the form also runs any handler
// connected to the toggle.
void SettingsScreen::_bind(QAbstractButton* toggle, bool AppConfig::*value, Access access) {
    _bind({[toggle, value](const AppConfig& c) { toggle->setChecked(c.*value); },
           [toggle, value](AppConfig& c) -> std::optional<QString> {
               c.*value = toggle->isChecked();
               return std::nullopt;
           }},
          access == Access::Restricted ? toggle : nullptr);
}

std::variant<AppConfig, QString> SettingsScreen::_formConfig(const QString& address,
                                                             const QString& phone,
                                                             const QString& backupFolder) const {
    // Starts from AppConfig's defaults, not from the stored configuration. A member that is
    // neither bound nor set below therefore goes to `updateConfig` with its default, so a new
    // setting needs one or the other.
    AppConfig c;
    // Every setting is read; the first refusal, naming its field, is the answer.
    std::optional<QString> refusal;
    for (const Setting& setting : _settings) {
        std::optional<QString> problem = setting.read(c);
        // If both the second and the fourth setting refuse, the second one's text is kept and the
        // fourth's dropped.
        if (problem && !refusal) refusal = std::move(problem);
    }
    if (refusal) return *refusal;
    c.restaurant_address = address;
    c.restaurant_phone = phone;
    c.backup_directory = backupFolder.trimmed();
    c.restaurant_logo = _logo;
    // The state's own ranges, asked first so that no password is asked for a refused save.
    if (const auto problem = config_rules::rangeProblem(c, _state.language())) return *problem;
    return c;
}

// Checks the form first, then asks for the supervisor password if the address or phone changed,
// then stores. The values are copied before the dialog opens, so what is stored is the form as it
// was when the save was started.
QFuture<void> SettingsScreen::_saveSettings() {
    const QString language = _state.language();
    const QString address = _address->text();
    const QString phone = _phone->text();
    const auto built = _formConfig(address, phone, _backupFolder->text());
    if (const QString* refusal = std::get_if<QString>(&built)) {
        _say(*refusal, true);
        return {};
    }
    const AppConfig values = std::get<AppConfig>(built);
    // A change counts only against a non-empty earlier value: filling in an address for the first
    // time does not open the password dialog, while replacing "A" with "B" does. The comparison is
    // exact, so an added space is a change.
    const bool addressChanged = !_lastSavedAddress.isEmpty() && address != _lastSavedAddress;
    const bool phoneChanged = !_lastSavedPhone.isEmpty() && phone != _lastSavedPhone;
    // `password` is empty when nothing that needs it has changed; AppState receives it with the
    // values either way.
    auto store = [this, values, address, phone](const QString& password) -> QFuture<void> {
        QFuture<void> stored = _state.updateConfig(values, password);
        onFinished(stored, this, [this, address, phone](QFuture<void> done) {
            try {
                // The future has already finished, so this does not block; it is called because it
                // throws again the exception of a failed store.
                done.waitForFinished();
            } catch (const std::exception& e) {
                _say(Kit::pick(_state, QStringLiteral("Settings not saved: "),
                               QStringLiteral("لم يتم حفظ الإعدادات: ")) +
                         Kit::errorText(e),
                     true);
                return;
            }
            // Moved forward only after a successful store. After a failure the old values remain,
            // so another attempt with the same new address asks for the password again.
            _lastSavedAddress = address;
            _lastSavedPhone = phone;
            _say(Kit::pick(_state, QStringLiteral("Settings updated successfully!"),
                           QStringLiteral("تم حفظ الإعدادات بنجاح!")));
        });
        return stored;
    };
    if (!addressChanged && !phoneChanged) return store(QString());
    QFuture<std::optional<QString>> asked = _promptAdminPassword(language);
    // `then` turns the answer into a yes or no for `continueWhen`, with a cancelled dialog giving
    // false. The closure keeps `asked` itself to read the password from it, and dereferences the
    // optional, so it may run only after a yes.
    return continueWhen(
        asked.then([](const std::optional<QString>& given) { return given.has_value(); }), this,
        [asked, store] { return store(*asked.result()); });
}
