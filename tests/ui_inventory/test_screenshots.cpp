// The catalogue and wastage screens as a shop sees them, in English and Arabic, wide and
// narrow, saved for a look by eye (build folder, screenshots/).
#include <QTabWidget>

#include "inventory_fixture.h"
#include "screens/inventory/menu_management.h"
#include "screens/inventory/wastage_screen.h"
#include "support/screenshot.h"
#include "widgets/form_dialog.h"

namespace {

// Listeners are told last, when the language and both directions are already set, so the screens
// redraw with the final values. The direction is also set on the application, which widgets
// without one of their own follow.
void setLanguage(AppState& s, QWidget* window, const QString& language) {
    s.config->language = language;
    const Qt::LayoutDirection d = language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
    window->setLayoutDirection(d);
    qApp->setLayoutDirection(d);
    s.notifyListeners();
}

}  // namespace

TEST_F(InventoryTest, ScreenshotsInEnglishAndArabicWideAndNarrow) {
    h().insertWastageLog(WastageLog(1, 2, DateTime::now()));
    // The first entry has no reason and this one has a bilingual one, so both kinds of row appear
    // in the pictures.
    WastageLog reasoned(3, 1.5, DateTime::now().addSecs(-3600));
    reasoned.reason = QStringLiteral("Dented cans / علب متضررة");
    h().insertWastageLog(reasoned);
    reload();
    for (const char* language : {"en", "ar"}) {
        setLanguage(*s, window.get(), QString::fromLatin1(language));
        for (const auto& [width, name] : {std::pair{1280, "wide"}, std::pair{720, "narrow"}}) {
            const QString suffix = QStringLiteral("_%1_%2").arg(language, name);
            MenuManagement* m = showCatalogue(width, 760);
            m->tabs()->setCurrentIndex(1);
            saveScreenshot(window.get(), QStringLiteral("catalogue_items") + suffix);
            m->tabs()->setCurrentIndex(0);
            saveScreenshot(window.get(), QStringLiteral("catalogue_categories") + suffix);
            showWastage(width, 760);
            saveScreenshot(window.get(), QStringLiteral("wastage") + suffix);
        }
        // The inner loop ends on the narrow wastage screen, so the wide catalogue is brought back
        // before the dialog opens.
        MenuManagement* m = showCatalogue(1280, 760);
        m->_showItemDialog(*storedItem(1));
        QDialog* d = waitForDialog("itemDialog");
        ASSERT_NE(d, nullptr);
        saveScreenshot(window.get(), QStringLiteral("catalogue_item_dialog_%1").arg(language), d);
        static_cast<FormDialog*>(d)->cancel();
        ASSERT_TRUE(waitClosed("itemDialog"));
    }
    // The application's direction outlives this test, so it is put back for later tests in the
    // same process.
    setLanguage(*s, window.get(), QStringLiteral("en"));
}
