#pragma once

#include <QString>
#include <QStringList>

// The names of the printers installed in Windows, asked of PowerShell. Blocking: runs on a
// worker thread.
namespace printer_discovery {

constexpr int kDiscoveryTimeoutMs = 30000;

// What the chooser offers when the listing fails.
QString fallbackPrinterName();  // "Default System Printer"

// PowerShell's output, one name a line: every line trimmed, empty ones dropped, in order.
QStringList parsePrinterList(const QString& output);

// Runs powershell -Command "Get-Printer | Select-Object -ExpandProperty Name". Exit code 0:
// the parsed names (possibly none). Another exit code: the fallback alone. PowerShell that
// cannot be run: the fallback alone, after the debug line "Failed to discover system
// printers: <error>". Never throws.
QStringList discoverInstalledPrinters();

}  // namespace printer_discovery
