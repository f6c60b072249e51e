#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "models/qt_printers.h"
#include "services/xlsx/xlsx_reader.h"

// "B3=text" for every value of a sheet, in order: short to compare, clear when it differs.
QStringList describe(const XlsxSheet& sheet);
// The first sheet of a workbook, described.
QStringList describeFirstSheet(const QByteArray& workbook);
// The message of the XlsxError that reading every sheet of `workbook` raises, or "(read)".
QString readError(const QByteArray& workbook, const XlsxReadLimits& limits = XlsxReadLimits());

QByteArray readFile(const QString& path);
