#pragma once

#include <QByteArray>
#include <QString>

// Printing on a printer installed in Windows through generated PowerShell scripts. The
// scripts are fixed texts: printer names, shop names and documents reach them only as
// arguments or data files, never as script code. Blocking: runs on a worker thread.
namespace installed_printer_transport {

constexpr int kPowerShellTimeoutMs = 120000;

// Microseconds since the epoch, bumped past the last stamp handed out in this process so
// that two jobs started in the same microsecond still get files of their own.
qint64 nextJobStamp();

// The scripts as written to disk: UTF-8 with a byte-order mark.
QByteArray receiptScriptFile();
QByteArray drawerScriptFile();
QByteArray labelScriptFile();

// Writes "print_raw_<stamp>.ps1" and the document as "print_raw_<stamp>.txt" into the current
// working directory and runs powershell with -NoProfile -ExecutionPolicy Bypass -File
// <script> <printer> <shop name> <text file>; both files are deleted afterwards. Throws
// AppError on failure, "PowerShell exit code N: <standard error>" for a non-zero exit.
void printDocument(const QString& printerName, const QString& shopName, const QString& text);

// Writes the label picture as "label_<stamp>.png" and "print_label_<stamp>.ps1" and runs it
// with <printer> <image> <width> <height> <copies> (sizes in hundredths of an inch); both
// files are deleted afterwards, whatever happened. Throws AppError as printDocument does.
void printLabel(const QString& printerName, const QByteArray& png, int widthHundredths,
                int heightHundredths, int copies);

// Writes "kick_drawer_<stamp>.ps1" and runs it with the printer name; deleted afterwards.
void kickDrawer(const QString& printerName);

}  // namespace installed_printer_transport
