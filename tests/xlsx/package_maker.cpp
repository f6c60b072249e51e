/*
 * Builds zip packages and small workbooks in memory, field by field. Sheet content is wrapped in
 * worksheet XML, the workbook builder turns the parts into entries whose relationship ids and part
 * names agree, and the zip builder writes a header and data for each entry, then the central
 * directory, then the end record. No state is kept between calls. Names, XML, methods and claimed
 * sizes go in as given, so a caller's bad value reaches the package unchanged.
 */
#include "package_maker.h"

#include <zlib.h>

#include <QtEndian>

namespace {

// Zip fields are little-endian whatever the host, so the low byte goes first: 0x0102 becomes 02
// 01. Bits above the lowest sixteen are dropped.
void put16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void put32(QByteArray& b, quint32 v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// The negative window bits ask zlib for a raw stream without its own header and checksum, which is
// the form a zip entry holds.
QByteArray rawDeflate(const QByteArray& data) {
    z_stream s{};
    deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this stream, so one Z_FINISH call has room to end it;
    // the unused tail is cut off afterwards.
    QByteArray out(static_cast<qsizetype>(deflateBound(&s, data.size())), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(static_cast<qsizetype>(s.total_out));
    deflateEnd(&s);
    return out;
}

}  // namespace

QByteArray makeZip(const QList<ZipEntry>& entries) {
    QByteArray zip;
    QByteArray directory;
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const QByteArray packed = e.method == 8 ? rawDeflate(e.data) : e.data;
        // The checksum is of the unpacked bytes, also when claimedSize gives a different length.
        const quint32 crc = static_cast<quint32>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
        const quint32 size = e.claimedSize.value_or(static_cast<quint32>(e.data.size()));
        const quint32 flags = e.encryptedFlag ? 1u : 0u;
        // Taken before the header is appended, because the directory must point at the header's
        // first byte. The header is 30 bytes long, so after a first entry with a one-letter name
        // and 3 stored bytes the second offset is 34.
        const quint32 offset = static_cast<quint32>(zip.size());

        put32(zip, 0x04034b50);
        put16(zip, 20);
        put16(zip, flags);
        put16(zip, static_cast<quint32>(e.method));
        put16(zip, 0);
        // Month and day count from one in this date field, so it holds 1 << 5 | 1 and not zero.
        put16(zip, 0x21);
        put32(zip, crc);
        put32(zip, static_cast<quint32>(packed.size()));
        put32(zip, size);
        put16(zip, static_cast<quint32>(name.size()));
        put16(zip, 0);
        zip += name;
        zip += packed;

        // The directory repeats the local fields and adds the offset. It grows in its own buffer
        // because it has to follow the data of the last entry in one piece.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, static_cast<quint32>(e.method));
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, static_cast<quint32>(packed.size()));
        put32(directory, size);
        put16(directory, static_cast<quint32>(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, or the end record would point past it.
    const quint32 dirOffset = static_cast<quint32>(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    // Both counts are sixteen bits wide and no zip64 records are written, so the list has to stay
    // below 65,535 entries.
    put16(zip, static_cast<quint32>(entries.size()));
    put16(zip, static_cast<quint32>(entries.size()));
    put32(zip, static_cast<quint32>(directory.size()));
    put32(zip, dirOffset);
    put16(zip, 0);
    return zip;
}

QString worksheetXml(const QString& sheetData) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
               "<sheetData>%1</sheetData></worksheet>")
        .arg(sheetData);
}

// Sheet names and XML are inserted without escaping: a caller passes a name such as A&amp;B
// already escaped.
QByteArray makeWorkbook(const WorkbookParts& parts) {
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString rel =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    QString sheets;
    QString rels;
    QList<ZipEntry> entries;
    for (int i = 0; i < parts.sheets.size(); ++i) {
        // One number ties three places together: the first sheet is rId1 here, rId1 in the
        // relationships and sheet1.xml in the package.
        sheets += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                      .arg(parts.sheets[i].first)
                      .arg(i + 1);
        rels += QStringLiteral(
                    "<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" "
                    "Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(i + 1)
                    .arg(rel);
        entries << ZipEntry{QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                            parts.sheets[i].second.toUtf8(),
                            parts.sheetMethod < 0 ? parts.method : parts.sheetMethod};
    }
    // The flag decides, not the text: set with an empty text it still writes a part with no items.
    // The id rIdS cannot clash with the numbered ones.
    if (parts.hasSharedStrings) {
        rels += QStringLiteral(
                    "<Relationship Id=\"rIdS\" Type=\"%1/sharedStrings\" "
                    "Target=\"sharedStrings.xml\"/>")
                    .arg(rel);
        entries << ZipEntry{QStringLiteral("xl/sharedStrings.xml"),
                            QStringLiteral("<?xml version=\"1.0\"?><sst xmlns=\"%1\">%2</sst>")
                                .arg(ns, parts.sharedStrings)
                                .toUtf8(),
                            parts.method};
    }
    // The relationships and the sheet list are complete only after the loop, so these parts are
    // put in front: the final order is root relationships, workbook, its relationships, sheets,
    // shared strings.
    entries.prepend(ZipEntry{
        QStringLiteral("xl/_rels/workbook.xml.rels"),
        QStringLiteral("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas."
                       "openxmlformats.org/package/2006/relationships\">%1</Relationships>")
            .arg(rels)
            .toUtf8(),
        parts.method});
    entries.prepend(ZipEntry{
        QStringLiteral("xl/workbook.xml"),
        QStringLiteral("<?xml version=\"1.0\"?><workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>%3"
                       "</sheets></workbook>")
            .arg(ns, rel, sheets)
            .toUtf8(),
        parts.method});
    entries.prepend(ZipEntry{
        QStringLiteral("_rels/.rels"),
        QStringLiteral("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas."
                       "openxmlformats.org/package/2006/relationships\"><Relationship "
                       "Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>")
            .arg(rel)
            .toUtf8(),
        parts.method});
    return makeZip(entries);
}

QByteArray makeSheet(const QString& sheetData, const QString& sharedStrings) {
    WorkbookParts parts;
    parts.sheets = {{QStringLiteral("Sheet1"), worksheetXml(sheetData)}};
    parts.sharedStrings = sharedStrings;
    // Without strings the part is left out, so a shared-string cell then refers to a table of
    // none.
    parts.hasSharedStrings = !sharedStrings.isEmpty();
    return makeWorkbook(parts);
}
