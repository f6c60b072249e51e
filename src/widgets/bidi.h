#pragma once

#include <QProxyStyle>
#include <QString>

// Text beside Arabic. The bidirectional algorithm reorders what it cannot tell apart: a phone
// number after an Arabic word comes out "1234567-050", an amount in a right-to-left line
// "AED 108.00" or "18.00-", a date "05:08 2026-12-27". Each Latin or numeric run is therefore
// drawn between a left-to-right isolate and its pop (U+2066, U+2069), so it keeps the order it
// was typed in while the line around it runs right to left. Only what is drawn carries the
// marks: a widget's text stays as it was set.
namespace Bidi {

// `text` as it is to be drawn in a paragraph of `direction`: each run of Latin letters and
// digits, with the spaces and signs inside it (a sign or "#" before it, "%" after it, the
// brackets and quotes it opens and closes, and "!", "?" or "." after it unless Arabic comes
// before it on its line: then the mark ends the Arabic sentence), isolated left to right. Text
// without Arabic in a left-to-right paragraph, text without Latin letters or digits, and text that
// already holds explicit direction marks come back unchanged. Each line is marked on its own
// and, after the first, starts with a mark of `direction` (Qt lays the lines of one text out
// as one paragraph).
QString isolateRuns(const QString& text, Qt::LayoutDirection direction);

// The application's style (Theme::apply installs it over Fusion): every item text a widget
// draws through its style (labels, buttons, tabs, headings, tooltips) goes through
// isolateRuns, in the direction the text is drawn in. Views draw their cells without it:
// their delegates call isolateRuns themselves (DataTable does).
class Style : public QProxyStyle {
public:
    explicit Style(QStyle* base);
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

}  // namespace Bidi
