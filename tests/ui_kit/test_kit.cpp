// The back-office widget kit: colours, number fields, the write button, the confirmation,
// the date field, the bilingual label, the two-section frame and the list dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "models/app_error.h"
#include "state/app_state.h"
#include "support/temp_env.h"
#include "support/ui_input.h"
#include "support/ui_window.h"
#include "widgets/app_typeahead.h"
#include "widgets/bilingual_label.h"
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/date_pickers.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/hex_color.h"
#include "widgets/theme.h"
#include "widgets/two_section_layout.h"

namespace {

using ui::click;
using ui::visible;

// A window for widgets that open dialogs over it.
struct Window {
    // The constructor returns only after the window system has exposed the window or the wait has
    // timed out, so a dialog opened next finds a parent with a real size and position. EXPECT is
    // used because the ASSERT macros return from the function and cannot stand in a constructor.
    Window() {
        w.resize(900, 600);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    QWidget w;
};

}  // namespace

TEST(HexColor, ReadsStoredColourTexts) {
    // Six digits get an opaque alpha, so "3498db" becomes 0xFF3498DB. Other lengths are taken as
    // the number they spell: "FFF" is 0x00000FFF, blue-green with alpha 0, not white. One hash is
    // tolerated in front or behind, while two hashes, a space or a sign lead to the grey fallback
    // 0xFF7F8C8D.
    const struct {
        const char* text;
        QRgb rgba;
    } cases[] = {
        {"3498db", 0xFF3498DB},
        {"#3498db", 0xFF3498DB},
        {"E74C3C#", 0xFFE74C3C},
        {"803498DB", 0x803498DB},
        {"#80FF0000", 0x80FF0000},
        {"FFF", 0x00000FFF},
        {"zzzzzz", 0xFF7F8C8D},
        {"", 0xFF7F8C8D},
        {"#", 0xFF7F8C8D},
        {"##E74C3C", 0xFF7F8C8D},
        {"12 456", 0xFF7F8C8D},
        {"-1", 0xFF7F8C8D},
        // Longer numbers keep their low 32 bits.
        {"123456789", 0x23456789},
        {"#1FF3498DB", 0xFF3498DB},
        {"ABCDEF0123456789ABCDEF01", 0xABCDEF01},
    };
    // The loop uses EXPECT and prints the text, so one wrong case is named and the remaining ones
    // are still checked.
    for (const auto& c : cases) {
        EXPECT_EQ(HexColor::fromHex(QString::fromLatin1(c.text)).rgba(), c.rgba) << c.text;
    }
}

TEST(NumberInput, ReadsDotDecimalsAndRefusesWhatIsNoNumber) {
    // An empty optional means "no number" and differs from zero. A number followed by letters is
    // refused whole, so "12abc" does not read as 12, and 1e400 is refused because it is beyond the
    // range of a double.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5},          {"  7 ", 7.0},           {"+3", 3.0},
        {"-2.25", -2.25},        {"1e3", 1000.0},         {".5", 0.5},
        {"", std::nullopt},      {"   ", std::nullopt},   {"abc", std::nullopt},
        {"12abc", std::nullopt}, {"1,5", std::nullopt},   {"1,000", std::nullopt},
        {"inf", std::nullopt},   {"-inf", std::nullopt},  {"INF", std::nullopt},
        {"nan", std::nullopt},   {"1e400", std::nullopt},
    };
    // The user's locale does not change the decimal point.
    const QLocale before;
    // In German the comma is the decimal sign, so a reader that used the default locale would
    // accept "1,5". The table expects it to be refused and "12.5" to be read as 12.5 under this
    // setting.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto& c : cases) {
        EXPECT_EQ(readNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    // The default locale belongs to the whole process, so it has to go back before later tests
    // run. The loop above uses EXPECT, which does not return early, so a failed case still reaches
    // this line.
    QLocale::setDefault(before);
    // The fallback stands in for any text that readNumber refuses, "nan" here. The next line shows
    // that a readable number wins over it, even with a blank in front.
    EXPECT_EQ(readNumberOr(QStringLiteral("nan"), 1.0), 1.0);
    EXPECT_EQ(readNumberOr(QStringLiteral(" 4.5"), 1.0), 4.5);
}

TEST(NumberInput, FieldsShowThePlainFormAndKeepWhatWasTyped) {
    NumberField f(QStringLiteral("Price (AED) *"), QStringLiteral("price"));
    EXPECT_EQ(f.caption()->text(), "Price (AED) *");
    EXPECT_EQ(f.edit()->objectName(), "price");
    // A whole number keeps one decimal place, so 12.0 is shown as "12.0" and not as "12".
    f.setValue(12.0);
    EXPECT_EQ(f.text(), "12.0");
    f.setValue(2.5);
    EXPECT_EQ(f.value(), 2.5);
    // Setting no value empties the field, which also clears the way for the typing below: the text
    // read back is then just the two typed characters.
    f.setValue(std::nullopt);
    EXPECT_TRUE(f.text().isEmpty());
    // The field does not block or correct bad input while it is typed. "1x" stays visible for the
    // user to mend, value() reports no number, and valueOr() gives its fallback instead of the
    // leading 1.
    QTest::keyClicks(f.edit(), QStringLiteral("1x"));
    EXPECT_EQ(f.text(), "1x");
    EXPECT_EQ(f.value(), std::nullopt);
    EXPECT_EQ(f.valueOr(0.0), 0.0);
}

TEST(BusyButton, OnePressStartsOneWriteUntilItEnds) {
    BusyButton b(QStringLiteral("Save"), Kit::ButtonVariant::Primary, QStringLiteral("save"));
    b.show();
    int started = 0;
    // The promise stands for the write. The test decides when it ends, so the busy phase can be
    // examined for as long as needed.
    QPromise<void> promise;
    b.setAction([&] {
        ++started;
        promise.start();
        return promise.future();
    });
    // The spy exists before the first press, so an idle signal cannot slip by before the wait
    // further down starts looking for it.
    QSignalSpy idle(&b, &BusyButton::idle);
    click(&b);
    // The second press and the click() call after it arrive while the first write is still open.
    // Neither may reach the action, which would start the same promise again and raise the count
    // above 1.
    click(&b);
    b.click();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(b.isBusy());
    EXPECT_FALSE(b.isEnabled());
    promise.finish();
    // The end of a future may reach the button through the event loop, so the test waits for the
    // idle signal before it looks at the button's state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !idle.isEmpty(); }, 5000));
    EXPECT_FALSE(b.isBusy());
    EXPECT_TRUE(b.isEnabled());
    EXPECT_EQ(b.property("variant").toString(), "primary");

    // A refusal returns a finished future: the button stays ready.
    b.setAction([&] {
        ++started;
        return QFuture<void>();
    });
    click(&b);
    click(&b);
    // One start came from the write above and two from the refusals. Had the first refusal left
    // the button busy, the second press would have been lost and the count would be 2.
    EXPECT_EQ(started, 3);
    EXPECT_TRUE(b.isEnabled());
}

TEST(BusyButton, AFailedWriteFreesTheButtonToo) {
    BusyButton b(QStringLiteral("Add"), Kit::ButtonVariant::Primary);
    QPromise<void> promise;
    b.setAction([&] {
        promise.start();
        return promise.future();
    });
    b.click();
    EXPECT_FALSE(b.isEnabled());
    // The exception has to be stored before finish(), because a finished promise takes no further
    // result. The future then ends as failed, and the button must become ready again without the
    // error leaving it.
    promise.setException(std::make_exception_ptr(AppError(QStringLiteral("refused"))));
    promise.finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.isEnabled(); }, 5000));
}

TEST(ConfirmDialog, ShowsAFailureAndClosesOnSuccess) {
    Window win;
    int runs = 0;
    bool fail = true;
    // A QPromise that has finished cannot be started again, so each run of the action makes a new
    // one. The pointer is kept outside the action so the test can end the run that is currently
    // open.
    std::unique_ptr<QPromise<void>> promise;
    // The QPointer turns null when the dialog is destroyed. That is how the test tells a closed
    // dialog from a hidden one, without touching freed memory.
    QPointer<ConfirmDialog> d = ConfirmDialog::ask(
        &win.w, QStringLiteral("Delete item?"), QStringLiteral("Its packings go with it."),
        QStringLiteral("Delete"), QStringLiteral("Cancel"), [&] {
            ++runs;
            promise = std::make_unique<QPromise<void>>();
            promise->start();
            return promise->future();
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return d && d->isVisible(); }, 5000));
    QSignalSpy done(d.data(), &ConfirmDialog::done);
    click(d->confirmButton());
    click(d->confirmButton());  // busy: ignored
    EXPECT_EQ(runs, 1);
    d->reject();  // nor can it be closed while the action runs
    EXPECT_TRUE(d->isVisible());
    promise->setException(std::make_exception_ptr(AppError(QStringLiteral("FOREIGN KEY"))));
    promise->finish();
    // The failure travels through the future, so the error text may appear later than finish().
    // The text shown is the AppError's own message, and a failed run neither closes the dialog nor
    // emits done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->errorText().isEmpty(); }, 5000));
    EXPECT_EQ(d->errorText(), "FOREIGN KEY");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(done.isEmpty());

    fail = false;
    // The second press works only because the failed run has released the confirm button. The old
    // error text must be gone as soon as the new run starts, which is checked while that run's
    // promise is still open.
    click(d->confirmButton());
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(d->errorText().isEmpty());
    promise->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d; }, 5000));
    // The spy is an object of its own, so its record can be read after the dialog is gone. The
    // count covers both runs: nothing for the failure, one signal for the success.
    EXPECT_EQ(done.size(), 1);
    EXPECT_FALSE(fail);
}

TEST(ConfirmDialog, CancelRunsNothing) {
    Window win;
    int runs = 0;
    QPointer<ConfirmDialog> d =
        ConfirmDialog::ask(&win.w, QStringLiteral("Delete?"), QString(), QStringLiteral("Delete"),
                           QStringLiteral("Cancel"), [&] {
                               ++runs;
                               return QFuture<void>();
                           });
    ASSERT_TRUE(QTest::qWaitFor([&] { return d && d->isVisible(); }, 5000));
    // The cancel button is looked up by its object name, so the test does not depend on the
    // caption. The name is therefore part of what the dialog must keep.
    click(visible<QPushButton>(d, QStringLiteral("confirmCancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d; }, 5000));
    EXPECT_EQ(runs, 0);
}

// A dialog that keeps a short list writes through buttons of its own: its foot is the cancel
// button alone, it stays open while such a write runs, a failure shows in its line, and one not
// dismissible closes by its cancel button only.
TEST(FormDialog, AListDialogWritesThroughItsOwnButtons) {
    Window win;
    QPointer<FormDialog> d =
        new FormDialog(&win.w, QStringLiteral("Packings"), QString(), QStringLiteral("Close"), {});
    auto* add =
        new BusyButton(QStringLiteral("Add"), Kit::ButtonVariant::Primary, QStringLiteral("add"));
    d->body()->addWidget(add);
    // This ties closing the dialog to the state of a button it did not create. Without it the
    // dialog would know nothing of the write behind "Add" and could not refuse to close.
    d->holdOpenWhile(add);
    std::unique_ptr<QPromise<void>> promise;
    int added = 0;
    add->setAction([&]() -> QFuture<void> {
        promise = std::make_unique<QPromise<void>>();
        promise->start();
        // The same future serves two listeners: showOutcome puts a failure in the dialog's line or
        // runs the callback on success, and the button uses the returned one to know when it is
        // free. The counter therefore rises for successful writes only.
        d->showOutcome(promise->future(), [&] { ++added; });
        return promise->future();
    });
    d->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->isVisible(); }, 5000));
    EXPECT_FALSE(d->confirmButton()->isVisible());
    EXPECT_TRUE(d->cancelButton()->isVisible());

    click(add);
    // Both ways out are tried while the promise is open, the general reject() and the dialog's own
    // cancel(). Each has to be refused.
    d->reject();
    d->cancel();
    EXPECT_TRUE(d->isVisible()) << "closed while its write runs";
    promise->setException(std::make_exception_ptr(AppError(QStringLiteral("UNIQUE barcode"))));
    promise->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->errorText().isEmpty(); }, 5000));
    EXPECT_EQ(d->errorText(), "UNIQUE barcode");
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(d->isVisible());

    // The error text and the button's release both follow from the same future, but the test does
    // not rely on their order. A press on a button still busy would be dropped, and the finish()
    // below would then act on the old promise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isEnabled(); }, 5000));
    click(add);
    promise->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return added == 1; }, 5000));
    EXPECT_TRUE(d->isVisible()) << "a list dialog stays open after its own write";
    // The write has succeeded, yet the button may still be busy for a moment. Waiting here keeps
    // the hold on the dialog from being mistaken for the effect of setDismissible below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isEnabled(); }, 5000));

    d->setDismissible(false);
    d->reject();  // Escape, a click beside the card
    EXPECT_TRUE(d->isVisible());
    click(d->cancelButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d; }, 5000));
}

TEST(DateField, OnlyAPickedDayChangesIt) {
    Window win;
    auto* field = new DateField(QStringLiteral("Wastage Date *"), QStringLiteral("date"), &win.w);
    field->show();
    field->setDate(QDate(2024, 3, 9));
    EXPECT_EQ(field->button()->text(), "2024-03-09");
    // The spy is attached after setDate, so what it records comes from the picker steps that
    // follow and not from the value set by code.
    QSignalSpy picked(field, &DateField::picked);

    click(field->button());
    // pickerCalendar() is null while no picker is open, so the test uses it both to see the popup
    // appear and to see it go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->pickerCalendar() != nullptr; }, 5000));
    QCalendarWidget* calendar = field->pickerCalendar();
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 9));
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    // A day selected in the calendar is just a draft until it is confirmed. After cancelling, the
    // field must still hold 2024-03-09 and must not have reported a pick.
    calendar->setSelectedDate(QDate(2024, 2, 1));
    click(visible<QPushButton>(&win.w, QStringLiteral("datePickerCancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->pickerCalendar() == nullptr; }, 5000));
    EXPECT_EQ(field->date(), QDate(2024, 3, 9));
    EXPECT_TRUE(picked.isEmpty());

    field->openPicker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->pickerCalendar() != nullptr; }, 5000));
    // The calendar is fetched anew, since the pointer from the first popup is no longer valid once
    // that popup has closed.
    field->pickerCalendar()->setSelectedDate(QDate(2024, 2, 1));
    click(visible<QPushButton>(&win.w, QStringLiteral("datePickerOk")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picked.isEmpty(); }, 5000));
    // The first call of first() gives the first signal, the second its first argument: the picked
    // day travels with the signal, so a listener need not ask the field for it.
    EXPECT_EQ(picked.first().first().toDate(), QDate(2024, 2, 1));
    EXPECT_EQ(field->date(), QDate(2024, 2, 1));
    EXPECT_EQ(field->button()->text(), "2024-02-01");
}

TEST(BilingualLabel, FollowsTheConfiguredLanguage) {
    // The environment is declared before the state, so it is destroyed after it and is still there
    // for as long as the state and the label live.
    TempEnv env;
    AppState state;
    BilingualLabel label(state, QStringLiteral("Record Waste"), QStringLiteral("تسجيل تالف"));
    EXPECT_EQ(label.text(), "Record Waste");  // no configuration yet: English
    state.config = AppConfig();
    state.config->language = QStringLiteral("ar");
    // Writing to the configuration is a plain assignment. The label hears of the change through
    // notifyListeners(), so the call has to follow each new language.
    state.notifyListeners();
    EXPECT_EQ(label.text(), "تسجيل تالف");
    state.config->language = QStringLiteral("en");
    state.notifyListeners();
    EXPECT_EQ(label.text(), "Record Waste");
}

TEST(TwoSectionLayout, SideBySideAbove750ElseTabsKeepingWhatWasTyped) {
    auto* form = new QLineEdit;
    form->setObjectName(QStringLiteral("qty"));
    auto* log = new QWidget;
    TwoSectionLayout frame(form, log, 5, 6);
    frame.setTabTitles(QStringLiteral("Record Waste"), QStringLiteral("Wastage Logs"));
    // The two sizes used here sit on either side of the limit: 751 is the first width with both
    // sections side by side, and 750 below already gives tabs.
    frame.resize(751, 500);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_TRUE(frame.isSideBySide());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(log->isVisible());
    // Five parts to six.
    EXPECT_NEAR(double(form->width()) / log->width(), 5.0 / 6.0, 0.05);
    QTest::keyClicks(form, QStringLiteral("2.5"));

    frame.resize(750, 500);
    // A zero wait runs the events already queued, so a layout change posted by the resize is done
    // before the test looks.
    QTest::qWait(0);
    EXPECT_FALSE(frame.isSideBySide());
    ASSERT_EQ(frame.tabs()->count(), 2);
    EXPECT_EQ(frame.tabs()->tabText(0), "Record Waste");
    EXPECT_EQ(frame.tabs()->tabText(1), "Wastage Logs");
    // The tab page is the very same widget that stood in the side-by-side layout. Because it is
    // moved and not rebuilt, the typed "2.5" survives the change.
    EXPECT_EQ(frame.tabs()->widget(0), form);
    EXPECT_EQ(form->text(), "2.5");

    frame.resize(1000, 500);
    QTest::qWait(0);
    EXPECT_TRUE(frame.isSideBySide());
    EXPECT_EQ(frame.tabs()->count(), 0);
    // A tab widget hides the pages that are not current, so the second section was hidden a moment
    // ago. Moving it back into the row is not enough; it has to be shown again as well.
    EXPECT_TRUE(form->isVisible() && log->isVisible());
}

TEST(Kit, StylesComeFromTheThemeByProperty) {
    ui::applyTheme();
    QWidget host;
    auto* danger = Kit::button(QStringLiteral("Delete & go"), Kit::ButtonVariant::Danger,
                               QStringLiteral("del"), &host);
    auto* error = Kit::label(QStringLiteral("Refused"), Kit::TextRole::Error, {}, &host);
    // Qt applies the style sheet to a widget's palette when the widget is polished, at the latest
    // on showing. The colours below are therefore read after this line.
    host.show();
    // Qt takes a single ampersand in a button's text as the mark of a shortcut letter and does not
    // draw it. Doubling it makes the caption read "Delete & go".
    EXPECT_EQ(danger->text(), "Delete && go");  // no mnemonic
    EXPECT_TRUE(danger->styleSheet().isEmpty());
    EXPECT_TRUE(error->styleSheet().isEmpty());
    // The theme's rule for the property paints them.
    EXPECT_EQ(danger->palette().color(QPalette::Button).rgb(), Theme::error().rgb());
    EXPECT_EQ(error->palette().color(QPalette::WindowText).rgb(), Theme::error().rgb());
}

namespace {

// Where each of the seven day columns of `calendar` lies, in the coordinates of `card`.
QList<QRect> dayColumnsIn(QCalendarWidget* calendar, QWidget* card) {
    auto* days = calendar->findChild<QTableView*>();
    QList<QRect> out;
    // Without a table the list stays empty, and the caller's check for seven columns reports it
    // instead of a crash here.
    if (!days) return out;
    for (int c = 0; c < days->model()->columnCount(); ++c) {
        // Row 0 of the calendar's table holds the day names, so row 1 is the first week. A column
        // of week numbers would count as an eighth column and fail the caller's check.
        const QRect cell = days->visualRect(days->model()->index(1, c));
        // visualRect answers in the coordinates of the viewport, already mirrored when the
        // direction is right to left. Only the corner needs mapping, and the card must be an
        // ancestor of the viewport for mapTo to work.
        out << QRect(days->viewport()->mapTo(card, cell.topLeft()), cell.size());
    }
    return out;
}

}  // namespace

// Every calendar shows its whole week: the seven day columns lie inside the calendar's view and
// the popup's card, in both directions, for the one-day picker and the range picker.
TEST(DatePickers, ShowTheSevenDayColumnsInsideTheirPopup) {
    ui::applyTheme();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        Window win;
        // The direction is set before any picker is opened, so the popups are built and laid out
        // in it from the start.
        win.w.setLayoutDirection(direction);
        QList<QPointer<CardDialog>> pickers = {
            pickDay(&win.w, QDate(2024, 3, 9), QDate(2000, 1, 1), QDate(2100, 1, 1), nullptr),
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return pickers.first()->isVisible(); }, 5000));
        // Round 0 examines the one-day picker with its single calendar. At its end the range
        // picker with two calendars is appended, so last() names the new dialog in round 1.
        for (int round = 0; round < 2; ++round) {
            CardDialog* d = pickers.last();
            QTest::qWait(0);
            const QList<QCalendarWidget*> calendars = d->findChildren<QCalendarWidget*>();
            ASSERT_EQ(calendars.size(), round == 0 ? 1 : 2);
            for (QCalendarWidget* calendar : calendars) {
                SCOPED_TRACE(calendar->objectName().toStdString());
                const QList<QRect> columns = dayColumnsIn(calendar, d->card());
                ASSERT_EQ(columns.size(), 7);
                auto* days = calendar->findChild<QTableView*>();
                // This is the part of the table that can really be seen, in the same coordinates
                // as the columns. A last column pushed beyond it would be cut off even though it
                // still lies inside the card.
                const QRect view(days->viewport()->mapTo(d->card(), QPoint(0, 0)),
                                 days->viewport()->size());
                for (int c = 0; c < 7; ++c) {
                    EXPECT_TRUE(view.contains(columns.at(c)))
                        << "column " << c << " " << columns.at(c).x() << "+"
                        << columns.at(c).width() << " in " << view.x() << "+" << view.width();
                    EXPECT_TRUE(d->card()->rect().contains(columns.at(c))) << "column " << c;
                    // Being inside is not enough, since columns squeezed to a sliver would pass
                    // that too. The minimum width keeps the day numbers legible.
                    EXPECT_GE(columns.at(c).width(), 24) << "column " << c;
                }
                const QRect whole(calendar->mapTo(d->card(), QPoint(0, 0)), calendar->size());
                EXPECT_TRUE(d->card()->rect().contains(whole));
            }
            d->reject();
            // The dialog has to be destroyed before the next round, so the range picker opens over
            // a window with no other popup on it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !pickers.last(); }, 5000));
            if (round == 0) {
                pickers << pickDateRange(&win.w, QDate(2024, 3, 1), QDate(2024, 3, 9), nullptr);
                ASSERT_TRUE(QTest::qWaitFor([&] { return pickers.last()->isVisible(); }, 5000));
            }
        }
    }
}

// A pick-list opens as wide as its field and inside the window: below a field near the top,
// above one near the bottom, in both directions; a choice closes it.
TEST(AppTypeAheadField, OpensInsideTheWindowAsWideAsItsField) {
    ui::applyTheme();
    QStringList names;
    for (int i = 0; i < 40; ++i) names << QStringLiteral("Account %1").arg(i);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        Window win;
        win.w.setLayoutDirection(direction);
        auto* column = new QVBoxLayout(&win.w);
        QList<AppTypeAheadField<QString>*> fields;
        for (int i = 0; i < 2; ++i) {
            fields << new AppTypeAheadField<QString>(
                names, QStringLiteral("Account"), [](const QString& s) { return s; }, nullptr);
        }
        // The stretch between the two fields pushes one to the top of the window and the other to
        // the bottom, which gives one case with room below and one with room above.
        column->addWidget(fields.at(0));
        column->addStretch();
        column->addWidget(fields.at(1));
        // The window is already visible, and a layout shows widgets added to a visible parent
        // through a queued call. Running the queue once makes the fields visible and gives them
        // their final positions.
        QTest::qWait(0);
        const QRect inside(win.w.mapToGlobal(QPoint(0, 0)), win.w.size());
        for (int i = 0; i < 2; ++i) {
            AppTypeAheadField<QString>* f = fields.at(i);
            f->lineEdit()->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return f->isListOpen(); }, 2000)) << i;
            QWidget* panel = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // The list is a top-level window, so it is not found among the field's children.
                // Checking for visibility picks the open panel should another one of the same name
                // exist.
                if (w->objectName() == u"TypeAheadPanel" && w->isVisible()) panel = w;
            }
            ASSERT_NE(panel, nullptr);
            const QRect list = panel->geometry();
            QWidget* box = f->lineEdit()->parentWidget();
            // The frame around the line edit counts as the field, not the bare edit. It is mapped
            // to screen coordinates because the geometry of a top-level panel is given in those.
            const QRect field(box->mapToGlobal(QPoint(0, 0)), box->size());
            EXPECT_TRUE(inside.contains(list)) << i;
            EXPECT_EQ(list.width(), field.width()) << i;
            EXPECT_EQ(list.left(), field.left()) << i;
            if (i == 0) {
                // QRect's bottom() is the last row inside, so a panel that touches the field still
                // passes: a field from 10 with height 40 ends at 49, and a list starting at 50 is
                // below it.
                EXPECT_GT(list.top(), field.bottom());
            } else {
                EXPECT_LT(list.bottom(), field.top());
            }
            // The index counts from zero and nothing has been typed to narrow the list, so 3 is
            // the fourth name, "Account 3". The list must be closed as soon as the call returns,
            // as no wait follows.
            f->chooseListed(3);
            EXPECT_FALSE(f->isListOpen());
            EXPECT_EQ(f->text(), "Account 3");
            // Focus that comes back by itself leaves it closed; the user's click opens it.
            f->lineEdit()->clearFocus();
            f->lineEdit()->setFocus();
            QTest::qWait(0);
            EXPECT_FALSE(f->isListOpen());
            QTest::mouseClick(f->lineEdit(), Qt::LeftButton);
            EXPECT_TRUE(f->isListOpen());
        }
    }
}
