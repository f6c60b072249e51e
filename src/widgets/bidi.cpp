#include "bidi.h"

#include <QPainter>

namespace Bidi {

namespace {

constexpr char16_t kIsolate = 0x2066;    // LEFT-TO-RIGHT ISOLATE
constexpr char16_t kPop = 0x2069;        // POP DIRECTIONAL ISOLATE
constexpr char16_t kLeftMark = 0x200E;   // LEFT-TO-RIGHT MARK
constexpr char16_t kRightMark = 0x200F;  // RIGHT-TO-LEFT MARK

// The direction class of the character at `i` (a surrogate pair counts as one).
QChar::Direction directionAt(const QString& text, qsizetype i, qsizetype* units) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::direction(QChar::surrogateToUcs4(c, text.at(i + 1)));
    }
    *units = 1;
    return c.direction();
}

bool isRightToLeft(QChar::Direction d) {
    return d == QChar::DirR || d == QChar::DirAL;
}

bool isExplicit(QChar::Direction d) {
    switch (d) {
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            return false;
    }
}

// What a run is made of: Latin (and other left-to-right) letters and digits.
bool isRunCore(QChar::Direction d) {
    return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN;
}

bool endsLine(QChar c, QChar::Direction d) {
    return d == QChar::DirB || c == QChar::LineSeparator;
}

QChar closerOf(QChar opener) {
    switch (opener.unicode()) {
        case u'(':
            return u')';
        case u'[':
            return u']';
        case u'{':
            return u'}';
        default:
            return {};
    }
}

QChar openerOf(QChar closer) {
    switch (closer.unicode()) {
        case u')':
            return u'(';
        case u']':
            return u'[';
        case u'}':
            return u'{';
        default:
            return {};
    }
}

bool isQuote(QChar c) {
    return c == u'"' || c == u'\'';
}

qsizetype countIn(QStringView text, QChar c) {
    return text.count(c);
}

// Marks the run inside [from, to), a stretch without right-to-left letters or line ends.
// `inArabic`: Arabic comes before the stretch on its line, so the run sits inside an Arabic
// sentence, whose full stop or question mark it does not take.
void markStretch(const QString& text, qsizetype from, qsizetype to, bool inArabic, QString& out) {
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = from; i < to;) {
        qsizetype units = 1;
        if (isRunCore(directionAt(text, i, &units))) {
            if (first < 0) first = i;
            last = i + units;
        }
        i += units;
    }
    if (first < 0) {
        out += QStringView(text).mid(from, to - from);
        return;
    }
    // What belongs to the run on its edges: a sign, a currency or "#" before it, a bracket or
    // quote it closes; sentence marks and "%" after it, and what it opened.
    qsizetype start = first;
    while (start > from) {
        const QChar c = text.at(start - 1);
        const QChar closer = closerOf(c);
        if (QStringView(u"-+#$&\u20AC\u00A3").contains(c) ||
            (!closer.isNull() && QStringView(text).mid(start, to - start).contains(closer)) ||
            (isQuote(c) && QStringView(text).mid(last, to - last).contains(c))) {
            --start;
        } else {
            break;
        }
    }
    qsizetype end = last;
    while (end < to) {
        const QChar c = text.at(end);
        const QStringView inside = QStringView(text).mid(start, end - start);
        const QChar opener = openerOf(c);
        if (c == u'%' || (!inArabic && QStringView(u"!?.\u2026").contains(c)) ||
            (!opener.isNull() && countIn(inside, opener) > countIn(inside, c)) ||
            (isQuote(c) && countIn(inside, c) % 2 == 1)) {
            ++end;
        } else {
            break;
        }
    }
    out += QStringView(text).mid(from, start - from);
    out += QChar(kIsolate);
    out += QStringView(text).mid(start, end - start);
    out += QChar(kPop);
    out += QStringView(text).mid(end, to - end);
}

}  // namespace

QString isolateRuns(const QString& text, Qt::LayoutDirection direction) {
    bool rightToLeft = false;
    bool core = false;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype units = 1;
        const QChar::Direction d = directionAt(text, i, &units);
        if (isExplicit(d)) return text;  // arranged by whoever wrote it
        rightToLeft = rightToLeft || isRightToLeft(d);
        core = core || isRunCore(d);
        i += units;
    }
    if (!core || (!rightToLeft && direction != Qt::RightToLeft)) return text;
    QString out;
    out.reserve(text.size() + 8);
    qsizetype i = 0;
    bool lineHasArabic = false;
    while (i < text.size()) {
        qsizetype units = 1;
        const QChar::Direction d = directionAt(text, i, &units);
        if (isRightToLeft(d)) {
            // A mark that only sets the direction (the message bar's) is no Arabic text.
            lineHasArabic =
                lineHasArabic || (text.at(i) != QChar(kRightMark) && text.at(i) != QChar(0x061C));
            out += QStringView(text).mid(i, units);
            i += units;
            continue;
        }
        if (endsLine(text.at(i), d)) {
            lineHasArabic = false;
            // Qt lays the lines of one text out as one bidirectional paragraph: a mark of the
            // paragraph's direction starts each line, so that a line beginning with a Latin
            // run after a line ending in Arabic is not taken into that Arabic.
            out += text.at(i);
            out += QChar(direction == Qt::RightToLeft ? kRightMark : kLeftMark);
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size()) {
            qsizetype u = 1;
            const QChar::Direction dj = directionAt(text, j, &u);
            if (isRightToLeft(dj) || endsLine(text.at(j), dj)) break;
            j += u;
        }
        markStretch(text, i, j, lineHasArabic, out);
        i = j;
    }
    return out;
}

Style::Style(QStyle* base) : QProxyStyle(base) {}

void Style::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                         bool enabled, const QString& text, QPalette::ColorRole textRole) const {
    // The direction the text is laid out in: forced by the caller (a label forces its text's
    // own), else the painter's, which is the widget's.
    Qt::LayoutDirection direction = painter->layoutDirection();
    if (flags & Qt::TextForceRightToLeft) direction = Qt::RightToLeft;
    if (flags & Qt::TextForceLeftToRight) direction = Qt::LeftToRight;
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, isolateRuns(text, direction),
                              textRole);
}

}  // namespace Bidi
