/*
 * Supplies the building blocks of a setup wizard: titled input fields with an optional error line,
 * wrapped text labels, a decorated intro panel and a row of three step markers. The free functions
 * create widgets under the caller's parent and either add them to the given layout or return them
 * for placing. A field's error line is made in addField and driven through Field::showError.
 * StepProgress builds its markers and lines once, and show then recolours them for a step.
 */
#include "signup_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/theme.h"

namespace setup {

namespace {

// One of the three step markers: a round badge with the step's icon over its label.
class StepMarker : public QWidget {
public:
    enum State { Later, Current, Completed };

    StepMarker(const QString& label, Icon icon, int index, QWidget* parent)
        : QWidget(parent), _label(label), _icon(icon) {
        setObjectName(QStringLiteral("stepMarker_%1").arg(index));
        setFixedSize(150, 78);
    }
    // The painting uses _state; the property repeats it as a number (0 Later, 1 Current, 2
    // Completed) for reading from outside, so the order of the enum matters. The explicit update()
    // is what brings the new colour to the screen.
    void setState(State state) {
        _state = state;
        setProperty("stepState", static_cast<int>(state));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = _state == Current     ? Theme::cyan()
                             : _state == Completed ? Theme::violet()
                                                   : Theme::pending();
        // The badge is centred: in a width of 150 it starts at (150 - 44) / 2 = 53. The 2 pixels
        // above it leave room for the ring, whose pen reaches one pixel beyond the circle. The
        // icon of 22 is drawn from 11 left of and above the centre.
        const QRectF badge((width() - 44) / 2.0, 2, 44, 44);
        QColor wash = color;
        wash.setAlpha(40);
        p.setPen(QPen(color, 2));
        p.setBrush(wash);
        p.drawEllipse(badge);
        p.drawPixmap(QPointF(badge.center().x() - 11, badge.center().y() - 11),
                     Icons::pixmap(_icon, color, 22));
        QFont f = font();
        f.setPointSizeF(9.5);
        f.setBold(_state == Current);
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRect(0, 50, width(), 26), Qt::AlignCenter,
                   QFontMetrics(f).elidedText(_label, Qt::ElideRight, width()));
    }

private:
    QString _label;
    Icon _icon;
    State _state = Later;
};

}  // namespace

// Works only on a field made with refusable set, as others get no error label. An empty text
// clears the refusal: the label is hidden and the edit's "error" property returns to "false". It
// can be const because only the widgets behind the pointers change.
void Field::showError(const QString& text) const {
    error->setText(text);
    error->setVisible(!text.isEmpty());
    Kit::restyle(edit, "error", text.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"));
}

// Stacks the title, the edit and, if refusable, the error line. A trailing widget shares the
// edit's row, where the stretch of 1 gives the edit the spare width. The error label's name
// derives from the edit's: "shopName" gets "shopNameError".
Field addField(QWidget* parent, QVBoxLayout* into, const QString& title, const QString& objectName,
               const QString& initial, bool refusable, QWidget* trailing) {
    Field field;
    auto* caption = Kit::label(title, Kit::TextRole::FieldTitle, {}, parent);
    field.edit = new QLineEdit(initial, parent);
    field.edit->setObjectName(objectName);
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(caption);
    if (trailing) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(field.edit, 1);
        row->addWidget(trailing);
        box->addLayout(row);
    } else {
        box->addWidget(field.edit);
    }
    if (refusable) {
        field.error = Kit::label(QString(), Kit::TextRole::Small,
                                 objectName + QStringLiteral("Error"), parent);
        Kit::setTone(field.error, Kit::Tone::Red);
        field.error->setWordWrap(true);  // a long refusal wraps rather than widening the field
        // A hidden widget takes no space in the layout, so the form closes up until showError has
        // something to say.
        field.error->hide();
        box->addWidget(field.error);
    }
    into->addLayout(box);
    return field;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = Kit::label(text, Kit::TextRole::Title, {}, parent);
    l->setWordWrap(true);
    return l;
}

QLabel* note(const QString& text, QWidget* parent) {
    auto* l = Kit::label(text, Kit::TextRole::Hint, {}, parent);
    l->setWordWrap(true);
    return l;
}

QLabel* arabicNote(const QString& text, QWidget* parent) {
    QLabel* l = note(text, parent);
    // Set on the label itself so that the text runs right to left even inside a left-to-right
    // panel.
    l->setLayoutDirection(Qt::RightToLeft);
    // Right-aligned on either side: absolute, or the label's own direction would flip it.
    l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    return l;
}

IntroPanel::IntroPanel(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(14);
    // This stretch and the one at the end share the spare height, which keeps the block vertically
    // centred.
    column->addStretch();
    auto* rocket = Kit::label(QString(), Kit::TextRole::Plain, {}, this);
    rocket->setPixmap(Icons::pixmap(Icon::Rocket, Theme::cyan(), 64));
    column->addWidget(rocket);
    column->addWidget(Kit::label(QStringLiteral("VELKA RETAIL"), Kit::TextRole::Brand, {}, this));
    auto* console =
        Kit::label(QStringLiteral("TERMINAL SETUP CONSOLE"), Kit::TextRole::Emphasis, {}, this);
    Kit::setTone(console, Kit::Tone::Cyan);
    column->addWidget(console);
    column->addWidget(Kit::divider(Kit::DividerKind::Bright, this));
    column->addWidget(note(
        QStringLiteral("Welcome to your next-generation point-of-sale platform. Please complete "
                       "the one-time system configuration wizard to format database profiles, "
                       "connect printer drivers, and initialize security modules."),
        this));
    column->addWidget(arabicNote(
        QStringLiteral("مرحباً بك في نظام فيلكا الجيل الجديد لإدارة التجزئة ونقاط البيع. يرجى "
                       "تهيئة إعدادات النظام وتحديد الطابعات وإنشاء مستخدمين لتفعيل قاعدة "
                       "البيانات وبدء تشغيل النظام."),
        this));
    column->addStretch();
}

void IntroPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Child labels are painted after their parent, so filling the whole rectangle here does not
    // cover them.
    p.fillRect(rect(), Theme::backdrop(Theme::Backdrop::Setup, rect()));
}

// The markers and lines belong to the wizard from the start, while the row layout has no owner
// until it is placed in another layout. The markers begin as Later, so no step stands out before
// show is called.
StepProgress::StepProgress(QWidget* wizard, QObject* parent)
    : QObject(parent), _row(new QHBoxLayout) {
    _row->setSpacing(0);
    _row->addStretch();
    const QList<std::pair<QString, Icon>> steps{
        {QStringLiteral("Profile / البيانات"), Icon::Business},
        {QStringLiteral("Printers / الطابعات"), Icon::Printer},
        {QStringLiteral("Users / المستخدمين"), Icon::People}};
    for (int i = 0; i < steps.size(); ++i) {
        // A line precedes each marker but the first, so line i - 1 joins markers i - 1 and i:
        // three steps have the lines stepLine_0 and stepLine_1.
        if (i > 0) {
            auto* line = new QFrame(wizard);
            line->setObjectName(QStringLiteral("stepLine_%1").arg(i - 1));
            line->setFixedSize(40, 2);
            _row->addWidget(line, 0, Qt::AlignTop);
            _row->setAlignment(line, Qt::AlignVCenter);
            _lines << line;
        }
        auto* marker = new StepMarker(steps[i].first, steps[i].second, i, wizard);
        _row->addWidget(marker);
        _markers << marker;
    }
    _row->addStretch();
}

void StepProgress::show(int step) {
    for (int i = 0; i < _markers.size(); ++i) {
        // The cast holds because the constructor puts nothing but StepMarker objects into
        // _markers; that type is local to these functions, so the list keeps them under a base
        // type.
        static_cast<StepMarker*>(_markers[i])
            ->setState(i == step  ? StepMarker::Current
                       : i < step ? StepMarker::Completed
                                  : StepMarker::Later);
    }
    for (int i = 0; i < _lines.size(); ++i) {
        Kit::restyle(_lines[i], "stepLine",
                     i < step ? QStringLiteral("done") : QStringLiteral("later"));
    }
}

}  // namespace setup
