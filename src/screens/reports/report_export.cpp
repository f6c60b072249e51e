/*
 * Exports a report in stages that hand over through callbacks: check the snapshot, encode the
 * workbook in the background, ask for a path, then write the bytes in another background task. The
 * screen travels along as a QPointer, which turns null when the widget is destroyed, so a late
 * callback can test it before showing anything. The texts at the end are shared by the stages and
 * by callers that need the same wording.
 */
#include "report_export.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent>

#include "platform/file_dialogs.h"
#include "platform/file_write.h"
#include "services/reports/report_sheets.h"
#include "services/xlsx/xlsx_error.h"
#include "state/future_utils.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"

namespace ReportExport {

namespace {

const QList<FileFilter> kWorkbooks = {{QStringLiteral("Excel workbook"), {QStringLiteral("xlsx")}}};

// Shown only while the screen is still on view.
void tell(const QPointer<QWidget>& screen, const QString& text) {
    if (screen && screen->isVisible()) MessageBar::show(screen, text);
}

// Runs on the screen's thread once the bytes are ready. The dialog callback holds its own
// QByteArray, since this call may return before a path is chosen.
void save(const QPointer<QWidget>& screen, reports::Tab tab, const QByteArray& bytes) {
    const reports::ExportTarget target = reports::exportTarget(tab);
    SaveFileRequest request;
    request.title = target.title;
    request.proposedName = target.fileName;
    request.filters = kWorkbooks;
    fileDialogs()->saveFile(request, screen, [screen, bytes](const FileChoice& choice) {
        if (!choice.error.isEmpty()) return tell(screen, errorText(choice.error));
        if (!choice.path || choice.path->isEmpty()) return;  // cancelled
        const QString path = *choice.path;
        const QFuture<QString> written =
            QtConcurrent::run([path, bytes] { return writeFileReplacing(path, bytes); });
        // The writer answers with an error text, and an empty one means success.
        onFinished(written, screen, [screen](QFuture<QString> done) {
            const QString error = done.result();
            tell(screen, error.isEmpty() ? exportedText() : errorText(error));
        });
    });
}

}  // namespace

QString exportedText() {
    return QStringLiteral("Report exported successfully to Excel! / تم تصدير التقرير بنجاح");
}

QString notEncodedText() {
    return QStringLiteral("Failed to generate Excel file / فشل إنشاء ملف إكسل");
}

QString errorText(const QString& error) {
    return QStringLiteral("Error exporting report: ") + error +
           QStringLiteral(" / خطأ في تصدير التقرير");
}

QString noCustomerText() {
    return QStringLiteral("Please select a customer first / يرجى اختيار عميل أولاً");
}

void start(QWidget* screen, reports::ReportSnapshot snapshot) {
    const QPointer<QWidget> guard(screen);
    if (snapshot.tab == reports::Tab::CustomerLedger && !snapshot.selectedCustomerId) {
        return tell(guard, noCustomerText());
    }
    if (const QString problem = reports::sheetProblem(snapshot); !problem.isEmpty()) {
        return tell(guard, errorText(problem));
    }
    // Read before the lambda below moves the snapshot away; the completion callback still needs
    // the tab to pick the dialog title and file name.
    const reports::Tab tab = snapshot.tab;
    // Inline strings keep one row in memory, so a year's sheet costs no more than a day's.
    const QFuture<QByteArray> encoded = encodeXlsxInBackground(
        [snapshot = std::move(snapshot)](XlsxWriter& w) {
            reports::writeSheet(w.sheet(QStringLiteral("Sheet1")), snapshot);
        },
        {.constantMemory = true});
    onFinished(encoded, screen, [guard, tab](QFuture<QByteArray> done) {
        QByteArray bytes;
        try {
            // result() rethrows what the background task threw. An XlsxError is logged and leaves
            // `bytes` empty, so it ends in the "not encoded" message below, while other exceptions
            // show their own text and stop here.
            bytes = done.result();
        } catch (const XlsxError& e) {
            qWarning().noquote() << QStringLiteral("[ReportExport] workbook not encoded: ") +
                                        e.message();
        } catch (const std::exception& e) {
            return tell(guard, errorText(Kit::errorText(e)));
        }
        if (bytes.isEmpty()) return tell(guard, notEncodedText());
        if (guard && guard->isVisible()) save(guard, tab, bytes);
    });
}

}  // namespace ReportExport
