/*
 * Turns the kit's enum choices into string and boolean properties on Qt widgets, which the style
 * sheet then selects on. Factories create a widget, name it and hand it to the setters; the
 * setters write a property and repolish, and can be called again later to change the look of a
 * living widget. Several setters skip the polish when the value is unchanged, so a factory that
 * writes other properties beside them polishes for itself. Labels also share one event filter that
 * keeps them aligned to their reading direction.
 */
#include "kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "icons.h"
#include "models/app_error.h"
#include "models/bilingual_text.h"
#include "state/app_state.h"
#include "theme.h"

namespace Kit {

namespace {

// These strings are the values the style sheet matches, so a spelling changed here alone loses the
// look without a compile error. The switch has no default, which lets a compiler with that warning
// enabled point out a role added without a name.
const char* roleName(TextRole role) {
    switch (role) {
        case TextRole::Plain:
            return "plain";
        case TextRole::Title:
            return "title";
        case TextRole::Heading:
            return "heading";
        case TextRole::Caption:
            return "caption";
        case TextRole::Bold:
            return "bold";
        case TextRole::Muted:
            return "muted";
        case TextRole::Error:
            return "error";
        case TextRole::Empty:
            return "empty";
        case TextRole::Body:
            return "body";
        case TextRole::Label:
            return "label";
        case TextRole::Strong:
            return "strong";
        case TextRole::Detail:
            return "detail";
        case TextRole::Subheading:
            return "subheading";
        case TextRole::Placeholder:
            return "placeholder";
        case TextRole::BarTitle:
            return "barTitle";
        case TextRole::Large:
            return "large";
        case TextRole::Emphasis:
            return "emphasis";
        case TextRole::Small:
            return "small";
        case TextRole::GroupHeading:
            return "groupHeading";
        case TextRole::Headline:
            return "headline";
        case TextRole::Hint:
            return "hint";
        case TextRole::Status:
            return "status";
        case TextRole::Failure:
            return "failure";
        case TextRole::Tag:
            return "tag";
        case TextRole::Fine:
            return "fine";
        case TextRole::Brand:
            return "brand";
        case TextRole::Display:
            return "display";
        case TextRole::Tagline:
            return "tagline";
        case TextRole::Prompt:
            return "prompt";
        case TextRole::FieldTitle:
            return "fieldTitle";
        case TextRole::Line:
            return "line";
        case TextRole::Note:
            return "note";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "plain";
}

const char* variantName(ButtonVariant variant) {
    switch (variant) {
        case ButtonVariant::Primary:
            return "primary";
        case ButtonVariant::Secondary:
            return "secondary";
        case ButtonVariant::Danger:
            return "danger";
        case ButtonVariant::Plain:
            return "plain";
        case ButtonVariant::Warning:
            return "warning";
        case ButtonVariant::Success:
            return "success";
        case ButtonVariant::Orange:
            return "orange";
        case ButtonVariant::Filter:
            return "filter";
        case ButtonVariant::Glass:
            return "glass";
        case ButtonVariant::Launch:
            return "launch";
    }
    // A value outside the enumerators gets the quiet look, not that of the first enumerator,
    // Primary.
    return "secondary";
}

const char* sizeName(ButtonSize size) {
    switch (size) {
        case ButtonSize::Normal:
            // Normal is the empty string, which is also how an unset property reads: setting
            // Normal on a new button changes nothing, while going back from Large writes the empty
            // value and repolishes.
            return "";
        case ButtonSize::Large:
            return "large";
        case ButtonSize::Roomy:
            return "roomy";
        case ButtonSize::Wide:
            return "wide";
        case ButtonSize::Block:
            return "block";
        case ButtonSize::Compact:
            return "compact";
        case ButtonSize::Step:
            return "step";
        case ButtonSize::Tall:
            return "tall";
    }
    return "";
}

const char* surfaceName(Surface surface) {
    switch (surface) {
        case Surface::Screen:
            return "screen";
        case Surface::Panel:
            return "panel";
        case Surface::TitleBar:
            return "titleBar";
        case Surface::Inset:
            return "inset";
        case Surface::WindowStrip:
            return "windowStrip";
        case Surface::DialogCard:
            return "dialogCard";
        case Surface::MessageBar:
            return "messageBar";
        case Surface::ActionBar:
            return "actionBar";
        case Surface::Console:
            return "console";
        case Surface::Paper:
            return "paper";
        case Surface::Printout:
            return "printout";
        case Surface::Clear:
            return "clear";
    }
    // An empty name selects no surface at all, whereas the chips, cards and amounts below fall
    // back to their first kind.
    return "";
}

const char* chipName(ChipShape shape) {
    switch (shape) {
        case ChipShape::Pill:
            return "pill";
        case ChipShape::Segment:
            return "segment";
        case ChipShape::Option:
            return "option";
        case ChipShape::Toggle:
            return "toggle";
    }
    return "pill";
}

const char* cardName(CardKind kind) {
    switch (kind) {
        case CardKind::Tile:
            return "tile";
        case CardKind::Well:
            return "well";
        case CardKind::Record:
            return "record";
        case CardKind::Total:
            return "total";
        case CardKind::Amount:
            return "amount";
        case CardKind::Notice:
            return "notice";
        case CardKind::Banner:
            return "banner";
        case CardKind::Choice:
            return "choice";
        case CardKind::Section:
            return "section";
        case CardKind::Header:
            return "header";
        case CardKind::Group:
            return "group";
        case CardKind::Figure:
            return "figure";
        case CardKind::Photo:
            return "photo";
        case CardKind::Row:
            return "row";
        case CardKind::Frame:
            return "frame";
        case CardKind::Entry:
            return "entry";
        case CardKind::Panel:
            return "panel";
    }
    return "tile";
}

const char* amountName(AmountSize size) {
    switch (size) {
        case AmountSize::Medium:
            return "medium";
        case AmountSize::Large:
            return "large";
        case AmountSize::XLarge:
            return "xlarge";
        case AmountSize::Display:
            return "display";
    }
    return "medium";
}

// Keeps the kit's labels at the start of their reading direction. QLabel aligns plain text by
// the direction of the text itself, so "Cancel / إلغاء" would stand at the left of an Arabic
// screen. A label aligned to its leading side (Qt's default) is given the start edge of the
// widget's direction as an absolute alignment, and again whenever that direction changes; an
// alignment set by the screen since (centred, right) is left alone.
class StartAlignment : public QObject {
public:
    // One filter serves all labels. It is created on first use and owned by the application, so
    // the first call has to come after the QApplication exists.
    static StartAlignment* instance() {
        static auto* aligner = new StartAlignment(qApp);
        return aligner;
    }

    // Remembers the alignment it gave in a property, and counts the current one as its own only
    // while the two still match. A label at left and vertically centred (0x81) becomes 0x92 in
    // Arabic: right, absolute, centred. Back in English, 0x92 matches the remembered value, so it
    // becomes 0x91. Had the screen centred it meanwhile (0x84), neither test would hold and it
    // would stay centred.
    static void apply(QLabel* label) {
        // A label given its own direction with setLayoutDirection is left as it is.
        if (label->testAttribute(Qt::WA_SetLayoutDirection)) return;
        const Qt::Alignment a = label->alignment();
        const Qt::Alignment horizontal = a & Qt::AlignHorizontal_Mask;
        const QVariant given = label->property(kGiven);
        const bool ours = given.isValid() && given.toInt() == static_cast<int>(a);
        // The absolute flag lies within the horizontal mask, so an alignment given here never
        // equals plain AlignLeft; without the second test a label would be aligned once and then
        // miss later direction changes.
        if (horizontal != Qt::AlignLeft && !ours) return;
        const Qt::Alignment start =
            (label->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        const Qt::Alignment aligned = start | (a & Qt::AlignVertical_Mask);
        label->setProperty(kGiven, static_cast<int>(aligned));
        // A repeated polish in the same direction arrives at the same value and sets nothing.
        if (aligned != a) label->setAlignment(aligned);
    }

protected:
    // When installed on the application this sees the events of every object, so the cheap type
    // test comes before the cast. It returns false in all cases, since the label still has to
    // handle its own polish or direction change.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish || event->type() == QEvent::LayoutDirectionChange) {
            if (auto* label = qobject_cast<QLabel*>(watched)) apply(label);
        }
        return false;
    }

private:
    using QObject::QObject;
    static constexpr const char* kGiven = "startAlignment";
};

// A plain QWidget draws a background from the style sheet only when asked to. A frame or a
// button draws its own: asked as well, it would lay a translucent fill twice.
void drawsStyledBackground(QWidget* w) {
    // A QLabel is a QFrame as well, so labels are passed over too.
    if (!qobject_cast<QFrame*>(w) && !qobject_cast<QAbstractButton*>(w))
        w->setAttribute(Qt::WA_StyledBackground);
}

// A property the style sheet selects on takes effect only after a new polish.
void repolish(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
}

}  // namespace

// The name is set before the role because setTextRole polishes, and rules that select by object
// name should match in that same polish.
QLabel* label(const QString& text, TextRole role, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    setTextRole(l, role);
    // Wrapping is decided only here: changing a label to Error later with setTextRole does not
    // turn it on.
    if (role == TextRole::Error || role == TextRole::Empty) l->setWordWrap(true);
    alignToReadingDirection(l);
    return l;
}

void alignToReadingDirection(QLabel* label) {
    label->installEventFilter(StartAlignment::instance());
    // A label polished earlier gets no further first polish to react to, so it is aligned at once.
    // Any other waits for its Polish event, by when it normally has its parent and thus its
    // direction.
    if (label->testAttribute(Qt::WA_WState_Polished)) StartAlignment::apply(label);
}

// Labels already polished at the time of the call are reached at their next direction change. A
// kit label carries the filter itself too; the second pass finds the alignment already given and
// leaves it.
void alignEveryLabelToReadingDirection() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    qApp->installEventFilter(StartAlignment::instance());
}

// The names stand in the order of the Tone enumerators, which index the table: Tone::Dim is 8 and
// kNames[8] is "dim". A tone added or moved in the enum needs the same change here.
const char* toneName(Tone tone) {
    static const char* const kNames[] = {"",       "positive", "negative", "warning", "info",
                                         "violet", "orange",   "yellow",   "dim",     "green",
                                         "red",    "mint",     "amber",    "cyan"};
    return kNames[static_cast<int>(tone)];
}

void setTone(QWidget* widget, Tone tone) {
    const char* name = toneName(tone);
    // An unset property reads as empty, the name of Tone::None, so None on a fresh widget returns
    // here without a polish. Callers that set another property first must polish themselves.
    if (widget->property("tone").toString() == QLatin1String(name)) return;
    widget->setProperty("tone", QString::fromLatin1(name));
    repolish(widget);
    // The ticked look is a font too, which only a new polish takes.
    auto* box = qobject_cast<QCheckBox*>(widget);
    // The marker property keeps the connection single when the tone changes again, say from Red to
    // Positive; otherwise each change would add one more polish per tick. The box is the
    // connection's context, so the connection ends with it.
    if (box && !box->property("toneFollowsTick").toBool()) {
        box->setProperty("toneFollowsTick", true);
        QObject::connect(box, &QCheckBox::toggled, box, [box] { repolish(box); });
    }
}

void setBoxTone(QFrame* box, Tone tone) {
    // The neutral box is a look of its own and needs a real name. With the empty one, a fresh box
    // would seem to have it already and would never be styled.
    const QString name =
        tone == Tone::None ? QStringLiteral("none") : QString::fromLatin1(toneName(tone));
    if (box->property("boxTone").toString() == name) return;
    box->setProperty("boxTone", name);
    repolish(box);
}

// Polishes even when the role stays the same, unlike restyle.
void setTextRole(QLabel* label, TextRole role) {
    label->setProperty("textRole", QString::fromLatin1(roleName(role)));
    repolish(label);
}

void restyle(QWidget* widget, const char* property, const QString& value) {
    // Spares the polish when a screen sets the same state repeatedly. An empty value on a widget
    // without the property also counts as unchanged, and the property stays unset.
    if (widget->property(property).toString() == value) return;
    widget->setProperty(property, value);
    repolish(widget);
}

QPushButton* button(const QString& text, ButtonVariant variant, const QString& objectName,
                    QWidget* parent) {
    auto* b = new QPushButton(parent);
    setButtonText(b, text);
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    setVariant(b, variant);
    return b;
}

void setButtonText(QAbstractButton* button, const QString& text) {
    // "Fish & Chips" is stored as "Fish && Chips", and the button's text() returns it doubled.
    // Pass the raw text: one already doubled would show two signs. The copy is needed because
    // replace works in place.
    button->setText(QString(text).replace(u'&', QStringLiteral("&&")));
}

void setVariant(QPushButton* button, ButtonVariant variant) {
    button->setProperty("variant", QString::fromLatin1(variantName(variant)));
    repolish(button);
}

void setButtonSize(QAbstractButton* button, ButtonSize size) {
    restyle(button, "buttonSize", QString::fromLatin1(sizeName(size)));
}

void setSurface(QWidget* widget, Surface surface) {
    // Comes before restyle, which returns early if the surface is unchanged.
    drawsStyledBackground(widget);
    restyle(widget, "surface", QString::fromLatin1(surfaceName(surface)));
}

QPushButton* chip(const QString& text, ChipShape shape, const QString& objectName,
                  QWidget* parent) {
    auto* b = new QPushButton(parent);
    setButtonText(b, text);
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    // Choosing a chip leaves the keyboard focus where it was, and Tab passes over it.
    b->setFocusPolicy(Qt::NoFocus);
    // Written before the polish in restyle, so a rule for chosen being false matches from the
    // start. A click does not change it; the caller moves the mark with setChosen.
    b->setProperty("chosen", false);
    restyle(b, "chip", QString::fromLatin1(chipName(shape)));
    return b;
}

void setChosen(QWidget* widget, bool chosen) {
    // An unset property reads as false, so validity is tested too: the first setChosen(false) on a
    // choice card must still write the value for rules that select on it. Other chips of the row
    // are not touched.
    if (widget->property("chosen").isValid() && widget->property("chosen").toBool() == chosen)
        return;
    widget->setProperty("chosen", chosen);
    repolish(widget);
}

bool isChosen(const QWidget* widget) {
    return widget->property("chosen").toBool();
}

QLabel* badge(const QString& text, Tone tone, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    l->setProperty("badge", true);
    setTone(l, tone);
    // With Tone::None setTone returned without polishing, so the badge property needs this polish
    // to take effect. The same holds for pill and amountLabel.
    repolish(l);
    alignToReadingDirection(l);
    return l;
}

QLabel* pill(const QString& text, Tone tone, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    l->setProperty("pill", true);
    setTone(l, tone);
    repolish(l);
    alignToReadingDirection(l);
    return l;
}

QFrame* divider(DividerKind kind, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(kind == DividerKind::Danger ? 2 : 1);
    // Here the property holds a kind's name, while the thin line made from an object name sets it
    // to true; that keeps the looks apart under one property.
    restyle(line, "divider",
            kind == DividerKind::Danger ? QStringLiteral("danger") : QStringLiteral("bright"));
    return line;
}

QFrame* card(CardKind kind, Tone tone, const QString& objectName, QWidget* parent) {
    auto* frame = new QFrame(parent);
    if (!objectName.isEmpty()) frame->setObjectName(objectName);
    // Written directly rather than with setTone, as setCardKind polishes right after: a new frame
    // has no card property yet, so its restyle never returns early.
    frame->setProperty("tone", QString::fromLatin1(toneName(tone)));
    setCardKind(frame, kind);
    return frame;
}

void setCardKind(QWidget* widget, CardKind kind) {
    drawsStyledBackground(widget);
    restyle(widget, "card", QString::fromLatin1(cardName(kind)));
}

QFrame* divider(const QString& objectName, QWidget* parent) {
    auto* line = new QFrame(parent);
    if (!objectName.isEmpty()) line->setObjectName(objectName);
    // No polish is needed: the line is new, and its first one will read the property.
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

void setMeterKind(QWidget* bar, MeterKind kind) {
    restyle(bar, "meter",
            kind == MeterKind::Overall ? QStringLiteral("overall") : QStringLiteral("step"));
}

QLabel* amountLabel(const QString& text, AmountSize size, Tone tone, const QString& objectName,
                    QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    l->setProperty("amount", QString::fromLatin1(amountName(size)));
    setTone(l, tone);
    repolish(l);
    alignToReadingDirection(l);
    return l;
}

QToolButton* iconButton(Icon icon, const QString& tooltip, const QString& objectName,
                        QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(Icons::icon(icon, Theme::ink()));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tooltip);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    // Keeps the button out of the tab order and the focus in the field being edited.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The language is read at the call and a plain string returned, so a text already shown does not
// follow a later language change until it is picked again.
QString pick(const AppState& state, const QString& en, const QString& ar) {
    return BilingualText{en, ar}.in(state.language());
}

QString pick(bool arabic, const QString& en, const QString& ar) {
    // The flag is turned back into a language code so that both overloads choose by the same rule.
    return BilingualText{en, ar}.in(arabic ? u"ar" : u"en");
}

QString errorText(const std::exception& e) {
    // The pointer form of the cast gives null for any other exception, where the reference form
    // would throw inside the error handling.
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

}  // namespace Kit
