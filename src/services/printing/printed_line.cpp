/*
 * Lays out one fixed-column line with QTextLayout and paints it, keeping words on their columns
 * even where glyph widths differ from the font's cell. The constructor first lays out the whole
 * line, which gives the height and width; if the text holds right-to-left letters and fits one
 * row, it also makes a layout for each word that words() finds. draw() then paints those pieces,
 * or the whole layout when there are none.
 */
#include "printed_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

#include "string_formatter.h"

namespace {

bool holdsRightToLeft(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
    });
}

// Left-to-right mark, which has no width and so takes no column in words().
const QChar kLrm(0x200E);

// `marked` (text marked by keepColumnsInOrder) laid out left to right, wrapping at
// `maxWidth`; its height and widest line.
std::unique_ptr<QTextLayout> layOut(const QString& marked, const QFont& font, QPaintDevice* device,
                                    double maxWidth, double* height, double* width) {
    auto layout = std::make_unique<QTextLayout>(marked, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    double y = 0.0;
    double w = 0.0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The width has to be set before the height and natural width are read, since it decides
        // how much text the row holds.
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
        w = std::max(w, line.naturalTextWidth());
    }
    layout->endLayout();
    if (height) *height = y;
    if (width) *width = w;
    return layout;
}

}  // namespace

PrintedLine::PrintedLine(const QString& text, const QFont& font, QPaintDevice* device,
                         double maxWidth) {
    _whole = layOut(StringFormatter::keepColumnsInOrder(text), font, device, maxWidth, &_height,
                    &_width);
    // A wrapped line has no single row of columns to place words on, so it keeps the whole layout.
    if (!holdsRightToLeft(text) || _whole->lineCount() != 1) return;
    const double cell = QFontMetricsF(font, device).horizontalAdvance(u' ');
    for (auto& [column, word] : words(text)) {
        Piece piece;
        piece.x = column * cell;
        piece.layout = layOut(word, font, device, maxWidth, nullptr, nullptr);
        _pieces.push_back(std::move(piece));
    }
}

PrintedLine::~PrintedLine() = default;

void PrintedLine::draw(QPainter* painter, const QPointF& topLeft) const {
    if (_pieces.empty()) {
        _whole->draw(painter, topLeft);
        return;
    }
    for (const Piece& piece : _pieces) piece.layout->draw(painter, topLeft + QPointF(piece.x, 0.0));
}

// Each space outside a phrase ends the word and takes one column: "ab  cd" gives (0, "ab") and (4,
// "cd").
std::vector<std::pair<int, QString>> PrintedLine::words(const QString& text) {
    std::vector<std::pair<int, QString>> words;
    QString word;
    int start = 0;
    int column = 0;
    bool inPhrase = false;
    for (QChar c : StringFormatter::keepColumnsInOrder(text)) {
        if (c == kLrm) {
            // The marks go with the word: they keep what follows a phrase out of it.
            if (word.isEmpty()) start = column;
            word += c;
            inPhrase = !inPhrase;
            continue;
        }
        if (c == u' ' && !inPhrase) {
            if (!word.isEmpty()) words.emplace_back(start, word);
            word.clear();
            ++column;
            continue;
        }
        if (word.isEmpty()) start = column;
        word += c;
        ++column;
    }
    // The last word has no space after it that would have added it.
    if (!word.isEmpty()) words.emplace_back(start, word);
    return words;
}
