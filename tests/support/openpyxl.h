#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Runs a script with /usr/bin/python3 (the Debian one that has python3-openpyxl, whatever
// python3 comes first on the PATH) and gives its standard output. A failure fails the test.
QByteArray runPython(const QString& script, const QStringList& arguments);

// What openpyxl reads from a workbook: {"sheets": [names], "<name>": rows of [type, value]},
// types "str", "int", "float", "bool" or "none", rows as iter_rows gives them. With
// `withFormats`, each cell also carries its number format third ("General", "0.00").
QJsonObject openpyxlCells(const QString& path, bool withFormats = false);
