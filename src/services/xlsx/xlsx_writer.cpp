/*
 * Turns cell values into an .xlsx workbook by driving libxlsxwriter, which writes to a file in a
 * temporary folder, and hands the finished file back as bytes. `sheet` finds or adds a worksheet,
 * `appendRow` passes one row of values to the library, and `encode` closes the workbook and reads
 * the file in. The state is shared through `Impl`, whose `encoded` flag ends the writer's working
 * life: after it is set, adding a sheet, appending a row or encoding again throws.
 * `encodeXlsxInBackground` runs the same sequence on a pool thread and delivers the bytes or the
 * exception through a future.
 */
#include "xlsx_writer.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cmath>
#include <list>

#include "xlsx_error.h"

#ifdef _WIN32
#include <locale.h>
#else
#include <locale.h>
#include <clocale>
#endif

namespace {

// libxlsxwriter prints numbers with the C library's printf, which follows the numeric locale
// (Qt sets it from the environment): a comma-decimal locale would write "12,5", which Excel
// cannot read. Every call into the library therefore runs under the C locale on its thread.
class CLocaleScope {
public:
#ifdef _WIN32
    // Without per-thread mode, `setlocale` on Windows would change the numeric locale of the whole
    // process.
    CLocaleScope() : _previous(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
        const char* current = setlocale(LC_NUMERIC, nullptr);
        // Copied because a later `setlocale` call may overwrite the string it returned.
        _saved = current ? current : "C";
        setlocale(LC_NUMERIC, "C");
    }
    ~CLocaleScope() {
        // Must come before the thread mode is put back, or the call could act on the global locale
        // instead of this thread's.
        setlocale(LC_NUMERIC, _saved.c_str());
        _configthreadlocale(_previous);
    }

private:
    int _previous;
    std::string _saved;
#else
    CLocaleScope() : _previous(uselocale(cLocale())) {}
    ~CLocaleScope() {
        uselocale(_previous);
    }

private:
    static locale_t cLocale() {
        // Made once and kept for the life of the process, so no scope frees a locale that another
        // thread is still using.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }
    locale_t _previous;
#endif
};

// Compares code units so that only ASCII digits and letters count; Unicode digits of other scripts
// do not form an escape.
bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

QString libraryError(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

// Cuts at the cell limit without splitting a surrogate pair, and escapes what XML cannot
// carry. libxlsxwriter escapes control characters itself (but NUL, which ends its C string)
// and not a literal "_xHHHH_", which a reader would decode; the underscore of such a text is
// written as "_x005F_".
QByteArray cellText(const QString& text) {
    QString t = text;
    if (t.size() > XlsxWriter::kMaxTextLength) {
        qsizetype cut = XlsxWriter::kMaxTextLength;
        // With an emoji at units 32766 and 32767, the last kept unit would be its first half, so
        // the cut moves back to 32766 and drops the emoji whole.
        if (t[cut - 1].isHighSurrogate()) --cut;
        t.truncate(cut);
    }
    qsizetype at = t.indexOf(u"_x");
    while (at >= 0) {
        // For "_x000D_" at 0, unit 6 must exist and be the closing underscore, and units 2 to 5
        // must be hex digits. The bounds test comes first, so the loop never reads past the end.
        bool escape = at + 6 < t.size() && t[at + 6] == u'_';
        for (int i = 2; escape && i < 6; ++i) escape = isHex(t[at + i]);
        if (escape) {
            t.insert(at + 1, QStringLiteral("x005F_"));
            // Steps over the inserted text to the original "x". "_x0041_" has become
            // "_x005F_x0041_", and searching from the inserted closing underscore would match
            // "_x0041_" again without end. The original closing underscore is still searched,
            // since it can open another escape, as in "_x0041_x0042_".
            at += 7;
        }
        at = t.indexOf(u"_x", at + 1);
    }
    // Lone surrogates and the two non-characters have no place in XML.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            // A valid pair is passed over as a unit, so its second half is not taken for a lone
            // surrogate.
            ++i;
        } else if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            t[i] = QChar::ReplacementCharacter;
        }
    }
    // libxlsxwriter takes C strings, so a NUL is escaped here (after the underscores above).
    t.replace(QChar(u'\0'), QStringLiteral("_x0000_"));
    return t.toUtf8();
}

}  // namespace

// `kind` decides which value field `appendRow` reads; the other fields keep their defaults.
XlsxValue XlsxValue::text(QString value) {
    XlsxValue v;
    v.kind = Kind::Text;
    v.textValue = std::move(value);
    return v;
}

XlsxValue XlsxValue::decimal(double value) {
    XlsxValue v;
    v.kind = Kind::Decimal;
    v.decimalValue = value;
    return v;
}

XlsxValue XlsxValue::integer(qint64 value) {
    XlsxValue v;
    v.kind = Kind::Integer;
    v.integerValue = value;
    return v;
}

// Works on a copy, so the value it is called on keeps its own format. `appendRow` applies the
// format to decimals and integers only.
XlsxValue XlsxValue::withNumberFormat(QString format) const {
    XlsxValue v = *this;
    v.numberFormat = std::move(format);
    return v;
}

struct XlsxWriter::Impl {
    // One format object per number format, made on first use (the workbook owns them).
    lxw_format* numberFormat(const QString& format) {
        // A null format makes the library use its default, General.
        if (format.isEmpty()) return nullptr;
        const auto found = formats.constFind(format);
        if (found != formats.constEnd()) return *found;
        lxw_format* f = workbook_add_format(workbook);
        if (f) format_set_num_format(f, format.toUtf8().constData());
        formats.insert(format, f);
        return f;
    }

    QHash<QString, lxw_format*> formats;
    QTemporaryDir dir;
    QByteArray path;
    QByteArray tmpdir;
    lxw_workbook* workbook = nullptr;
    std::list<Sheet> sheets;  // stable addresses for the references handed out
    bool encoded = false;
};

// If this throws, the destructor does not run, but `_d` is already built and is released, which
// removes the temporary folder.
XlsxWriter::XlsxWriter(const Options& options) : _d(std::make_unique<Impl>()) {
    if (!_d->dir.isValid()) {
        throw XlsxError(QStringLiteral("Could not make a temporary folder for the workbook: %1")
                            .arg(_d->dir.errorString()));
    }
    _d->path = QFile::encodeName(_d->dir.filePath(QStringLiteral("workbook.xlsx")));
    _d->tmpdir = QFile::encodeName(_d->dir.path());
    lxw_workbook_options o{};
    o.constant_memory = options.constantMemory ? LXW_TRUE : LXW_FALSE;
    o.tmpdir = _d->tmpdir.data();
    CLocaleScope c;
    _d->workbook = workbook_new_opt(_d->path.constData(), &o);
    if (!_d->workbook) throw XlsxError(QStringLiteral("Could not start the workbook."));
}

XlsxWriter::~XlsxWriter() {
    // After `encode` the library has already freed the workbook, so freeing it here would be a
    // double free. This body runs before `_d` is destroyed, while the temporary folder still
    // exists.
    if (_d->workbook && !_d->encoded) {
        CLocaleScope c;
        lxw_workbook_free(_d->workbook);
    }
}

XlsxWriter::Sheet& XlsxWriter::sheet(const QString& name) {
    if (_d->encoded) throw XlsxError(QStringLiteral("The workbook was already encoded."));
    // The first spelling stays: asking for "Data" and then "DATA" returns the sheet named "Data".
    for (Sheet& s : _d->sheets) {
        if (s._name.compare(name, Qt::CaseInsensitive) == 0) return s;
    }
    if (name.isEmpty()) {
        throw XlsxError(QStringLiteral("The sheet name \"\" cannot be used: it is empty."));
    }
    const QByteArray utf8 = name.toUtf8();
    CLocaleScope c;
    // Checked beforehand because adding a worksheet reports failure only as null, without a reason
    // to show.
    const lxw_error check = workbook_validate_sheet_name(_d->workbook, utf8.constData());
    if (check != LXW_NO_ERROR) {
        throw XlsxError(QStringLiteral("The sheet name \"%1\" cannot be used: %2")
                            .arg(name, libraryError(check)));
    }
    lxw_worksheet* ws = workbook_add_worksheet(_d->workbook, utf8.constData());
    if (!ws) throw XlsxError(QStringLiteral("The sheet \"%1\" could not be added.").arg(name));
    _d->sheets.push_back(Sheet(this, ws, name));
    return _d->sheets.back();
}

void XlsxWriter::Sheet::appendRow(const QList<XlsxValue>& cells) {
    if (_writer->_d->encoded) throw XlsxError(QStringLiteral("The workbook was already encoded."));
    if (_rows >= kMaxRows) {
        throw XlsxError(QStringLiteral("The sheet \"%1\" cannot hold more than 1,048,576 rows; "
                                       "choose a shorter period.")
                            .arg(_name));
    }
    if (cells.size() > kMaxColumns) {
        throw XlsxError(
            QStringLiteral("The sheet \"%1\" cannot hold more than 16,384 columns.").arg(_name));
    }
    auto* ws = static_cast<lxw_worksheet*>(_worksheet);
    // `_rows` is both the count so far and the 0-based index of the next row; the limit checks
    // above keep both casts in range.
    const auto row = static_cast<lxw_row_t>(_rows);
    CLocaleScope c;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const XlsxValue& v = cells[i];
        const auto col = static_cast<lxw_col_t>(i);
        lxw_error e = LXW_NO_ERROR;
        switch (v.kind) {
            case XlsxValue::Kind::Empty:
                break;
            case XlsxValue::Kind::Text:
                // An empty text writes no cell, just like `Empty`, but the column still counts, so
                // later values keep their positions.
                if (!v.textValue.isEmpty()) {
                    e = worksheet_write_string(ws, row, col, cellText(v.textValue).constData(),
                                               nullptr);
                }
                break;
            case XlsxValue::Kind::Decimal:
                if (std::isfinite(v.decimalValue)) {
                    e = worksheet_write_number(ws, row, col, v.decimalValue,
                                               _writer->_d->numberFormat(v.numberFormat));
                }
                break;
            case XlsxValue::Kind::Integer:
                // Beyond 2^53 the conversion rounds: 9007199254740993 is stored as
                // 9007199254740992.
                e = worksheet_write_number(ws, row, col, static_cast<double>(v.integerValue),
                                           _writer->_d->numberFormat(v.numberFormat));
                break;
        }
        if (e != LXW_NO_ERROR) {
            throw XlsxError(QStringLiteral("Row %1 of the sheet \"%2\" could not be written: %3")
                                .arg(_rows + 1)
                                .arg(_name, libraryError(e)));
        }
    }
    // Reached for an empty list too, which leaves a blank row in the sheet.
    ++_rows;
}

QByteArray XlsxWriter::encode() {
    if (_d->encoded) throw XlsxError(QStringLiteral("The workbook was already encoded."));
    // Has to precede setting `encoded`, since `sheet` throws once that is set.
    if (_d->sheets.empty()) sheet(QStringLiteral("Sheet1"));
    // Set before closing, so that even a failed close leaves the destructor nothing to free.
    _d->encoded = true;
    lxw_error e;
    {
        CLocaleScope c;
        e = workbook_close(_d->workbook);  // frees the workbook too
    }
    if (e != LXW_NO_ERROR) {
        throw XlsxError(
            QStringLiteral("The workbook could not be written: %1").arg(libraryError(e)));
    }
    QFile file(QFile::decodeName(_d->path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw XlsxError(QStringLiteral("The written workbook could not be read back: %1")
                            .arg(file.errorString()));
    }
    QByteArray bytes = file.readAll();
    file.close();
    file.remove();
    return bytes;
}

QFuture<QByteArray> encodeXlsxInBackground(std::function<void(XlsxWriter&)> fill,
                                           XlsxWriter::Options options) {
    // `QPromise` can only be moved; sharing it keeps the task's lambda copyable.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    // `fill` runs later on another thread, so whatever it captures by reference must outlive the
    // task.
    QThreadPool::globalInstance()->start([promise, fill = std::move(fill), options] {
        try {
            XlsxWriter writer(options);
            fill(writer);
            promise->addResult(writer.encode());
        } catch (...) {
            // An exception leaving the pool's task would end the process; stored here, it is
            // rethrown to whoever asks the future for its result.
            promise->setException(std::current_exception());
        }
        // Runs after success and failure alike, when the writer and its temporary folder are
        // already gone.
        promise->finish();
    });
    return future;
}
