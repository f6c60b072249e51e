/*
 * Asks PowerShell for the installed printers and turns its output into a list of names, giving a
 * single fallback name when the command fails or cannot be run.
 */
#include "printer_discovery.h"

#include <QDebug>
#include <exception>

#include "models/app_error.h"
#include "platform/process_runner.h"

namespace printer_discovery {

QString fallbackPrinterName() {
    return QStringLiteral("Default System Printer");
}

QStringList parsePrinterList(const QString& output) {
    QStringList names;
    // Windows ends the lines with "\r\n"; a bare "\n" is taken as well, and trimming removes
    // the "\r".
    for (const QString& piece : output.split(u'\n')) {
        // "A\r\nB\r\n" splits into "A\r", "B\r" and an empty piece, which leaves A and B.
        const QString name = piece.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

QStringList discoverInstalledPrinters() {
    QString error;
    try {
        const ProcessResult r = processRunner()->run(
            QStringLiteral("powershell"),
            {QStringLiteral("-Command"),
             QStringLiteral("Get-Printer | Select-Object -ExpandProperty Name")},
            kDiscoveryTimeoutMs);
        if (r.exitCode == 0) return parsePrinterList(r.standardOutput);
        // The command ran but reported failure; this path writes no log line.
        return {fallbackPrinterName()};
    } catch (const AppError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        // Catching whatever else is thrown keeps the promise that the listing never throws.
        error = QStringLiteral("unknown error");
    }
    qWarning().noquote() << QStringLiteral("Failed to discover system printers: ") + error;
    return {fallbackPrinterName()};
}

}  // namespace printer_discovery
