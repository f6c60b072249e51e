#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One cell that holds a value, as text (see XlsxReader for how values become text).
struct XlsxCell {
    int column = 0;  // 0-based: A is 0
    QString text;

    bool operator==(const XlsxCell&) const = default;
};

// One row that holds at least one value. Rows and cells are sparse: only what the file holds
// is kept, so a lone cell at XFD1048576 costs one row of one cell.
struct XlsxRow {
    int index = 0;          // 0-based row number in the sheet
    QList<XlsxCell> cells;  // by ascending column

    // One past the last column holding a value (the row's end); 0 without cells.
    int width() const { return cells.isEmpty() ? 0 : cells.back().column + 1; }
    // The value of a column, or nullopt when the file holds none there. A present but blank
    // cell gives the empty text.
    std::optional<QString> value(int column) const;

    bool operator==(const XlsxRow&) const = default;
};

struct XlsxSheet {
    QString name;
    QList<XlsxRow> rows;  // by ascending index
};

// Reads .xlsx workbooks from memory: minizip for the package, expat for the parts,
// which are parsed as they are unpacked.
//
// Sheets come in the workbook's order (from xl/workbook.xml and its relationships, so the
// first sheet need not be sheet1.xml); transitional and strict files are both read. Values
// become text:
// - shared and inline strings with their rich-text runs joined (phonetic runs skipped) and
//   _xHHHH_ escapes decoded; formula results cached as strings (t="str") as they stand;
// - numbers: a whole value within +-2^53 as an integer ("6901234567890", "1"), any other as
//   the shortest text that reads back as the same double ("12.5", "1e+20");
// - booleans as "1" or "0"; errors ("#DIV/0!") and dates (t="d") as written.
// A formula without a cached value, or a cell holding only a style, has no value.
//
// Every failure is an XlsxError with a reason a user can act on: not a workbook, damaged or
// truncated, encrypted, packed with an unsupported method, a document type declaration,
// a cell outside the sheet's 1,048,576 rows and 16,384 columns, a string index the workbook
// does not have, or input or a part over the limits below.
struct XlsxReadLimits {
    qint64 maxInputBytes = 64ll * 1024 * 1024;
    // Counted while unpacking, whatever the part's header claims.
    qint64 maxPartBytes = 256ll * 1024 * 1024;
};

class XlsxReader {
public:
    using Limits = XlsxReadLimits;

    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    // Opens the package and reads the workbook's list of sheets. Throws XlsxError.
    explicit XlsxReader(const QByteArray& bytes, const Limits& limits = Limits());
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    // Throws the XlsxError the reader raises for input of `bytes` over the limit, so that a
    // caller can refuse a file before reading it.
    static void checkInputSize(qint64 bytes, const Limits& limits = Limits());

    QStringList sheetNames() const;
    // The rows of sheet `index` (0-based, in workbook order). Throws XlsxError.
    XlsxSheet readSheet(int index);
    QList<XlsxSheet> readAllSheets();

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};

// Decodes the _xHHHH_ escapes of an Office XML string ("_x000D_" is a carriage return,
// "_x005F_" a literal underscore).
QString decodeOfficeEscapes(const QString& text);
