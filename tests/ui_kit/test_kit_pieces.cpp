// The kit's pieces for the till and the record screens: chips, badges, card frames, amounts,
// the text roles, surfaces, the busy button's spinner and labels that follow the reading
// direction.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <functional>

#include "models/app_error.h"
#include "state/app_state.h"
#include "support/temp_env.h"
#include "support/ui_input.h"
#include "support/ui_window.h"
#include "widgets/bilingual_label.h"
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"
#include "widgets/date_pickers.h"
#include "widgets/elided_label.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

using ui::click;

// A themed window the pieces stand in, on the theme's background.
struct Host {
    // The theme is applied before any piece is added, so pieces are styled by it when they are
    // first shown. Showing is left to the test, which can fill the column beforehand or open
    // dialogs over an empty window.
    Host() {
        ui::applyTheme();
        // This attribute has the style paint the widget's background. Translucent pieces are
        // compared with a blend over that background, so it must really be drawn.
        w.setAttribute(Qt::WA_StyledBackground);
        Kit::setSurface(&w, Kit::Surface::Screen);
        w.resize(600, 400);
        column = new QVBoxLayout(&w);
    }
    template <class T>
    T* add(T* widget) {
        // The layout hands the widget to the window, which then deletes it. Returning the same
        // pointer with its own type lets a test create, add and keep a piece in one line.
        column->addWidget(widget);
        return widget;
    }
    void show() {
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    // The colour drawn a few pixels inside `widget`, away from its rounded corners and text.
    QColor fillOf(QWidget* widget) {
        // The whole window is grabbed, not just the widget, so a translucent fill is already mixed
        // with what lies behind it. The point is taken 3 pixels from the right edge at half
        // height; image and widget coordinates agree at a device pixel ratio of 1.
        const QImage shot = w.grab().toImage();
        const QPoint at = widget->mapTo(&w, QPoint(widget->width() - 3, widget->height() / 2));
        return shot.pixelColor(at);
    }
    QWidget w;
    QVBoxLayout* column;
};

// `color` laid over the theme's background, as the screen shows it.
QRgb over(const QColor& color) {
    const QColor bg = Theme::background();
    // Each channel is weighted by the alpha. With alpha 51, a fifth of 255, a channel of 200 over
    // a background of 50 gives (200*51 + 50*204) / 255 = 80. Alpha 255 leaves the colour as it is
    // and alpha 0 leaves the background.
    auto mix = [&](int c, int b) {
        return qRound((c * color.alpha() + b * (255 - color.alpha())) / 255.0);
    };
    return qRgb(mix(color.red(), bg.red()), mix(color.green(), bg.green()),
                mix(color.blue(), bg.blue()));
}

// Painting rounds its blends in its own way, so each channel may differ by up to 2: 100 matches
// 102 but not 103. The alpha is not compared.
bool near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 &&
           qAbs(qBlue(a) - qBlue(b)) <= 2;
}

}  // namespace

TEST(KitPieces, TheThemeDrawsEachPieceByItsProperties) {
    Host host;
    auto* pill = host.add(Kit::chip(QStringLiteral("All"), Kit::ChipShape::Pill));
    auto* chosenPill = host.add(Kit::chip(QStringLiteral("Drinks"), Kit::ChipShape::Pill));
    Kit::setChosen(chosenPill, true);
    auto* delivery = host.add(Kit::chip(QStringLiteral("Delivery"), Kit::ChipShape::Toggle));
    // The tone picks which colour a chosen toggle takes. The table below expects orange here,
    // while the chosen pill and option without a tone take the primary colour.
    Kit::setTone(delivery, Kit::Tone::Orange);
    Kit::setChosen(delivery, true);
    auto* option = host.add(Kit::chip(QStringLiteral("Card"), Kit::ChipShape::Option));
    Kit::setChosen(option, true);
    auto* badge = host.add(Kit::badge(QStringLiteral("Pending"), Kit::Tone::Orange));
    auto* figure = host.add(Kit::badge(QStringLiteral("Tax 0.57")));
    auto* well = host.add(Kit::card(Kit::CardKind::Well));
    auto* record = host.add(Kit::card(Kit::CardKind::Record, Kit::Tone::Orange));
    auto* total = host.add(Kit::card(Kit::CardKind::Total, Kit::Tone::Positive));
    for (QWidget* frame : {static_cast<QWidget*>(well), static_cast<QWidget*>(record),
                           static_cast<QWidget*>(total)}) {
        // An empty frame could be squeezed to no height at all, and then there would be no pixel
        // in its middle to sample.
        frame->setMinimumHeight(20);
    }
    auto* due = host.add(
        Kit::amountLabel(QStringLiteral("27.00 AED"), Kit::AmountSize::Large, Kit::Tone::Green));
    auto* pay = host.add(Kit::amountLabel(QStringLiteral("9.00 AED"), Kit::AmountSize::Display));
    auto* body = host.add(Kit::label(QStringLiteral("Sure?"), Kit::TextRole::Body));
    auto* placeholder =
        host.add(Kit::label(QStringLiteral("No invoices"), Kit::TextRole::Placeholder));
    auto* edit = host.add(Kit::button(QStringLiteral("Edit"), Kit::ButtonVariant::Warning));
    Kit::setButtonSize(edit, Kit::ButtonSize::Large);
    host.show();

    // No piece carries a style sheet of its own.
    for (QWidget* w : host.w.findChildren<QWidget*>()) EXPECT_TRUE(w->styleSheet().isEmpty());

    // Buttons and chips carry their fill in the Button role and labels their text in WindowText.
    // Reading the palette checks exactly what the theme resolved, with no text edges or blending
    // in the way.
    const struct {
        const char* what;
        QWidget* widget;
        QPalette::ColorRole role;
        QColor color;
    } colours[] = {
        {"a pill", pill, QPalette::Button, Theme::ink(14)},
        {"a chosen pill", chosenPill, QPalette::Button, Theme::primary()},
        {"a chosen delivery toggle", delivery, QPalette::Button, Theme::orange()},
        {"a chosen option", option, QPalette::Button, Theme::primary()},
        {"a status badge's text", badge, QPalette::WindowText, Theme::orange()},
        {"an amount due", due, QPalette::WindowText, Theme::secondary()},
        {"the amount to pay", pay, QPalette::WindowText, Theme::ink()},
        {"a dialog's question", body, QPalette::WindowText, Theme::ink(210)},
        {"an empty area's text", placeholder, QPalette::WindowText, Theme::ink(140)},
        {"an edit button", edit, QPalette::Button, Theme::amber()},
    };
    for (const auto& c : colours) {
        // The comparison includes the alpha, so a translucent colour such as ink(14) does not pass
        // for an opaque one of the same hue.
        EXPECT_EQ(c.widget->palette().color(c.role).rgba(), c.color.rgba()) << c.what;
    }
    // Choosing a pill changes its weight and not its size: 11 points in both states. A badge with
    // a tone is bold, while the one without a tone stays regular.
    const struct {
        const char* what;
        QWidget* widget;
        qreal points;
        bool bold;
    } fonts[] = {
        {"a pill", pill, 11, false},
        {"a chosen pill", chosenPill, 11, true},
        {"an option", option, 12, true},
        {"a status badge", badge, 10, true},
        {"a figure badge", figure, 10, false},
        {"an amount due", due, 17, true},
        {"the amount to pay", pay, 26, true},
        {"a dialog's question", body, 12, false},
        {"an empty area's text", placeholder, 14, false},
        {"a large button", edit, 12, true},
    };
    for (const auto& f : fonts) {
        EXPECT_EQ(f.widget->font().pointSizeF(), f.points) << f.what;
        EXPECT_EQ(f.widget->font().bold(), f.bold) << f.what;
    }
    // Frames have no text colour to ask for, so their fill is read from the drawn pixels. The
    // translucent ones are compared after blending, the record card directly with the surface
    // colour.
    EXPECT_TRUE(near(host.fillOf(well).rgb(), over(Theme::shade(60)))) << "a well";
    EXPECT_TRUE(near(host.fillOf(record).rgb(), Theme::surface().rgb())) << "a record card";
    // The green tint has alpha 30, so about 12 percent of it is seen and the rest is background.
    EXPECT_TRUE(near(host.fillOf(total).rgb(), over(QColor(16, 185, 129, 30)))) << "a total";

    // Unchosen again, the chip goes back to its plain fill.
    Kit::setChosen(chosenPill, false);
    EXPECT_FALSE(Kit::isChosen(chosenPill));
    // No wait stands between the change and this check, so setChosen has to have the widget styled
    // again at once. Changing the property alone would leave the old look, as Qt does not
    // re-evaluate a style sheet by itself then.
    EXPECT_EQ(chosenPill->palette().color(QPalette::Button).rgba(), Theme::ink(14).rgba());
    EXPECT_FALSE(chosenPill->font().bold());
}

TEST(KitPieces, ACardDialogAndTheMessageBarTakeAColourOfTheirOwn) {
    Host host;
    host.show();
    auto* plain = new CardDialog(&host.w, true);
    // The last argument replaces the theme's card colour for this dialog alone. Both dialogs are
    // built side by side to show that one does not affect the other.
    auto* white = new CardDialog(&host.w, true, 420, Theme::paper());
    for (CardDialog* d : {plain, white}) {
        d->cardLayout()->addWidget(Kit::label(QStringLiteral("Text"), Kit::TextRole::Plain));
        d->open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->isVisible(); }, 5000));
        const QImage shot = d->grab().toImage();
        // The point lies a third of the height below the centre, about five sixths of the way
        // down, which keeps it clear of the line of text. For a card 60 high that is 20 pixels
        // below the middle.
        const QPoint inside = d->card()->geometry().center() + QPoint(0, d->card()->height() / 3);
        const QColor expected = d == plain ? Theme::surface() : Theme::paper();
        EXPECT_TRUE(near(shot.pixelColor(inside).rgb(), expected.rgb()))
            << (d == plain ? "the theme's card" : "a card of its own colour");
        d->reject();
    }
    // An invalid QColor asks for the bar's default colour, which is the dark slate expected below.
    // The error colour in the second turn must be used as given.
    for (const QColor& colour : {QColor(), Theme::error()}) {
        MessageBar::show(&host.w, QStringLiteral("Saved"), colour);
        // The second turn looks the bar up by the same name. findChild gives back a single match,
        // so an earlier bar left in place could be found instead and would fail the colour check.
        auto* bar = host.w.findChild<QFrame*>(QStringLiteral("MessageBar"));
        ASSERT_NE(bar, nullptr);
        const QImage shot = host.w.grab().toImage();
        // The sample is taken near the upper right corner, 6 pixels in from both edges, away from
        // the text.
        const QPoint inside = bar->geometry().topLeft() + QPoint(bar->width() - 6, 6);
        const QRgb expected = colour.isValid() ? colour.rgb() : qRgb(0x33, 0x41, 0x55);
        EXPECT_TRUE(near(shot.pixel(inside), expected)) << colour.name().toStdString();
    }
}

TEST(KitLabels, AlignToTheStartOfTheirReadingDirectionWhateverTheirTextStartsWith) {
    TempEnv env;
    AppState state;
    Host host;
    host.w.setLayoutDirection(Qt::RightToLeft);
    auto* both = host.add(Kit::label(QStringLiteral("Cancel / إلغاء"), Kit::TextRole::Plain));
    auto* english = host.add(Kit::label(QStringLiteral("Invoice #_3"), Kit::TextRole::Strong));
    auto* centred = host.add(Kit::label(QStringLiteral("No invoices"), Kit::TextRole::Empty));
    // Centred text has no start side, so this label is the counterexample: its alignment must come
    // through every change of direction below unchanged.
    centred->setAlignment(Qt::AlignCenter);
    auto* chosen = host.add(Kit::label(QStringLiteral("27.00 AED"), Kit::TextRole::Bold));
    auto* pair =
        host.add(new BilingualLabel(state, QStringLiteral("Items"), QStringLiteral("الأصناف")));
    host.show();
    // Only the horizontal part is compared, so the vertical centring kept in the same flags does
    // not disturb the checks.
    auto horizontal = [](QLabel* l) { return l->alignment() & Qt::AlignHorizontal_Mask; };
    // Without AlignAbsolute, Qt swaps left and right itself in a right-to-left widget. With it the
    // flag names the real side, so the labels must hold right in one direction and left in the
    // other.
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignAbsolute;
    for (QLabel* l : std::initializer_list<QLabel*>{both, english, pair})
        EXPECT_EQ(horizontal(l), right) << l->text().toStdString();
    EXPECT_EQ(horizontal(centred), Qt::AlignHCenter);
    // An alignment the screen sets itself (here the end side) is left as it is from then on.
    chosen->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);

    // The labels already exist and are on screen, so this checks that they follow a change of
    // direction later on and not just the one they were created under.
    host.w.setLayoutDirection(Qt::LeftToRight);
    for (QLabel* l : std::initializer_list<QLabel*>{both, english, pair})
        EXPECT_EQ(horizontal(l), left) << l->text().toStdString();
    EXPECT_EQ(horizontal(centred), Qt::AlignHCenter);
    // Turning the horizontal side must not drop the vertical half of the flags, or the text would
    // jump to the top of its label.
    EXPECT_EQ(both->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);

    host.w.setLayoutDirection(Qt::RightToLeft);
    // This can only be told in the right-to-left direction. Left to right, the left side is also
    // the start side, so a label that had gone back to following would look the same there.
    EXPECT_EQ(horizontal(chosen), left);
    for (QLabel* l : std::initializer_list<QLabel*>{both, english, pair})
        EXPECT_EQ(horizontal(l), right) << l->text().toStdString();

    // A plain QLabel that a screen makes later does the same without being asked.
    auto* plain = new QLabel(QStringLiteral("Total / المجموع"));
    host.add(plain);
    // The layout shows a widget added to a visible window through the event loop, so the new label
    // is not visible straight away. Its alignment is checked after it has appeared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain->isVisible(); }, 5000));
    EXPECT_EQ(horizontal(plain), right);
    host.w.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(horizontal(plain), left);
}

TEST(BusyButton, ShowsASpinnerWhileBusyAndWaitsForWorkItDidNotStart) {
    Host host;
    auto* b = host.add(new BusyButton(QStringLiteral("Test & Connect"), Kit::ButtonVariant::Primary,
                                      QStringLiteral("connect")));
    b->setShowsSpinner(true);
    host.show();
    auto* spinner = b->findChild<Spinner*>();
    ASSERT_NE(spinner, nullptr);
    // The ampersand is doubled as in the kit's other buttons, so the caption shows it instead of
    // underlining the next letter.
    EXPECT_EQ(b->text(), "Test && Connect");
    EXPECT_FALSE(spinner->isVisible());
    // The width is noted while the caption is shown. The caption goes away in the busy state, and
    // the button must not shrink then and shift what stands beside it.
    const int width = b->width();

    // Busy by the caller's word (a state's flag), and by a future besides: busy until both end.
    b->setBusy(true);
    EXPECT_TRUE(b->isBusy());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(b->text().isEmpty());
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_GE(b->width(), width);
    QPromise<void> promise;
    promise.start();
    // The future adds a second reason to be busy, next to the caller's flag. Clearing the flag on
    // the next line removes one of the two, so the button and its spinner stay as they are.
    b->holdUntil(promise.future());
    b->setBusy(false);
    EXPECT_TRUE(b->isBusy());
    EXPECT_TRUE(spinner->isVisible());
    // The spy is attached after the flag has been cleared, so the signal it waits for belongs to
    // the end of the future, the last of the two holds.
    QSignalSpy idle(b, &BusyButton::idle);
    promise.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !idle.isEmpty(); }, 5000));
    EXPECT_FALSE(b->isBusy());
    EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(spinner->isVisible());
    // The caption was emptied while busy, so it has to be kept somewhere else and put back, with
    // its doubled ampersand intact.
    EXPECT_EQ(b->text(), "Test && Connect");

    // A new label shows once it is idle; an action cannot start while the caller holds it.
    b->setLabel(QStringLiteral("Re-test Connection"));
    EXPECT_EQ(b->text(), "Re-test Connection");
    int started = 0;
    b->setAction([&] {
        ++started;
        return QFuture<void>();
    });
    b->setBusy(true);
    // click() is called on the button itself, so the check covers presses made by code as well as
    // those made with the mouse.
    b->click();
    EXPECT_EQ(started, 0);
    b->setBusy(false);
    // Clearing the flag frees the button at once, with no wait needed. The count of 1 after this
    // press also shows that the press made while busy was dropped and not kept for later.
    click(b);
    EXPECT_EQ(started, 1);
}

TEST(ElidedLabel, CentresItsLinesWhenAskedAndTakesItsColourFromItsTone) {
    Host host;
    auto* row = new QWidget;
    // A row 90 high leaves free space around two lines of text. In a row that fits the text
    // tightly, top and centred lines would look alike.
    row->setFixedHeight(90);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new ElidedLabel(2);
    auto* centred = new ElidedLabel(2);
    centred->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (ElidedLabel* l : {top, centred}) {
        // Both labels get the same long text and equal places in the row, so a difference in where
        // the ink lies comes from the alignment alone.
        l->setText(QStringLiteral("Organic Apple Juice (Family Size, Cold Pressed)"));
        layout->addWidget(l);
    }
    Kit::setTone(centred, Kit::Tone::Info);
    host.add(row);
    host.show();
    EXPECT_EQ(centred->palette().color(QPalette::WindowText).rgb(), qRgb(0x60, 0xA5, 0xFA));

    // The rows that hold ink: at the top of one, in the middle of the other.
    auto inkRows = [&](QWidget* w) {
        const QImage shot = w->grab().toImage();
        int first = -1, last = -1;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                // The text is light on a dark background, so a pixel brighter than 90 counts as
                // ink. One such pixel is enough for a row, and the scan moves on to the next. If
                // nothing was drawn both results stay at -1, which the assertions below catch.
                if (qGray(shot.pixel(x, y)) > 90) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
            }
        }
        return std::pair{first, last};
    };
    const auto [topFirst, topLast] = inkRows(top);
    const auto [midFirst, midLast] = inkRows(centred);
    ASSERT_GE(topFirst, 0);
    ASSERT_GE(midFirst, 0);
    EXPECT_LT(topFirst, 8);
    // For centred ink, the first and last rows add up to about the height: rows 28 to 61 in a
    // height of 90 give 89. A tolerance of 6 on the sum lets the middle be off by 3 pixels.
    EXPECT_NEAR(midFirst + midLast, centred->height(), 6);
}

TEST(DatePickers, ARangePickerSaysWhatItsCallerAsks) {
    Host host;
    host.show();
    QDate from, to;
    CardDialog* d =
        pickDateRange(&host.w, QDate(2024, 3, 9), QDate(2024, 3, 1),
                      [&](const QDate& a, const QDate& b) {
                          from = a;
                          to = b;
                      },
                      QDate(2000, 1, 1), QDate(2100, 1, 1),
                      {QStringLiteral("Select Period / اختر الفترة"),
                       QStringLiteral("Apply / تطبيق"), QStringLiteral("Cancel / إلغاء")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->isVisible(); }, 5000));
    // Title and buttons are found by their object names, since their wording is exactly what the
    // caller changes here.
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("dateRangeTitle"))->text(),
              "Select Period / اختر الفترة");
    EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("dateRangeCancel"))->text(),
              "Cancel / إلغاء");
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("dateRangeOk"));
    EXPECT_EQ(ok->text(), "Apply / تطبيق");
    // The dates are checked directly after this press, so the callback has to run during the click
    // and not after the dialog has finished closing.
    click(ok);
    EXPECT_EQ(from, QDate(2024, 3, 1));  // the later start is swapped with the end
    EXPECT_EQ(to, QDate(2024, 3, 9));
}

// What painting code asks the theme for is what the style sheet paints a label in; the roles
// and surfaces of the back-office records and statements draw as they read.
TEST(KitPieces, ToneColoursAgreeWithTheLabelsAndTheRecordPiecesDrawByRole) {
    Host host;
    const Kit::Tone tones[] = {Kit::Tone::Positive, Kit::Tone::Negative, Kit::Tone::Warning,
                               Kit::Tone::Info,     Kit::Tone::Violet,   Kit::Tone::Orange,
                               Kit::Tone::Yellow,   Kit::Tone::Dim,      Kit::Tone::Green,
                               Kit::Tone::Red,      Kit::Tone::Mint,     Kit::Tone::Amber};
    QList<QLabel*> toned;
    for (Kit::Tone tone : tones) {
        // The labels are collected in the order of the tones, so the index in the loop below names
        // the same tone in both lists.
        toned << host.add(Kit::label(QStringLiteral("12.00 AED"), Kit::TextRole::Plain));
        Kit::setTone(toned.last(), tone);
    }
    auto* line = host.add(Kit::label(QStringLiteral("Sales"), Kit::TextRole::Line));
    auto* note = host.add(Kit::label(QStringLiteral("Columns in order"), Kit::TextRole::Note));
    auto* clearFirst = host.add(new QCheckBox(QStringLiteral("Empty the catalogue first")));
    // A tone can be set on a checkbox as well as on a label. Here it takes effect only together
    // with the ticked state, which the pixel counts below bring out.
    Kit::setTone(clearFirst, Kit::Tone::Red);
    auto* box = host.add(Kit::card(Kit::CardKind::Section));
    auto* panel = host.add(Kit::card(Kit::CardKind::Panel));
    auto* paper = host.add(new QFrame);
    Kit::setSurface(paper, Kit::Surface::Paper);
    auto* heading = Kit::label(QStringLiteral("Preview"), Kit::TextRole::Heading, {}, paper);
    (new QVBoxLayout(paper))->addWidget(heading);
    for (QWidget* frame : {static_cast<QWidget*>(box), static_cast<QWidget*>(panel)}) {
        // The two cards are empty and need a height of their own to be sampled. The paper frame
        // gets its height from the heading inside it.
        frame->setMinimumHeight(20);
    }
    host.show();

    for (int i = 0; i < toned.size(); ++i) {
        // Code that paints by hand asks Theme::tone, while labels are coloured by the style sheet.
        // The same tone is thus defined in two places, and a colour changed in just one of them
        // fails here.
        EXPECT_EQ(toned.at(i)->palette().color(QPalette::WindowText).rgba(),
                  Theme::tone(tones[i]).rgba())
            << "tone " << i;
    }
    // No tone is a valid request too and gives the ordinary ink colour, so painting code needs no
    // special case for it.
    EXPECT_EQ(Theme::tone(Kit::Tone::None).rgba(), Theme::ink().rgba());
    EXPECT_EQ(line->palette().color(QPalette::WindowText).rgb(), qRgb(0xCB, 0xD5, 0xE1));
    EXPECT_EQ(line->font().pointSizeF(), 12);
    EXPECT_EQ(note->palette().color(QPalette::WindowText).rgba(), Theme::ink(200).rgba());

    // The emptying choice reads red (and wider, in bold) only while ticked.
    const auto drawn = [&] {
        // The short wait lets the restyling and repainting caused by the tick finish before the
        // picture is taken.
        QTest::qWait(20);
        const QImage image = clearFirst->grab().toImage();
        int red = 0;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Pixels near the error colour show that the text is red. Bright pixels are
                // counted separately, so a change in weight or width can show up even where the
                // colour is the same.
                if (near(p, Theme::error().rgb())) ++red;
                if (qGray(p) > 128) ++inked;
            }
        }
        return std::pair{red, inked};
    };
    const auto plain = drawn();
    clearFirst->setChecked(true);
    const auto ticked = drawn();
    clearFirst->setChecked(false);
    // The box is drawn a third time after unticking. Both counts must equal those of the first
    // picture, so neither the colour nor the bold text may linger.
    const auto plainAgain = drawn();
    EXPECT_EQ(plain.first, 0);
    // A threshold well above zero asks for real red strokes and not for a stray pixel on the edge
    // of a letter.
    EXPECT_GT(ticked.first, 20);
    EXPECT_EQ(plainAgain, plain);

    EXPECT_TRUE(near(host.fillOf(box).rgb(), over(Theme::ink(10)))) << "a section (a balance box)";
    EXPECT_TRUE(near(host.fillOf(panel).rgb(), Theme::surface().rgb())) << "a panel card";
    // The sample point is near the right edge of the frame, where the heading's text does not
    // reach, so it shows the paper itself.
    EXPECT_TRUE(near(host.fillOf(paper).rgb(), Theme::paper().rgb())) << "paper";
    // Dark headings on the paper.
    EXPECT_EQ(heading->palette().color(QPalette::WindowText).rgb(), qRgb(0x1E, 0x29, 0x3B));
}
