/*
 * Turns workbooks into short strings, cell lists or error messages, that a test can compare in one
 * line.
 */
#include "xlsx_support.h"

#include <QFile>

#include "services/xlsx/xlsx_error.h"

namespace {
QString columnName(int column) {
    QString name;
    // Base 26 without a zero digit, hence c - 1: column 26 starts at c = 27, gives A, then c = 1
    // gives A again: "AA".
    for (int c = column + 1; c > 0; c = (c - 1) / 26) name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}
}  // namespace

QStringList describe(const XlsxSheet& sheet) {
    QStringList out;
    for (const XlsxRow& r : sheet.rows) {
        for (const XlsxCell& c : r.cells) {
            out << QStringLiteral("%1%2=%3").arg(columnName(c.column)).arg(r.index + 1).arg(c.text);
        }
    }
    return out;
}

QStringList describeFirstSheet(const QByteArray& workbook) {
    XlsxReader reader(workbook);
    return describe(reader.readSheet(0));
}

QString readError(const QByteArray& workbook, const XlsxReadLimits& limits) {
    try {
        // Opened inside the try, so an XlsxError from opening is reported like one from reading.
        XlsxReader reader(workbook, limits);
        reader.readAllSheets();
    } catch (const XlsxError& e) {
        return e.message();
    }
    return QStringLiteral("(read)");
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
