/*
 * Draws the PIN dots and runs the keypad under them. The digit, delete and confirm keys and the
 * keyboard end in the same press methods, which edit _entry and then call _changed(); that moves
 * the entry to a new generation and copies its length and the error to the dots and the label.
 * Tests go out through testRequested, and the answer comes back through refuse() or fail(), which
 * drop it unless its generation is still current. Typing 1234 takes the generation from 1 to 5; a
 * fifth digit makes it 6, and a late answer for 5 does nothing.
 */
#include "pin_pad.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "icons.h"
#include "kit.h"
#include "theme.h"

PinDots::PinDots(const QColor& color, int dotSize, QWidget* parent)
    : QWidget(parent), _color(color), _dotSize(dotSize) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PinDots::setCount(int count) {
    if (count == _count) return;
    _count = count;
    update();
}

int PinDots::dotCount() const {
    return qMax(kShown, _count);
}

// Six dots and five gaps as wide as a dot: 198 by 22 for an 18-pixel dot. The count plays no part,
// so setCount() needs a repaint but no new layout.
QSize PinDots::sizeHint() const {
    // Room for six from the start, so nothing moves when the fifth digit adds a dot.
    return {kMost * _dotSize + (kMost - 1) * _dotSize, _dotSize + 4};
}

void PinDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = dotCount();
    const qreal step = _dotSize * 2.0;
    // Centres the row: with 18-pixel dots in a width of 198, four dots start at 36 and six at 0.
    const qreal left = (width() - ((n - 1) * step + _dotSize)) / 2.0;
    const qreal top = (height() - _dotSize) / 2.0;
    for (int i = 0; i < n; ++i) {
        // Placed from the start edge, like the digits typed.
        const int slot = isRightToLeft() ? n - 1 - i : i;
        // Inset by a pixel because the 1.5-pixel outline of a hollow dot reaches 0.75 beyond the
        // ellipse and would otherwise leave the dot's box.
        const QRectF r(left + slot * step + 1, top + 1, _dotSize - 2, _dotSize - 2);
        if (_count > i) {
            p.setPen(Qt::NoPen);
            p.setBrush(_color);
        } else {
            p.setPen(QPen(Theme::ink(120), 1.5));
            p.setBrush(Qt::NoBrush);
        }
        p.drawEllipse(r);
    }
}

PinPad::PinPad(Style style, const QColor& dotColor, QWidget* parent)
    : QWidget(parent),
      _style(style),
      _dots(new PinDots(dotColor, style == Style::SignIn ? 18 : 16, this)),
      _errorLabel(new QLabel(this)),
      _grid(new QGridLayout) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style == Style::SignIn ? 16 : 12);
    layout->addWidget(_dots, 0, Qt::AlignHCenter);

    _errorLabel->setObjectName(QStringLiteral("pinError"));
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    Kit::restyle(_errorLabel, "pinKey", QStringLiteral("error"));
    // Room for the refusals the pad shows: one line on the sign-in pad, two on the narrower
    // supervisor card ("Access Denied: ..." wraps there).
    _errorLabel->ensurePolished();
    // The line height is read after ensurePolished(), so that it comes from the styled font and
    // not from the default one.
    _errorLabel->setMinimumHeight((style == Style::SignIn ? 1 : 2) *
                                  _errorLabel->fontMetrics().lineSpacing());
    layout->addWidget(_errorLabel);
    setFocusPolicy(Qt::StrongFocus);

    const int gap = style == Style::SignIn ? 16 : 8;
    _grid->setHorizontalSpacing(gap);
    _grid->setVerticalSpacing(gap);
    for (int d = 1; d <= 9; ++d) {
        QPushButton* key = _key(QStringLiteral("pinKey%1").arg(d), QString::number(d), false);
        connect(key, &QPushButton::clicked, this, [this, d] { pressDigit(d); });
        // Row and column count from zero: 5 gives 4 / 3 = 1 and 4 % 3 = 1, the middle of the grid.
        _grid->addWidget(key, (d - 1) / 3, (d - 1) % 3);
    }
    if (style == Style::SignIn) {
        _leftKey = _key(QStringLiteral("pinKeyClear"), QStringLiteral("C"), true);
        connect(_leftKey, &QPushButton::clicked, this, &PinPad::pressClear);
    } else {
        _leftKey = _key(QStringLiteral("pinKeyCancel"), QStringLiteral("Cancel / إلغاء"), false);
        Kit::restyle(_leftKey, "pinKey", QStringLiteral("cancel"));
        connect(_leftKey, &QPushButton::clicked, this, &PinPad::leftKeyPressed);
    }
    _grid->addWidget(_leftKey, 3, 0);
    QPushButton* zero = _key(QStringLiteral("pinKey0"), QStringLiteral("0"), false);
    connect(zero, &QPushButton::clicked, this, [this] { pressDigit(0); });
    _grid->addWidget(zero, 3, 1);
    QPushButton* del = nullptr;
    if (style == Style::SignIn) {
        del = _key(QStringLiteral("pinKeyDelete"), QStringLiteral("⌫"), true);
    } else {
        del = _key(QStringLiteral("pinKeyDelete"), QString(), false);
        del->setIcon(Icons::icon(Icon::Backspace, Theme::ink(), false));
        del->setIconSize(QSize(22, 22));
    }
    connect(del, &QPushButton::clicked, this, &PinPad::pressDelete);
    _grid->addWidget(del, 3, 2);
    // A keypad reads 1-2-3 from the left in Arabic too.
    auto* keys = new QWidget(this);
    keys->setLayoutDirection(Qt::LeftToRight);
    _grid->setContentsMargins(0, 0, 0, 0);
    // Installing the grid also moves the keys, created as children of the pad, into this widget,
    // whose direction then orders the columns.
    keys->setLayout(_grid);
    layout->addWidget(keys);

    // Built without _key() and so not in _keys: resizeEvent() leaves its height alone.
    _confirmKey = new QPushButton(this);
    _confirmKey->setObjectName(QStringLiteral("pinKeyOk"));
    _confirmKey->setCursor(Qt::PointingHandCursor);
    _confirmKey->setFocusPolicy(Qt::NoFocus);
    _confirmKey->setProperty("pinPad", _padName());
    Kit::restyle(_confirmKey, "pinKey", QStringLiteral("confirm"));
    _confirmKey->setText(QStringLiteral("OK / موافق"));
    connect(_confirmKey, &QPushButton::clicked, this, &PinPad::pressConfirm);
    layout->addWidget(_confirmKey);
}

QPushButton* PinPad::_key(const QString& objectName, const QString& text, bool strong) {
    auto* key = new QPushButton(text, this);
    key->setObjectName(objectName);
    key->setCursor(Qt::PointingHandCursor);
    // A click must not take the focus from the pad, or keyPressEvent() would stop receiving the
    // typed digits.
    key->setFocusPolicy(Qt::NoFocus);
    const bool signIn = _style == Style::SignIn;
    // The theme draws the keys by these: a digit, a stronger key (clear, delete), the pad's size.
    key->setProperty("pinPad", _padName());
    Kit::restyle(key, "pinKey", strong ? QStringLiteral("strong") : QStringLiteral("digit"));
    key->setMinimumHeight(signIn ? 44 : 48);
    if (!signIn) key->setFixedHeight(48);
    _keys << key;
    return key;
}

QString PinPad::_padName() const {
    return _style == Style::SignIn ? QStringLiteral("signIn") : QStringLiteral("supervisor");
}

void PinPad::setLeftKeyText(const QString& text) {
    _leftKey->setText(text);
}
void PinPad::setConfirmText(const QString& text) {
    _confirmKey->setText(text);
}

void PinPad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_style != Style::SignIn) return;
    // Keys 1.3 times as wide as high.
    const int keyWidth = (width() - 2 * _grid->horizontalSpacing()) / 3;
    // A pad 400 wide with gaps of 16 has keys 122 wide and 93 high; at 180 the result would be 37,
    // so 44 holds. The height follows from the width alone, so the taller pad that results
    // computes the same value again.
    const int keyHeight = qMax(44, static_cast<int>(keyWidth / 1.3));
    for (QPushButton* key : _keys) key->setFixedHeight(keyHeight);
}

void PinPad::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Backspace:
            pressDelete();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pressConfirm();
            return;
        default:
            break;
    }
    // Also the digits of an Arabic keyboard layout.
    const QString text = event->text();
    if (text.size() == 1 && text[0].isDigit()) {
        // digitValue() gives 5 for both "5" and "٥".
        const int digit = text[0].digitValue();
        if (digit >= 0 && digit <= 9) {
            pressDigit(digit);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Goes round _changed() on purpose: the entry is the same, so its generation must stay and a test
// under way can still be answered.
void PinPad::clearError() {
    if (_error.isEmpty()) return;
    _error.clear();
    _refreshView();
}

// A digit beyond the sixth is dropped before anything changes, so the generation under test stays
// current.
void PinPad::pressDigit(int digit) {
    if (_entry.size() >= kMaxDigits || digit < 0 || digit > 9) return;
    // Stored as an ASCII digit whatever the keyboard layout, so the owner receives one form of the
    // PIN.
    _entry.append(QChar('0' + digit));
    _error.clear();
    _changed();
    if (_entry.size() >= kMinDigits) {
        // Recorded before the signal: a directly connected owner may answer inside the emit and
        // move the generation on, and the new one must not count as tested.
        _testedGeneration = _generation;
        emit testRequested(_entry, _generation);
    }
}

// Never starts a test: going from five digits to four leaves the shorter entry untested until the
// next digit or the confirm key. On an empty entry it also leaves the error in view.
void PinPad::pressDelete() {
    if (_entry.isEmpty()) return;
    _entry.chop(1);
    _error.clear();
    _changed();
}

void PinPad::pressClear() {
    _entry.clear();
    _error.clear();
    _changed();
}

// Three cases for a filled entry: already refused, so the stored refusal is shown without a second
// test; test still running, so only the wish to report is noted; not tested yet, so the test
// starts now.
void PinPad::pressConfirm() {
    if (_entry.isEmpty()) return;
    if (_refusedGeneration == _generation) {
        _report();
        return;
    }
    // Set before the signal, so that a refusal given inside the emit is reported at once.
    _reportWanted = true;
    // Entries shorter than four digits were never tested; the confirm key tests them too.
    if (_testedGeneration != _generation) {
        _testedGeneration = _generation;
        emit testRequested(_entry, _generation);
    }
}

// A refused entry of four digits stays as typed and the message waits in _refusal, since the PIN
// may be longer. It is shown at six digits or once the confirm key has asked for it.
void PinPad::refuse(quint64 generation, const QString& message) {
    if (generation != _generation) return;
    _refusedGeneration = generation;
    _refusal = message;
    if (_entry.size() >= kMaxDigits || _reportWanted) _report();
}

// Unlike refuse(), this does not wait for more digits, whatever the length of the entry.
void PinPad::fail(quint64 generation, const QString& message) {
    if (generation != _generation) return;
    _entry.clear();
    _error = message;
    _changed();
}

void PinPad::_report() {
    _entry.clear();
    _error = _refusal;
    _changed();
}

// Every change of _entry must end here, after _error is set, because the view is refreshed from
// both. A pending confirm is dropped too: it was meant for the previous entry, so a digit typed
// after it lets the PIN grow without a report.
void PinPad::_changed() {
    ++_generation;
    _reportWanted = false;
    _refreshView();
}

void PinPad::_refreshView() {
    _dots->setCount(static_cast<int>(_entry.size()));
    _errorLabel->setText(_error);
}
