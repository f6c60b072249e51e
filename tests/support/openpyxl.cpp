/*
 * Runs Python in a child process and reads workbooks with it. The script prints JSON to standard
 * output, which runPython returns as bytes and openpyxlCells parses. A failed run is recorded with
 * ADD_FAILURE, which does not stop the test, so callers still get a value back.
 */
#include "openpyxl.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>

QByteArray runPython(const QString& script, const QStringList& arguments) {
    QProcess p;
    // After -c and the script, the first argument is sys.argv[1].
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{"-c", script} + arguments);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "/usr/bin/python3 did not start; scripts/setup installs it with "
                         "python3-openpyxl";
        return {};
    }
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "python failed: " << p.readAllStandardError().toStdString();
    }
    return p.readAllStandardOutput();
}

// The script tests bool before int because a Python bool is also an int. Output that is not a JSON
// object gives an empty object.
QJsonObject openpyxlCells(const QString& path, bool withFormats) {
    const QByteArray out =
        runPython(QStringLiteral(R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
formats = sys.argv[2] == "1"
def kind(v):
    if v is None: return "none"
    if isinstance(v, bool): return "bool"
    if isinstance(v, int): return "int"
    if isinstance(v, float): return "float"
    return "str"
out = {"sheets": wb.sheetnames}
for ws in wb.worksheets:
    out[ws.title] = [[[kind(c.value), c.value] + ([c.number_format] if formats else [])
                      for c in row] for row in ws.iter_rows()]
sys.stdout.write(json.dumps(out, ensure_ascii=False))
)"),
                  {path, withFormats ? QStringLiteral("1") : QStringLiteral("0")});
    return QJsonDocument::fromJson(out).object();
}
