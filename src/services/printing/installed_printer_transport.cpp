/*
 * Prints documents and labels and opens the cash drawer on a printer installed in Windows, by
 * running PowerShell scripts held here as text. Each job takes a stamp, writes its script and any
 * data to files named after it, runs PowerShell and deletes the files again. The JobFiles object
 * must exist before the first file is written, so that the files go away on errors too. A file
 * that cannot be written and a script that ends with a code other than 0 both reach the caller as
 * AppError.
 */
#include "installed_printer_transport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <atomic>
#include <chrono>

#include "models/app_error.h"
#include "platform/process_runner.h"

namespace installed_printer_transport {

namespace {

// Windows PowerShell reads a script without this mark in the system's ANSI code page, which would
// garble the Arabic words that the receipt script searches for.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// Draws a document on an installed printer on 72 mm paper.
// Arguments: printer name, shop name, path of the document text (UTF-8).
const char kReceiptScript[] = R"PS1($ErrorActionPreference = 'Stop'
try {
    # The text file is always the last argument; an empty shop name may not arrive at all.
    $printerName = [string]$args[0]
    $textPath = [string]$args[$args.Count - 1]
    $shopName = ''
    if ($args.Count -ge 3) { $shopName = [string]$args[1] }

    Add-Type -AssemblyName System.Drawing

    $text = [System.IO.File]::ReadAllText($textPath, [System.Text.Encoding]::UTF8)
    $script:lines = $text.Split([char]10)
    $script:shop = $shopName.Trim()
    $script:extraMarks = @('TAX INVOICE', 'فاتورة ضريبية', 'INVOICE', 'فاتورة', 'TRN:', 'Date:')
    $script:boldMarks = @('TOTAL', 'المجموع', '+ Addons', 'Total Items', 'إجمالي العناصر',
        'Discount', 'الخصم', 'Voucher', 'قسيمة', 'Promo')

    function Test-AnyMark([string]$value, [string[]]$marks) {
        foreach ($mark in $marks) {
            if ($value.IndexOf($mark, [System.StringComparison]::OrdinalIgnoreCase) -ge 0) {
                return $true
            }
        }
        return $false
    }

    $doc = New-Object System.Drawing.Printing.PrintDocument
    $doc.PrinterSettings.PrinterName = $printerName
    $doc.DefaultPageSettings.Margins = New-Object System.Drawing.Printing.Margins(0, 0, 0, 0)

    # Hundredths of an inch.
    $height = 80
    foreach ($line in $script:lines) {
        if ($line.Trim().StartsWith('[BARCODE]')) { $height += 80 } else { $height += 20 }
    }
    if ($height -lt 200) { $height = 200 }
    $doc.DefaultPageSettings.PaperSize =
        New-Object System.Drawing.Printing.PaperSize('Custom', 283, $height)

    $doc.add_PrintPage({
        param($source, $e)
        $g = $e.Graphics
        $style = [System.Drawing.FontStyle]::Bold
        $regular = New-Object System.Drawing.Font('Courier New', [single]9.0, $style)
        $bold = New-Object System.Drawing.Font('Courier New', [single]10.0, $style)
        $extraBold = New-Object System.Drawing.Font('Courier New', [single]12.0, $style)
        $brush = [System.Drawing.Brushes]::Black
        $y = 0.0
        foreach ($line in $script:lines) {
            $clean = $line.Trim([char]13)
            $trimmed = $clean.Trim()
            if ($trimmed.StartsWith('[BARCODE]')) {
                $pattern = $trimmed.Substring(9)
                if ($pattern.Length -gt 0) {
                    $startX = (283 - 2 * $pattern.Length) / 2
                    for ($i = 0; $i -lt $pattern.Length; $i++) {
                        if ($pattern[$i] -eq [char]'1') {
                            $g.FillRectangle($brush, [single]($startX + 2 * $i), [single]($y + 10),
                                [single]2, [single]50)
                        }
                    }
                    $y += 70
                }
                continue
            }
            $font = $regular
            if ([string]::Equals($trimmed, $script:shop, [System.StringComparison]::OrdinalIgnoreCase) -or
                (Test-AnyMark $trimmed $script:extraMarks)) {
                $font = $extraBold
            } elseif ((Test-AnyMark $trimmed $script:boldMarks) -or $trimmed.StartsWith('#')) {
                $font = $bold
            }
            $centred = $clean.StartsWith(' ') -and $clean.EndsWith(' ') -and $trimmed.Length -gt 0
            $state = $g.Save()
            $g.ScaleTransform([single]0.72, [single]1.35)
            if ($centred) {
                $width = $g.MeasureString($trimmed, $font).Width
                $x = (393 - $width) / 2
                if ($x -lt 0) { $x = 0 }
                $g.DrawString($trimmed, $font, $brush, [single]$x, [single]($y / 1.35))
            } else {
                $g.DrawString($clean, $font, $brush, [single]0, [single]($y / 1.35))
            }
            $g.Restore($state)
            $y += 20
        }
        $e.HasMorePages = $false
    })

    $doc.Print()
    exit 0
} catch {
    [Console]::Error.WriteLine($_.Exception.Message)
    exit 1
}
)PS1";

// Sends the drawer pulse ESC p 0 25 250 to an installed printer as a raw spooler document.
// Argument: printer name. Exits with 1 when the printer cannot be opened or written.
const char kDrawerScript[] = R"PS1($ErrorActionPreference = 'Stop'
try {
    Add-Type -TypeDefinition @'
using System;
using System.Runtime.InteropServices;

public class RawPrinterHelper {
    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Ansi)]
    public class DOCINFOA {
        [MarshalAs(UnmanagedType.LPStr)] public string pDocName;
        [MarshalAs(UnmanagedType.LPStr)] public string pOutputFile;
        [MarshalAs(UnmanagedType.LPStr)] public string pDataType;
    }

    [DllImport("winspool.Drv", EntryPoint = "OpenPrinterA", SetLastError = true, CharSet = CharSet.Ansi, ExactSpelling = true, CallingConvention = CallingConvention.StdCall)]
    public static extern bool OpenPrinter([MarshalAs(UnmanagedType.LPStr)] string szPrinter, out IntPtr hPrinter, IntPtr pd);

    [DllImport("winspool.Drv", EntryPoint = "ClosePrinter", SetLastError = true, ExactSpelling = true, CallingConvention = CallingConvention.StdCall)]
    public static extern bool ClosePrinter(IntPtr hPrinter);

    [DllImport("winspool.Drv", EntryPoint = "StartDocPrinterA", SetLastError = true, CharSet = CharSet.Ansi, ExactSpelling = true, CallingConvention = CallingConvention.StdCall)]
    public static extern bool StartDocPrinter(IntPtr hPrinter, Int32 level, [In, MarshalAs(UnmanagedType.LPStruct)] DOCINFOA di);

    [DllImport("winspool.Drv", EntryPoint = "EndDocPrinter", SetLastError = true, ExactSpelling = true, CallingConvention = CallingConvention.StdCall)]
    public static extern bool EndDocPrinter(IntPtr hPrinter);

    [DllImport("winspool.Drv", EntryPoint = "StartPagePrinter", SetLastError = true, ExactSpelling = true, CallingConvention = CallingConvention.StdCall)]
    public static extern bool StartPagePrinter(IntPtr hPrinter);

    [DllImport("winspool.Drv", EntryPoint = "EndPagePrinter", SetLastError = true, ExactSpelling = true, CallingConvention = CallingConvention.StdCall)]
    public static extern bool EndPagePrinter(IntPtr hPrinter);

    [DllImport("winspool.Drv", EntryPoint = "WritePrinter", SetLastError = true, ExactSpelling = true, CallingConvention = CallingConvention.StdCall)]
    public static extern bool WritePrinter(IntPtr hPrinter, IntPtr pBytes, Int32 dwCount, out Int32 dwWritten);

    // The Windows error of the first step that failed; 0 when every step succeeded.
    public static int LastError;

    public static bool SendBytesToPrinter(string printerName, byte[] bytes) {
        IntPtr hPrinter;
        bool success = false;
        LastError = 0;
        DOCINFOA di = new DOCINFOA();
        di.pDocName = "Open Cash Drawer";
        di.pDataType = "RAW";
        if (OpenPrinter(printerName, out hPrinter, IntPtr.Zero)) {
            if (StartDocPrinter(hPrinter, 1, di)) {
                if (StartPagePrinter(hPrinter)) {
                    IntPtr unmanaged = Marshal.AllocCoTaskMem(bytes.Length);
                    Marshal.Copy(bytes, 0, unmanaged, bytes.Length);
                    int written = 0;
                    success = WritePrinter(hPrinter, unmanaged, bytes.Length, out written) && written == bytes.Length;
                    if (!success) LastError = Marshal.GetLastWin32Error();
                    Marshal.FreeCoTaskMem(unmanaged);
                    EndPagePrinter(hPrinter);
                } else {
                    LastError = Marshal.GetLastWin32Error();
                }
                EndDocPrinter(hPrinter);
            } else {
                LastError = Marshal.GetLastWin32Error();
            }
            ClosePrinter(hPrinter);
        } else {
            LastError = Marshal.GetLastWin32Error();
        }
        return success;
    }
}
'@

    $printerName = [string]$args[0]
    [byte[]]$bytes = 0x1B, 0x70, 0x00, 0x19, 0xFA
    if (-not [RawPrinterHelper]::SendBytesToPrinter($printerName, $bytes)) {
        [Console]::Error.WriteLine('The drawer pulse could not be sent to the printer (Windows error ' +
            [RawPrinterHelper]::LastError + ')')
        exit 2
    }
    exit 0
} catch {
    [Console]::Error.WriteLine($_.Exception.Message)
    exit 1
}
)PS1";

// Prints a label picture stretched over a custom page of the sticker's size.
// Arguments: printer name, image path, width and height in hundredths of an inch, copies.
const char kLabelScript[] = R"PS1($ErrorActionPreference = 'Stop'
try {
    $printerName = [string]$args[0]
    $script:imagePath = [string]$args[1]
    $width = [int]$args[2]
    $height = [int]$args[3]
    $copies = [int]$args[4]
    # No copies asked for: nothing to print (a printer would still print one).
    if ($copies -lt 1) { exit 0 }

    Add-Type -AssemblyName System.Drawing

    $doc = New-Object System.Drawing.Printing.PrintDocument
    $doc.PrinterSettings.PrinterName = $printerName
    $doc.PrinterSettings.Copies = [int16]$copies
    $doc.DefaultPageSettings.PaperSize =
        New-Object System.Drawing.Printing.PaperSize('Custom', $width, $height)
    $doc.DefaultPageSettings.Margins = New-Object System.Drawing.Printing.Margins(0, 0, 0, 0)

    $doc.add_PrintPage({
        param($source, $e)
        $image = [System.Drawing.Image]::FromFile($script:imagePath)
        try {
            $e.Graphics.DrawImage($image, 0, 0, $e.PageBounds.Width, $e.PageBounds.Height)
        } finally {
            $image.Dispose()
        }
        $e.HasMorePages = $false
    })

    $doc.Print()
    exit 0
} catch {
    [Console]::Error.WriteLine($_.Exception.Message)
    exit 1
}
)PS1";

// Deletes the job's files however the job ends.
class JobFiles {
public:
    explicit JobFiles(QStringList paths) : _paths(std::move(paths)) {}
    ~JobFiles() {
        for (const QString& p : _paths) {
            // The job may have failed before this file was written. The result of remove is
            // ignored, as a destructor must not throw while an error is already on its way.
            if (QFile::exists(p)) QFile::remove(p);
        }
    }
    // A copy would delete the files when it goes, while the script may still need them. Declaring
    // this also rules out moving.
    JobFiles(const JobFiles&) = delete;
    JobFiles& operator=(const JobFiles&) = delete;

private:
    QStringList _paths;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // The order matters: write runs only on an open file, and flush pushes the buffered bytes out
    // so that a full disk shows up here and not unnoticed on closing. The file is closed on
    // return, before PowerShell opens it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush()) {
        throw AppError(QStringLiteral("Could not write %1: %2").arg(path, f.errorString()));
    }
}

void runScript(const QString& script, const QStringList& jobArguments) {
    // Everything after the script path goes to the script as $args, so options for PowerShell
    // itself must stand before -File. Without Bypass a machine whose policy forbids script files
    // would refuse this one, and -NoProfile keeps the user's startup commands out of the job.
    const QStringList arguments =
        QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                    QStringLiteral("Bypass"), QStringLiteral("-File"), script} +
        jobArguments;
    const ProcessResult r =
        processRunner()->run(QStringLiteral("powershell"), arguments, kPowerShellTimeoutMs);
    // The scripts catch their errors, write the message to standard error and end with 1, or with
    // 2 when the drawer pulse was not delivered.
    if (r.exitCode != 0) {
        throw AppError(QStringLiteral("PowerShell exit code %1: %2")
                           .arg(r.exitCode)
                           .arg(r.standardError.trimmed()));
    }
}

QString jobPath(const QString& prefix, qint64 stamp, const QString& suffix) {
    // Names are built on the process's current directory, which must be writable. The path is
    // absolute, so PowerShell finds the file whatever its own directory is.
    return QDir::current().absoluteFilePath(prefix + QString::number(stamp) + suffix);
}

}  // namespace

// Gives the current time in microseconds, raised where needed so that each call in this process
// returns a larger number than the one before, from whatever thread. Jobs of one process therefore
// do not share file names, even when the clock is set back. With 1000 as the last stamp, a clock
// reading of 1000 or 990 gives 1001, and 1500 gives 1500.
qint64 nextJobStamp() {
    static std::atomic<qint64> last{0};
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    qint64 previous = last.load();
    qint64 next = 0;
    // When another thread got in first, compare_exchange_weak loads its value into previous, and
    // the next round counts on from there.
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

// The script draws everything on one page, so the height it reserves, 80 plus 20 a text line and
// 80 a barcode but at least 200, has to cover what it draws: ten text lines and a barcode give
// 360. If a drawing step grows, the height must grow with it. Fonts follow from words found in the
// line, so new wording in a receipt can change its size.
QByteArray receiptScriptFile() {
    return kBom + QByteArray(kReceiptScript);
}

// The script holds its own copy of the bytes of escpos::drawerPulse, so a change of pulse has to
// be made in both. They go out as a RAW document, and the job succeeds only when all five bytes
// were written.
QByteArray drawerScriptFile() {
    return kBom + QByteArray(kDrawerScript);
}

// A text line that begins and ends with a space is centred. A line starting with [BARCODE] carries
// a pattern of ones and zeros, drawn two units a module and centred on 283 units: 46 modules start
// at (283 - 92) / 2 = 95.5, and more than 141 do not fit the width.
void printDocument(const QString& printerName, const QString& shopName, const QString& text) {
    const qint64 stamp = nextJobStamp();
    const QString script = jobPath(QStringLiteral("print_raw_"), stamp, QStringLiteral(".ps1"));
    const QString data = jobPath(QStringLiteral("print_raw_"), stamp, QStringLiteral(".txt"));
    // A named object and not a temporary, so that it lives until PowerShell has finished with both
    // files.
    const JobFiles files({script, data});
    // Needs no byte order mark, as the script reads this file explicitly as UTF-8.
    writeFile(data, text.toUtf8());
    writeFile(script, receiptScriptFile());
    // The data path must stay last: the script looks for it there and not at a fixed index.
    runScript(script, {printerName, shopName, data});
}

// The picture is stretched to the page bounds, so it keeps its proportions only when its sides
// have the same ratio as the page.
QByteArray labelScriptFile() {
    return kBom + QByteArray(kLabelScript);
}

// Sizes are in hundredths of an inch, so a label of 2 by 1 inches is 200 by 100. With copies below
// 1 the script ends with 0 before it touches the printer and no error is raised; above 32767 its
// 16-bit conversion fails and the call throws.
void printLabel(const QString& printerName, const QByteArray& png, int widthHundredths,
                int heightHundredths, int copies) {
    const qint64 stamp = nextJobStamp();
    const QString image = jobPath(QStringLiteral("label_"), stamp, QStringLiteral(".png"));
    const QString script = jobPath(QStringLiteral("print_label_"), stamp, QStringLiteral(".ps1"));
    const JobFiles files({image, script});
    writeFile(image, png);
    writeFile(script, labelScriptFile());
    runScript(script, {printerName, image, QString::number(widthHundredths),
                       QString::number(heightHundredths), QString::number(copies)});
}

// Needs no data file, as the pulse is part of the script; a printer that cannot be opened ends in
// an AppError with the Windows error number.
void kickDrawer(const QString& printerName) {
    const qint64 stamp = nextJobStamp();
    const QString script = jobPath(QStringLiteral("kick_drawer_"), stamp, QStringLiteral(".ps1"));
    const JobFiles files({script});
    writeFile(script, drawerScriptFile());
    runScript(script, {printerName});
}

}  // namespace installed_printer_transport
