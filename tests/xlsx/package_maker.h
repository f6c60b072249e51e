#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Zip packages built by hand, so that tests control every field a hostile file could bend.
struct ZipEntry {
    QString name;
    QByteArray data;
    // 0 stored, 8 deflated; any other number is written as given with the data stored.
    int method = 8;
    bool encryptedFlag = false;
    // When set, the size both headers claim for the unpacked data.
    std::optional<quint32> claimedSize;
};

QByteArray makeZip(const QList<ZipEntry>& entries);

// The parts of a small transitional workbook; tests replace the ones they bend.
struct WorkbookParts {
    // Sheets in workbook order: name and worksheet XML (the <sheetData> content alone is
    // wrapped in a worksheet element).
    QList<std::pair<QString, QString>> sheets;
    // <si> elements; no shared-string part when empty.
    QString sharedStrings;
    bool hasSharedStrings = false;
    int method = 8;
    int sheetMethod = -1;  // the worksheets' own method; -1: `method`
};

QByteArray makeWorkbook(const WorkbookParts& parts);
// One sheet "Sheet1" with the given <sheetData> content and shared strings.
QByteArray makeSheet(const QString& sheetData, const QString& sharedStrings = {});

// The XML of a worksheet around the given <sheetData> content.
QString worksheetXml(const QString& sheetData);
