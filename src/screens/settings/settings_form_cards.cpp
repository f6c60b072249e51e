// The cards of the form: the shop's profile, its logo, the tax, the printers and labels, and
// the loyalty points.
#include "settings_screen.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/file_dialogs.h"
#include "state/app_state.h"
#include "widgets/bilingual_label.h"
#include "widgets/busy_button.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/printer_chooser.h"
#include "widgets/theme.h"
#include "widgets/toggle_switch.h"

#include "settings_parts.h"

namespace {

// Side of the square preview: _buildLogo() fixes the label to it and _showLogo() scales the
// picture to fit inside.
constexpr int kLogoPreviewSize = 120;

// A whole number as typed (blanks around allowed), none otherwise.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    // toLongLong() takes the whole text or nothing: " 7 " gives 7, while "7.5", "7a", an empty
    // text and a number too large for 64 bits all clear ok.
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

}  // namespace

// Builds the three fields of the shop's profile. The name is bound without Access::Restricted,
// unlike the tax and loyalty fields, and is the only one of the three bound here.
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
    // The address and phone are read by the save itself: a change asks for the supervisor.
    _bind(_name, &AppConfig::restaurant_name);
    column->addWidget(_name);
    column->addWidget(_address);
    column->addWidget(_phone);
    return settings::section(column);
}

// Lays out the preview and its two buttons but draws no picture; _showLogo() does that. The
// buttons change only _logo, not the configuration.
QWidget* SettingsScreen::_buildLogo() {
    auto* column = new QVBoxLayout;
    _logoHeading = Kit::label(QString(), Kit::TextRole::Heading);
    _follow([this] {
        _logoHeading->setText(
            Kit::pick(_state, QStringLiteral("Restaurant Logo (Receipts & Reports) / شعار المطعم"),
                      QStringLiteral("شعار المطعم / الفواتير والتقارير")));
    });
    column->addWidget(_logoHeading);
    auto* row = new QHBoxLayout;
    _logoPreview = new QLabel;
    _logoPreview->setObjectName(QStringLiteral("logoPreview"));
    Kit::setCardKind(_logoPreview, Kit::CardKind::Photo);
    // A fixed size keeps the row from moving when the picture changes between a wide logo, a tall
    // one and the placeholder icon.
    _logoPreview->setFixedSize(kLogoPreviewSize, kLogoPreviewSize);
    _logoPreview->setAlignment(Qt::AlignCenter);
    row->addWidget(_logoPreview);
    auto* buttons = new QVBoxLayout;
    auto* upload =
        Kit::button(QString(), Kit::ButtonVariant::Secondary, QStringLiteral("uploadLogo"));
    upload->setIcon(Icons::icon(Icon::Upload, Theme::ink()));
    connect(upload, &QPushButton::clicked, this, &SettingsScreen::_uploadLogo);
    // Kept as a member, unlike the upload button, because _showLogo() shows and hides it.
    _removeLogo = Kit::button(QString(), Kit::ButtonVariant::Danger, QStringLiteral("removeLogo"));
    connect(_removeLogo, &QPushButton::clicked, this, &SettingsScreen::_removeLogoImage);
    _follow([this, upload] {
        Kit::setButtonText(
            upload, Kit::pick(_state, QStringLiteral("Upload Logo"), QStringLiteral("تحميل شعار")));
        Kit::setButtonText(_removeLogo,
                           Kit::pick(_state, QStringLiteral("Remove"), QStringLiteral("إزالة")));
    });
    buttons->addWidget(upload);
    buttons->addWidget(_removeLogo);
    buttons->addStretch();
    row->addLayout(buttons);
    row->addStretch();
    column->addLayout(row);
    return settings::section(column);
}

// Redraws the preview from _logo, which holds the image file as base64 text. It must be called
// after each change of _logo, as nothing else here keeps the two in step.
void SettingsScreen::_showLogo() {
    QPixmap picture;
    if (_logo && !_logo->isEmpty()) {
        // Base64 is plain ASCII, so toLatin1() loses nothing.
        picture.loadFromData(QByteArray::fromBase64(_logo->toLatin1()));
    }
    // The pixmap is null both when there is no logo and when the stored text does not decode to a
    // picture; both cases get the placeholder icon.
    if (picture.isNull()) {
        _logoPreview->setPixmap(Icons::pixmap(Icon::Document, Theme::ink(120), 48));
    } else {
        // The longer side becomes 120 and the other follows: a 600 by 300 picture is drawn at 120
        // by 60, and a small one of 60 by 30 is enlarged to the same size. The label centres what
        // is left over.
        _logoPreview->setPixmap(picture.scaled(kLogoPreviewSize, kLogoPreviewSize,
                                               Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Depends on the stored text and not on the picture, so a logo that cannot be drawn can still
    // be removed.
    _removeLogo->setVisible(_logo && !_logo->isEmpty());
}

// Opens the file dialog and goes on in the callback once a choice is made. The callback checks for
// a dialog error, a missing path, an unreadable file and a file that is no picture, in that order.
// Each of these returns before _logo is assigned, so the logo there before stays.
void SettingsScreen::_uploadLogo() {
    fileDialogs()->openFile(
        {Kit::pick(_state, QStringLiteral("Upload Logo"), QStringLiteral("تحميل شعار")),
         {{QStringLiteral("Images"),
           {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
            QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("webp")}}},
         {}},
        this, [this](const FileChoice& choice) {
            if (!choice.error.isEmpty()) {
                _say(choice.error, true);
                return;
            }
            // No path means that nothing was chosen, which is no error, so no message is shown.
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
                _say(Kit::pick(_state, QStringLiteral("The chosen file is not a picture"),
                               QStringLiteral("الملف المختار ليس صورة")),
                     true);
                return;
            }
            // The bytes of the file are encoded, not the decoded image, so the picture is not
            // compressed a second time and keeps its format. Base64 makes it a third longer:
            // 30,000 bytes become 40,000 characters.
            _logo = QString::fromLatin1(bytes.toBase64());
            _showLogo();
        });
}

// Leaves _logo set but empty, which is not the same as having no value at all. _showLogo() treats
// the two alike: it shows the placeholder and hides the remove button.
void SettingsScreen::_removeLogoImage() {
    _logo = QString();
    _showLogo();
}

// Builds the tax number, the rate and the switch for prices with or without the tax. All three are
// bound as restricted.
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
    // The switch carries no text of its own; this label beside it tells which of the two states it
    // is in.
    _vatInclusiveLabel = Kit::label(QString(), Kit::TextRole::Plain);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(_vatInclusive);
    switchRow->addWidget(_vatInclusiveLabel, 1);
    row->addLayout(switchRow, 1);
    column->addLayout(row);
    _bind(_trn, &AppConfig::trn, Access::Restricted);
    _bind(_vat, &AppConfig::vat_percentage, 5.0, Access::Restricted);
    _bind(_vatInclusive, &AppConfig::is_vat_inclusive, Access::Restricted);
    _follow([this] {
        _trn->setCaption(_tr("trn"));
        _vat->setCaption(_tr("vat_pct"));
        // The label depends on the language and on the switch, so it is set both here and in the
        // toggled handler below. With only one of them it would go stale when the other changed.
        _vatInclusiveLabel->setText(
            _tr(_vatInclusive->isChecked() ? "vat_inclusive" : "vat_exclusive"));
    });
    // toggled also fires when code changes the switch, so loading a configuration that flips it
    // updates the label as well.
    connect(_vatInclusive, &QAbstractButton::toggled, this, [this] {
        _vatInclusiveLabel->setText(
            _tr(_vatInclusive->isChecked() ? "vat_inclusive" : "vat_exclusive"));
    });
    return settings::section(column);
}

// Builds the fields for the three printers, the sticker size and the scale barcode. The two
// helpers below append to the column as they are called, so the order of the calls is the order on
// the screen, and each hint has to follow its field.
QWidget* SettingsScreen::_buildPrinters() {
    auto* column = new QVBoxLayout;
    column->addWidget(
        Kit::label(QStringLiteral("Printers Connection (IP Address) / عناوين الطابعات"),
                   Kit::TextRole::Heading));
    // Adds a muted line in both languages. It wraps, because the longer hints would otherwise
    // force the whole column to their width.
    auto hint = [this, column](const QString& en, const QString& ar) {
        auto* line = new BilingualLabel(_state, en, ar, Kit::TextRole::Muted);
        line->setWordWrap(true);
        column->addWidget(line);
    };
    // Puts the field and a search button in one row and adds that row to the column, so the caller
    // must not add the field again. The handler comes in as a member pointer, which lets the
    // receipt and label printers share this code.
    auto withDiscover = [this, column](TextField* field, const QString& name,
                                       void (SettingsScreen::*discover)()) {
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        auto* button = Kit::button(QString(), Kit::ButtonVariant::Secondary, name);
        button->setIcon(Icons::icon(Icon::Printer, Theme::ink()));
        connect(button, &QPushButton::clicked, this, discover);
        // The text comes from the configuration through discoverButtonText(), not from Kit::pick()
        // as on the other buttons.
        _follow([this, button] { Kit::setButtonText(button, discoverButtonText(_state.config)); });
        row->addWidget(button, 0, Qt::AlignBottom);
        // The button holds no value and so has no _bind() call; it is added to the restricted
        // controls by hand.
        _restricted.append(button);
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
    // This printer has no search button, so its field goes straight into the column.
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
    // Only a hint for on-screen keyboards. Letters can still be typed or pasted, so the text is
    // checked again when it is written to the configuration.
    _scaleLength->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(_scaleLength);
    _bind(_receiptPrinter, &AppConfig::receipt_printer_address, Access::Restricted);
    _bind(_kotPrinter, &AppConfig::kot_printer_address, Access::Restricted);
    _bind(_printReceiptBarcode, &AppConfig::print_receipt_barcode, Access::Restricted);
    // The label printer's name is stored without blanks around it.
    _bind({[this](const AppConfig& c) { _barcodePrinter->setText(c.barcode_printer_address); },
           [this](AppConfig& c) -> std::optional<QString> {
               c.barcode_printer_address = _barcodePrinter->trimmed();
               // An empty result means that the value was accepted. A writer that cannot accept
               // its field returns the message to show instead, as the one for the scale length
               // does below.
               return std::nullopt;
           }},
          _barcodePrinter);
    _bind(_stickerWidth, &AppConfig::barcode_sticker_width, 50.0, Access::Restricted);
    _bind(_stickerHeight, &AppConfig::barcode_sticker_height, 30.0, Access::Restricted);
    _bind({[this](const AppConfig& c) {
               // The field holds text while the configuration holds a number, so this binding
               // brings its own pair of functions: this one fills the field, the next one reads it
               // back.
               _scaleLength->setText(QString::number(c.scale_barcode_length));
           },
           [this](AppConfig& c) -> std::optional<QString> {
               // The default is put in first, so an empty field needs no case of its own. An empty
               // text gives 7, " 6 " gives 6, and "6a" ends in the message below.
               c.scale_barcode_length = 7;
               const QString typed = _scaleLength->text().trimmed();
               if (typed.isEmpty()) return std::nullopt;
               if (const std::optional<qint64> n = wholeNumber(typed)) {
                   c.scale_barcode_length = *n;
                   return std::nullopt;
               }
               // The message names the field by its current caption, so it matches what is on the
               // screen. Both texts go into a single arg() call, which fills the places in one
               // pass; a typed "%1" is therefore shown as it is and not replaced.
               return Kit::pick(_state, QStringLiteral("%1: \"%2\" is not a whole number"),
                                QStringLiteral("%1: \"%2\" ليس عدداً صحيحاً"))
                   .arg(_scaleLength->caption()->text(),
                        Kit::pick(_state, typed, settings::isolated(typed)));
           }},
          _scaleLength);
    hint(QStringLiteral("Number of starting SKU digits in scale barcode (default 7)."),
         QStringLiteral("عدد الخانات لرمز الصنف في الباركود الميزان (افتراضي 7)"));
    _follow([this] {
        _receiptPrinter->setCaption(_tr("receipt_printer"));
        _kotPrinter->setCaption(_tr("kot_printer"));
        _printReceiptBarcode->setText(Kit::pick(_state, QStringLiteral("Print Barcode in Receipt"),
                                                QStringLiteral("طباعة الباركود في الفاتورة")));
        _barcodePrinter->setCaption(Kit::pick(_state, QStringLiteral("Barcode Sticker Printer"),
                                              QStringLiteral("طابعة الباركود والملصقات")));
        _stickerWidth->setCaption(Kit::pick(_state, QStringLiteral("Sticker Width (mm)"),
                                            QStringLiteral("عرض الملصق (مم)")));
        _stickerHeight->setCaption(Kit::pick(_state, QStringLiteral("Sticker Height (mm)"),
                                             QStringLiteral("ارتفاع الملصق (مم)")));
        _scaleLength->setCaption(Kit::pick(_state, QStringLiteral("Scale Barcode SKU Length"),
                                           QStringLiteral("طول باركود الوزن (SKU)")));
    });
    return settings::section(column);
}

// The chosen name is only put in the field, as if it had been typed. It reaches the configuration
// through the field's binding, like any other edit.
void SettingsScreen::_discoverPrinters() {
    discoverAndChoosePrinter(this, _state, PrinterField::Receipt,
                             [this](const QString& name) { _receiptPrinter->setText(name); });
}

// Does the same for the label printer. Blanks around the chosen name are dropped later, when the
// binding writes the field to the configuration.
void SettingsScreen::_discoverBarcodePrinters() {
    discoverAndChoosePrinter(this, _state, PrinterField::Barcode,
                             [this](const QString& name) { _barcodePrinter->setText(name); });
}

// Returns the framed card itself, where the other builders of this form return a
// settings::section() around their column. The two numbers sit in a container of their own, so
// that the switch can hide them together.
QWidget* SettingsScreen::_buildLoyalty() {
    QFrame* frame = Kit::card(Kit::CardKind::Group);
    auto* column = new QVBoxLayout(frame);
    auto* heading = Kit::label(QString(), Kit::TextRole::Heading);
    _follow([this, heading] {
        heading->setText(Kit::pick(_state,
                                   QStringLiteral("Loyalty Points Settings / إعدادات نقاط الولاء"),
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
        _pointsPerAed->setCaption(Kit::pick(_state, QStringLiteral("Points Earned per 1 AED Spent"),
                                            QStringLiteral("النقاط المكتسبة لكل درهم مصروف")));
        _pointsPerVoucherAed->setCaption(
            Kit::pick(_state, QStringLiteral("Points Required for 1 AED Voucher"),
                      QStringLiteral("النقاط المطلوبة لـ 1 درهم قسيمة خصم")));
    });
    _bind(_loyaltyEnabled, &AppConfig::loyalty_enabled, Access::Restricted);
    _bind(_pointsPerAed, &AppConfig::points_per_aed, 1.0, Access::Restricted);
    _bind(_pointsPerVoucherAed, &AppConfig::points_per_voucher_aed, 100.0, Access::Restricted);
    // A layout cannot be hidden, so the two fields are wrapped in a widget for the switch to act
    // on.
    _loyaltyFields = settings::section(fields);
    column->addWidget(_loyaltyFields);
    // Switching the points off only hides the fields: their contents stay and both remain bound,
    // so the numbers are still there when the points are switched on again.
    connect(_loyaltyEnabled, &QAbstractButton::toggled, _loyaltyFields, &QWidget::setVisible);
    return frame;
}
