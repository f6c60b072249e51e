#pragma once

#include <QFont>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

// One line of a fixed-column document laid out as it is printed, on paper and on screen:
// left to right whatever language it begins with, Arabic phrases shaped and read right to
// left within themselves (StringFormatter::keepColumnsInOrder), numbers in place. A line that
// holds Arabic is drawn word by word: each word (the text between spaces, an Arabic phrase with
// its single spaces counting as one) starts at its column times the width of one character,
// so Arabic glyphs that are wider or narrower than the font's cells, joined into ligatures or
// carrying vowel marks never shift the words after them. Other lines, and lines too long for
// `maxWidth` (which then wrap), are drawn as one layout.
class PrintedLine {
public:
    PrintedLine(const QString& text, const QFont& font, QPaintDevice* device, double maxWidth);
    ~PrintedLine();
    PrintedLine(const PrintedLine&) = delete;
    PrintedLine& operator=(const PrintedLine&) = delete;

    // Of the whole line as laid out (its wrapped lines together).
    double height() const { return _height; }
    double naturalWidth() const { return _width; }
    // Whether it is drawn word by word.
    bool byWords() const { return !_pieces.empty(); }

    void draw(QPainter* painter, const QPointF& topLeft) const;

    // The words of `text` with the column each starts at, each word marked for a left-to-right
    // layout.
    static std::vector<std::pair<int, QString>> words(const QString& text);

private:
    struct Piece {
        double x = 0.0;
        std::unique_ptr<QTextLayout> layout;
    };

    std::unique_ptr<QTextLayout> _whole;
    std::vector<Piece> _pieces;
    double _height = 0.0;
    double _width = 0.0;
};
