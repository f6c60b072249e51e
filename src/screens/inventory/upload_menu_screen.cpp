/*
 * Imports the catalogue from an Excel workbook that the user picks, and saves a sample workbook to
 * start from. Handlers change a few state fields (picked file, status text, two busy flags), and
 * _refresh derives the widgets' look from them. An import goes from _pickExcelFile to
 * _processExcel, which asks for confirmation if the old menu is to be deleted, and then to
 * _import, which reads the file on the store worker and passes the bytes to AppState. Results and
 * errors come back through futures and end as the status text.
 */
#include "upload_menu_screen.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/file_dialogs.h"
#include "platform/file_write.h"
#include "services/xlsx/xlsx_reader.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/confirm_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

// Upper limit for the width of the content column, in pixels.
constexpr int kColumnWidth = 700;

// Used for opening the workbook as well as for saving the sample.
const QList<FileFilter> kWorkbooks = {{QStringLiteral("Excel workbook"), {QStringLiteral("xlsx")}}};

// The picked file's bytes, read off the UI thread.
QByteArray readWorkbookFile(const QString& path) {
    // Every failure here is thrown, not returned. The exception travels along the future chain
    // that _import builds and appears as its status text.
    const QFileInfo info(path);
    if (!info.exists()) {
        throw AppError(QStringLiteral("Selected file does not exist / الملف المختار غير موجود"));
    }
    // Refused before reading: a file picked by mistake may be huge.
    XlsxReader::checkInputSize(info.size());
    QFile file(path);
    // A file can exist and still not open, for lack of permission for instance, so the system's
    // own reason is put into the message.
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("Could not read the file: %1").arg(file.errorString()));
    }
    return file.readAll();
}

// Both texts describe the same seven columns in the same order, so a change to the format has to
// be made in both.
QString columnHelp(bool arabic) {
    if (arabic) {
        return QStringLiteral(
            "الأعمدة بالترتيب (أو بالاسم):\n"
            "1. الباركود (Barcode)\n"
            "2. اسم الصنف (Item Name)\n"
            "3. السعر (Price)\n"
            "4. التكلفة (Cost)\n"
            "5. المخزون الحالي (Current Stock)\n"
            "6. الفئة / التصنيف (Category)\n"
            "7. مادة وزن / ميزان (Is Weight Item: 1 للوزن، 0 أو فارغ للعدد)");
    }
    return QStringLiteral(
        "Columns Order (or by Name):\n"
        "1. Barcode\n"
        "2. Item Name (Supports Arabic characters natively)\n"
        "3. Price\n"
        "4. Cost\n"
        "5. Current Stock\n"
        "6. Category\n"
        "7. Is Weight Item (1 for yes, 0 or null for no)");
}

}  // namespace

// Builds the page once, with empty texts; _retranslate fills them in at the end and again on later
// changes of the state. Widgets made without a parent get one when their layout takes them.
UploadMenuScreen::UploadMenuScreen(AppState& state, QWidget* parent)
    : QWidget(parent), _state(state) {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* centre = new QHBoxLayout(page);
    // The column takes the width up to its limit and the spacers on both sides share the rest: of
    // 1000 pixels, about 700 go to the column and 150 to each side. On a narrower page the spacers
    // shrink to nothing.
    centre->addStretch();
    auto* column = new QWidget(page);
    column->setMaximumWidth(kColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addWidget(column, 1);
    centre->addStretch();
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);

    _title = Kit::label({}, Kit::TextRole::Title, QStringLiteral("uploadTitle"));
    _title->setWordWrap(true);
    col->addWidget(_title);

    auto* card = Kit::card(Kit::CardKind::Panel, Kit::Tone::None,
                           QStringLiteral("uploadFormatCard"), column);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->setSpacing(12);
    _formatHeading = Kit::label({}, Kit::TextRole::Heading, QStringLiteral("uploadFormatHeading"));
    _formatHeading->setWordWrap(true);
    _formatText = Kit::label({}, Kit::TextRole::Note, QStringLiteral("uploadFormatText"));
    _formatText->setWordWrap(true);
    _sampleButton =
        Kit::button({}, Kit::ButtonVariant::Secondary, QStringLiteral("uploadSampleButton"));
    _sampleButton->setIcon(Icons::icon(Icon::Download, Theme::primary()));
    connect(_sampleButton, &QPushButton::clicked, this, &UploadMenuScreen::_downloadSample);
    cardLayout->addWidget(_formatHeading);
    cardLayout->addWidget(_formatText);
    cardLayout->addWidget(_sampleButton, 0, Qt::AlignLeading);
    col->addWidget(card);

    _fileLabel = Kit::label({}, Kit::TextRole::Bold, QStringLiteral("uploadFileLabel"));
    col->addWidget(_fileLabel);

    _pickedRow = new QWidget(column);
    auto* pickedLayout = new QHBoxLayout(_pickedRow);
    pickedLayout->setContentsMargins(0, 0, 0, 0);
    auto* docIcon = new QLabel(_pickedRow);
    docIcon->setPixmap(Icons::pixmap(Icon::Document, Theme::primary(), 22));
    _pickedName = new ElidedLabel(1, _pickedRow);
    _pickedName->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    _pickedName->setObjectName(QStringLiteral("uploadFileName"));
    pickedLayout->addWidget(docIcon);
    pickedLayout->addWidget(_pickedName, 1);
    col->addWidget(_pickedRow);

    _browseButton =
        Kit::button({}, Kit::ButtonVariant::Secondary, QStringLiteral("uploadBrowseButton"));
    _browseButton->setIcon(Icons::icon(Icon::FolderOpen, Theme::ink()));
    connect(_browseButton, &QPushButton::clicked, this, &UploadMenuScreen::_pickExcelFile);
    col->addWidget(_browseButton, 0, Qt::AlignLeading);

    _clearFirst = new QCheckBox(column);
    _clearFirst->setObjectName(QStringLiteral("uploadClearFirst"));
    Kit::setTone(_clearFirst, Kit::Tone::Red);  // red and bold while ticked: the list goes
    col->addWidget(_clearFirst);

    _status = Kit::label({}, Kit::TextRole::Emphasis, QStringLiteral("uploadStatus"));
    _status->setWordWrap(true);
    _status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(_status);

    _importButton =
        Kit::button({}, Kit::ButtonVariant::Primary, QStringLiteral("uploadImportButton"));
    _importButton->setMinimumHeight(48);
    // The button has a layout of its own so that the spinner can sit in its middle. _refresh
    // blanks the button's text while the spinner is visible, so the two do not overlap.
    auto* inButton = new QHBoxLayout(_importButton);
    inButton->setContentsMargins(0, 0, 0, 0);
    _spinner = new Spinner(Theme::ink(), 24, _importButton);
    inButton->addWidget(_spinner, 0, Qt::AlignCenter);
    connect(_importButton, &QPushButton::clicked, this, &UploadMenuScreen::_processExcel);
    col->addWidget(_importButton);
    col->addStretch();

    // Connected and called last, because _retranslate and the _refresh inside it touch nearly
    // every widget created above.
    connect(&_state, &AppState::changed, this, &UploadMenuScreen::_retranslate);
    _retranslate();
}

bool UploadMenuScreen::clearFirst() const {
    return _clearFirst->isChecked();
}

// Runs on every change the state announces, not just on a new language, so it must stay cheap and
// must not reset what the user has picked or ticked. It sets only texts and leaves the rest to
// _refresh.
void UploadMenuScreen::_retranslate() {
    const AppState& s = _state;
    _title->setText(
        Kit::pick(s, QStringLiteral("Batch Import Menu (Excel) / استيراد الأصناف دفعة واحدة"),
                  QStringLiteral("استيراد الأصناف من إكسل")));
    _formatHeading->setText(Kit::pick(s, QStringLiteral("Excel File Format (.xlsx) / صيغة الملف"),
                                      QStringLiteral("صيغة ملف الإكسل المقبولة")));
    _formatText->setText(columnHelp(s.language() == u"ar"));
    _sampleButton->setText(Kit::pick(s, QStringLiteral("Download Sample Excel / تحميل النموذج"),
                                     QStringLiteral("تحميل نموذج إكسل تجريبي")));
    _fileLabel->setText(Kit::pick(s, QStringLiteral("Select Excel File / اختر ملف إكسل"),
                                  QStringLiteral("اختر ملف إكسل (.xlsx)")));
    _browseButton->setText(Kit::pick(s, QStringLiteral("Browse File / تصفح الملف"),
                                     QStringLiteral("اختر الملف من جهازك")));
    _clearFirst->setText(Kit::pick(
        s, QStringLiteral("Delete existing menu items before importing / مسح المنيو الحالي"),
        QStringLiteral("حذف قائمة الطعام الحالية بالكامل قبل الاستيراد")));
    // Needed here because the import button's text depends on the language and on the busy flag
    // together, and _refresh is the place that sets it.
    _refresh();
}

// Brings the widgets in line with the state fields. Code that assigns a field directly must see to
// it that this runs afterwards, as _import does by ending with _setProcessing(false).
void UploadMenuScreen::_refresh() {
    _pickedRow->setVisible(_pickedFileName.has_value());
    _pickedName->setText(_pickedFileName.value_or(QString()));
    _status->setVisible(!_statusMessage.isEmpty());
    _status->setText(_statusMessage);
    // Success or failure is read from the wording, with case respected. "Failed to parse Excel:
    // ..." turns red and "Success! Imported/Updated 12 items ..." turns green, so a new failure
    // message has to contain "Error" or "Failed" to be shown as one.
    const bool failed = _statusMessage.contains(u"Error") || _statusMessage.contains(u"Failed");
    _status->setProperty("ok", !failed);
    Kit::setTone(_status, failed ? Kit::Tone::Red : Kit::Tone::Green);
    _importButton->setEnabled(!_isProcessing);
    _importButton->setText(_isProcessing
                               ? QString()
                               : Kit::pick(_state, QStringLiteral("Import Menu / استيراد الأصناف"),
                                           QStringLiteral("استيراد البيانات")));
    _spinner->setVisible(_isProcessing);
    _sampleButton->setEnabled(!_isSavingSample);
}

void UploadMenuScreen::_setStatus(const QString& message) {
    _statusMessage = message;
    _refresh();
}

void UploadMenuScreen::_setProcessing(bool processing) {
    _isProcessing = processing;
    _refresh();
}

// Opens the file dialog and returns; the answer arrives in the callback. An error or a cancelled
// dialog leaves an earlier pick in place.
void UploadMenuScreen::_pickExcelFile() {
    OpenFileRequest request;
    request.title = QStringLiteral("Select Excel File / اختر ملف إكسل");
    request.filters = kWorkbooks;
    fileDialogs()->openFile(request, this, [this](const FileChoice& choice) {
        if (!choice.error.isEmpty()) {
            _setStatus(
                QStringLiteral("Error picking file: %1 / فشل في اختيار الملف").arg(choice.error));
            return;
        }
        if (!choice.path || choice.path->isEmpty()) return;  // cancelled
        // The full path is kept for the import and the bare name for display. They are set
        // together here and reset together after a successful import.
        _pickedFilePath = *choice.path;
        _pickedFileName = QFileInfo(*choice.path).fileName();
        // Removes the message of an earlier attempt, and its refresh also brings the new file name
        // onto the page.
        _setStatus({});
    });
}

// The gate in front of _import: it lets one import run at a time and makes sure a file has been
// picked, which _import relies on without checking.
void UploadMenuScreen::_processExcel() {
    if (_isProcessing) return;
    if (!_pickedFilePath) {
        _setStatus(QStringLiteral(
            "Error: Please select an Excel file first / الرجاء اختيار ملف إكسل أولاً"));
        return;
    }
    // Without the deletion the import starts straight away; only the destructive variant asks
    // first.
    if (!clearFirst()) {
        _import();
        return;
    }
    // Emptying the catalogue takes much more than the items with it: say what goes.
    ConfirmDialog::ask(
        this, QStringLiteral("Delete the current menu? / حذف المنيو الحالي؟"),
        QStringLiteral(
            "Every item, category and add-on is deleted before the import, and with the items "
            "their packings, quantity tiers, promotions, purchase lines and wastage entries. "
            "This cannot be undone. / سيتم حذف جميع الأصناف والتصنيفات والإضافات قبل الاستيراد، "
            "ومعها التعبئات وأسعار الكميات والعروض وبنود المشتريات وسجلات الهدر. لا يمكن التراجع "
            "عن ذلك."),
        QStringLiteral("Delete and Import / حذف واستيراد"), QStringLiteral("Cancel / إلغاء"),
        [this] {
            // The dialog closes at once; the page shows the import's progress and outcome.
            _import();
            return QtFuture::makeReadyFuture();
        });
}

// Reads and imports the picked file. It must be called with a path set, since the optional is
// dereferenced at once.
void UploadMenuScreen::_import() {
    const QString path = *_pickedFilePath;
    // Path and choice are copied before the work starts, so ticking the box during the import does
    // not change what the running import does.
    const bool clear = clearFirst();
    _setProcessing(true);
    _setStatus({});
    AppState* state = &_state;
    // The worker only reads the bytes. The continuation has the state as its context, so it runs
    // in the state's thread, and unwrap flattens the nested future into the item count. If reading
    // throws, Qt skips the continuation and the exception goes on to the final future.
    QFuture<int> job = _state.onStoreWorker([path] { return readWorkbookFile(path); })
                           .then(state,
                                 [state, clear](const QByteArray& bytes) {
                                     return state->importMenuExcel(bytes, clear);
                                 })
                           .unwrap();
    onFinished(job, this, [this](QFuture<int> done) {
        try {
            // result() throws the error of whichever step failed, before the pick is reset. A
            // failed import therefore keeps the file selected, and it can be tried again without
            // browsing.
            const QString n = QString::number(done.result());
            _pickedFilePath.reset();
            _pickedFileName.reset();
            // arg replaces both occurrences of %1, so the one count appears in the English and the
            // Arabic half.
            _statusMessage = QStringLiteral(
                                 "Success! Imported/Updated %1 items successfully. / "
                                 "تم استيراد %1 أصناف بنجاح")
                                 .arg(n);
        } catch (const std::exception& e) {
            _statusMessage = QStringLiteral("Failed to parse Excel: %1 / فشل في قراءة ملف الإكسل")
                                 .arg(Kit::errorText(e));
        }
        // Reached after success and failure alike. It frees the button and, through _refresh,
        // shows the message and the picked file as they were set just before.
        _setProcessing(false);
    });
}

// Asks where to save, then fetches the sample from the state and writes it. The bytes are
// requested only once a path is known, so a cancelled dialog costs no work.
void UploadMenuScreen::_downloadSample() {
    if (_isSavingSample) return;
    SaveFileRequest request;
    request.title = QStringLiteral("Save Sample Excel Template");
    request.proposedName = QStringLiteral("sample_menu.xlsx");
    request.filters = kWorkbooks;
    request.requiredSuffix = QStringLiteral("xlsx");
    // Set before the dialog opens, which keeps a second click from opening another. Each way out
    // below has to clear it again, or the button would stay disabled.
    _isSavingSample = true;
    _refresh();
    fileDialogs()->saveFile(request, this, [this](const FileChoice& choice) {
        // Shared by the three failures: the dialog's error, a failed write and an exception from
        // the state. The later callback takes a copy of it, because this scope has ended by then.
        auto fail = [this](const QString& error) {
            _isSavingSample = false;
            _setStatus(
                QStringLiteral("Error saving sample file: %1 / فشل في حفظ الملف").arg(error));
        };
        if (!choice.error.isEmpty()) return fail(choice.error);
        if (!choice.path || choice.path->isEmpty()) {  // cancelled
            _isSavingSample = false;
            _refresh();
            return;
        }
        QString path = *choice.path;
        // Adds the suffix if the chosen name lacks it: "menu" becomes "menu.xlsx", while
        // "MENU.XLSX" stays as it is because case is ignored.
        if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += u".xlsx";
        onFinished(_state.getSampleMenuExcel(), this, [this, path, fail](QFuture<QByteArray> done) {
            try {
                // The write reports a failure as text and success as an empty string, while
                // result() throws, so the two kinds of failure need separate handling.
                if (const QString error = writeFileReplacing(path, done.result());
                    !error.isEmpty()) {
                    return fail(error);
                }
            } catch (const std::exception& e) {
                return fail(Kit::errorText(e));
            }
            // The flag is cleared before the status is set, because the refresh inside _setStatus
            // is what enables the button again.
            _isSavingSample = false;
            _setStatus(QStringLiteral("Sample Excel saved successfully! / تم حفظ النموذج بنجاح"));
        });
    });
}
