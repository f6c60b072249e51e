#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <memory>
#include <vector>

class PrintedLine;

// A printed document on screen as it comes out of the printer: dark text on a white sheet in
// the widget's (monospaced) font, every line laid out as on paper (PrintedLine: left to right,
// Arabic in its columns), without wrapping. It scrolls both ways and shows the top-left of a
// new text, whatever the direction of the screen around it.
class DocumentView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit DocumentView(QWidget* parent = nullptr);
    ~DocumentView() override;

    // A text shown after an empty one (the first, or after clear()) opens at its top-left; a
    // changed text keeps the scroll position.
    void setText(const QString& text);
    QString text() const { return _text; }
    void clear() { setText(QString()); }
    // The size of the laid-out document, margins included.
    QSize documentSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _layOut();
    void _updateScrollBars();

    QString _text;
    std::vector<std::unique_ptr<PrintedLine>> _lines;
    std::vector<double> _tops;
    double _width = 0.0;
    double _height = 0.0;
};
