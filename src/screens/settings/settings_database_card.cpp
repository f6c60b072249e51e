// The database card: locked by the maintenance password, it shows the store's provider and
// switches it, and opens the migration tool.
#include "settings_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "screens/admin/pin_verify_dialog.h"
#include "screens/migration/migration_tool.h"
#include "services/provider_settings.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/bilingual_label.h"
#include "widgets/busy_button.h"
#include "widgets/form_fields.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include "settings_parts.h"

namespace pw = installation_passwords;

// Builds the heading, a loading row and a stack of two pages. Page 0 asks for the password and
// page 1 holds the settings, so the order in which the pages are added is part of the contract:
// _lockDatabaseCard() goes back to page 0 by its index. The settings controls get their values
// later, in _showProvider().
QWidget* SettingsScreen::_buildDatabaseCard() {
    auto* column = new QVBoxLayout;
    column->addWidget(new BilingualLabel(_state, QStringLiteral("Database Settings"),
                                         QStringLiteral("إعدادات قاعدة البيانات"),
                                         Kit::TextRole::Heading));
    _databaseCard = new QStackedWidget;
    _databaseCard->setObjectName(QStringLiteral("databaseCard"));

    QFrame* locked = Kit::card(Kit::CardKind::Group);
    auto* lockedColumn = new QVBoxLayout(locked);
    lockedColumn->addWidget(new BilingualLabel(
        _state, QStringLiteral("Enter password to access database settings"),
        QStringLiteral("يرجى إدخال كلمة المرور للوصول إلى إعدادات قاعدة البيانات")));
    auto* unlockRow = new QHBoxLayout;
    _unlockField = new TextField(QString(), QStringLiteral("databaseUnlockPassword"));
    _unlockField->edit()->setEchoMode(QLineEdit::Password);
    _unlockField->edit()->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    unlockRow->addWidget(_unlockField, 1);
    _unlock =
        new BusyButton(QString(), Kit::ButtonVariant::Primary, QStringLiteral("unlockDatabase"));
    _unlock->setAction([this] { return _unlockDatabaseCard(); });
    // Return goes through the button's click, so it runs the same action as the mouse, and it does
    // nothing while the button is disabled.
    connect(_unlockField->edit(), &QLineEdit::returnPressed, _unlock, &QPushButton::click);
    unlockRow->addWidget(_unlock, 0, Qt::AlignBottom);
    lockedColumn->addLayout(unlockRow);
    // The first page added to a QStackedWidget becomes the current one, so the card starts out
    // locked.
    _databaseCard->addWidget(locked);

    QFrame* open = Kit::card(Kit::CardKind::Group);
    auto* openColumn = new QVBoxLayout(open);
    _provider = new ChoiceField(QString(), QStringLiteral("databaseProvider"));
    // Each entry pairs the text shown with the value behind it. "sqlite" and "sql_server" are
    // compared and passed on elsewhere in this class, so a change here must be made there too.
    _provider->setEntries({{QStringLiteral("SQLite"), QStringLiteral("sqlite")},
                           {QStringLiteral("SQL Server"), QStringLiteral("sql_server")}});
    openColumn->addWidget(_provider);
    _connectionString = new TextAreaField(QString(), 3, QStringLiteral("databaseConnectionString"));
    openColumn->addWidget(_connectionString);
    // Choosing SQLite hides the connection string but keeps its text for a later switch back.
    connect(_provider->combo(), &QComboBox::currentIndexChanged, this, [this] {
        const auto v = _provider->value();
        _connectionString->setVisible(v && v->toString() == u"sql_server");
    });
    auto* buttons = new QHBoxLayout;
    _applyDatabase = new BusyButton(QString(), Kit::ButtonVariant::Primary,
                                    QStringLiteral("applyDatabaseConfig"));
    _applyDatabase->setAction([this] { return _saveDatabaseConfig(); });
    _migration =
        Kit::button(QString(), Kit::ButtonVariant::Secondary, QStringLiteral("migrationWizard"));
    connect(_migration, &QPushButton::clicked, this, [this] {
        // The migration tool asks for the supervisor as well, on top of the password that opened
        // this page. The wizard gives nothing to wait for, so a ready future is returned.
        afterSupervisorPin(this, [this] {
            _openMigrationWizard();
            return QtFuture::makeReadyFuture();
        });
    });
    buttons->addWidget(_applyDatabase);
    buttons->addWidget(_migration);
    buttons->addStretch();
    openColumn->addLayout(buttons);
    _databaseCard->addWidget(open);

    // The controls above were created with empty texts; their captions are all set here, in the
    // language of the state.
    _follow([this] {
        _unlockField->setPlaceholder(
            Kit::pick(_state, QStringLiteral("Password"), QStringLiteral("كلمة المرور")));
        // Which password unlocks the card.
        _unlockField->setCaption(Kit::pick(_state, QStringLiteral("Maintenance password"),
                                           QStringLiteral("كلمة مرور الصيانة")));
        Kit::setButtonText(
            _unlock, Kit::pick(_state, QStringLiteral("Unlock"), QStringLiteral("إلغاء القفل")));
        _provider->setCaption(Kit::pick(_state, QStringLiteral("Database Provider:"),
                                        QStringLiteral("مزود قاعدة البيانات:")));
        _connectionString->setCaption(
            Kit::pick(_state, QStringLiteral("SQL Server Connection String"),
                      QStringLiteral("سلسلة الاتصال الكاملة لـ SQL Server / Connection String")));
        Kit::setButtonText(_applyDatabase,
                           Kit::pick(_state, QStringLiteral("Save & Apply Database Config"),
                                     QStringLiteral("حفظ وتطبيق إعدادات قاعدة البيانات")));
        Kit::setButtonText(_migration,
                           Kit::pick(_state, QStringLiteral("Run Database Migration Wizard"),
                                     QStringLiteral("بدء معالج ترحيل قاعدة البيانات")));
    });
    // While the provider settings are read (a SQL Server connect may hold them up).
    _cardLoading = new QWidget;
    _cardLoading->setObjectName(QStringLiteral("databaseCardLoading"));
    auto* loadingRow = new QHBoxLayout(_cardLoading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new Spinner(Theme::primary(), 20));
    loadingRow->addWidget(
        new BilingualLabel(_state, QStringLiteral("Reading the database settings..."),
                           QStringLiteral("جاري قراءة إعدادات قاعدة البيانات..."),
                           Kit::TextRole::Muted),
        1);
    column->addWidget(_cardLoading);
    column->addWidget(_databaseCard);
    return settings::section(column);
}

// Starts an asynchronous read and numbers it. If read 4 is still running when read 5 starts, the
// result of 4 finds the counter at 5 and is dropped, so an older answer cannot overwrite a newer
// one.
void SettingsScreen::_loadDatabaseCard() {
    const quint64 generation = ++_providerGeneration;
    // Until the read is back there is no fresh connection string to restore a masked password
    // from, so _saveDatabaseConfig() refuses to run while this is false.
    _providerLoaded = false;
    _cardLoading->show();
    _applyDatabase->setEnabled(false);
    onFinished(_state.readProviderSettings(), this,
               [this, generation](const QFuture<ProviderSnapshot>& done) {
                   if (generation != _providerGeneration) return;  // a newer read is on its way
                   try {
                       // result() rethrows what the read threw, which is why it is called inside
                       // the try.
                       _showProvider(done.result());
                   } catch (const std::exception& e) {
                       _say(Kit::errorText(e), true);
                   }
               });
}

// Puts a finished read on the controls and keeps the unmasked connection string aside, where a
// later save needs it to restore the password.
void SettingsScreen::_showProvider(const ProviderSnapshot& snapshot) {
    _provider->setValue(snapshot.sqlServer ? QStringLiteral("sql_server")
                                           : QStringLiteral("sqlite"));
    _sqlServerMode = snapshot.sqlServer;
    // Cleared first, so that a configuration without a usable connection string leaves it empty
    // instead of keeping the one from the previous read.
    _storedConnectionString.clear();
    if (const auto& config = snapshot.config) {
        const auto server = config->find("sql_server");
        if (server != config->end() && server->is_object()) {
            // Presence and type are checked before the value is taken, since get<std::string>()
            // throws on anything that is not a string.
            const auto text = server->find("connection_string");
            if (text != server->end() && text->is_string()) {
                _storedConnectionString = QString::fromStdString(text->get<std::string>());
            }
        }
    }
    // The stored password never reaches the screen.
    _connectionString->setText(provider_settings::maskPassword(_storedConnectionString));
    const auto v = _provider->value();
    // Set here as well as in the combo box handler, because currentIndexChanged fires only when
    // the index changes. If the box already stood on SQLite and the store is SQLite, no signal
    // comes.
    _connectionString->setVisible(v && v->toString() == u"sql_server");
    _providerLoaded = true;
    _cardLoading->hide();
    // A read can follow a switch started by this same button. While that action is still running
    // the button is left alone.
    if (!_applyDatabase->isBusy()) _applyDatabase->setEnabled(true);
}

// Forgets the password along with the unlocked flag, since _saveDatabaseConfig() would otherwise
// still have it to hand on. The typed text goes too, so the next visitor finds an empty field.
void SettingsScreen::_lockDatabaseCard() {
    _unlocked = false;
    _unlockPassword.clear();
    _unlockField->clear();
    _databaseCard->setCurrentIndex(0);
}

// Checks a copy of the typed text, so the password kept afterwards is the very one that was
// verified, even if the field is edited while the check runs.
QFuture<void> SettingsScreen::_unlockDatabaseCard() {
    const QString typed = _unlockField->text();
    QFuture<bool> check = _state.verifyInstallationPassword(pw::Kind::Maintenance, typed);
    onFinished(check, this, [this, typed](const QFuture<bool>& done) {
        try {
            if (done.result()) {
                // The flag and the password are both in place before _redraw() runs. The password
                // is kept because switching the provider needs it again.
                _unlocked = true;
                _unlockPassword = typed;
                _unlockField->clear();
                _redraw();
                return;
            }
            _say(settings::kIncorrect.in(_state.language()), true);
        } catch (const std::exception& e) {
            // Reached when the check itself failed, as opposed to a wrong password, which comes
            // back as false.
            _say(Kit::errorText(e), true);
        }
    });
    // The answer is dealt with above; the button only needs to know when the check ends.
    return QFuture<void>(check);
}

// Turns the form into a provider configuration and switches the store to it in the background.
// Each early return hands back an empty future, which Qt treats as already cancelled, so nothing
// is left to wait for.
QFuture<void> SettingsScreen::_saveDatabaseConfig() {
    const auto failed = [this](const QString& reason) {
        _say(QStringLiteral("Database configuration failed: ") + reason, true);
    };
    const auto chosen = _provider->value();
    const QString provider = chosen ? chosen->toString() : QStringLiteral("sqlite");
    // A password still shown as "****" is the stored one.
    const QString connection =
        provider_settings::unmaskPassword(_connectionString->text(), _storedConnectionString);
    nlohmann::ordered_json config;
    try {
        // A form that cannot be turned into a configuration throws here, before the spinner opens
        // and before the store is touched.
        config = provider_settings::providerConfig(provider, connection, _state.language());
    } catch (const std::exception& e) {
        failed(Kit::errorText(e));
        return {};
    }
    if (!_unlocked || !_providerLoaded) return {};
    // The spinner may be destroyed before the switch ends; the QPointer then turns null and
    // finish() is skipped.
    QPointer<ModalSpinner> spinner = ModalSpinner::open(this);
    QFuture<void> switched = _state.switchDatabaseProvider(config, _unlockPassword);
    // The window stays when this screen goes with a sign-out on the new store.
    QPointer<QWidget> window = this->window();
    // The handler below can outlive this screen, so it takes the state by pointer and must not
    // capture this.
    AppState* s = &_state;
    onFinished(switched, window, [window, spinner, s](QFuture<void> done) {
        if (spinner) spinner->finish();
        try {
            // The future is already finished here, so this does not block; it is called to rethrow
            // a failure of the switch.
            done.waitForFinished();
            MessageBar::show(window, Kit::pick(*s,
                                               QStringLiteral("Database configurations saved and "
                                                              "re-initialized successfully!"),
                                               QStringLiteral("تم حفظ إعدادات قاعدة البيانات "
                                                              "وإعادة التهيئة بنجاح!")));
        } catch (const std::exception& e) {
            MessageBar::show(window,
                             QStringLiteral("Database configuration failed: ") + Kit::errorText(e),
                             Theme::error());
        }
    });
    // After a switch the card shows the file as stored; a failure keeps what was typed, to
    // be mended and tried again.
    onFinished(switched, this, [this](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (const std::exception&) {
            return;  // the message bar says why
        }
        // Reading again masks a newly typed password and renews _storedConnectionString, which the
        // next save relies on.
        _loadDatabaseCard();
        _redraw();
    });
    return switched;
}

// Does not ask for the supervisor itself. The button's handler in _buildDatabaseCard() does that
// first, and any other caller would have to do the same.
void SettingsScreen::_openMigrationWizard() {
    // The tool covers the whole window with its own notifier; the shop's store is untouched.
    MigrationTool::open(this);
}
