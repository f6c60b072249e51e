#include "settings_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/file_dialogs.h"
#include "screens/admin/pin_verify_dialog.h"
#include "screens/migration/migration_tool.h"
#include "screens/settings/password_prompt.h"
#include "services/localization.h"
#include "services/provider_settings.h"
#include "state/app_state.h"
#include "state/config_rules.h"
#include "state/future_utils.h"
#include "widgets/bilingual_label.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/inner_pages.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/printer_chooser.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"
#include "widgets/toggle_switch.h"

namespace {

namespace pw = installation_passwords;

const QString kIncorrectEn = QStringLiteral("Incorrect password!");
const QString kIncorrectAr = QStringLiteral("كلمة المرور غير صحيحة!");
constexpr int kBackupMessageMs = 6000;
constexpr int kLogoPreviewSize = 120;

QWidget* section(QLayout* layout) {
    auto* w = new QWidget;
    w->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

QFrame* divider(const QString& name = QStringLiteral("sectionDivider")) {
    auto* line = new QFrame;
    line->setObjectName(name);
    line->setFixedHeight(name == u"dangerDivider" ? 2 : 1);
    return line;
}

QFrame* cardFrame() {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("adminCard"));
    return frame;
}

// A whole number as typed (blanks around allowed), none otherwise.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Keeps a left-to-right run (a file name, a date, a path) in its own order inside an Arabic
// line: between an isolate and its end.
QString isolated(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}

QString stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

SettingsScreen::SettingsScreen(AppState& state, QWidget* parent) : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("SettingsScreen"));
    auto* base = new QWidget;
    auto* column = new QVBoxLayout(base);
    column->setContentsMargins(16, 16, 16, 0);
    _title = Kit::label(QString(), Kit::TextRole::Title, QStringLiteral("settingsTitle"));
    _follow([this] { _title->setText(_tr("settings")); });
    column->addWidget(_title);
    column->addWidget(divider());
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

    _restricted = {_trn,
                   _vat,
                   _vatInclusive,
                   _receiptPrinter,
                   findChild<QPushButton*>(QStringLiteral("discoverPrinters")),
                   _kotPrinter,
                   _printReceiptBarcode,
                   _barcodePrinter,
                   findChild<QPushButton*>(QStringLiteral("discoverBarcodePrinters")),
                   _stickerWidth,
                   _stickerHeight,
                   _scaleLength,
                   _backupEnabled,
                   _browse,
                   _loyaltyEnabled,
                   _pointsPerAed,
                   _pointsPerVoucherAed};

    connect(&_state, &AppState::changed, this, &SettingsScreen::_redraw);
    _loadForm();
    _loadDatabaseCard();
    _redraw();
}

QString SettingsScreen::_pick(const QString& en, const QString& ar) const {
    return Kit::pick(_state, en, ar);
}

QString SettingsScreen::_tr(const char* key) const {
    return Localization::translate(QString::fromLatin1(key), _state.language());
}

void SettingsScreen::_follow(std::function<void()> retext) {
    retext();
    _retexts.append(std::move(retext));
}

void SettingsScreen::_say(const QString& text, bool failure, int durationMs) {
    MessageBar::show(this, text, failure ? Theme::error() : QColor(),
                     durationMs > 0 ? durationMs : MessageBar::kDurationMs);
}

// ---- Layout -------------------------------------------------------------------------------------

QWidget* SettingsScreen::_buildForm() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 12, 8, 16);
    column->setSpacing(14);
    _restrictedNote = Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("restrictedNote"));
    _restrictedNote->setWordWrap(true);
    Kit::setTone(_restrictedNote, Kit::Tone::Warning);
    _follow([this] {
        _restrictedNote->setText(
            _pick(QStringLiteral("Only a Super Admin or a Manager can change the tax, printer, "
                                 "label, loyalty and backup settings: they are shown read-only."),
                  QStringLiteral("تعديل إعدادات الضريبة والطابعات والملصقات والولاء والنسخ "
                                 "الاحتياطي لمدير النظام والمدير فقط: وهي معروضة للقراءة فقط.")));
    });
    column->addWidget(_restrictedNote);
    column->addWidget(_buildProfile());
    column->addWidget(_buildLogo());
    column->addWidget(_buildTax());
    column->addWidget(_buildPrinters());
    column->addWidget(divider());
    column->addWidget(_buildBackups());
    column->addWidget(_buildLoyalty());
    column->addWidget(_buildPasswords());
    column->addWidget(divider(QStringLiteral("dangerDivider")));
    column->addWidget(_buildDangerZone());
    column->addWidget(divider());
    column->addWidget(_buildDatabaseCard());
    _save = new BusyButton(QStringLiteral("Save Settings / حفظ الإعدادات"),
                           Kit::ButtonVariant::Primary, QStringLiteral("saveSettings"));
    _save->setAction([this] { return _saveSettings(); });
    column->addWidget(_save);
    return form;
}

QWidget* SettingsScreen::_buildProfile() {
    auto* column = new QVBoxLayout;
    column->addWidget(Kit::label(QStringLiteral("Company Profile Settings / بيانات الشركة"),
                                 Kit::TextRole::Heading));
    _name = new TextField(QString(), QStringLiteral("settingsShopName"));
    _address = new TextField(QString(), QStringLiteral("settingsShopAddress"));
    _phone = new TextField(QString(), QStringLiteral("settingsShopPhone"));
    _follow([this] {
        _name->setCaption(_tr("company_name"));
        _address->setCaption(_tr("company_address"));
        _phone->setCaption(_tr("company_phone"));
    });
    column->addWidget(_name);
    column->addWidget(_address);
    column->addWidget(_phone);
    return section(column);
}

QWidget* SettingsScreen::_buildLogo() {
    auto* column = new QVBoxLayout;
    _logoHeading = Kit::label(QString(), Kit::TextRole::Heading);
    _follow([this] {
        _logoHeading->setText(
            _pick(QStringLiteral("Restaurant Logo (Receipts & Reports) / شعار المطعم"),
                  QStringLiteral("شعار المطعم / الفواتير والتقارير")));
    });
    column->addWidget(_logoHeading);
    auto* row = new QHBoxLayout;
    _logoPreview = new QLabel;
    _logoPreview->setObjectName(QStringLiteral("logoPreview"));
    _logoPreview->setFixedSize(kLogoPreviewSize, kLogoPreviewSize);
    _logoPreview->setAlignment(Qt::AlignCenter);
    row->addWidget(_logoPreview);
    auto* buttons = new QVBoxLayout;
    auto* upload =
        Kit::button(QString(), Kit::ButtonVariant::Secondary, QStringLiteral("uploadLogo"));
    upload->setIcon(Icons::icon(Icon::Upload, Qt::white));
    connect(upload, &QPushButton::clicked, this, &SettingsScreen::_uploadLogo);
    _removeLogo = Kit::button(QString(), Kit::ButtonVariant::Danger, QStringLiteral("removeLogo"));
    connect(_removeLogo, &QPushButton::clicked, this, &SettingsScreen::_removeLogoImage);
    _follow([this, upload] {
        Kit::setButtonText(upload,
                           _pick(QStringLiteral("Upload Logo"), QStringLiteral("تحميل شعار")));
        Kit::setButtonText(_removeLogo, _pick(QStringLiteral("Remove"), QStringLiteral("إزالة")));
    });
    buttons->addWidget(upload);
    buttons->addWidget(_removeLogo);
    buttons->addStretch();
    row->addLayout(buttons);
    row->addStretch();
    column->addLayout(row);
    return section(column);
}

QWidget* SettingsScreen::_buildTax() {
    auto* column = new QVBoxLayout;
    column->addWidget(Kit::label(QStringLiteral("VAT Tax Settings / الرقم الضريبي والضريبة"),
                                 Kit::TextRole::Heading));
    _trn = new TextField(QString(), QStringLiteral("settingsTrn"));
    column->addWidget(_trn);
    auto* row = new QHBoxLayout;
    _vat = new NumberField(QString(), QStringLiteral("settingsVat"));
    row->addWidget(_vat, 1);
    _vatInclusive = new ToggleSwitch(nullptr);
    _vatInclusive->setObjectName(QStringLiteral("settingsVatInclusive"));
    _vatInclusiveLabel = Kit::label(QString(), Kit::TextRole::Plain);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(_vatInclusive);
    switchRow->addWidget(_vatInclusiveLabel, 1);
    row->addLayout(switchRow, 1);
    column->addLayout(row);
    _follow([this] {
        _trn->setCaption(_tr("trn"));
        _vat->setCaption(_tr("vat_pct"));
        _vatInclusiveLabel->setText(
            _tr(_vatInclusive->isChecked() ? "vat_inclusive" : "vat_exclusive"));
    });
    connect(_vatInclusive, &QAbstractButton::toggled, this, [this] {
        _vatInclusiveLabel->setText(
            _tr(_vatInclusive->isChecked() ? "vat_inclusive" : "vat_exclusive"));
    });
    return section(column);
}

QWidget* SettingsScreen::_buildPrinters() {
    auto* column = new QVBoxLayout;
    column->addWidget(
        Kit::label(QStringLiteral("Printers Connection (IP Address) / عناوين الطابعات"),
                   Kit::TextRole::Heading));
    auto hint = [this, column](const QString& en, const QString& ar) {
        auto* line = new BilingualLabel(_state, en, ar, Kit::TextRole::Muted);
        line->setWordWrap(true);
        column->addWidget(line);
    };
    auto withDiscover = [this, column](TextField* field, const QString& name,
                                       void (SettingsScreen::*discover)()) {
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        auto* button = Kit::button(QString(), Kit::ButtonVariant::Secondary, name);
        button->setIcon(Icons::icon(Icon::Printer, Qt::white));
        connect(button, &QPushButton::clicked, this, discover);
        _follow([this, button] { Kit::setButtonText(button, discoverButtonText(_state.config)); });
        row->addWidget(button, 0, Qt::AlignBottom);
        column->addLayout(row);
    };

    _receiptPrinter = new TextField(QString(), QStringLiteral("settingsReceiptPrinter"));
    withDiscover(_receiptPrinter, QStringLiteral("discoverPrinters"),
                 &SettingsScreen::_discoverPrinters);
    hint(
        QStringLiteral("Enter network IP (e.g. 192.168.1.100) or exact printer driver name for USB "
                       "(e.g. POS-80). Do not write 'USB001'."),
        QStringLiteral("أدخل عنوان IP للشبكة (مثال: 192.168.1.100) أو اسم طابعة ويندوز بالضبط "
                       "لنظام USB (مثال: POS-80)"));
    _kotPrinter = new TextField(QString(), QStringLiteral("settingsKotPrinter"));
    column->addWidget(_kotPrinter);
    hint(QStringLiteral(
             "Enter network IP (e.g. 192.168.1.150) or exact printer driver name for USB."),
         QStringLiteral("أدخل عنوان IP للشبكة (مثال: 192.168.1.150) أو اسم طابعة ويندوز بالضبط "
                        "لنظام USB"));
    _printReceiptBarcode = new QCheckBox;
    _printReceiptBarcode->setObjectName(QStringLiteral("settingsReceiptBarcode"));
    column->addWidget(_printReceiptBarcode);
    hint(QStringLiteral("Enable printing the invoice barcode at the bottom of the receipt"),
         QStringLiteral("تفعيل طباعة رمز باركود الفاتورة أسفل الإيصال"));
    _barcodePrinter = new TextField(QString(), QStringLiteral("settingsBarcodePrinter"));
    withDiscover(_barcodePrinter, QStringLiteral("discoverBarcodePrinters"),
                 &SettingsScreen::_discoverBarcodePrinters);
    hint(QStringLiteral("Enter network IP or exact printer driver name for barcode labels."),
         QStringLiteral("أدخل عنوان IP للشبكة أو اسم طابعة الملصقات ويندوز بالضبط"));
    auto* sizes = new QHBoxLayout;
    _stickerWidth = new NumberField(QString(), QStringLiteral("settingsStickerWidth"));
    _stickerHeight = new NumberField(QString(), QStringLiteral("settingsStickerHeight"));
    sizes->addWidget(_stickerWidth, 1);
    sizes->addWidget(_stickerHeight, 1);
    column->addLayout(sizes);
    _scaleLength = new TextField(QString(), QStringLiteral("settingsScaleLength"));
    _scaleLength->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(_scaleLength);
    hint(QStringLiteral("Number of starting SKU digits in scale barcode (default 7)."),
         QStringLiteral("عدد الخانات لرمز الصنف في الباركود الميزان (افتراضي 7)"));
    _follow([this] {
        _receiptPrinter->setCaption(_tr("receipt_printer"));
        _kotPrinter->setCaption(_tr("kot_printer"));
        _printReceiptBarcode->setText(_pick(QStringLiteral("Print Barcode in Receipt"),
                                            QStringLiteral("طباعة الباركود في الفاتورة")));
        _barcodePrinter->setCaption(_pick(QStringLiteral("Barcode Sticker Printer"),
                                          QStringLiteral("طابعة الباركود والملصقات")));
        _stickerWidth->setCaption(
            _pick(QStringLiteral("Sticker Width (mm)"), QStringLiteral("عرض الملصق (مم)")));
        _stickerHeight->setCaption(
            _pick(QStringLiteral("Sticker Height (mm)"), QStringLiteral("ارتفاع الملصق (مم)")));
        _scaleLength->setCaption(_pick(QStringLiteral("Scale Barcode SKU Length"),
                                       QStringLiteral("طول باركود الوزن (SKU)")));
    });
    return section(column);
}

QWidget* SettingsScreen::_buildBackups() {
    auto* column = new QVBoxLayout;
    column->addWidget(
        Kit::label(QStringLiteral("Database Backup Settings / النسخ الاحتياطي لقاعدة البيانات"),
                   Kit::TextRole::Heading));
    auto* switchRow = new QHBoxLayout;
    _backupEnabled = new ToggleSwitch(nullptr);
    _backupEnabled->setObjectName(QStringLiteral("settingsBackupEnabled"));
    switchRow->addWidget(_backupEnabled);
    auto* labels = new QVBoxLayout;
    labels->addWidget(Kit::label(QStringLiteral("Auto Backup Database / النسخ الاحتياطي التلقائي"),
                                 Kit::TextRole::Bold));
    labels->addWidget(Kit::label(QStringLiteral("Automatically backup after EOD close and logins"),
                                 Kit::TextRole::Muted));
    switchRow->addLayout(labels, 1);
    column->addLayout(switchRow);

    auto* row = new QHBoxLayout;
    _backupFolder = new TextField(QStringLiteral("Backup Directory Path / مسار المجلد للنسخ"),
                                  QStringLiteral("settingsBackupFolder"));
    _backupFolder->edit()->setReadOnly(true);
    row->addWidget(_backupFolder, 1);
    _browse =
        new BusyButton(QString(), Kit::ButtonVariant::Secondary, QStringLiteral("browseBackup"));
    _browse->setIcon(Icons::icon(Icon::FolderOpen, Qt::white));
    _browse->setAction([this] { return _pickBackupDirectory(); });
    _backup = new BusyButton(QString(), Kit::ButtonVariant::Primary, QStringLiteral("takeBackup"));
    _backup->setAction([this] { return _takeBackup(); });
    auto* restore =
        Kit::button(QString(), Kit::ButtonVariant::Danger, QStringLiteral("restoreBackup"));
    connect(restore, &QPushButton::clicked, this, &SettingsScreen::_restore);
    _follow([this, restore] {
        Kit::setButtonText(_browse, _pick(QStringLiteral("Browse"), QStringLiteral("تصفح")));
        Kit::setButtonText(_backup, _pick(QStringLiteral("Backup"), QStringLiteral("نسخ الآن")));
        Kit::setButtonText(restore, _pick(QStringLiteral("Restore"), QStringLiteral("استعادة")));
    });
    for (QPushButton* b :
         {static_cast<QPushButton*>(_browse), static_cast<QPushButton*>(_backup), restore}) {
        row->addWidget(b, 0, Qt::AlignBottom);
    }
    _backupRow = section(row);
    column->addWidget(_backupRow);
    // The row follows the switch as it stands on the screen, saved or not.
    connect(_backupEnabled, &QAbstractButton::toggled, _backupRow, &QWidget::setVisible);
    return section(column);
}

QWidget* SettingsScreen::_buildLoyalty() {
    QFrame* frame = cardFrame();
    auto* column = new QVBoxLayout(frame);
    auto* heading = Kit::label(QString(), Kit::TextRole::Heading);
    _follow([this, heading] {
        heading->setText(_pick(QStringLiteral("Loyalty Points Settings / إعدادات نقاط الولاء"),
                               QStringLiteral("إعدادات نقاط الولاء")));
    });
    column->addWidget(heading);
    auto* switchRow = new QHBoxLayout;
    _loyaltyEnabled = new ToggleSwitch(nullptr);
    _loyaltyEnabled->setObjectName(QStringLiteral("settingsLoyaltyEnabled"));
    switchRow->addWidget(_loyaltyEnabled);
    switchRow->addWidget(new BilingualLabel(_state, QStringLiteral("Enable Loyalty Points System"),
                                            QStringLiteral("تفعيل نظام نقاط الولاء")),
                         1);
    column->addLayout(switchRow);
    auto* fields = new QHBoxLayout;
    _pointsPerAed = new NumberField(QString(), QStringLiteral("settingsPointsPerAed"));
    _pointsPerVoucherAed =
        new NumberField(QString(), QStringLiteral("settingsPointsPerVoucherAed"));
    fields->addWidget(_pointsPerAed, 1);
    fields->addWidget(_pointsPerVoucherAed, 1);
    _follow([this] {
        _pointsPerAed->setCaption(_pick(QStringLiteral("Points Earned per 1 AED Spent"),
                                        QStringLiteral("النقاط المكتسبة لكل درهم مصروف")));
        _pointsPerVoucherAed->setCaption(
            _pick(QStringLiteral("Points Required for 1 AED Voucher"),
                  QStringLiteral("النقاط المطلوبة لـ 1 درهم قسيمة خصم")));
    });
    _loyaltyFields = section(fields);
    column->addWidget(_loyaltyFields);
    connect(_loyaltyEnabled, &QAbstractButton::toggled, _loyaltyFields, &QWidget::setVisible);
    return frame;
}

QWidget* SettingsScreen::_buildPasswords() {
    QFrame* frame = cardFrame();
    auto* column = new QVBoxLayout(frame);
    column->addWidget(Kit::label(QStringLiteral("Installation Passwords / كلمات مرور النظام"),
                                 Kit::TextRole::Heading));
    auto* row = new QHBoxLayout;
    auto* supervisor = Kit::button(QString(), Kit::ButtonVariant::Secondary,
                                   QStringLiteral("changeSupervisorPassword"));
    connect(supervisor, &QPushButton::clicked, this,
            [this] { _changePassword(pw::Kind::Supervisor); });
    auto* maintenance = Kit::button(QString(), Kit::ButtonVariant::Secondary,
                                    QStringLiteral("changeMaintenancePassword"));
    connect(maintenance, &QPushButton::clicked, this,
            [this] { _changePassword(pw::Kind::Maintenance); });
    _follow([this, supervisor, maintenance] {
        Kit::setButtonText(supervisor, _pick(QStringLiteral("Change Supervisor Password"),
                                             QStringLiteral("تغيير كلمة مرور المشرف")));
        Kit::setButtonText(maintenance, _pick(QStringLiteral("Change Maintenance Password"),
                                              QStringLiteral("تغيير كلمة مرور الصيانة")));
    });
    row->addWidget(supervisor);
    row->addWidget(maintenance);
    row->addStretch();
    column->addLayout(row);
    _passwordsCard = frame;
    return frame;
}

QWidget* SettingsScreen::_buildDangerZone() {
    auto* column = new QVBoxLayout;
    auto* heading =
        Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("dangerZoneTitle"));
    Kit::setTone(heading, Kit::Tone::Negative);
    auto* reset =
        Kit::button(QString(), Kit::ButtonVariant::Danger, QStringLiteral("factoryReset"));
    connect(reset, &QPushButton::clicked, this, &SettingsScreen::_factoryReset);
    _follow([this, heading, reset] {
        heading->setText(_pick(QStringLiteral("Danger Zone / منطقة الخطر"),
                               QStringLiteral("منطقة الخطر / Danger Zone")));
        Kit::setButtonText(reset, _pick(QStringLiteral("Factory Reset (Start Fresh)"),
                                        QStringLiteral("إعادة ضبط المصنع (البدء من جديد)")));
    });
    column->addWidget(heading);
    column->addWidget(reset, 0, Qt::AlignLeft);
    return section(column);
}

QWidget* SettingsScreen::_buildDatabaseCard() {
    auto* column = new QVBoxLayout;
    column->addWidget(new BilingualLabel(_state, QStringLiteral("Database Settings"),
                                         QStringLiteral("إعدادات قاعدة البيانات"),
                                         Kit::TextRole::Heading));
    _databaseCard = new QStackedWidget;
    _databaseCard->setObjectName(QStringLiteral("databaseCard"));

    QFrame* locked = cardFrame();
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
    connect(_unlockField->edit(), &QLineEdit::returnPressed, _unlock, &QPushButton::click);
    unlockRow->addWidget(_unlock, 0, Qt::AlignBottom);
    lockedColumn->addLayout(unlockRow);
    _databaseCard->addWidget(locked);

    QFrame* open = cardFrame();
    auto* openColumn = new QVBoxLayout(open);
    _provider = new ChoiceField(QString(), QStringLiteral("databaseProvider"));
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

    _follow([this] {
        _unlockField->setPlaceholder(
            _pick(QStringLiteral("Password"), QStringLiteral("كلمة المرور")));
        // Which password unlocks the card.
        _unlockField->setCaption(
            _pick(QStringLiteral("Maintenance password"), QStringLiteral("كلمة مرور الصيانة")));
        Kit::setButtonText(_unlock, _pick(QStringLiteral("Unlock"), QStringLiteral("إلغاء القفل")));
        _provider->setCaption(
            _pick(QStringLiteral("Database Provider:"), QStringLiteral("مزود قاعدة البيانات:")));
        _connectionString->setCaption(
            _pick(QStringLiteral("SQL Server Connection String"),
                  QStringLiteral("سلسلة الاتصال الكاملة لـ SQL Server / Connection String")));
        Kit::setButtonText(_applyDatabase,
                           _pick(QStringLiteral("Save & Apply Database Config"),
                                 QStringLiteral("حفظ وتطبيق إعدادات قاعدة البيانات")));
        Kit::setButtonText(_migration, _pick(QStringLiteral("Run Database Migration Wizard"),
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
    return section(column);
}

// ---- Loading and showing ------------------------------------------------------------------------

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
    if (!event->spontaneous()) _lockDatabaseCard();
}

void SettingsScreen::_loadForm() {
    if (!_state.config) return;
    const AppConfig& c = *_state.config;
    _name->setText(c.restaurant_name);
    _address->setText(c.restaurant_address);
    _phone->setText(c.restaurant_phone);
    _trn->setText(c.trn);
    _vat->setValue(c.vat_percentage);
    _kotPrinter->setText(c.kot_printer_address);
    _receiptPrinter->setText(c.receipt_printer_address);
    _vatInclusive->setChecked(c.is_vat_inclusive);
    _backupEnabled->setChecked(c.is_backup_enabled);
    _backupFolder->setText(c.backup_directory);
    _logo = c.restaurant_logo;
    _loyaltyEnabled->setChecked(c.loyalty_enabled);
    _pointsPerAed->setValue(c.points_per_aed);
    _pointsPerVoucherAed->setValue(c.points_per_voucher_aed);
    _barcodePrinter->setText(c.barcode_printer_address);
    _stickerWidth->setValue(c.barcode_sticker_width);
    _stickerHeight->setValue(c.barcode_sticker_height);
    _scaleLength->setText(QString::number(c.scale_barcode_length));
    _printReceiptBarcode->setChecked(c.print_receipt_barcode);
    _lastSavedAddress = c.restaurant_address;
    _lastSavedPhone = c.restaurant_phone;
    _backupRow->setVisible(c.is_backup_enabled);
    _loyaltyFields->setVisible(c.loyalty_enabled);
    _showLogo();
}

void SettingsScreen::_loadDatabaseCard() {
    const quint64 generation = ++_providerGeneration;
    _providerLoaded = false;
    _cardLoading->show();
    _applyDatabase->setEnabled(false);
    onFinished(_state.readProviderSettings(), this,
               [this, generation](const QFuture<ProviderSnapshot>& done) {
                   if (generation != _providerGeneration) return;  // a newer read is on its way
                   try {
                       _showProvider(done.result());
                   } catch (const std::exception& e) {
                       _say(Kit::errorText(e), true);
                   }
               });
}

void SettingsScreen::_showProvider(const ProviderSnapshot& snapshot) {
    _provider->setValue(snapshot.sqlServer ? QStringLiteral("sql_server")
                                           : QStringLiteral("sqlite"));
    _sqlServerMode = snapshot.sqlServer;
    _storedConnectionString.clear();
    if (const auto& config = snapshot.config) {
        const auto server = config->find("sql_server");
        if (server != config->end() && server->is_object()) {
            const auto text = server->find("connection_string");
            if (text != server->end() && text->is_string()) {
                _storedConnectionString = QString::fromStdString(text->get<std::string>());
            }
        }
    }
    // The stored password never reaches the screen.
    _connectionString->setText(provider_settings::maskPassword(_storedConnectionString));
    const auto v = _provider->value();
    _connectionString->setVisible(v && v->toString() == u"sql_server");
    _providerLoaded = true;
    _cardLoading->hide();
    if (!_applyDatabase->isBusy()) _applyDatabase->setEnabled(true);
}

void SettingsScreen::_lockDatabaseCard() {
    _unlocked = false;
    _unlockPassword.clear();
    _unlockField->clear();
    _databaseCard->setCurrentIndex(0);
}

void SettingsScreen::_redraw() {
    for (const auto& retext : _retexts) retext();
    _passwordsCard->setVisible(_state.currentUser && _state.currentUser->isSuperAdmin());
    _databaseCard->setCurrentIndex(_unlocked ? 1 : 0);
    _applyRole();
}

void SettingsScreen::_applyRole() {
    const bool may = config_rules::mayChangeRestricted(_state.currentUser);
    _restrictedNote->setVisible(!may);
    for (QWidget* w : _restricted) {
        if (w) w->setEnabled(may);
    }
}

void SettingsScreen::_showLogo() {
    QPixmap picture;
    if (_logo && !_logo->isEmpty()) {
        picture.loadFromData(QByteArray::fromBase64(_logo->toLatin1()));
    }
    if (picture.isNull()) {
        _logoPreview->setPixmap(Icons::pixmap(Icon::Document, QColor(255, 255, 255, 120), 48));
    } else {
        _logoPreview->setPixmap(picture.scaled(kLogoPreviewSize, kLogoPreviewSize,
                                               Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    _removeLogo->setVisible(_logo && !_logo->isEmpty());
}

// ---- Saving -------------------------------------------------------------------------------------

std::variant<AppConfig, QString> SettingsScreen::_formConfig(const QString& address,
                                                             const QString& phone,
                                                             const QString& backupFolder) const {
    AppConfig c;
    // An empty field takes its fallback; text that is no number is refused, naming the field.
    std::optional<QString> refusal;
    // What was typed, kept in its own order inside an Arabic message.
    const auto typedRun = [this](const QString& text) {
        return _state.language() == u"ar" ? isolated(text.trimmed()) : text.trimmed();
    };
    const auto number = [&](NumberField* field, double fallback) {
        if (field->text().trimmed().isEmpty()) return fallback;
        if (const std::optional<double> v = field->value()) return *v;
        if (!refusal) {
            refusal = _pick(QStringLiteral("%1: \"%2\" is not a number"),
                            QStringLiteral("%1: \"%2\" ليس رقماً"))
                          .arg(field->caption()->text(), typedRun(field->text()));
        }
        return fallback;
    };
    c.vat_percentage = number(_vat, 5.0);
    c.points_per_aed = number(_pointsPerAed, 1.0);
    c.points_per_voucher_aed = number(_pointsPerVoucherAed, 100.0);
    c.barcode_sticker_width = number(_stickerWidth, 50.0);
    c.barcode_sticker_height = number(_stickerHeight, 30.0);
    c.scale_barcode_length = 7;
    if (!_scaleLength->text().trimmed().isEmpty()) {
        if (const std::optional<qint64> n = wholeNumber(_scaleLength->text())) {
            c.scale_barcode_length = *n;
        } else if (!refusal) {
            refusal = _pick(QStringLiteral("%1: \"%2\" is not a whole number"),
                            QStringLiteral("%1: \"%2\" ليس عدداً صحيحاً"))
                          .arg(_scaleLength->caption()->text(), typedRun(_scaleLength->text()));
        }
    }
    if (refusal) return *refusal;
    c.restaurant_name = _name->text();
    c.restaurant_address = address;
    c.restaurant_phone = phone;
    c.trn = _trn->text();
    c.is_vat_inclusive = _vatInclusive->isChecked();
    c.kot_printer_address = _kotPrinter->text();
    c.receipt_printer_address = _receiptPrinter->text();
    c.is_backup_enabled = _backupEnabled->isChecked();
    c.backup_directory = backupFolder.trimmed();
    c.restaurant_logo = _logo;
    c.loyalty_enabled = _loyaltyEnabled->isChecked();
    c.barcode_printer_address = _barcodePrinter->trimmed();
    c.print_receipt_barcode = _printReceiptBarcode->isChecked();
    // The state's own ranges, asked first so that no password is asked for a refused save.
    if (const auto problem = config_rules::rangeProblem(c, _state.language())) return *problem;
    return c;
}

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
    const bool addressChanged = !_lastSavedAddress.isEmpty() && address != _lastSavedAddress;
    const bool phoneChanged = !_lastSavedPhone.isEmpty() && phone != _lastSavedPhone;
    auto store = [this, values, address, phone](const QString& password) -> QFuture<void> {
        QFuture<void> stored = _state.updateConfig(values, password);
        onFinished(stored, this, [this, address, phone](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (const std::exception& e) {
                _say(_pick(QStringLiteral("Settings not saved: "),
                           QStringLiteral("لم يتم حفظ الإعدادات: ")) +
                         Kit::errorText(e),
                     true);
                return;
            }
            _lastSavedAddress = address;
            _lastSavedPhone = phone;
            _say(_pick(QStringLiteral("Settings updated successfully!"),
                       QStringLiteral("تم حفظ الإعدادات بنجاح!")));
        });
        return stored;
    };
    if (!addressChanged && !phoneChanged) return store(QString());
    QFuture<std::optional<QString>> asked = _promptAdminPassword(language);
    return continueWhen(
        asked.then([](const std::optional<QString>& given) { return given.has_value(); }), this,
        [asked, store] { return store(*asked.result()); });
}

QFuture<std::optional<QString>> SettingsScreen::_promptAdminPassword(const QString& language) {
    const bool ar = language == u"ar";
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* dialog = new PasswordPrompt(
        this, false, ar ? QStringLiteral("تحقق المشرف") : QStringLiteral("Supervisor Verification"),
        ar ? QStringLiteral("تعديل بيانات المحل يتطلب كلمة مرور المشرف:")
           : QStringLiteral("Modifying shop details requires supervisor password:"),
        ar ? QStringLiteral("كلمة المرور المطلوبة: كلمة مرور المشرف")
           : QStringLiteral("Password asked: supervisor password"),
        ar ? QStringLiteral("كلمة المرور") : QStringLiteral("Supervisor Password"),
        ar ? QStringLiteral("تحقق") : QStringLiteral("Verify"),
        ar ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"), {});
    dialog->setObjectName(QStringLiteral("SupervisorPasswordDialog"));
    AppState* s = &_state;
    QPointer<PasswordPrompt> guard(dialog);
    auto given = std::make_shared<QString>();
    dialog->confirmButton()->setAction([s, guard, ar, given]() -> QFuture<void> {
        const QString typed = guard->field()->text();
        QFuture<bool> check = s->verifyInstallationPassword(pw::Kind::Supervisor, typed);
        onFinished(check, guard, [guard, ar, given, typed](const QFuture<bool>& done) {
            try {
                if (done.result()) {
                    *given = typed;
                    guard->done(QDialog::Accepted);
                    return;
                }
                guard->refuse(ar ? kIncorrectAr : kIncorrectEn);
                MessageBar::show(guard, ar ? kIncorrectAr : kIncorrectEn, Theme::error());
            } catch (const std::exception& e) {
                guard->refuse(Kit::errorText(e));
                MessageBar::show(guard, Kit::errorText(e), Theme::error());
            }
        });
        return QFuture<void>(check);
    });
    auto settle = [promise](std::optional<QString> value) {
        if (promise->future().isFinished()) return;
        promise->addResult(std::move(value));
        promise->finish();
    };
    connect(dialog, &QDialog::finished, dialog, [settle, given](int result) {
        settle(result == QDialog::Accepted ? std::optional<QString>(*given) : std::nullopt);
    });
    connect(dialog, &QObject::destroyed, [settle] { settle(std::nullopt); });
    dialog->open();
    dialog->field()->setFocus();
    return promise->future();
}

// ---- Backups, restore, logo, reset
// ---------------------------------------------------------------

QFuture<void> SettingsScreen::_pickBackupDirectory() {
    QFuture<std::optional<QString>> picked = _state.pickDirectory();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    onFinished(picked, this, [this, promise](const QFuture<std::optional<QString>>& done) {
        std::optional<QString> path;
        try {
            path = done.result();
        } catch (...) {
        }
        if (!path || path->isEmpty()) {
            promise->finish();
            return;
        }
        _backupFolder->setText(*path);
        // The stored address and phone are passed, so no supervisor check is needed.
        const auto built = _formConfig(_lastSavedAddress, _lastSavedPhone, *path);
        if (const QString* refusal = std::get_if<QString>(&built)) {
            _say(*refusal, true);
            promise->finish();
            return;
        }
        const QString chosen = *path;
        onFinished(_state.updateConfig(std::get<AppConfig>(built)), this,
                   [this, promise, chosen](QFuture<void> stored) {
                       try {
                           stored.waitForFinished();
                           _say(_pick(QStringLiteral("Backup directory saved: "),
                                      QStringLiteral("تم حفظ مسار النسخ الاحتياطي: ")) +
                                _pick(chosen, isolated(chosen)));
                       } catch (const std::exception& e) {
                           _say(Kit::errorText(e), true);
                       }
                       promise->finish();
                   });
    });
    return promise->future();
}

QFuture<void> SettingsScreen::_takeBackup() {
    QFuture<std::optional<QString>> taken =
        _state.onStoreWorker([] { return DatabaseHelper::instance().backupDatabase(true); });
    onFinished(taken, this, [this](const QFuture<std::optional<QString>>& done) {
        std::optional<QString> path;
        try {
            path = done.result();
        } catch (...) {
        }
        if (path) {
            _say(_pick(QStringLiteral("Backup created successfully at:"),
                       QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح في:")) +
                     u'\n' + _pick(*path, isolated(*path)),
                 false, kBackupMessageMs);
        } else {
            _say(_pick(QStringLiteral("Backup failed! Ensure directory exists and is writable"),
                       QStringLiteral("فشل النسخ الاحتياطي! تأكد من صلاحيات الكتابة والمساحة")),
                 true, kBackupMessageMs);
        }
    });
    return QFuture<void>(taken);
}

void SettingsScreen::_restore() {
    fileDialogs()->openFile({_pick(QStringLiteral("Restore"), QStringLiteral("استعادة")), {},
                             _state.backupsFolder()},
                            this, [this](const FileChoice& choice) {
                                if (!choice.error.isEmpty()) {
                                    _say(choice.error, true);
                                    return;
                                }
                                if (!choice.path || choice.path->isEmpty()) return;
                                const QString path = *choice.path;
                                // The question names the backup and what goes with it, read off the
                                // UI thread.
                                onFinished(
                                    _state.describeBackup(path), this,
                                    [this, path](const QFuture<BackupFileInfo>& described) {
                                        try {
                                            _confirmRestore(path, described.result());
                                        } catch (const std::exception& e) {
                                            _say(_pick(QStringLiteral("Database restore failed!"),
                                                       QStringLiteral("فشلت عملية الاستعادة!")) +
                                                     u'\n' + Kit::errorText(e),
                                                 true);
                                        }
                                    });
                            });
}

QString SettingsScreen::restoreQuestion(const BackupFileInfo& backup, const QString& language) {
    const bool ar = language == u"ar";
    QString text = ar ? QStringLiteral(
                            "هل أنت متأكد من استعادة البيانات؟ سيتم استبدال قاعدة "
                            "البيانات الحالية بالكامل بالنسخة المختارة.")
                      : QStringLiteral(
                            "Are you sure you want to restore? This will completely "
                            "replace the current database with the selected backup "
                            "file.");
    const QString when = isolated(stamp(backup.takenAt));
    const QString name = isolated(backup.fileName);
    text += QStringLiteral("\n\n");
    if (ar) {
        text += (backup.takenAtFromName ? QStringLiteral("النسخة: %1، أُخذت في %2.")
                                        : QStringLiteral("الملف: %1، آخر تعديل في %2."))
                    .arg(name, when);
        text += u'\n' + QStringLiteral(
                            "سيُفقد كل ما سُجّل بعد ذلك: المبيعات منذ ذلك الوقت (%1) "
                            "وكل المشتريات والمصاريف والدفعات وتغييرات المخزون.")
                            .arg(isolated(QString::number(backup.laterSales)));
        text += u'\n' + QStringLiteral("تُحفظ قاعدة البيانات الحالية أولاً كنسخة احتياطية.");
    } else {
        text += (backup.takenAtFromName ? QStringLiteral("Backup: %1, taken %2.")
                                        : QStringLiteral("File: %1, last changed %2."))
                    .arg(name, when);
        text += u'\n' + QStringLiteral(
                            "Everything recorded after that is lost: the sales made "
                            "since then (%1) and every purchase, expense, payment "
                            "and stock change.")
                            .arg(backup.laterSales);
        text += u'\n' + QStringLiteral("The current database is kept as a backup first.");
    }
    return text;
}

void SettingsScreen::_confirmRestore(const QString& path, const BackupFileInfo& backup) {
    auto* confirm = ConfirmDialog::ask(
        this, _pick(QStringLiteral("Confirm Restore"), QStringLiteral("تأكيد الاستعادة")),
        restoreQuestion(backup, _state.language()),
        _pick(QStringLiteral("Restore"), QStringLiteral("استعادة")),
        _pick(QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
        [] { return QtFuture::makeReadyFuture(); });
    confirm->setObjectName(QStringLiteral("ConfirmRestore"));
    connect(confirm, &FormDialog::done, this, [this, path] {
        withSupervisorPin(this, [this, path](const QString& pin) {
            QPointer<ModalSpinner> spinner = ModalSpinner::open(this);
            QFuture<std::optional<QString>> restored = _state.restoreDatabase(path, pin);
            onFinished(restored, this,
                       [this, spinner](const QFuture<std::optional<QString>>& done) {
                           if (spinner) spinner->finish();
                           std::optional<QString> kept;
                           try {
                               kept = done.result();
                           } catch (const std::exception& e) {
                               _say(_pick(QStringLiteral("Database restore failed!"),
                                          QStringLiteral("فشلت عملية الاستعادة!")) +
                                        u'\n' + Kit::errorText(e),
                                    true);
                               return;
                           }
                           _loadForm();  // the database card keeps its values
                           _redraw();
                           QString text = _pick(QStringLiteral("Database restored successfully!"),
                                                QStringLiteral("تم استعادة قاعدة البيانات بنجاح!"));
                           if (kept) {
                               text += u'\n' +
                                       _pick(QStringLiteral("The replaced database was kept as "
                                                            "a backup: "),
                                             QStringLiteral("حُفظت قاعدة البيانات المستبدلة كنسخة "
                                                            "احتياطية: ")) +
                                       isolated(*kept);
                           }
                           _say(text, false, kBackupMessageMs);
                       });
            return QFuture<void>(restored);
        });
    });
}

void SettingsScreen::_uploadLogo() {
    fileDialogs()->openFile(
        {_pick(QStringLiteral("Upload Logo"), QStringLiteral("تحميل شعار")),
         {{QStringLiteral("Images"),
           {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
            QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("webp")}}},
         {}},
        this, [this](const FileChoice& choice) {
            if (!choice.error.isEmpty()) {
                _say(choice.error, true);
                return;
            }
            if (!choice.path || choice.path->isEmpty()) return;
            QFile file(*choice.path);
            if (!file.open(QIODevice::ReadOnly)) {
                _say(QStringLiteral("Cannot read %1: %2").arg(*choice.path, file.errorString()),
                     true);
                return;
            }
            const QByteArray bytes = file.readAll();
            // The bytes are kept as they are; they must at least be a picture.
            if (QImage::fromData(bytes).isNull()) {
                _say(_pick(QStringLiteral("The chosen file is not a picture"),
                           QStringLiteral("الملف المختار ليس صورة")),
                     true);
                return;
            }
            _logo = QString::fromLatin1(bytes.toBase64());
            _showLogo();
        });
}

void SettingsScreen::_removeLogoImage() {
    _logo = QString();
    _showLogo();
}

QString SettingsScreen::factoryResetWarning(const QString& language, bool sqlServer) {
    if (language == u"ar") {
        QString text = QStringLiteral(
            "تحذير: سيتم حذف جميع الفواتير والمشتريات والمصاريف وإعادة تصفير الحسابات للبدء من "
            "جديد. يرجى إدخال كلمة المرور للتأكيد:");
        text += QStringLiteral(
            "\n\nيُحذف أيضاً: العملاء والموردون والقسائم والورديات وإغلاقات اليوم وسجلات الهدر "
            "وحسابات العملاء الآجلة ودفعات الموردين وكل الحركات المالية؛ ويصبح مخزون كل صنف "
            "ورصيد كل حساب 0.");
        text += QStringLiteral(
            "\nيبقى: المستخدمون والأصناف والتصنيفات والحسابات نفسها والإعدادات وقواعد الأسعار.");
        text += sqlServer ? QStringLiteral(
                                "\nلا تُؤخذ نسخة احتياطية لقاعدة SQL Server من هنا: "
                                "خذها على الخادم أولاً.")
                          : QStringLiteral("\nتُؤخذ نسخة احتياطية من قاعدة البيانات أولاً.");
        return text;
    }
    QString text = QStringLiteral(
        "WARNING: This will delete all invoices, purchases, expenses, and reset balances to start "
        "fresh. Enter password to confirm:");
    text += QStringLiteral(
        "\n\nAlso deleted: customers, suppliers, vouchers, shifts, day closings, wastage "
        "records, customer credit and supplier payments, and every account posting; every "
        "item's stock and every account's balance become 0.");
    text += QStringLiteral(
        "\nKept: users, items, categories, the accounts themselves, the settings and the "
        "pricing rules.");
    text += sqlServer ? QStringLiteral(
                            "\nNo backup of a SQL Server database is taken here: take "
                            "one on the server first.")
                      : QStringLiteral("\nA backup of the database is taken first.");
    return text;
}

void SettingsScreen::_factoryReset() {
    AppState* s = &_state;
    const bool ar = _state.language() == u"ar";
    auto* dialog = new PasswordPrompt(
        this, true, ar ? QStringLiteral("إعادة ضبط المصنع") : QStringLiteral("Factory Reset"),
        factoryResetWarning(_state.language(), _sqlServerMode.value_or(false)),
        ar ? QStringLiteral("كلمة المرور المطلوبة: كلمة مرور الصيانة")
           : QStringLiteral("Password asked: maintenance password"),
        ar ? QStringLiteral("كلمة المرور") : QStringLiteral("Password"),
        ar ? QStringLiteral("تأكيد مسح البيانات") : QStringLiteral("Reset Everything"),
        ar ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"), {});
    dialog->setObjectName(QStringLiteral("FactoryResetDialog"));
    Kit::setVariant(dialog->confirmButton(), Kit::ButtonVariant::Danger);
    QPointer<PasswordPrompt> guard(dialog);
    QPointer<SettingsScreen> screen(this);
    dialog->confirmButton()->setAction([s, guard, screen, ar]() -> QFuture<void> {
        const QString typed = guard->field()->text().trimmed();
        QFuture<bool> check = s->verifyInstallationPassword(pw::Kind::Maintenance, typed);
        onFinished(check, guard, [s, guard, screen, ar, typed](const QFuture<bool>& done) {
            bool yes = false;
            try {
                yes = done.result();
                if (!yes) MessageBar::show(guard, ar ? kIncorrectAr : kIncorrectEn, Theme::error());
            } catch (const std::exception& e) {
                MessageBar::show(guard, Kit::errorText(e), Theme::error());
            }
            guard->done(yes ? QDialog::Accepted : QDialog::Rejected);
            if (!yes || !screen) return;
            SettingsScreen* self = screen;
            withSupervisorPin(self, [self, s, typed](const QString& pin) {
                QPointer<ModalSpinner> spinner = ModalSpinner::open(self);
                QFuture<std::optional<QString>> reset = s->factoryReset(typed, pin);
                onFinished(
                    reset, self, [self, spinner](const QFuture<std::optional<QString>>& finished) {
                        if (spinner) spinner->finish();
                        try {
                            const std::optional<QString> backup = finished.result();
                            QString text =
                                self->_pick(QStringLiteral("Factory reset completed successfully!"),
                                            QStringLiteral("تمت إعادة ضبط المصنع بنجاح!"));
                            if (backup) {
                                text += u'\n' +
                                        self->_pick(QStringLiteral("The backup taken first: "),
                                                    QStringLiteral("النسخة الاحتياطية المأخوذة "
                                                                   "أولاً: ")) +
                                        isolated(*backup);
                            }
                            self->_say(text, false, kBackupMessageMs);
                        } catch (const std::exception& e) {
                            self->_say(self->_pick(QStringLiteral("Factory reset failed: "),
                                                   QStringLiteral("فشلت إعادة ضبط المصنع: ")) +
                                           Kit::errorText(e),
                                       true);
                        }
                    });
                return QFuture<void>(reset);
            });
        });
        return QFuture<void>(check);
    });
    dialog->open();
    dialog->field()->setFocus();
}

void SettingsScreen::_changePassword(pw::Kind kind) {
    const bool supervisor = kind == pw::Kind::Supervisor;
    auto* dialog = new FormDialog(this,
                                  supervisor ? _pick(QStringLiteral("Change Supervisor Password"),
                                                     QStringLiteral("تغيير كلمة مرور المشرف"))
                                             : _pick(QStringLiteral("Change Maintenance Password"),
                                                     QStringLiteral("تغيير كلمة مرور الصيانة")),
                                  _pick(QStringLiteral("Save"), QStringLiteral("حفظ")),
                                  _pick(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), {});
    dialog->setObjectName(QStringLiteral("ChangePasswordDialog"));
    auto field = [dialog](const QString& caption, const QString& name) {
        auto* f = new TextField(caption, name);
        f->edit()->setEchoMode(QLineEdit::Password);
        f->edit()->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        dialog->body()->addWidget(f);
        return f;
    };
    TextField* current =
        field(_pick(QStringLiteral("Current Password"), QStringLiteral("كلمة المرور الحالية")),
              QStringLiteral("currentPassword"));
    TextField* next =
        field(_pick(QStringLiteral("New Password"), QStringLiteral("كلمة المرور الجديدة")),
              QStringLiteral("newPassword"));
    TextField* repeated = field(_pick(QStringLiteral("Repeat New Password"),
                                      QStringLiteral("أعد كتابة كلمة المرور الجديدة")),
                                QStringLiteral("repeatPassword"));
    AppState* s = &_state;
    dialog->setAction([s, kind, current, next, repeated] {
        return s->changeInstallationPassword(kind, current->text(), next->text(), repeated->text());
    });
    connect(dialog, &FormDialog::done, this, [this] {
        _say(_pick(QStringLiteral("Password changed"), QStringLiteral("تم تغيير كلمة المرور")));
    });
    dialog->open();
    current->edit()->setFocus();
}

void SettingsScreen::_discoverPrinters() {
    discoverAndChoosePrinter(this, _state, PrinterField::Receipt,
                             [this](const QString& name) { _receiptPrinter->setText(name); });
}

void SettingsScreen::_discoverBarcodePrinters() {
    discoverAndChoosePrinter(this, _state, PrinterField::Barcode,
                             [this](const QString& name) { _barcodePrinter->setText(name); });
}

// ---- The database card --------------------------------------------------------------------------

QFuture<void> SettingsScreen::_unlockDatabaseCard() {
    const QString typed = _unlockField->text();
    QFuture<bool> check = _state.verifyInstallationPassword(pw::Kind::Maintenance, typed);
    onFinished(check, this, [this, typed](const QFuture<bool>& done) {
        try {
            if (done.result()) {
                _unlocked = true;
                _unlockPassword = typed;
                _unlockField->clear();
                _redraw();
                return;
            }
            _say(_pick(kIncorrectEn, kIncorrectAr), true);
        } catch (const std::exception& e) {
            _say(Kit::errorText(e), true);
        }
    });
    return QFuture<void>(check);
}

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
        config = provider_settings::providerConfig(provider, connection, _state.language());
    } catch (const std::exception& e) {
        failed(Kit::errorText(e));
        return {};
    }
    if (!_unlocked || !_providerLoaded) return {};
    QPointer<ModalSpinner> spinner = ModalSpinner::open(this);
    QFuture<void> switched = _state.switchDatabaseProvider(config, _unlockPassword);
    // The window stays when this screen goes with a sign-out on the new store.
    QPointer<QWidget> window = this->window();
    AppState* s = &_state;
    onFinished(switched, window, [window, spinner, s](QFuture<void> done) {
        if (spinner) spinner->finish();
        try {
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
        } catch (...) {
            return;
        }
        _loadDatabaseCard();
        _redraw();
    });
    return switched;
}

void SettingsScreen::_openMigrationWizard() {
    // The tool covers the whole window with its own notifier; the shop's store is untouched.
    MigrationTool::open(this);
}
