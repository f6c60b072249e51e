/*
 * Exercises the printer chooser by clicking real widgets and watching its signals. The texts are
 * checked first, then the dialog alone with and without names, and last the whole path from
 * discovery through the dialog to the caller's callback. Discovery runs asynchronously, so that
 * last test has to wait for the dialog before it can click.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include "state/app_state.h"
#include "support/await.h"
#include "support/print_stand_ins.h"
#include "support/temp_env.h"
#include "widgets/printer_chooser.h"

namespace {

// Returns an optional because the text functions also accept a missing configuration, which gives
// the English texts.
std::optional<AppConfig> inLanguage(const QString& language) {
    AppConfig c;
    c.language = language;
    return c;
}

void clickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    // The row's rectangle is relative to the viewport, so a row scrolled out of sight would put
    // the click outside it.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

}  // namespace

TEST(PrinterChooser, TitlesAndButtonText) {
    EXPECT_EQ(printerChooserTitle(PrinterField::Receipt, std::nullopt), "Select System Printer");
    EXPECT_EQ(printerChooserTitle(PrinterField::Barcode, inLanguage("en")),
              "Select Barcode Printer");
    EXPECT_EQ(printerChooserTitle(PrinterField::Receipt, inLanguage("ar")), "اختر طابعة الفواتير");
    EXPECT_EQ(printerChooserTitle(PrinterField::Barcode, inLanguage("ar")), "اختر طابعة الملصقات");
    EXPECT_EQ(discoverButtonText(inLanguage("ar")), "بحث");
    // A language without its own texts falls back to English.
    EXPECT_EQ(discoverButtonText(inLanguage("fr")), "Discover");
}

TEST(PrinterChooser, TappingANameChoosesItAndClosing) {
    QWidget window;
    window.resize(800, 600);
    window.show();

    auto* chooser = new PrinterChooser(&window, "Select System Printer", {"Zebra", "EPSON TM"});
    QSignalSpy chosen(chooser, &PrinterChooser::printerChosen);
    QSignalSpy finished(chooser, &QDialog::finished);
    chooser->open();
    auto* list = chooser->findChild<QListWidget*>("printerList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), QSize(300, 250));
    ASSERT_EQ(list->count(), 2);
    // Clicking the second row shows that the name comes from the row clicked and not from the
    // first entry. One click both reports the name and finishes the dialog.
    clickRow(list, 1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), "EPSON TM");
    EXPECT_EQ(finished.count(), 1);

    auto* empty = new PrinterChooser(&window, "Select Barcode Printer", {});
    QSignalSpy none(empty, &PrinterChooser::printerChosen);
    empty->open();
    auto* label = empty->findChild<QLabel*>("noPrintersFound");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "No printers found");
    // With no names the message takes the place of the list, so no list widget exists at all.
    EXPECT_EQ(empty->findChild<QListWidget*>(), nullptr);
    auto* close = empty->findChild<QPushButton*>("printerChooserClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close / إغلاق");
    QSignalSpy closed(empty, &QDialog::finished);
    close->click();
    EXPECT_EQ(closed.count(), 1);
    // Closing finishes the dialog without reporting a name.
    EXPECT_EQ(none.count(), 0);
}

TEST(PrinterChooser, DiscoverListsThenFillsOnlyWhatWasChosen) {
    TempEnv env;
    WorkDir dir;
    auto ps = StandInPowerShell::install(1);  // the listing fails
    AppState state;
    state.config = inLanguage("ar");
    QWidget window;
    window.resize(800, 600);
    window.show();

    QStringList filled;
    // The callback holds a reference to the list of names, so that list has to outlive the dialog.
    discoverAndChoosePrinter(&window, state, PrinterField::Barcode,
                             [&](const QString& name) { filled << name; });
    PrinterChooser* chooser = nullptr;
    // The dialog is created once the listing has ended, so the test polls until it exists and is
    // visible.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        chooser = window.findChild<PrinterChooser*>();
        return chooser && chooser->isVisible();
    }));
    EXPECT_EQ(chooser->findChild<QLabel*>("printerChooserTitle")->text(), "اختر طابعة الملصقات");
    auto* list = chooser->findChild<QListWidget*>("printerList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    // The failed listing still offers one entry to choose.
    EXPECT_EQ(list->item(0)->text(), "Default System Printer");
    clickRow(list, 0);
    // Exactly one name arrives, and not before the click.
    EXPECT_EQ(filled, QStringList{"Default System Printer"});
    StandInPowerShell::uninstall();
}
