#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>

#include "models/app_config.h"
#include "services/installation_passwords.h"
#include "state/app_state.h"

class AppState;
class BusyButton;
class ChoiceField;
class InnerPages;
class LabelledField;
class NumberField;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TextAreaField;
class TextField;
class ToggleSwitch;

// The shop's configuration: profile, logo, tax, printers, labels, backups, loyalty, the danger
// zone and the database card, saved by "Save Settings / حفظ الإعدادات". The section's screen is
// kept while the program runs: the form is read again from the configuration each time the
// section is shown, and the database card locks when the section is left. AppState decides
// what may be stored and by whom; the screen asks the passwords and PINs it needs and shows the
// refusals. Restore and factory reset replace or erase the whole store, so besides their own
// confirmation (and the reset's maintenance password) each asks for a supervisor PIN at the
// action; the database card is unlocked by the maintenance password alone, which also confirms
// the switch (no store is read for it). Nothing here waits for the store on the UI thread: the
// provider settings are read off it, with a spinner on the card meanwhile.
class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    explicit SettingsScreen(AppState& state, QWidget* parent = nullptr);

    // ---- The form (for tests and the screen's own actions) ----------------------------
    TextField* shopName() const { return _name; }
    TextField* shopAddress() const { return _address; }
    TextField* shopPhone() const { return _phone; }
    TextField* trnField() const { return _trn; }
    NumberField* vatField() const { return _vat; }
    ToggleSwitch* vatInclusiveSwitch() const { return _vatInclusive; }
    TextField* receiptPrinter() const { return _receiptPrinter; }
    TextField* kotPrinter() const { return _kotPrinter; }
    QCheckBox* receiptBarcodeBox() const { return _printReceiptBarcode; }
    TextField* barcodePrinter() const { return _barcodePrinter; }
    NumberField* stickerWidth() const { return _stickerWidth; }
    NumberField* stickerHeight() const { return _stickerHeight; }
    TextField* scaleLength() const { return _scaleLength; }
    ToggleSwitch* backupSwitch() const { return _backupEnabled; }
    TextField* backupFolder() const { return _backupFolder; }
    QWidget* backupRow() const { return _backupRow; }
    ToggleSwitch* loyaltySwitch() const { return _loyaltyEnabled; }
    NumberField* pointsPerAed() const { return _pointsPerAed; }
    NumberField* pointsPerVoucherAed() const { return _pointsPerVoucherAed; }
    QWidget* loyaltyFields() const { return _loyaltyFields; }
    const std::optional<QString>& logo() const { return _logo; }
    QLabel* logoPreview() const { return _logoPreview; }
    QPushButton* removeLogoButton() const { return _removeLogo; }
    BusyButton* saveButton() const { return _save; }
    BusyButton* backupButton() const { return _backup; }
    QWidget* passwordsCard() const { return _passwordsCard; }
    // The line shown to a user who may not change the tax, printer, label, loyalty and backup
    // settings, which then show read-only.
    QLabel* restrictedNote() const { return _restrictedNote; }
    const QString& lastSavedAddress() const { return _lastSavedAddress; }
    const QString& lastSavedPhone() const { return _lastSavedPhone; }

    // ---- The database card ---------------------------------------------------------------
    bool isDatabaseCardUnlocked() const { return _unlocked; }
    // While the provider settings are being read (the store may be connecting).
    bool isDatabaseCardLoading() const { return !_providerLoaded; }
    QWidget* databaseCardSpinner() const { return _cardLoading; }
    TextField* unlockField() const { return _unlockField; }
    BusyButton* unlockButton() const { return _unlock; }
    ChoiceField* providerField() const { return _provider; }
    TextAreaField* connectionStringField() const { return _connectionString; }
    BusyButton* applyDatabaseButton() const { return _applyDatabase; }
    QPushButton* migrationButton() const { return _migration; }
    InnerPages* pages() const { return _pages; }

    // ---- Actions -----------------------------------------------------------------------------
    // Stores the form (an address or phone change first asks for the supervisor password).
    QFuture<void> _saveSettings();
    // The supervisor check; completes with the supervisor password once it was given, none
    // when the dialog was cancelled.
    QFuture<std::optional<QString>> _promptAdminPassword(const QString& language);
    QFuture<void> _saveDatabaseConfig();
    QFuture<void> _unlockDatabaseCard();
    QFuture<void> _pickBackupDirectory();
    QFuture<void> _takeBackup();
    void _restore();
    // The restore's question for `backup`: the replace warning, then which backup (its date and
    // time) and what goes with it.
    static QString restoreQuestion(const BackupFileInfo& backup, const QString& language);
    // The factory reset's warning: all it clears and keeps, and the backup taken first.
    static QString factoryResetWarning(const QString& language, bool sqlServer);
    void _uploadLogo();
    void _removeLogoImage();
    void _factoryReset();
    void _openMigrationWizard();
    void _changePassword(installation_passwords::Kind kind);
    void _discoverPrinters();
    void _discoverBarcodePrinters();

    // Reads the form as the configuration it would store, with `address`, `phone` and
    // `backupFolder` given; the refusal's text (nothing to store) for a number that does not
    // read as one or is out of its range. An empty number field takes its fallback.
    std::variant<AppConfig, QString> _formConfig(const QString& address, const QString& phone,
                                                 const QString& backupFolder) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* _buildForm();
    QWidget* _buildProfile();
    QWidget* _buildLogo();
    QWidget* _buildTax();
    QWidget* _buildPrinters();
    QWidget* _buildBackups();
    QWidget* _buildLoyalty();
    QWidget* _buildPasswords();
    QWidget* _buildDangerZone();
    QWidget* _buildDatabaseCard();
    // Sets every form value from the loaded configuration (nothing without one).
    void _loadForm();
    // The provider and connection string from the loaded provider file (password masked),
    // read off the UI thread.
    void _loadDatabaseCard();
    void _showProvider(const ProviderSnapshot& snapshot);
    // Read-only for a user who may not change them (config_rules::mayChangeRestricted).
    void _applyRole();
    void _lockDatabaseCard();
    void _redraw();
    void _showLogo();
    void _confirmRestore(const QString& path, const BackupFileInfo& backup);
    QString _tr(const char* key) const;
    // Texts that follow the configured language, set again at every redraw.
    void _follow(std::function<void()> retext);
    void _say(const QString& text, bool failure = false, int durationMs = 0);

    // One setting of the form: how its field shows the stored value, and how what is typed is
    // read back into a configuration (the refusal's text when it cannot be). A card binds each
    // field where it builds it; loading and saving go through the list, in the cards' order.
    struct Setting {
        std::function<void(const AppConfig&)> show;
        std::function<std::optional<QString>(AppConfig&)> read;
    };
    // Who may change a setting: anyone who may open the screen, or only those who may change
    // the restricted settings (config_rules::mayChangeRestricted).
    enum class Access { Anyone, Restricted };
    void _bind(TextField* field, QString AppConfig::*value, Access access = Access::Anyone);
    // A number; an empty field takes `fallback`.
    void _bind(NumberField* field, double AppConfig::*value, double fallback, Access access);
    void _bind(QAbstractButton* toggle, bool AppConfig::*value, Access access);
    void _bind(Setting setting, QWidget* restricted = nullptr);

    AppState& _state;
    QList<Setting> _settings;
    InnerPages* _pages = nullptr;
    QList<std::function<void()>> _retexts;

    // Form state.
    std::optional<QString> _logo;
    QString _lastSavedAddress;
    QString _lastSavedPhone;
    bool _unlocked = false;
    // The maintenance password the card was unlocked with: the switch needs it.
    QString _unlockPassword;
    bool _providerLoaded = false;
    quint64 _providerGeneration = 0;
    // Known once the provider settings are read.
    std::optional<bool> _sqlServerMode;

    QLabel* _title = nullptr;
    TextField* _name = nullptr;
    TextField* _address = nullptr;
    TextField* _phone = nullptr;
    QLabel* _logoHeading = nullptr;
    QLabel* _logoPreview = nullptr;
    QPushButton* _removeLogo = nullptr;
    TextField* _trn = nullptr;
    NumberField* _vat = nullptr;
    ToggleSwitch* _vatInclusive = nullptr;
    QLabel* _vatInclusiveLabel = nullptr;
    TextField* _receiptPrinter = nullptr;
    TextField* _kotPrinter = nullptr;
    QCheckBox* _printReceiptBarcode = nullptr;
    TextField* _barcodePrinter = nullptr;
    NumberField* _stickerWidth = nullptr;
    NumberField* _stickerHeight = nullptr;
    TextField* _scaleLength = nullptr;
    ToggleSwitch* _backupEnabled = nullptr;
    QWidget* _backupRow = nullptr;
    TextField* _backupFolder = nullptr;
    BusyButton* _browse = nullptr;
    BusyButton* _backup = nullptr;
    ToggleSwitch* _loyaltyEnabled = nullptr;
    QWidget* _loyaltyFields = nullptr;
    NumberField* _pointsPerAed = nullptr;
    NumberField* _pointsPerVoucherAed = nullptr;
    QWidget* _passwordsCard = nullptr;
    QLabel* _restrictedNote = nullptr;
    // What only a "Super Admin" or a "Manager" may change.
    QList<QWidget*> _restricted;
    QWidget* _cardLoading = nullptr;
    QStackedWidget* _databaseCard = nullptr;
    TextField* _unlockField = nullptr;
    BusyButton* _unlock = nullptr;
    ChoiceField* _provider = nullptr;
    TextAreaField* _connectionString = nullptr;
    QString _storedConnectionString;
    BusyButton* _applyDatabase = nullptr;
    QPushButton* _migration = nullptr;
    BusyButton* _save = nullptr;
};
