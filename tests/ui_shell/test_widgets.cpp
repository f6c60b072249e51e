/*
 * Drives the PIN pad, the type-ahead field and the message bar as bare widgets, with the test
 * standing in for the code around them. The pad hands out an entry and a generation number through
 * testRequested, and the test answers with refuse or fail under that number; an answer counts only
 * while its generation is current. The type-ahead field narrows a list of options by the typed
 * text and reports a choice through a callback. Layout, painting and real key or mouse events are
 * checked on shown windows, so those tests wait for the window or the event loop before they
 * measure.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <cmath>

#include "shell_helpers.h"
#include "widgets/app_typeahead.h"
#include "widgets/message_bar.h"
#include "widgets/pin_pad.h"

namespace {

// The tests the pad asked for: entry and generation of each.
struct Requests {
    // The lambda holds this while the connection lasts as long as the pad, so a Requests has to
    // stay where it was built, and the pad must not emit once it is gone. Declaring it after the
    // pad and using the pad only while both are in scope keeps to that.
    explicit Requests(PinPad& pad) {
        QObject::connect(&pad, &PinPad::testRequested, &pad, [this](const QString& e, quint64 g) {
            list.append({e, g});
        });
    }
    QString lastEntry() const { return list.isEmpty() ? QString() : list.last().first; }
    // Before the first request this gives 0. Otherwise it is the newest generation handed out,
    // which need not be current any more: an edit can have made it stale without a new request.
    quint64 lastGeneration() const { return list.isEmpty() ? 0 : list.last().second; }
    QList<std::pair<QString, quint64>> list;
};

// Goes straight to pressDigit, with no key event or window involved. digitValue gives -1 for a
// character that is no digit, so the string must hold digits only.
void press(PinPad& pad, const QString& digits) {
    for (QChar c : digits) pad.pressDigit(c.digitValue());
}

TEST(PinPad, TestsStartFromTheFourthDigitAndStopAtSix) {
    PinPad pad(PinPad::Style::SignIn, Qt::blue);
    Requests req(pad);
    press(pad, QStringLiteral("123"));
    EXPECT_TRUE(req.list.isEmpty());
    press(pad, QStringLiteral("4567"));
    EXPECT_EQ(pad.entry(), "123456");  // the seventh digit is ignored
    // One request for each accepted digit from the fourth on, at lengths 4, 5 and 6. The ignored 7
    // asks for nothing, or there would be a fourth.
    ASSERT_EQ(req.list.size(), 3);
    EXPECT_EQ(req.list[0].first, "1234");
    EXPECT_EQ(req.list[1].first, "12345");
    EXPECT_EQ(req.list[2].first, "123456");
}

// A refused entry of four or five digits may be the start of a longer PIN, so the sign-in pad
// keeps it and shows nothing. At six digits no longer entry is possible: the refusal empties the
// entry and its text appears.
TEST(PinPad, RefusedShortEntriesAreKeptUntilSixDigits) {
    PinPad pad(PinPad::Style::SignIn, Qt::blue);
    Requests req(pad);
    press(pad, QStringLiteral("1234"));
    pad.refuse(req.lastGeneration(), QStringLiteral("wrong"));
    EXPECT_EQ(pad.entry(), "1234");
    EXPECT_TRUE(pad.errorText().isEmpty());
    press(pad, QStringLiteral("5"));
    pad.refuse(req.lastGeneration(), QStringLiteral("wrong"));
    EXPECT_EQ(pad.entry(), "12345");
    press(pad, QStringLiteral("6"));
    pad.refuse(req.lastGeneration(), QStringLiteral("wrong"));
    EXPECT_TRUE(pad.entry().isEmpty());
    EXPECT_EQ(pad.errorText(), "wrong");
    // The pad itself is not shown in this test, so isVisible would be false for its children.
    // isVisibleTo asks whether the label would be seen if the pad were.
    EXPECT_TRUE(pad.findChild<QLabel*>(QStringLiteral("pinError"))->isVisibleTo(&pad));
    press(pad, QStringLiteral("7"));  // the next key press removes the error
    EXPECT_TRUE(pad.errorText().isEmpty());
}

TEST(PinPad, ConfirmReportsARefusalKnownOrStillToCome) {
    PinPad pad(PinPad::Style::Supervisor, Qt::red);
    Requests req(pad);
    // Refused before the confirm key.
    press(pad, QStringLiteral("1234"));
    pad.refuse(req.lastGeneration(), QStringLiteral("denied"));
    // The refusal that came earlier was held back without a message; the confirm key brings it out
    // and empties the entry.
    pad.pressConfirm();
    EXPECT_TRUE(pad.entry().isEmpty());
    EXPECT_EQ(pad.errorText(), "denied");

    // Confirmed while the test runs: its refusal is reported when it arrives.
    press(pad, QStringLiteral("98765"));
    // Typing 98765 has already asked twice, for 9876 and for 98765. The count is taken after both,
    // so it would show a further request made by the confirm key.
    const int before = static_cast<int>(req.list.size());
    pad.pressConfirm();
    EXPECT_EQ(req.list.size(), before);  // the running test serves
    pad.refuse(req.lastGeneration(), QStringLiteral("invalid"));
    EXPECT_TRUE(pad.entry().isEmpty());
    EXPECT_EQ(pad.errorText(), "invalid");

    // An entry too short to have been tested is tested on confirm.
    press(pad, QStringLiteral("12"));
    // Two digits are below the four at which tests start by themselves, so the confirm key has to
    // ask for this one.
    pad.pressConfirm();
    EXPECT_EQ(req.lastEntry(), "12");
    pad.refuse(req.lastGeneration(), QStringLiteral("invalid"));
    EXPECT_TRUE(pad.entry().isEmpty());

    // Nothing to confirm.
    const int count = static_cast<int>(req.list.size());
    // The refusal just above emptied the entry, so the count must stay as it was.
    pad.pressConfirm();
    EXPECT_EQ(req.list.size(), count);
}

TEST(PinPad, AnswersForAnOlderEntryAreIgnored) {
    PinPad pad(PinPad::Style::SignIn, Qt::blue);
    Requests req(pad);
    press(pad, QStringLiteral("1234"));
    // Kept from the four-digit request, because the next digit asks again and lastGeneration then
    // moves on to the entry 12345.
    const quint64 first = req.lastGeneration();
    press(pad, QStringLiteral("5"));
    EXPECT_FALSE(pad.isCurrent(first));
    pad.fail(first, QStringLiteral("late failure"));
    pad.refuse(first, QStringLiteral("late refusal"));
    pad.pressConfirm();  // must not report the stale refusal of "1234"
    EXPECT_EQ(pad.entry(), "12345");
    EXPECT_TRUE(pad.errorText().isEmpty());

    pad.pressDelete();  // an edit makes the running test stale too
    // This also shows that deleting back to four digits asks for no new test: a new request would
    // have been recorded, and its generation would be current.
    EXPECT_FALSE(pad.isCurrent(req.lastGeneration()));
    pad.fail(req.lastGeneration(), QStringLiteral("late"));
    EXPECT_EQ(pad.entry(), "1234");

    // A failure of the current test is shown at once.
    press(pad, QStringLiteral("9"));
    // Unlike a refusal, a failure says nothing about the PIN, so it is not held back for a longer
    // entry: at five digits, 12349, it already empties the entry and shows its text.
    pad.fail(req.lastGeneration(), QStringLiteral("database is locked"));
    EXPECT_TRUE(pad.entry().isEmpty());
    EXPECT_EQ(pad.errorText(), "database is locked");
}

TEST(PinPad, DeleteAndClear) {
    PinPad pad(PinPad::Style::SignIn, Qt::blue);
    Requests req(pad);
    press(pad, QStringLiteral("123456"));
    pad.refuse(req.lastGeneration(), QStringLiteral("wrong"));
    pad.pressDelete();  // empty entry: nothing, the error stays
    EXPECT_EQ(pad.errorText(), "wrong");
    press(pad, QStringLiteral("12"));
    pad.pressDelete();
    EXPECT_EQ(pad.entry(), "1");
    // The two digits typed since asked for nothing, so this is still the generation of 123456. It
    // is stale, and its refusal must leave the entry "1" and the error text alone.
    pad.refuse(req.lastGeneration(), QStringLiteral("x"));
    press(pad, QStringLiteral("2"));
    pad.pressClear();
    EXPECT_TRUE(pad.entry().isEmpty());
    EXPECT_TRUE(pad.errorText().isEmpty());
}

// Works through the child widgets found by object name, so it covers the link from the visible
// keys to the entry, which the tests calling pressDigit pass by.
TEST(PinPad, KeysDriveTheEntry) {
    ui::applyTheme();
    PinPad pad(PinPad::Style::SignIn, Qt::blue);
    pad.resize(360, 520);
    pad.show();
    ui::typePin(&pad, QStringLiteral("907"));
    EXPECT_EQ(pad.entry(), "907");
    ui::click(&pad, QStringLiteral("pinKeyDelete"));
    EXPECT_EQ(pad.entry(), "90");
    ui::click(&pad, QStringLiteral("pinKeyClear"));
    EXPECT_TRUE(pad.entry().isEmpty());
}

TEST(PinPad, TheKeyboardTypesDeletesAndConfirms) {
    for (PinPad::Style style : {PinPad::Style::SignIn, PinPad::Style::Supervisor}) {
        PinPad pad(style, Qt::blue);
        Requests req(pad);
        pad.resize(360, 520);
        pad.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
        QTest::keyClicks(&pad, QStringLiteral("12a3"));  // a letter is no digit
        EXPECT_EQ(pad.entry(), "123");
        QTest::keyClick(&pad, Qt::Key_Backspace);
        EXPECT_EQ(pad.entry(), "12");
        // The digits of the number pad and of an Arabic keyboard layout.
        QTest::keyClick(&pad, Qt::Key_7, Qt::KeypadModifier);
        // Built by hand so that the event carries the Arabic digit as its text together with
        // Key_4. The entry must still receive a plain 4.
        QKeyEvent arabicFour(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, QString::fromUtf8("٤"));
        QApplication::sendEvent(&pad, &arabicFour);
        EXPECT_EQ(pad.entry(), "1274");
        // 12, then 7, then 4 makes four digits, so keyboard input starts a test just as the pad's
        // own keys do.
        EXPECT_EQ(req.lastEntry(), "1274");
        pad.refuse(req.lastGeneration(), QStringLiteral("wrong"));
        EXPECT_TRUE(pad.errorText().isEmpty());  // kept until confirmed
        QTest::keyClick(&pad, Qt::Key_Return);
        EXPECT_EQ(pad.errorText(), "wrong");
        EXPECT_TRUE(pad.entry().isEmpty());
    }
}

// A right-to-left parent would normally mirror a Qt layout and put 3 on the left. The digits must
// keep their order, and an error message must not shift them under the user's finger.
TEST(PinPad, KeysKeepTheirPlacesInArabicAndWhenAnErrorShows) {
    ui::applyTheme();
    for (PinPad::Style style : {PinPad::Style::SignIn, PinPad::Style::Supervisor}) {
        QWidget host;
        host.setLayoutDirection(Qt::RightToLeft);
        auto* pad = new PinPad(style, Qt::blue, &host);
        Requests req(*pad);
        host.resize(340, 560);
        pad->resize(340, 560);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        auto key = [&](const char* name) {
            // The geometry is relative to the key's parent, so it tells where a key sits within
            // the block of keys but not whether the block has moved. That is why the block's own
            // geometry is compared as well. The name must be that of an existing child.
            return pad->findChild<QWidget*>(QString::fromLatin1(name))->geometry();
        };
        auto* keys = pad->findChild<QWidget*>(QStringLiteral("pinKey1"))->parentWidget();
        const QRect one = key("pinKey1");
        EXPECT_LT(one.x(), key("pinKey2").x());
        EXPECT_LT(key("pinKey2").x(), key("pinKey3").x());
        EXPECT_LT(key("pinKey7").x(), key("pinKey9").x());
        const QRect keysBefore = keys->geometry();
        // The longest refusal of the supervisor check, and a short one.
        for (const QString& refusal :
             {QStringLiteral("Access Denied: Manager or Admin PIN required / غير مصرح"),
              QStringLiteral("Invalid PIN / الرمز غير صحيح")}) {
            // Six digits, because both styles then show a refusal without the confirm key; at four
            // they would hold it back.
            press(*pad, QStringLiteral("999999"));
            pad->refuse(req.lastGeneration(), refusal);
            ASSERT_EQ(pad->errorText(), refusal);
            // Layout changes are carried out by posted events, so the event loop has to run before
            // positions are read. Without it the old geometry would be compared with itself.
            QTest::qWait(20);
            // Only the supervisor pad is held to a block that stays put while the error shows. For
            // the sign-in pad the check at that moment is the place of key 1 within the block; the
            // block must be back once the error is cleared.
            if (style == PinPad::Style::Supervisor) {
                EXPECT_EQ(keys->geometry(), keysBefore);
            }
            EXPECT_EQ(key("pinKey1"), one);
            pad->clearError();
            EXPECT_TRUE(pad->errorText().isEmpty());
            QTest::qWait(20);
            EXPECT_EQ(keys->geometry(), keysBefore);
        }
    }
}

// The dots drawn filled in the pad's colour, counted along the dots' middle line.
int filledDots(PinDots* dots, const QColor& color) {
    const QImage image = dots->grab().toImage();
    // Taken from the image and not from the widget, since a grab on a scaled screen has more
    // pixels than the widget has units.
    const int y = image.height() / 2;
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // The tolerance absorbs blended edge pixels. For pure red, 255/0/0, a pixel counts with
        // red above 215 and green and blue below 40.
        const bool filled = std::abs(c.red() - color.red()) < 40 &&
                            std::abs(c.green() - color.green()) < 40 &&
                            std::abs(c.blue() - color.blue()) < 40;
        // Counts entries into a filled stretch, not pixels, so a dot many pixels wide adds one.
        // Two dots need at least one unfilled pixel between them to be told apart.
        if (filled && !inside) ++runs;
        inside = filled;
    }
    return runs;
}

TEST(PinPad, OneDotForEachDigitTyped) {
    ui::applyTheme();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget host;
        host.setLayoutDirection(direction);
        auto* pad = new PinPad(PinPad::Style::Supervisor, Qt::red, &host);
        host.resize(340, 560);
        pad->resize(340, 560);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const int width = pad->dots()->width();
        // Digits typed: the dots drawn, of them filled.
        const struct { int digits, drawn; } cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 5}, {6, 6}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.digits);
            // One pad serves all the rows, so each starts from an empty entry; otherwise the
            // digits of the row before would be added to.
            pad->pressClear();
            for (int i = 0; i < c.digits; ++i) pad->pressDigit(i % 10);
            EXPECT_EQ(pad->dots()->dotCount(), c.drawn);
            EXPECT_EQ(filledDots(pad->dots(), Qt::red), c.digits);
            EXPECT_EQ(pad->dots()->width(), width);  // nothing moves as dots are added
        }
    }
}

// A plain option type for the field under test, which gets its label through a callback and so
// needs no base class or fixed member name.
struct Option {
    int id;
    QString name;
};

// Results are positions in the list, not texts, so the two equal entries at 0 and 3 remain
// separate options. "apple " finds those two but not "Pine apple", which ends right after the
// word.
TEST(AppTypeAheadField, Matching) {
    const QStringList texts{QStringLiteral("Apple Juice"), QStringLiteral("banana"),
                            QStringLiteral("Cherry"), QStringLiteral("Apple Juice"),
                            QStringLiteral("Pine apple")};
    const struct {
        const char* text;
        QList<int> expected;
    } cases[] = {
        {"", {0, 1, 2, 3, 4}},  // everything, in list order
        {"APPLE", {0, 3, 4}},   // case-insensitive substring, duplicates each in place
        {"cHeR", {2}},         {" ", {0, 3, 4}},  // a blank is not trimmed away
        {"apple ", {0, 3}},                       // the blank after it counts
        {"juice ", {}},        {"x", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypeAheadFieldBase::matchingIndexes(texts, QString::fromUtf8(c.text)), c.expected)
            << c.text;
    }
    EXPECT_TRUE(TypeAheadFieldBase::matchingIndexes({}, QString()).isEmpty());
}

TEST(AppTypeAheadField, ChoosingCallsOnSelectedOnly) {
    ui::applyTheme();
    QWidget host;
    host.resize(500, 400);
    QList<int> chosen;
    const QList<Option> options{{1, QStringLiteral("Main Cash")},
                                {2, QStringLiteral("Petty Cash")},
                                {3, QStringLiteral("Bank Account")}};
    auto* field = new AppTypeAheadField<Option>(
        options, QStringLiteral("Account"), [](const Option& o) { return o.name; },
        [&](const Option& o) { chosen << o.id; }, options.at(1), &host);
    field->setGeometry(10, 10, 300, 70);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // The preselected option fills the field and narrows the list to itself.
    EXPECT_EQ(field->text(), "Petty Cash");
    field->lineEdit()->setFocus();
    // The list may open only after the focus event has been handled, hence the wait; it ends as
    // soon as the list is open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->isListOpen(); }, 2000));
    EXPECT_EQ(field->listedTexts(), QStringList{"Petty Cash"});

    // Typing narrows the list but chooses nothing.
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("CASH"));
    EXPECT_EQ(field->listedTexts(), (QStringList{"Main Cash", "Petty Cash"}));
    EXPECT_TRUE(chosen.isEmpty());

    // Enter takes the highlighted (first) row.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_EQ(field->text(), "Main Cash");
    EXPECT_FALSE(field->isListOpen());

    // Clearing the text undoes nothing; a tap on a row chooses that option.
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("b"));
    EXPECT_EQ(chosen, QList<int>{1});
    ASSERT_EQ(field->listedTexts(), QStringList{"Bank Account"});
    // The argument is a row of the narrowed list, not a position among all options: row 0 is Bank
    // Account here, whose id is 3.
    field->chooseListed(0);
    EXPECT_EQ(chosen, (QList<int>{1, 3}));

    // Down moves the highlight before Enter.
    field->lineEdit()->clear();
    // All three names contain an "a", so all are listed and the highlight starts on Main Cash. One
    // Down moves it to Petty Cash, id 2.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("a"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(chosen.last(), 2);

    // An empty list offers nothing.
    field->setItems({});
    field->lineEdit()->clear();
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(field->isListOpen());
    // The choices so far are 1, 3 and 2; Enter on an empty list must not add a fourth.
    EXPECT_EQ(chosen.size(), 3);
}

TEST(AppTypeAheadField, OptionsAddedLaterAreListedAfterTheOthers) {
    ui::applyTheme();
    QWidget host;
    host.resize(500, 400);
    QList<int> chosen;
    QList<Option> first;
    for (int i = 0; i < 3; ++i) first << Option{i, QStringLiteral("Milk %1").arg(i)};
    auto* field = new AppTypeAheadField<Option>(
        first, QStringLiteral("Item"), [](const Option& o) { return o.name; },
        [&](const Option& o) { chosen << o.id; }, std::nullopt, &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("MILK"));
    EXPECT_EQ(field->listedTexts().size(), 3);
    // A page of options arrives: the matching ones join the list at its end, in order.
    field->appendItems({{3, QStringLiteral("Bread")},
                        {4, QStringLiteral("Oat milk")},
                        {5, QStringLiteral("Milk Powder")}});
    EXPECT_EQ(field->listedTexts(),
              (QStringList{"Milk 0", "Milk 1", "Milk 2", "Oat milk", "Milk Powder"}));
    EXPECT_EQ(field->items.size(), 6);
    // Row 3 is Oat milk, the option at position 4, because Bread was left out. A mix-up of row and
    // position would give id 3.
    field->chooseListed(3);
    EXPECT_EQ(chosen, QList<int>{4});
    // A hundred thousand options are listed without one widget each.
    QList<Option> many;
    for (int i = 0; i < 100000; ++i) many << Option{i, QStringLiteral("Product %1").arg(i)};
    field->setItems(many);
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("product 9999"));
    EXPECT_EQ(field->listedTexts().size(), 11);  // 9999 and 99990..99999
}

TEST(MessageBar, ShowsAtTheFootOfTheMainWindow) {
    ui::applyTheme();
    QWidget window;
    window.resize(800, 600);
    auto* inner = new QLineEdit(&window);
    window.show();
    // Asking before a message was ever shown must give an empty text.
    EXPECT_TRUE(MessageBar::currentText(inner).isEmpty());
    // The bar belongs to the window, not to the widget passed in: a message shown through a child
    // can be read through the window, and the other way round. A second message replaces the
    // first.
    MessageBar::show(inner, QStringLiteral("Saved / تم الحفظ"));
    EXPECT_EQ(MessageBar::currentText(&window), "Saved / تم الحفظ");
    MessageBar::show(&window, QStringLiteral("Second"));
    EXPECT_EQ(MessageBar::currentText(inner), "Second");
    auto* bar = window.findChild<QWidget*>(QStringLiteral("MessageBar"));
    ASSERT_NE(bar, nullptr);
    // QRect::bottom is top + height - 1, which explains the last 1: in a window 600 high the value
    // is 583, leaving 16 pixels free below the bar.
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 16 - 1);
    // A button the bar lies over is still pressed by a click on the bar.
    auto* below = new QPushButton(QStringLiteral("Pay"), &window);
    // The button covers the lowest 60 pixels, 540 to 599, so the bar ending at 583 is sure to
    // overlap it.
    below->setGeometry(0, window.height() - 60, window.width(), 60);
    below->show();
    MessageBar::show(inner, QStringLiteral("Receipt not printed"));
    ASSERT_TRUE(bar->geometry().intersects(below->geometry()));
    QSignalSpy pressed(below, &QPushButton::clicked);
    // Sent to the native window so that Qt itself picks the widget under the point. A click sent
    // to the button directly would reach it whatever lay on top.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      bar->geometry().center());
    EXPECT_EQ(pressed.count(), 1);
    // The message goes away by itself after its display time; the extra three seconds are slack
    // for a slow machine, and the wait ends as soon as the text is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return MessageBar::currentText(inner).isEmpty(); },
                                MessageBar::kDurationMs + 3000));
}

}  // namespace
