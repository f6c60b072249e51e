// The catalogue upload page over a real store, with file dialogs that answer fixed paths.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "models/qt_printers.h"
#include "platform/file_dialogs.h"
#include "screens/inventory/upload_menu_screen.h"
#include "services/xlsx/xlsx_reader.h"
#include "services/xlsx/xlsx_writer.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/db_support.h"
#include "support/screenshot.h"
#include "support/temp_env.h"
#include "support/ui_dialogs.h"
#include "support/ui_window.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"

namespace {

const QString kNoFile =
    QStringLiteral("Error: Please select an Excel file first / الرجاء اختيار ملف إكسل أولاً");

// Two writes of one workbook differ in the creation time the package carries, so files are
// compared by what their sheets hold.
QList<XlsxSheet> sheetsOf(const QByteArray& bytes) {
    return XlsxReader(bytes).readAllSheets();
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller cannot
// tell the two apart.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and a failure leaves only this function: the
// calling test goes on, marked as failed. The file is flushed and closed when f goes out of scope.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives each test a fresh environment, state, window and upload page, and works the page through
// its buttons as a user would. A dialog's answer is set before the press that opens it, and
// results arrive later through the event loop, so they are waited for.
class UploadScreenTest : public ::testing::Test {
protected:
    UploadScreenTest() {
        ui::applyTheme();
        await(state.init());
        window.resize(1280, 800);
        screen = new UploadMenuScreen(state, &window);
        // No layout holds the page inside the window, so it is sized by hand.
        screen->resize(window.size());
        window.show();
    }
    // The page goes first, while the window and the state it works on still exist. Deleting it
    // also takes it off its parent window, so it is not deleted twice, and a null pointer, as the
    // last test leaves, does nothing.
    ~UploadScreenTest() override { delete screen; }

    // Searches all levels below the page by object name and gives null when nothing fits. The
    // helpers below use the result directly, so the names must match those the page sets.
    template <class T = QWidget>
    T* find(const QString& name) {
        return screen->findChild<T*>(name);
    }
    // An empty string stands for a hidden label. isVisible() is also false while a parent is
    // hidden, so the window must be shown for this to work.
    QString status() {
        QLabel* l = find<QLabel>("uploadStatus");
        return l->isVisible() ? l->text() : QString();
    }
    // A property that was never set also reads as false and so as red; the answer means something
    // only while a status is shown.
    bool statusIsRed() { return !find<QLabel>("uploadStatus")->property("ok").toBool(); }
    void press(const QString& button) {
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
    }
    // Presses Import and waits until the import has ended.
    void importNow() {
        press("uploadImportButton");
        // This also returns at once when no import has started, for example because a question is
        // open, so tests that expect a question press the button themselves.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isProcessing(); }, 20000));
    }
    // Picks `path` through the open-file dialog.
    void pick(const QString& path) {
        // The answer must be in place before the press, since the press opens the dialog; the path
        // reaches the page later.
        dialogs->answer(path);
        press("uploadBrowseButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->pickedFilePath() == path; }));
    }
    // Each call writes to the same path, replacing the file there. The workbook holds three items,
    // which the counts in the tests rely on.
    QString sample() {
        const QString path = env.file("sample_menu.xlsx");
        writeAll(path, await(state.getSampleMenuExcel()));
        return path;
    }
    int count(const QString& table) {
        return rowCount(*DatabaseHelper::instance().database(), table);
    }

    TempEnv env;
    ui::FixedFileDialogsScope fileDialogs;
    // Refers into the member above, so it must be declared after it. Members are built from top to
    // bottom and destroyed in reverse, so env is there before the state and outlives it.
    std::shared_ptr<FixedFileDialogs>& dialogs = fileDialogs.dialogs;
    AppState state;
    QWidget window;
    UploadMenuScreen* screen = nullptr;
};

}  // namespace

TEST_F(UploadScreenTest, ImportsThePickedWorkbookAndForgetsIt) {
    // Nothing picked: a red request for a file, no spinner.
    press("uploadImportButton");
    EXPECT_EQ(status(), kNoFile);
    EXPECT_TRUE(statusIsRed());
    EXPECT_FALSE(screen->isProcessing());
    EXPECT_FALSE(find("uploadFileName")->isVisible());

    const int itemsBefore = count("items");
    pick(sample());
    EXPECT_EQ(dialogs->openRequests.size(), 1);
    EXPECT_EQ(dialogs->openRequests.front().filters.front().extensions, QStringList({"xlsx"}));
    EXPECT_TRUE(find("uploadFileName")->isVisible());

    press("uploadImportButton");
    // The click itself sets the processing state, so it can be checked without a wait; the end is
    // seen only once events run.
    EXPECT_TRUE(screen->isProcessing());
    EXPECT_FALSE(find<QPushButton>("uploadImportButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("uploadImportButton")->text().isEmpty());  // the spinner shows
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isProcessing(); }, 20000));
    EXPECT_EQ(status(),
              "Success! Imported/Updated 3 items successfully. / تم استيراد 3 أصناف بنجاح");
    EXPECT_FALSE(statusIsRed());
    EXPECT_EQ(count("items"), itemsBefore + 3);
    // Success drops the picked path, which is why the next press asks for a file again.
    EXPECT_FALSE(screen->pickedFilePath().has_value());
    EXPECT_TRUE(find<QPushButton>("uploadImportButton")->isEnabled());
    saveScreenshot(&window, "upload_menu_en");

    // Pressing Import again at once asks for a file.
    press("uploadImportButton");
    EXPECT_EQ(status(), kNoFile);
}

TEST_F(UploadScreenTest, FailuresKeepThePickedFileAndChangeNothing) {
    // A picture of the store before the failures; each comparison with it below shows that a
    // refused file left no trace.
    const QStringList before = storeSnapshot(*DatabaseHelper::instance().database());

    const QString gone = sample();
    pick(gone);
    // The file vanishes between picking and importing, so the page holds a path that no longer
    // leads anywhere.
    QFile::remove(gone);
    importNow();
    EXPECT_EQ(status(),
              "Failed to parse Excel: Selected file does not exist / الملف المختار غير "
              "موجود / فشل في قراءة ملف الإكسل");
    EXPECT_TRUE(statusIsRed());
    EXPECT_EQ(screen->pickedFilePath(), gone);

    const QString text = env.file("prices.xlsx");
    writeAll(text, "Barcode,Price\n100001,9\n");
    pick(text);
    // With the switch on, the comparison of the store below also shows that an unreadable file is
    // refused before anything is emptied.
    find<QCheckBox>("uploadClearFirst")->setChecked(true);
    press("uploadImportButton");
    auto* confirm = window.findChild<ConfirmDialog*>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status().isEmpty() && !screen->isProcessing(); }));
    EXPECT_EQ(status(),
              "Failed to parse Excel: The file is not an Excel workbook (.xlsx). / فشل "
              "في قراءة ملف الإكسل");
    EXPECT_EQ(screen->pickedFilePath(), text);
    EXPECT_EQ(storeSnapshot(*DatabaseHelper::instance().database()), before);

    // A file too large for a workbook is refused before it is read (a sparse file here).
    const QString huge = env.file("huge.xlsx");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize() extends the file without writing its content, to 67,108,865 bytes, one more
        // than 64 MiB. The block closes it before it is picked.
        ASSERT_TRUE(f.resize(64ll * 1024 * 1024 + 1));
    }
    pick(huge);
    // importNow() answers no question, so the switch has to be off again.
    find<QCheckBox>("uploadClearFirst")->setChecked(false);
    importNow();
    EXPECT_EQ(status(),
              "Failed to parse Excel: The file is larger than 64 MiB, too large for a "
              "workbook of this kind. / فشل في قراءة ملف الإكسل");
    EXPECT_EQ(storeSnapshot(*DatabaseHelper::instance().database()), before);

    // A dialog that cannot be shown says so.
    dialogs->answerError("no display");
    press("uploadBrowseButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().startsWith("Error picking"); }));
    EXPECT_EQ(status(), "Error picking file: no display / فشل في اختيار الملف");
}

TEST_F(UploadScreenTest, EmptyingFirstAsksNamingWhatGoes) {
    pick(sample());
    find<QCheckBox>("uploadClearFirst")->setChecked(true);

    // Cancelled: nothing happens, the switch keeps its value.
    press("uploadImportButton");
    auto* confirm = window.findChild<ConfirmDialog*>();
    ASSERT_NE(confirm, nullptr);
    // Joins the texts of all labels in the dialog, so the checks below do not depend on which
    // label holds which word.
    const QString question = confirm->findChildren<QLabel*>().isEmpty() ? QString() : [&] {
        QStringList texts;
        for (QLabel* l : confirm->findChildren<QLabel*>()) texts << l->text();
        return texts.join(u'\n');
    }();
    for (const char* what :
         {"packings", "quantity tiers", "promotions", "purchase lines", "wastage"}) {
        EXPECT_TRUE(question.contains(QString::fromLatin1(what))) << what;
    }
    // The card grows with its wrapped text instead of cutting it short.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(confirm));
    auto* body = confirm->findChild<QLabel*>("confirmText");
    ASSERT_NE(body, nullptr);
    // heightForWidth() is the height the wrapped text needs at the label's present width; anything
    // less would hide lines.
    EXPECT_GE(body->height(), body->heightForWidth(body->width()));
    confirm->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<ConfirmDialog*>() == nullptr; }));
    EXPECT_FALSE(screen->isProcessing());
    EXPECT_TRUE(status().isEmpty());
    // The store starts with 11 items, and cancelling leaves them all.
    EXPECT_EQ(count("items"), 11);

    press("uploadImportButton");
    confirm = window.findChild<ConfirmDialog*>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<ConfirmDialog*>() == nullptr; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().startsWith("Success"); }, 20000));
    // The 11 old items are gone and the sample's three remain; without emptying first there would
    // be 14.
    EXPECT_EQ(count("items"), 3);
    EXPECT_TRUE(screen->clearFirst());
}

TEST_F(UploadScreenTest, SavesTheSampleWhereTheUserChooses) {
    press("uploadSampleButton");  // cancelled: nothing
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return find<QPushButton>("uploadSampleButton")->isEnabled(); }));
    // The request is recorded even when the dialog is cancelled, so what the page asked for can be
    // checked here.
    ASSERT_EQ(dialogs->saveRequests.size(), 1);
    const SaveFileRequest& asked = dialogs->saveRequests.front();
    EXPECT_EQ(asked.title, "Save Sample Excel Template");
    EXPECT_EQ(asked.proposedName, "sample_menu.xlsx");
    EXPECT_EQ(asked.requiredSuffix, "xlsx");
    EXPECT_EQ(asked.filters.front().extensions, QStringList({"xlsx"}));
    EXPECT_TRUE(status().isEmpty());

    // A name without a suffix gets ".xlsx", while ".XLSX" in capitals counts as the suffix and is
    // kept as typed.
    struct Case {
        QString chosen;
        QString written;
    } cases[] = {
        {env.file("menu"), env.file("menu.xlsx")},
        {env.file("MENU2.XLSX"), env.file("MENU2.XLSX")},
    };
    // The first case writes to this path, so the comparison of sheets also shows that the old
    // content is replaced.
    writeAll(env.file("menu.xlsx"), "an older file");
    for (const Case& c : cases) {
        dialogs->answer(c.chosen);
        press("uploadSampleButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return status().startsWith("Sample"); }));
        EXPECT_EQ(status(), "Sample Excel saved successfully! / تم حفظ النموذج بنجاح");
        const QList<XlsxSheet> written = sheetsOf(readAll(c.written));
        const QList<XlsxSheet> sample = sheetsOf(await(state.getSampleMenuExcel()));
        ASSERT_EQ(written.size(), sample.size()) << c.written.toStdString();
        for (qsizetype i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].name, sample[i].name);
            EXPECT_EQ(written[i].rows, sample[i].rows) << written[i].name.toStdString();
        }
        EXPECT_FALSE(QFile::exists(c.chosen + ".xlsx.xlsx"));
        // Without this, the wait of the next case would be met at once by the old "Sample"
        // message.
        press("uploadImportButton");  // clears the status for the next case
    }

    dialogs->answer(env.file("no/such/folder/menu.xlsx"));
    press("uploadSampleButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().startsWith("Error saving"); }));
    // The middle of the message is left open, so only its start and its Arabic end are checked.
    EXPECT_TRUE(status().endsWith(" / فشل في حفظ الملف"));
    EXPECT_TRUE(statusIsRed());
}

TEST_F(UploadScreenTest, TheArabicPageKeepsTheBilingualMessages) {
    AppConfig c = *state.config;
    c.language = "ar";
    state.config = c;
    window.setLayoutDirection(Qt::RightToLeft);  // as the window does before its screens redraw
    state.notifyListeners();
    EXPECT_EQ(find<QLabel>("uploadTitle")->text(), "استيراد الأصناف من إكسل");
    EXPECT_EQ(find<QPushButton>("uploadBrowseButton")->text(), "اختر الملف من جهازك");
    EXPECT_EQ(find<QCheckBox>("uploadClearFirst")->text(),
              "حذف قائمة الطعام الحالية بالكامل قبل الاستيراد");
    EXPECT_TRUE(
        find<QLabel>("uploadFormatText")->text().startsWith("الأعمدة بالترتيب (أو بالاسم):"));
    press("uploadImportButton");
    // The same constant as on the English page: status messages hold both languages, while titles
    // and buttons follow the setting.
    EXPECT_EQ(status(), kNoFile);
    pick(sample());
    importNow();
    EXPECT_EQ(status(),
              "Success! Imported/Updated 3 items successfully. / تم استيراد 3 أصناف بنجاح");
    saveScreenshot(&window, "upload_menu_ar");
}

TEST_F(UploadScreenTest, AnImportOutlivesItsPage) {
    pick(sample());
    const int itemsBefore = count("items");
    press("uploadImportButton");
    ASSERT_TRUE(screen->isProcessing());
    delete screen;  // the page closes while the import runs
    // Null keeps the fixture's destructor from deleting the page a second time.
    screen = nullptr;
    // With no page left to ask, the growing item count is the sign that the import went on to its
    // end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("items") == itemsBefore + 3; }, 20000));
    // Running events here lets that happen while the state still exists, so a call into the
    // deleted page would fall within this test.
    pumpEvents(50);  // the late result arrives and is dropped
}
