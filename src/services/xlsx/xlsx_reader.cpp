/*
 * Turns the bytes of an .xlsx workbook into sheets of rows whose cells are plain text. The
 * constructor checks the size and the leading bytes, opens the zip archive and follows its
 * relationship parts to the list of sheets; cells are parsed when a sheet is asked for, and again
 * on each request. Each XML part goes through parseXml, which passes expat's events to an
 * XmlHandler written for that kind of part. Impl keeps the sheet list and the shared strings
 * between calls, and the strings have to be loaded before a sheet is parsed, since cells refer to
 * them by position. A handler that meets bad data records a message and stops the parser, and
 * parseXml then throws it as an XlsxError.
 */
#include "xlsx_reader.h"

#include <expat.h>
#include <QHash>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx_error.h"
#include "zip_archive.h"

namespace {

const QString kNotWorkbook = QStringLiteral("The file is not an Excel workbook (.xlsx).");

// Relationship types end the same way in transitional and strict files.
bool typeIs(QStringView type, QStringView last) {
    // The slash must stand right before the last segment, so a type ending in "/worksheet" matches
    // "worksheet" while one ending in "/myworksheet" does not. The size test keeps the index below
    // from going negative.
    return type.endsWith(last) && type.size() > last.size() &&
           type[type.size() - last.size() - 1] == u'/';
}

// A part path relative to `baseDir` ("xl/"), or absolute from the package root.
QString resolvePart(const QString& baseDir, QString target) {
    // Backslashes count as separators too, so "worksheets\sheet1.xml" finds the same part as with
    // a slash.
    target.replace(u'\\', u'/');
    const QString path = target.startsWith(u'/') ? target : baseDir + target;
    // With base "xl/", "../docProps/app.xml" becomes "docProps/app.xml" and "/xl/workbook.xml"
    // becomes "xl/workbook.xml". A ".." at the root is dropped, so the result cannot climb out of
    // the package.
    QStringList parts;
    for (const QString& p : path.split(u'/')) {
        if (p.isEmpty() || p == u".") continue;
        if (p == u"..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << p;
    }
    return parts.join(u'/');
}

// Keeps the trailing slash, so the result can be put straight before a relative target:
// "xl/workbook.xml" gives "xl/", and a part at the root gives an empty string.
QString directoryOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// "_rels/<file>.rels" beside a part.
QString relsOf(const QString& part) {
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash the index is -1, so
    // left(0) is empty and mid(0) is the whole name.
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

// Answers 0 to 15, or -1 for anything else, which decodeOfficeEscapes takes as "not an escape".
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Letters of a zero-based column, for messages. The letters have no zero digit, hence the c - 1 at
// each step: column 27 starts at c = 28, gives B, goes on with c = 1, gives A, and reads "AB".
QString columnName(int column) {
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) {
        name.prepend(QChar(u'A' + (c - 1) % 26));
    }
    return name;
}

// Receives the events of one part. Handlers never throw through the C parser: they call
// fail(), which stops it, and parseXml throws once it has returned.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // `name` is the element's local name; `attrs` pairs of names and values, null-ended
    // (a name in a namespace comes as "uri|local").
    virtual void start(const char* name, const char** attrs) = 0;
    virtual void end(const char* name) = 0;
    // Expat may deliver one run of text in several calls, and `s` is not null-ended, so handlers
    // append by length and wait for the end tag before using it.
    virtual void text(const char*, int) {}

    void fail(const QString& message) {
        // The first message wins: expat may still send an event or two after it is stopped, and a
        // failure in those must not hide the cause.
        if (_error.isEmpty()) _error = message;
        // XML_FALSE makes the stop final, so XML_Parse returns with XML_ERROR_ABORTED, by which
        // parseXml knows that a message is waiting.
        XML_StopParser(_parser, XML_FALSE);
    }

private:
    friend void parseXml(ZipArchive&, const QString&, qint64, XmlHandler&);
    // Borrowed from parseXml and valid while that runs, so fail() may be called from the event
    // methods but not before or after the parse.
    XML_Parser _parser = nullptr;
    QString _part;
    QString _error;
};

// The parser is created with '|' as its namespace separator, so what follows the last bar is the
// local name; a name without a namespace has no bar and is returned whole.
const char* localName(const char* name) {
    const char* bar = std::strrchr(name, '|');
    return bar ? bar + 1 : name;
}

// The value of an attribute without a namespace, or nullptr.
const char* attribute(const char** attrs, const char* name) {
    for (; *attrs; attrs += 2) {
        if (std::strcmp(attrs[0], name) == 0) return attrs[1];
    }
    return nullptr;
}

// Streams a part through expat as it is unpacked: a big sheet is never held as text. A
// document type declaration (and with it every entity) is refused.
void parseXml(ZipArchive& zip, const QString& part, qint64 maxBytes, XmlHandler& handler) {
    std::unique_ptr<ZipEntryDevice> device = zip.open(part, maxBytes);
    // Owning the parser here frees it on every way out, including the throws below.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS(nullptr, '|'), &XML_ParserFree);
    if (!parser) throw XlsxError(QStringLiteral("Out of memory reading the workbook."));
    handler._parser = parser.get();
    handler._part = part;
    // The callbacks are lambdas without captures, as a C function pointer requires, so the handler
    // reaches them as user data.
    XML_SetUserData(parser.get(), &handler);
    XML_SetElementHandler(
        parser.get(),
        [](void* h, const XML_Char* name, const XML_Char** attrs) {
            static_cast<XmlHandler*>(h)->start(localName(name), attrs);
        },
        [](void* h, const XML_Char* name) { static_cast<XmlHandler*>(h)->end(localName(name)); });
    XML_SetCharacterDataHandler(parser.get(), [](void* h, const XML_Char* s, int len) {
        static_cast<XmlHandler*>(h)->text(s, len);
    });
    // Expat calls this before it reads the declarations inside the document type, so the parse
    // stops before an entity can be defined and expanded.
    XML_SetStartDoctypeDeclHandler(
        parser.get(), [](void* h, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            auto* handler = static_cast<XmlHandler*>(h);
            handler->fail(QStringLiteral("The workbook part %1 declares a document type, which "
                                         "workbooks never do; it was not read.")
                              .arg(handler->_part));
        });

    char chunk[65536];
    XML_Status status = XML_STATUS_OK;
    for (;;) {
        const qint64 n = device->read(chunk, sizeof chunk);
        if (n < 0) throw XlsxError(device->errorString());
        // The empty read at the end is passed on as the final chunk; without it expat would not
        // notice a document that breaks off in the middle.
        status = XML_Parse(parser.get(), chunk, static_cast<int>(n), n == 0);
        if (status != XML_STATUS_OK || n == 0) break;
    }
    if (status == XML_STATUS_OK) return;
    if (XML_GetErrorCode(parser.get()) == XML_ERROR_ABORTED) {
        throw XlsxError(handler._error);
    }
    const XML_Error code = XML_GetErrorCode(parser.get());
    // These codes mean that the text ended too early: with elements missing or still open, inside
    // a token, or inside a multi-byte character. That points to a cut-off file, not to badly
    // written XML, so it gets its own message.
    if (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
        code == XML_ERROR_PARTIAL_CHAR) {
        throw XlsxError(QStringLiteral("The file is damaged or incomplete (%1).").arg(part));
    }
    throw XlsxError(QStringLiteral("The workbook part %1 is not valid XML: %2 (line %3).")
                        .arg(part, QString::fromUtf8(XML_ErrorString(code)))
                        .arg(XML_GetCurrentLineNumber(parser.get())));
}

struct Relationship {
    // The full type URI as written; typeIs compares its last segment.
    QString type;
    QString target;  // resolved part name; empty for an external target
};

QHash<QString, Relationship> readRelationships(ZipArchive& zip, const QString& relsPart,
                                               qint64 maxBytes) {
    QHash<QString, Relationship> rels;
    // A missing relationships part is no error. For the package root it leaves openWorkbook with
    // its default workbook path.
    if (!zip.contains(relsPart)) return rels;
    // "xl/_rels/workbook.xml.rels" gives "xl/_rels/", then "xl/_rels" without the slash, then
    // "xl/". For "_rels/.rels" the result is empty, the package root.
    const QString base = directoryOf(directoryOf(relsPart).chopped(1));  // beside "_rels/"
    struct Handler : XmlHandler {
        QHash<QString, Relationship>* rels;
        QString base;
        void start(const char* name, const char** attrs) override {
            if (std::strcmp(name, "Relationship") != 0) return;
            Relationship r;
            const char* type = attribute(attrs, "Type");
            const char* target = attribute(attrs, "Target");
            const char* mode = attribute(attrs, "TargetMode");
            const char* id = attribute(attrs, "Id");
            r.type = QString::fromUtf8(type ? type : "");
            // An external target is a link out of the package, so it is left empty and the
            // callers, which test for that, do not look for it in the archive.
            if (!mode || std::strcmp(mode, "External") != 0) {
                r.target = resolvePart(base, QString::fromUtf8(target ? target : ""));
            }
            rels->insert(QString::fromUtf8(id ? id : ""), r);
        }
        void end(const char*) override {}
    } handler;
    handler.rels = &rels;
    handler.base = base;
    parseXml(zip, relsPart, maxBytes, handler);
    return rels;
}

// The joined text runs of string items (si, is), phonetic runs left out.
class StringItem {
public:
    // Called for every element start and end inside an item.
    void start(const char* name) {
        // Phonetic runs hold `t` elements of their own, with the reading of the text beside them;
        // taking those in would add the reading to the cell's text.
        if (std::strcmp(name, "rPh") == 0) {
            ++_skip;
        } else if (std::strcmp(name, "t") == 0 && _skip == 0) {
            _inText = true;
        }
    }
    void end(const char* name) {
        if (std::strcmp(name, "rPh") == 0) {
            if (_skip > 0) --_skip;
        } else if (std::strcmp(name, "t") == 0) {
            _inText = false;
        }
    }
    void text(const char* s, int len) {
        // Text outside `t` is mostly the white space between elements and is dropped. The bytes
        // stay undecoded until take(), since an escape such as _x000A_ can arrive split over two
        // calls.
        if (_inText) _text.append(s, static_cast<size_t>(len));
    }
    // Hands over the text and clears the state, so one StringItem serves item after item; skipping
    // the call would carry text into the next one.
    QString take() {
        QString t = decodeOfficeEscapes(QString::fromUtf8(_text.data(), qsizetype(_text.size())));
        _text.clear();
        _skip = 0;
        _inText = false;
        return t;
    }

private:
    std::string _text;
    int _skip = 0;
    bool _inText = false;
};

// The result points into the caller's buffer and must not outlive it. The casts matter because
// isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The whole text must be one number, apart from white space around it: " 1.5 " gives 1.5, while
// "1.5x", an empty text or a value out of double's range gives nullopt. The user's locale has no
// influence.
std::optional<double> parseDouble(std::string_view s) {
    s = trimmed(s);
    // from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return d;
}

QString formatNumber(double d) {
    constexpr double kExact = 9007199254740992.0;  // 2^53
    char buf[40];
    std::to_chars_result r;
    // Whole numbers are printed through an integer, so they show no exponent or decimal point: a
    // stored "1E3" comes out as "1000". Up to 2^53 a double holds every whole number exactly, and
    // the cast fits a qint64.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= kExact) {
        r = std::to_chars(buf, buf + sizeof buf, static_cast<qint64>(d));
    } else {
        // Without a precision this writes the shortest form that reads back as the same double, so
        // 0.10 gives "0.1".
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general);
    }
    return QString::fromLatin1(buf, r.ptr - buf);
}

}  // namespace

std::optional<QString> XlsxRow::value(int column) const {
    // The binary search needs the cells in ascending column order with no column twice, which
    // SheetHandler::startCell enforces. A column without a stored cell gives nullopt, which
    // differs from a cell holding empty text.
    const auto it = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const XlsxCell& c, int col) { return c.column < col; });
    if (it == cells.cend() || it->column != column) return std::nullopt;
    return it->text;
}

QString decodeOfficeEscapes(const QString& text) {
    qsizetype at = text.indexOf(u"_x");
    if (at < 0) return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (at >= 0) {
        int code = 0;
        // An escape is seven characters, "_x", four hex digits and "_". Finding the closing
        // underscore in range first also proves that the digits can be read.
        bool ok = at + 6 < text.size() && text[at + 6] == u'_';
        for (int i = 2; ok && i < 6; ++i) {
            const int h = hexDigit(text[at + i]);
            ok = h >= 0;
            code = code * 16 + h;
        }
        if (ok) {
            out += QStringView(text).mid(from, at - from);
            out += QChar(static_cast<char16_t>(code));
            // The search goes on behind the escape, so a decoded character is not read again as
            // part of another: "_x005F_x000D_" gives the literal text "_x000D_".
            from = at + 7;
            at = text.indexOf(u"_x", from);
        } else {
            // Not an escape: `from` stays, so these characters are copied later as they are.
            // Moving on by one still finds an escape that overlaps, as in "_x_x0041_", which gives
            // "_xA".
            at = text.indexOf(u"_x", at + 1);
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

struct XlsxReader::Impl {
    Limits limits;
    // Optional because the archive is opened after the constructor's checks on the raw bytes.
    std::optional<ZipArchive> zip;
    struct SheetRef {
        QString name;
        QString part;  // empty: a chart or dialog sheet, which holds no cells
    };
    // In workbook order; readSheet(int) takes a position in this list.
    QList<SheetRef> sheets;
    QString sharedStringsPart;
    // Tells strings not yet loaded from a workbook that has none.
    bool sharedStringsLoaded = false;
    std::vector<QString> sharedStrings;

    // Needs limits and zip to be set, and fills sheets and sharedStringsPart, on which the other
    // two methods rely.
    void openWorkbook();
    void loadSharedStrings();
    XlsxSheet readSheet(const SheetRef& ref);
};

XlsxReader::XlsxReader(const QByteArray& bytes, const Limits& limits)
    : _d(std::make_unique<Impl>()) {
    _d->limits = limits;
    checkInputSize(bytes.size(), limits);
    // Tested before the zip signature, which such a file would fail as well, but with a message
    // that gives the user no way forward.
    if (bytes.startsWith("\xD0\xCF\x11\xE0")) {
        // Office keeps password-protected workbooks, and the old .xls format, in this container.
        throw XlsxError(
            QStringLiteral("The workbook is encrypted or in the old Excel 97-2003 "
                           "format; save it as an .xlsx workbook without a password "
                           "and try again."));
    }
    if (!bytes.startsWith("PK")) throw XlsxError(kNotWorkbook);
    _d->zip.emplace(bytes);
    _d->openWorkbook();
}

// Defined after Impl, because destroying it through the unique_ptr needs the complete type.
XlsxReader::~XlsxReader() = default;

// A file of exactly the limit passes. The message gives whole MiB, rounded down: a limit of
// 10,485,760 bytes reads as 10.
void XlsxReader::checkInputSize(qint64 bytes, const Limits& limits) {
    if (bytes > limits.maxInputBytes) {
        throw XlsxError(QStringLiteral("The file is larger than %1 MiB, too large for a workbook "
                                       "of this kind.")
                            .arg(limits.maxInputBytes / (1024 * 1024)));
    }
}

void XlsxReader::Impl::openWorkbook() {
    const qint64 max = limits.maxPartBytes;
    // The usual place, used when the package relationships name no workbook part.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship& r : readRelationships(*zip, QStringLiteral("_rels/.rels"), max)) {
        if (typeIs(r.type, u"officeDocument") && !r.target.isEmpty()) {
            workbookPart = r.target;
            break;
        }
    }
    if (!zip->contains(workbookPart)) throw XlsxError(kNotWorkbook);
    // Sheet ids are looked up in the workbook part's own relationships; ids are unique within one
    // relationships part, so those of the package root would not fit.
    const QHash<QString, Relationship> rels = readRelationships(*zip, relsOf(workbookPart), max);
    for (const Relationship& r : rels) {
        if (typeIs(r.type, u"sharedStrings") && !r.target.isEmpty()) sharedStringsPart = r.target;
    }

    struct Handler : XmlHandler {
        const QHash<QString, Relationship>* rels;
        QList<SheetRef>* sheets;
        void start(const char* name, const char** attrs) override {
            if (std::strcmp(name, "sheet") != 0) return;
            SheetRef ref;
            QString id;
            // attribute() finds names without a namespace, so it would miss r:id; the loop looks
            // for the bar and so does not mistake a plain "id" for it.
            for (const char** a = attrs; *a; a += 2) {
                if (std::strcmp(a[0], "name") == 0) ref.name = QString::fromUtf8(a[1]);
                // r:id, in the transitional or the strict relationships namespace
                if (std::strchr(a[0], '|') && std::strcmp(localName(a[0]), "id") == 0) {
                    id = QString::fromUtf8(a[1]);
                }
            }
            const auto rel = rels->constFind(id);
            if (rel == rels->constEnd() || rel->target.isEmpty()) {
                return fail(
                    QStringLiteral("The workbook lists the sheet \"%1\" but does not hold it.")
                        .arg(ref.name));
            }
            // Other kinds of sheet stay in the list with an empty part, so positions and names
            // still match the workbook.
            if (typeIs(rel->type, u"worksheet")) ref.part = rel->target;
            *sheets << ref;
        }
        void end(const char*) override {}
    } handler;
    handler.rels = &rels;
    handler.sheets = &sheets;
    parseXml(*zip, workbookPart, max, handler);
}

void XlsxReader::Impl::loadSharedStrings() {
    sharedStringsLoaded = true;
    if (sharedStringsPart.isEmpty() || !zip->contains(sharedStringsPart)) return;
    struct Handler : XmlHandler {
        std::vector<QString>* strings;
        StringItem item;
        bool inItem = false;
        void start(const char* name, const char**) override {
            if (std::strcmp(name, "si") == 0) {
                inItem = true;
            } else if (inItem) {
                item.start(name);
            }
        }
        void end(const char* name) override {
            if (std::strcmp(name, "si") == 0) {
                // An item without text is stored too, since cells name a string by its position
                // and a gap would shift all later ones.
                strings->push_back(item.take());
                inItem = false;
            } else if (inItem) {
                item.end(name);
            }
        }
        void text(const char* s, int len) override {
            if (inItem) item.text(s, len);
        }
    } handler;
    handler.strings = &sharedStrings;
    parseXml(*zip, sharedStringsPart, limits.maxPartBytes, handler);
}

namespace {

// The cells of one worksheet, rows and cells checked as they come.
class SheetHandler : public XmlHandler {
public:
    // Keeps references, so both arguments must outlive the parse. The sheet's name must be set
    // already, as the messages quote it.
    SheetHandler(XlsxSheet& sheet, const std::vector<QString>& strings)
        : _sheet(sheet), _strings(strings) {}

    void start(const char* name, const char** attrs) override {
        // Inside a cell, `v` and `is` supply the value. A formula element is passed over, so a
        // formula cell yields its stored result.
        if (_inCell) {
            if (std::strcmp(name, "v") == 0) {
                _inValue = true;
                _hasValue = true;
            } else if (std::strcmp(name, "is") == 0) {
                // An inline string reads as its text, whatever type the cell claims.
                _inInline = true;
                // _inInline is cleared at the end of `is`; this flag lasts until endCell, which
                // needs it to choose the source of the text.
                _inlineUsed = true;
                _hasValue = true;
            } else if (_inInline) {
                _item.start(name);
            }
            return;
        }
        if (std::strcmp(name, "c") == 0 && _inRow) {
            startCell(attrs);
        } else if (std::strcmp(name, "row") == 0) {
            startRow(attrs);
        }
    }

    void end(const char* name) override {
        if (_inCell) {
            if (std::strcmp(name, "c") == 0) {
                endCell();
            } else if (std::strcmp(name, "v") == 0) {
                _inValue = false;
            } else if (std::strcmp(name, "is") == 0) {
                _inInline = false;
            } else if (_inInline) {
                _item.end(name);
            }
        } else if (std::strcmp(name, "row") == 0 && _inRow) {
            _inRow = false;
            // Rows without values are left out, so a row's place in the list can differ from its
            // place in the sheet; index holds the latter.
            if (!_row.cells.isEmpty()) _sheet.rows.push_back(std::move(_row));
        }
    }

    void text(const char* s, int len) override {
        if (_inValue) {
            _raw.append(s, static_cast<size_t>(len));
        } else if (_inInline) {
            _item.text(s, len);
        }
    }

private:
    QString where(const QString& what) const {
        return QStringLiteral("The sheet \"%1\" %2.").arg(_sheet.name, what);
    }
    void beyondLastRow(qint64 row) {
        fail(where(QStringLiteral("has a cell beyond its last row (1,048,576): row %1").arg(row)));
    }

    void startRow(const char** attrs) {
        _row = XlsxRow();
        const char* r = attribute(attrs, "r");
        // The row number may be absent; the row then follows the one before it, and the first gets
        // index 0.
        qint64 index = _lastRow + 1;
        if (r) {
            const std::string_view t = trimmed(r);
            qint64 n = 0;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
            if (ec != std::errc() || end != t.data() + t.size() || n < 1) {
                return fail(where(
                    QStringLiteral("has an unreadable row number: %1").arg(QString::fromUtf8(r))));
            }
            if (n > XlsxReader::kMaxRows) return beyondLastRow(n);
            index = n - 1;
        }
        // Stops an unnumbered row that follows the last allowed one; a numbered row was checked
        // above.
        if (index >= XlsxReader::kMaxRows) return beyondLastRow(index + 1);
        // Equal counts as out of order too, so stored rows have strictly rising indexes and no row
        // appears twice.
        if (index <= _lastRow) {
            return fail(where(QStringLiteral("has its rows out of order (row %1 after row %2)")
                                  .arg(index + 1)
                                  .arg(_lastRow + 1)));
        }
        _row.index = static_cast<int>(index);
        _lastRow = index;
        _lastColumn = -1;
        _inRow = true;
    }

    void startCell(const char** attrs) {
        int column = _lastColumn + 1;
        if (const char* ref = attribute(attrs, "r")) {
            qint64 c = 0;
            const char* p = ref;
            // Reads the letters as a base-26 number with A as 1: "AB12" gives 1, then 1 * 26 + 2 =
            // 28, so column 27. Stopping once c passes the limit keeps a long run of letters from
            // overflowing it.
            for (; *p && c <= XlsxReader::kMaxColumns; ++p) {
                if (*p >= 'A' && *p <= 'Z') {
                    c = c * 26 + (*p - 'A' + 1);
                } else if (*p >= 'a' && *p <= 'z') {
                    c = c * 26 + (*p - 'a' + 1);
                } else {
                    break;
                }
            }
            if (c > XlsxReader::kMaxColumns) {
                return fail(where(QStringLiteral("has a cell beyond its last column (XFD): %1")
                                      .arg(QString::fromUtf8(ref))));
            }
            // Refuses a reference without letters ("12") or with nothing after them ("AB").
            if (c == 0 || *p == '\0') {
                return fail(where(QStringLiteral("has an unreadable cell reference: %1")
                                      .arg(QString::fromUtf8(ref))));
            }
            column = static_cast<int>(c - 1);
        }
        if (column >= XlsxReader::kMaxColumns) {
            return fail(where(QStringLiteral("has a cell beyond its last column (XFD) in row %1")
                                  .arg(_row.index + 1)));
        }
        // Strictly rising columns are what the binary search in XlsxRow::value depends on.
        if (column <= _lastColumn) {
            return fail(
                where(QStringLiteral("has its cells out of order in row %1").arg(_row.index + 1)));
        }
        _lastColumn = column;
        const char* t = attribute(attrs, "t");
        // A cell without a type is a number. The type is copied because expat's attribute strings
        // last no longer than this call.
        _type = t ? t : "n";
        _raw.clear();
        _hasValue = false;
        _inValue = false;
        _inInline = false;
        _inlineUsed = false;
        _inCell = true;
    }

    void endCell() {
        _inCell = false;
        // A cell with formatting alone has no value and is not stored, though its column still
        // counts for the order check and for the next cell without a reference.
        if (!_hasValue) return;
        const int column = _lastColumn;
        QString text;
        if (_type == "inlineStr" || _inlineUsed) {
            text = _item.take();
        } else if (_type == "s") {
            const std::string_view t = trimmed(_raw);
            qint64 index = -1;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), index);
            // Positions start at 0, so with 3 shared strings "2" is the last that is accepted and
            // "3" is refused.
            if (ec != std::errc() || end != t.data() + t.size() || index < 0 ||
                index >= static_cast<qint64>(_strings.size())) {
                return fail(QStringLiteral("Cell %1%2 of the sheet \"%3\" refers to shared text "
                                           "%4, but the workbook holds %5.")
                                .arg(columnName(column))
                                .arg(_row.index + 1)
                                .arg(_sheet.name, QString::fromUtf8(t.data(), qsizetype(t.size())))
                                .arg(_strings.size()));
            }
            // Escapes were already decoded when the strings were loaded; decoding again would turn
            // a literal "_x000D_" into a control character.
            text = _strings[static_cast<size_t>(index)];
        } else if (_type == "str") {
            text = decodeOfficeEscapes(QString::fromUtf8(_raw.data(), qsizetype(_raw.size())));
        } else if (_type == "b") {
            const std::string_view t = trimmed(_raw);
            const std::optional<double> d = parseDouble(t);
            // Any number but zero counts as true, as does the word "true" in any case; everything
            // else, an empty value included, becomes "0".
            const bool yes = d ? *d != 0.0
                               : QString::fromUtf8(t.data(), qsizetype(t.size()))
                                         .compare(u"true", Qt::CaseInsensitive) == 0;
            text = yes ? QStringLiteral("1") : QStringLiteral("0");
        } else if (_type == "e" || _type == "d") {
            // Errors such as "#N/A" and ISO dates are passed on as written.
            text = QString::fromUtf8(_raw.data(), qsizetype(_raw.size()));
        } else {
            // A formula that was never calculated may leave an empty value behind.
            if (trimmed(_raw).empty()) return;
            const std::optional<double> d = parseDouble(_raw);
            // Text that is no number is kept as it stands, so nothing the sheet holds is lost.
            text = d ? formatNumber(*d) : QString::fromUtf8(_raw.data(), qsizetype(_raw.size()));
        }
        _row.cells.push_back({column, std::move(text)});
    }

    XlsxSheet& _sheet;
    const std::vector<QString>& _strings;
    XlsxRow _row;
    // Zero-based; -1 means no row yet, which makes the first unnumbered row index 0. _lastColumn
    // works the same way within each row.
    qint64 _lastRow = -1;
    int _lastColumn = -1;
    bool _inRow = false;
    bool _inCell = false;
    bool _inValue = false;
    bool _inInline = false;
    bool _inlineUsed = false;
    bool _hasValue = false;
    std::string _type;
    std::string _raw;
    StringItem _item;
};

}  // namespace

XlsxSheet XlsxReader::Impl::readSheet(const SheetRef& ref) {
    XlsxSheet sheet;
    sheet.name = ref.name;
    // A sheet without cells comes back with its name and no rows, and does not cause the shared
    // strings to be loaded.
    if (ref.part.isEmpty()) return sheet;
    // Loaded on first need, so a caller that asks just for the sheet names does not pay for
    // parsing them.
    if (!sharedStringsLoaded) loadSharedStrings();
    SheetHandler handler(sheet, sharedStrings);
    parseXml(*zip, ref.part, limits.maxPartBytes, handler);
    return sheet;
}

QStringList XlsxReader::sheetNames() const {
    QStringList names;
    for (const auto& s : _d->sheets) names << s.name;
    return names;
}

// The index counts from 0, in the order of sheetNames(), while the message counts from 1 as a user
// would.
XlsxSheet XlsxReader::readSheet(int index) {
    if (index < 0 || index >= _d->sheets.size()) {
        throw XlsxError(QStringLiteral("The workbook has no sheet %1.").arg(index + 1));
    }
    return _d->readSheet(_d->sheets[index]);
}

// An error in one sheet throws out of the loop, so the caller gets all the sheets or none.
QList<XlsxSheet> XlsxReader::readAllSheets() {
    QList<XlsxSheet> all;
    for (const auto& s : _d->sheets) all << _d->readSheet(s);
    return all;
}
