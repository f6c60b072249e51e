#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The pieces the set-up wizard is made of: its introduction, the step markers, and the look
// of its headings, notes and fields.
namespace setup {

// A text field of the wizard: the editor, and the line under it that says why its text was
// refused (none for a field that is never refused).
struct Field {
    QLineEdit* edit = nullptr;
    QLabel* error = nullptr;

    // Shows `text` under the field and marks the editor; an empty text clears both.
    void showError(const QString& text) const;
};

// Adds a field to `into`: its title above the editor, the refusal line under it when
// `refusable`, and `trailing` (a button) beside the editor when given. The editor is named
// `objectName`, its refusal line `objectName` + "Error".
Field addField(QWidget* parent, QVBoxLayout* into, const QString& title, const QString& objectName,
               const QString& initial, bool refusable = false, QWidget* trailing = nullptr);

// A step's heading and the notes under it.
QLabel* heading(const QString& text, QWidget* parent);
QLabel* note(const QString& text, QWidget* parent);
// A note in Arabic, right-aligned whatever the direction of the screen.
QLabel* arabicNote(const QString& text, QWidget* parent);

// The panel beside the wizard on a wide window: the product's name and a welcome in both
// languages over the set-up's backdrop.
class IntroPanel : public QWidget {
public:
    explicit IntroPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The three step markers over the wizard, joined by lines: the current step in cyan, the
// completed ones in violet.
class StepProgress : public QObject {
public:
    // The markers' row, for the wizard's column; the markers are children of `wizard`.
    StepProgress(QWidget* wizard, QObject* parent);
    QHBoxLayout* row() const { return _row; }
    void show(int step);

private:
    QHBoxLayout* _row;
    QList<QWidget*> _markers;
    QList<QFrame*> _lines;
};

}  // namespace setup
