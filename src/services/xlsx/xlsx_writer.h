#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// One cell to write: empty, text, a decimal or an integer number.
struct XlsxValue {
    enum class Kind { Empty, Text, Decimal, Integer };

    XlsxValue() = default;
    static XlsxValue text(QString value);
    static XlsxValue decimal(double value);
    static XlsxValue integer(qint64 value);
    // The same number cell shown in an Excel number format ("0.00"): the value stays as it
    // is, only its display follows the format.
    XlsxValue withNumberFormat(QString format) const;

    Kind kind = Kind::Empty;
    QString textValue;
    double decimalValue = 0.0;
    qint64 integerValue = 0;
    QString numberFormat;  // empty: the General format
};

// Writes an .xlsx workbook (libxlsxwriter underneath). Sheets are addressed by name and
// created, in that order, on first use; rows are appended to them one after the other.
//
// - Texts longer than 32,767 characters, the most a cell holds, are cut there; control
//   characters are written as _xHHHH_ escapes and an underscore that would start such an
//   escape is itself escaped, so every text reads back as it was written.
// - A decimal that is not finite (NaN, infinity) has no form in the file; its cell is left
//   empty. Integers are stored as numbers, exact up to 2^53.
// - More than 1,048,576 rows or 16,384 columns in a sheet is an XlsxError, raised by the
//   appendRow that goes past the limit.
// - Constant-memory mode keeps only the current row of each sheet in memory and writes texts
//   inline; use it for big sheets. Otherwise texts go to the shared-string table.
// - Numbers are written with "." whatever the locale of the process.
//
// A writer is used from one thread at a time; encoding a big sheet takes a while, so callers
// on the UI thread go through encodeXlsxInBackground. encode() may be called once.
struct XlsxWriterOptions {
    bool constantMemory = false;
};

class XlsxWriter {
public:
    using Options = XlsxWriterOptions;

    class Sheet {
    public:
        // Throws XlsxError past the sheet's limits; nothing of that row is written then.
        void appendRow(const QList<XlsxValue>& cells);
        qint64 rowCount() const { return _rows; }
        const QString& name() const { return _name; }

    private:
        friend class XlsxWriter;
        Sheet(XlsxWriter* writer, void* worksheet, QString name)
            : _writer(writer), _worksheet(worksheet), _name(std::move(name)) {}
        XlsxWriter* _writer;
        void* _worksheet;
        QString _name;
        qint64 _rows = 0;
    };

    static constexpr qint64 kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxTextLength = 32767;

    // Throws XlsxError when the temporary file libxlsxwriter writes to cannot be made.
    explicit XlsxWriter(const Options& options = Options());
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // The sheet of that name (names compare without regard to case, as in Excel), created
    // after the others when new. Throws XlsxError for a name Excel refuses (empty, longer
    // than 31 characters, one of []:*?/\, or an apostrophe at either end).
    Sheet& sheet(const QString& name);
    // The bytes of the .xlsx file. A workbook without sheets gets one empty "Sheet1".
    QByteArray encode();

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};

// Runs `fill` on a fresh writer and encodes it, off the calling thread. The future fails
// with the XlsxError (or other AppError) that `fill` or the encoding threw.
QFuture<QByteArray> encodeXlsxInBackground(std::function<void(XlsxWriter&)> fill,
                                           XlsxWriter::Options options = XlsxWriter::Options());
