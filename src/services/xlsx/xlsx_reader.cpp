#include "xlsx_reader.h"

#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "xlsx_error.h"
#include "zip_archive.h"

namespace {

const QString kNotWorkbook = QStringLiteral("The file is not an Excel workbook (.xlsx).");

// Relationship types end the same way in transitional and strict files.
bool typeIs(QStringView type, QStringView last) {
    return type.endsWith(last) && type.size() > last.size() &&
           type[type.size() - last.size() - 1] == u'/';
}

// A part path relative to `baseDir` ("xl/"), or absolute from the package root.
QString resolvePart(const QString& baseDir, QString target) {
    target.replace(u'\\', u'/');
    const QString path = target.startsWith(u'/') ? target : baseDir + target;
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

QString directoryOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// "_rels/<file>.rels" beside a part.
QString relsOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

QString formatNumber(double d) {
    constexpr double kExact = 9007199254740992.0;  // 2^53
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= kExact) {
        return QString::number(static_cast<qint64>(d));
    }
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString columnName(int column) {
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) {
        name.prepend(QChar(u'A' + (c - 1) % 26));
    }
    return name;
}

// One part parsed as it is unpacked. Every failure becomes an XlsxError naming the part.
class PartParser {
public:
    PartParser(ZipArchive& zip, const QString& part, qint64 maxBytes)
        : _part(part), _device(zip.open(part, maxBytes)), xml(_device.get()) {}

    // The next token; throws on a document type declaration.
    QXmlStreamReader::TokenType next() {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            throw XlsxError(QStringLiteral("The workbook part %1 declares a document type, "
                                           "which workbooks never do; it was not read.")
                                .arg(_part));
        }
        if (token == QXmlStreamReader::Invalid) throw error();
        return token;
    }
    bool atEnd() const { return xml.atEnd(); }

    // The text of the current element; a nested element is an error.
    QString text() {
        QString t = xml.readElementText();
        if (xml.hasError()) throw error();
        return t;
    }
    void skip() {
        xml.skipCurrentElement();
        if (xml.hasError()) throw error();
    }
    // The joined text runs of a string item (si, is), its phonetic runs left out.
    QString stringItem() {
        QString out;
        int depth = 1;
        while (depth > 0) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement) {
                const QStringView n = xml.name();
                if (n == u"t") {
                    out += text();
                } else if (n == u"r") {
                    ++depth;
                } else {
                    skip();  // rPh, rPr, phoneticPr, extensions
                }
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::EndDocument) {
                throw error();
            }
        }
        return decodeOfficeEscapes(out);
    }
    QStringView attribute(QLatin1StringView name) const { return xml.attributes().value(name); }

    XlsxError error() const {
        if (_device->failed()) return XlsxError(_device->errorString());
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError || !xml.hasError()) {
            return XlsxError(QStringLiteral("The file is damaged or incomplete (%1).").arg(_part));
        }
        return XlsxError(QStringLiteral("The workbook part %1 is not valid XML: %2 (line %3).")
                             .arg(_part, xml.errorString())
                             .arg(xml.lineNumber()));
    }

    const QString& part() const { return _part; }

private:
    QString _part;
    std::unique_ptr<ZipEntryDevice> _device;

public:
    QXmlStreamReader xml;
};

struct Relationship {
    QString type;
    QString target;  // resolved part name; empty for an external target
};

QHash<QString, Relationship> readRelationships(ZipArchive& zip, const QString& relsPart,
                                               qint64 maxBytes) {
    QHash<QString, Relationship> rels;
    if (!zip.contains(relsPart)) return rels;
    const QString base = directoryOf(directoryOf(relsPart).chopped(1));  // beside "_rels/"
    PartParser p(zip, relsPart, maxBytes);
    while (p.next() != QXmlStreamReader::EndDocument) {
        if (p.xml.tokenType() != QXmlStreamReader::StartElement) continue;
        if (p.xml.name() != u"Relationship") continue;
        const QXmlStreamAttributes a = p.xml.attributes();
        Relationship r;
        r.type = a.value(QLatin1StringView("Type")).toString();
        if (a.value(QLatin1StringView("TargetMode")) != u"External") {
            r.target = resolvePart(base, a.value(QLatin1StringView("Target")).toString());
        }
        rels.insert(a.value(QLatin1StringView("Id")).toString(), r);
    }
    return rels;
}

}  // namespace

std::optional<QString> XlsxRow::value(int column) const {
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
        bool ok = at + 6 < text.size() && text[at + 6] == u'_';
        for (int i = 2; ok && i < 6; ++i) {
            const int h = hexDigit(text[at + i]);
            ok = h >= 0;
            code = code * 16 + h;
        }
        if (ok) {
            out += QStringView(text).mid(from, at - from);
            out += QChar(static_cast<char16_t>(code));
            from = at + 7;
            at = text.indexOf(u"_x", from);
        } else {
            at = text.indexOf(u"_x", at + 1);
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

struct XlsxReader::Impl {
    Limits limits;
    std::optional<ZipArchive> zip;
    struct SheetRef {
        QString name;
        QString part;  // empty: a chart or dialog sheet, which holds no cells
    };
    QList<SheetRef> sheets;
    QString sharedStringsPart;
    bool sharedStringsLoaded = false;
    std::vector<QString> sharedStrings;

    void openWorkbook();
    void loadSharedStrings();
    XlsxSheet readSheet(const SheetRef& ref);
};

XlsxReader::XlsxReader(const QByteArray& bytes, const Limits& limits)
    : _d(std::make_unique<Impl>()) {
    _d->limits = limits;
    if (bytes.size() > limits.maxInputBytes) {
        throw XlsxError(QStringLiteral("The file is larger than %1 MiB, too large for a workbook "
                                       "of this kind.")
                            .arg(limits.maxInputBytes / (1024 * 1024)));
    }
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

XlsxReader::~XlsxReader() = default;

void XlsxReader::Impl::openWorkbook() {
    const qint64 max = limits.maxPartBytes;
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship& r : readRelationships(*zip, QStringLiteral("_rels/.rels"), max)) {
        if (typeIs(r.type, u"officeDocument") && !r.target.isEmpty()) {
            workbookPart = r.target;
            break;
        }
    }
    if (!zip->contains(workbookPart)) throw XlsxError(kNotWorkbook);
    const QHash<QString, Relationship> rels = readRelationships(*zip, relsOf(workbookPart), max);
    for (const Relationship& r : rels) {
        if (typeIs(r.type, u"sharedStrings") && !r.target.isEmpty()) sharedStringsPart = r.target;
    }

    PartParser p(*zip, workbookPart, max);
    while (p.next() != QXmlStreamReader::EndDocument) {
        if (p.xml.tokenType() != QXmlStreamReader::StartElement || p.xml.name() != u"sheet") {
            continue;
        }
        SheetRef ref;
        QString id;
        for (const QXmlStreamAttribute& a : p.xml.attributes()) {
            if (a.name() == u"name" && a.namespaceUri().isEmpty()) ref.name = a.value().toString();
            if (a.name() == u"id" && !a.namespaceUri().isEmpty()) id = a.value().toString();
        }
        const auto rel = rels.constFind(id);
        if (rel == rels.constEnd() || rel->target.isEmpty()) {
            throw XlsxError(
                QStringLiteral("The workbook lists the sheet \"%1\" but does not hold it.")
                    .arg(ref.name));
        }
        if (typeIs(rel->type, u"worksheet")) ref.part = rel->target;
        sheets << ref;
    }
}

void XlsxReader::Impl::loadSharedStrings() {
    sharedStringsLoaded = true;
    if (sharedStringsPart.isEmpty() || !zip->contains(sharedStringsPart)) return;
    PartParser p(*zip, sharedStringsPart, limits.maxPartBytes);
    while (p.next() != QXmlStreamReader::EndDocument) {
        if (p.xml.tokenType() == QXmlStreamReader::StartElement && p.xml.name() == u"si") {
            sharedStrings.push_back(p.stringItem());
        }
    }
}

XlsxSheet XlsxReader::Impl::readSheet(const SheetRef& ref) {
    XlsxSheet sheet;
    sheet.name = ref.name;
    if (ref.part.isEmpty()) return sheet;
    if (!sharedStringsLoaded) loadSharedStrings();

    auto fail = [&](const QString& what) {
        return XlsxError(QStringLiteral("The sheet \"%1\" %2.").arg(ref.name, what));
    };
    auto beyondLastRow = [&](qint64 row) {
        return fail(QStringLiteral("has a cell beyond its last row (1,048,576): row %1").arg(row));
    };

    PartParser p(*zip, ref.part, limits.maxPartBytes);
    int lastRow = -1;
    while (p.next() != QXmlStreamReader::EndDocument) {
        if (p.xml.tokenType() != QXmlStreamReader::StartElement || p.xml.name() != u"row") {
            continue;
        }
        XlsxRow row;
        const QStringView r = p.attribute(QLatin1StringView("r"));
        if (r.isEmpty()) {
            row.index = lastRow + 1;
        } else {
            bool ok = false;
            const qint64 n = r.toLongLong(&ok);
            if (!ok || n < 1) {
                throw fail(QStringLiteral("has an unreadable row number: %1").arg(r.toString()));
            }
            if (n > kMaxRows) throw beyondLastRow(n);
            row.index = static_cast<int>(n - 1);
        }
        if (row.index >= kMaxRows) throw beyondLastRow(row.index + 1);
        if (row.index <= lastRow) {
            throw fail(QStringLiteral("has its rows out of order (row %1 after row %2)")
                           .arg(row.index + 1)
                           .arg(lastRow + 1));
        }
        lastRow = row.index;

        int lastColumn = -1;
        while (p.next() != QXmlStreamReader::EndElement) {
            if (p.xml.tokenType() != QXmlStreamReader::StartElement) continue;
            if (p.xml.name() != u"c") {
                p.skip();
                continue;
            }
            const QXmlStreamAttributes attrs = p.xml.attributes();
            const QStringView cellRef = attrs.value(QLatin1StringView("r"));
            const QStringView type = attrs.value(QLatin1StringView("t"));
            int column = lastColumn + 1;
            if (!cellRef.isEmpty()) {
                qint64 c = 0;
                qsizetype i = 0;
                for (; i < cellRef.size() && c <= kMaxColumns; ++i) {
                    const char16_t ch = cellRef[i].unicode();
                    if (ch >= u'A' && ch <= u'Z') {
                        c = c * 26 + (ch - u'A' + 1);
                    } else if (ch >= u'a' && ch <= u'z') {
                        c = c * 26 + (ch - u'a' + 1);
                    } else {
                        break;
                    }
                }
                if (c > kMaxColumns) {
                    throw fail(QStringLiteral("has a cell beyond its last column (XFD): %1")
                                   .arg(cellRef.toString()));
                }
                if (c == 0 || i == cellRef.size()) {
                    throw fail(QStringLiteral("has an unreadable cell reference: %1")
                                   .arg(cellRef.toString()));
                }
                column = static_cast<int>(c - 1);
            }
            if (column >= kMaxColumns) {
                throw fail(QStringLiteral("has a cell beyond its last column (XFD) in row %1")
                               .arg(row.index + 1));
            }
            if (column <= lastColumn) {
                throw fail(
                    QStringLiteral("has its cells out of order in row %1").arg(row.index + 1));
            }
            lastColumn = column;

            std::optional<QString> raw;
            bool inlineText = false;
            while (p.next() != QXmlStreamReader::EndElement) {
                if (p.xml.tokenType() != QXmlStreamReader::StartElement) continue;
                const QStringView n = p.xml.name();
                if (n == u"v") {
                    raw = p.text();
                } else if (n == u"is") {
                    raw = p.stringItem();
                    inlineText = true;
                } else {
                    p.skip();  // the formula, extensions
                }
            }
            if (!raw) continue;

            QString text;
            if (type == u"inlineStr" || inlineText) {
                text = *raw;
            } else if (type == u"s") {
                bool ok = false;
                const qint64 index = raw->trimmed().toLongLong(&ok);
                if (!ok || index < 0 || index >= static_cast<qint64>(sharedStrings.size())) {
                    throw XlsxError(QStringLiteral("Cell %1%2 of the sheet \"%3\" refers to shared "
                                                   "text %4, but the workbook holds %5.")
                                        .arg(columnName(column))
                                        .arg(row.index + 1)
                                        .arg(ref.name, raw->trimmed())
                                        .arg(sharedStrings.size()));
                }
                text = sharedStrings[static_cast<size_t>(index)];
            } else if (type == u"str") {
                text = decodeOfficeEscapes(*raw);
            } else if (type == u"b") {
                const QString v = raw->trimmed();
                bool ok = false;
                const double d = v.toDouble(&ok);
                text = (ok ? d != 0.0 : v.compare(u"true", Qt::CaseInsensitive) == 0)
                           ? QStringLiteral("1")
                           : QStringLiteral("0");
            } else if (type == u"e" || type == u"d") {
                text = *raw;
            } else {
                // A formula that was never calculated may leave an empty value behind.
                if (raw->trimmed().isEmpty()) continue;
                bool ok = false;
                const double d = raw->toDouble(&ok);
                text = ok ? formatNumber(d) : *raw;
            }
            row.cells.push_back({column, std::move(text)});
        }
        if (!row.cells.isEmpty()) sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

QStringList XlsxReader::sheetNames() const {
    QStringList names;
    for (const auto& s : _d->sheets) names << s.name;
    return names;
}

XlsxSheet XlsxReader::readSheet(int index) {
    if (index < 0 || index >= _d->sheets.size()) {
        throw XlsxError(QStringLiteral("The workbook has no sheet %1.").arg(index + 1));
    }
    return _d->readSheet(_d->sheets[index]);
}

QList<XlsxSheet> XlsxReader::readAllSheets() {
    QList<XlsxSheet> all;
    for (const auto& s : _d->sheets) all << _d->readSheet(s);
    return all;
}
