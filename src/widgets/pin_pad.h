#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QGridLayout;

// One dot per digit typed: four hollow dots that fill as digits come, and a fifth and sixth
// dot once a PIN grows that long.
class PinDots : public QWidget {
    Q_OBJECT

public:
    static constexpr int kShown = 4;
    static constexpr int kMost = 6;

    PinDots(const QColor& color, int dotSize, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return _count; }
    // The dots drawn: four, or one per digit beyond that.
    int dotCount() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
    int _dotSize;
    int _count = 0;
};

// The on-screen PIN keypad of the sign-in screen and the supervisor check: the dots, the
// error line and twelve keys, plus a confirm key.
//
// The pad owns the entry (0 to 6 digits) and asks its owner to test it: every digit that
// leaves four or more digits emits testRequested with the entry and its generation, a number
// that changes with every change of the entry. The owner answers with refuse() or fail() for
// that generation (an acceptance needs no answer: the owner moves on), and answers for an
// older generation are ignored, so a slow test can never act on an entry that has changed.
//
// So that PINs of five and six digits can be typed, a refused entry of four or five digits
// is kept and the test goes on as digits arrive; the refusal is reported (entry emptied, error
// shown) once the entry holds six digits, or when the user presses the confirm key.
//
// The keyboard works as the keys do while the pad has the focus: digits, Backspace, and Enter
// for the confirm key. The keys keep 1-2-3 from left to right in either direction, and the
// error line keeps its room while empty, so nothing moves when a refusal shows.
class PinPad : public QWidget {
    Q_OBJECT

public:
    // SignIn: "C" clears, "⌫" deletes, large keys 1.3 times as wide as high.
    // Supervisor: the left key is a "Cancel" text button, a backspace icon deletes, keys 48
    // pixels high.
    enum class Style { SignIn, Supervisor };

    static constexpr int kMinDigits = 4;
    static constexpr int kMaxDigits = 6;

    PinPad(Style style, const QColor& dotColor, QWidget* parent = nullptr);

    QString entry() const { return _entry; }
    PinDots* dots() const { return _dots; }
    QString errorText() const { return _error; }
    quint64 generation() const { return _generation; }
    bool isCurrent(quint64 generation) const { return generation == _generation; }

    void setLeftKeyText(const QString& text);
    void setConfirmText(const QString& text);

    void pressDigit(int digit);
    void pressDelete();
    void pressClear();
    void pressConfirm();
    // Empties the error line (its cause is gone), the entry untouched.
    void clearError();

    // The test of `generation` refused the entry with `message`.
    void refuse(quint64 generation, const QString& message);
    // The test of `generation` failed: the entry is emptied and `message` shown at once.
    void fail(quint64 generation, const QString& message);

signals:
    void testRequested(const QString& entry, quint64 generation);
    // The Supervisor style's left key.
    void leftKeyPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _changed();
    void _report();
    void _refreshView();
    QPushButton* _key(const QString& objectName, const QString& text, bool strong);
    QString _padName() const;

    Style _style;
    QString _entry;
    QString _error;
    quint64 _generation = 1;
    quint64 _testedGeneration = 0;
    quint64 _refusedGeneration = 0;
    QString _refusal;
    bool _reportWanted = false;

    PinDots* _dots;
    QLabel* _errorLabel;
    QGridLayout* _grid;
    QList<QPushButton*> _keys;
    QPushButton* _leftKey;
    QPushButton* _confirmKey;
};
