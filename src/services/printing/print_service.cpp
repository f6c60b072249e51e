/*
 * Turns orders, reports, vouchers and labels into print jobs that run on the service's own thread
 * pool. Text is composed on the calling thread; the address is then routed, and a worker sends the
 * document as a raster over TCP or as text through an installed printer. Settings are copied into
 * each job, so it does not depend on the caller's objects. Print jobs end in a PrintOutcome rather
 * than an exception, while image and discovery jobs pass their exceptions on through the future.
 * The destructor waits for the workers, since network jobs point at its abandoned flag.
 */
#include "print_service.h"

#include <QDateTime>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <memory>

#include "code39.h"
#include "day_reports.h"
#include "escpos.h"
#include "installed_printer_transport.h"
#include "label_renderer.h"
#include "models/app_error.h"
#include "network_transport.h"
#include "print_router.h"
#include "printer_discovery.h"
#include "raster_renderer.h"
#include "receipt_text.h"
#include "string_formatter.h"
#include "vouchers_text.h"

namespace {

QString receiptPrinter(const std::optional<AppConfig>& config) {
    // Without a configuration the address is empty, which routes to no printer, so callers need no
    // check of their own.
    return config ? config->receipt_printer_address : QString();
}

// The text of a job's failure, and whether the printer could not be reached at all.
QString errorText(const std::exception_ptr& error, bool* unreachable) {
    try {
        // Rethrown so that the catch clauses can sort it by type. PrinterUnreachable derives from
        // AppError and must be caught first, or the flag would never be set. The other branches
        // leave the flag alone, so the caller has to start it at false.
        std::rethrow_exception(error);
    } catch (const network_transport::PrinterUnreachable& e) {
        *unreachable = true;
        return e.message();
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QFuture<PrintOutcome> nothingToPrint(PrintOutcome::Job job) {
    // A fresh outcome already has the status NoPrinter. The future is finished at once: no thread
    // is used and no warning is logged.
    PrintOutcome outcome;
    outcome.job = job;
    return QtFuture::makeReadyFuture(outcome);
}

// Runs `job` on `pool` for `printer`; a failure becomes one debug line "<linePrefix><error>"
// and a failed outcome.
QFuture<PrintOutcome> runLogged(QThreadPool* pool, PrintOutcome::Job kind, const QString& printer,
                                const QString& linePrefix, std::function<void()> job) {
    // Everything is captured by value because the caller usually returns before the worker starts.
    // All exceptions are turned into an outcome here, so whoever waits on the future need not
    // handle any from the job.
    return QtConcurrent::run(pool, [kind, printer, linePrefix, job = std::move(job)] {
        PrintOutcome outcome;
        outcome.job = kind;
        outcome.printer = printer;
        try {
            job();
            // Set only after the job returns, so Sent means that the transport finished without
            // throwing.
            outcome.status = PrintOutcome::Status::Sent;
        } catch (...) {
            outcome.status = PrintOutcome::Status::Failed;
            outcome.error = errorText(std::current_exception(), &outcome.unreachable);
            qWarning().noquote() << linePrefix + outcome.error;
        }
        return outcome;
    });
}

// As runLogged, the debug line being "<prefix>(<address>): <error>".
QFuture<PrintOutcome> runJob(QThreadPool* pool, PrintOutcome::Job kind, const QString& prefix,
                             const QString& address, const PrinterTarget& target,
                             std::function<void()> job) {
    // The log shows the address as configured, spaces included, while the outcome carries the
    // trimmed one.
    return runLogged(pool, kind, target.address, prefix + u'(' + address + QStringLiteral("): "),
                     std::move(job));
}

// Runs `job` on `pool`; its exception fails the future as it is (an AppError stays one).
template <class T>
QFuture<T> runForResult(QThreadPool* pool, std::function<T()> job) {
    // A QPromise can be moved but not copied; the shared pointer lets a copyable task hold it and
    // keeps it alive until the worker is done.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    // The promise is started before the task is queued, so the future counts as running even while
    // the task waits for a free thread.
    promise->start();
    pool->start([promise, job = std::move(job)] {
        try {
            promise->addResult(job());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached after a result and after an exception alike; without it a waiter on the future
        // would hang.
        promise->finish();
    });
    return future;
}

// The label printer: the barcode printer when one is set, else the receipt printer.
QString labelPrinter(const std::optional<AppConfig>& config) {
    if (!config) return {};
    return config->barcode_printer_address.isEmpty() ? config->receipt_printer_address
                                                     : config->barcode_printer_address;
}

}  // namespace

PrintService::PrintService() : _networkPort(network_transport::kPrinterPort) {
    // Jobs wait on sockets and child processes, not on the processor.
    _pool.setMaxThreadCount(8);
}

PrintService::~PrintService() {
    // Running jobs first get a limited time to end by themselves, and the flag is raised only when
    // that runs out.
    if (_pool.waitForDone(_shutdownWaitMs)) return;
    qWarning().noquote() << QStringLiteral("Print jobs still running at exit are abandoned");
    _abandoned = true;
    // This wait has no limit, because jobs still hold a pointer to _abandoned and must not outlive
    // the object. Network jobs notice the flag at their next check, about 50 ms apart while they
    // wait for the printer. Installed printer jobs are not given the flag and are waited for until
    // they end.
    _pool.waitForDone();
}

void PrintService::setNetworkTimeouts(int connectMs, int drainBaseMs, int drainMsPerKiB,
                                      int shutdownWaitMs) {
    // Jobs already queued keep the network values they were created with; only later ones see the
    // change. The shutdown wait is read in the destructor, so its last value counts.
    _connectMs = connectMs;
    _drainBaseMs = drainBaseMs;
    _drainMsPerKiB = drainMsPerKiB;
    _shutdownWaitMs = shutdownWaitMs;
}

network_transport::Timeouts PrintService::_networkTimeouts() const {
    // The numbers are copied but the flag is passed by address, so raising it reaches jobs that
    // are already running.
    return {.connectMs = _connectMs,
            .drainBaseMs = _drainBaseMs,
            .drainMsPerKiB = _drainMsPerKiB,
            .abandoned = &_abandoned};
}

QString PrintService::_centerText(const QString& text) {
    return StringFormatter::centerText(text);
}

QStringList PrintService::_wrapText(const QString& text) {
    return StringFormatter::wrapText(text);
}

QString PrintService::_formatItemRow(const QString& rowNumber, const QString& name,
                                     const QString& quantity, const QString& total) {
    return StringFormatter::formatItemRow(rowNumber, name, quantity, total);
}

QString PrintService::_formatThreeColumns(const QString& first, const QString& second,
                                          const QString& third) {
    return StringFormatter::formatThreeColumns(first, second, third);
}

QString PrintService::_generateCode39Pattern(const QString& text) {
    return code39Pattern(text);
}

QString PrintService::generateReceiptText(const Order& order, qint64 invoiceNumber,
                                          const std::optional<AppConfig>& config,
                                          const std::optional<User>& currentUser) {
    // The clock is read at the moment of the call, so composing the same order again later can
    // give a different text.
    return receipt_text::generateReceiptText(order, invoiceNumber, config, currentUser,
                                             QDateTime::currentDateTime());
}

QString PrintService::generateKitchenTicketText(const Order& order, qint64 orderNumber) {
    return receipt_text::generateKitchenTicketText(order, orderNumber,
                                                   QDateTime::currentDateTime());
}

QString PrintService::generateDeliveryReceiptText(const Order& order, qint64 invoiceNumber,
                                                  const std::optional<AppConfig>& config,
                                                  const std::optional<User>& currentUser) {
    // Unlike the two texts above, this one is given no current time.
    return receipt_text::generateDeliveryReceiptText(order, invoiceNumber, config, currentUser);
}

QByteArray PrintService::_generateRasterBytesFromText(const QString& text,
                                                      const std::optional<AppConfig>& config) {
    // These are the picture's bytes alone; a network print also passes them through
    // escpos::receiptJob().
    return raster_renderer::rasterBytes(text, config);
}

QFuture<PrintOutcome> PrintService::printText(const QString& text,
                                              const std::optional<AppConfig>& config) {
    // Goes out as a plain Document, so a failure is announced with the generic wording.
    return _sendToPhysicalPrinter(text, receiptPrinter(config), config);
}

QFuture<PrintOutcome> PrintService::_sendToPhysicalPrinter(const QString& text,
                                                           const QString& address,
                                                           const std::optional<AppConfig>& config) {
    return _sendDocument(PrintOutcome::Job::Document, text, address, config);
}

QFuture<PrintOutcome> PrintService::_sendDocument(PrintOutcome::Job kind, const QString& text,
                                                  const QString& address,
                                                  const std::optional<AppConfig>& config) {
    // Routing is done before anything is queued, so a missing printer costs no thread and the
    // worker need only tell Network from Installed.
    const PrinterTarget target = routePrinterAddress(address);
    if (target.kind == PrinterTarget::None) return nothingToPrint(kind);
    const quint16 port = _networkPort;
    // Port and timeouts are copied on the calling thread, so the worker never reads members that a
    // setter may be changing.
    const network_transport::Timeouts timeouts = _networkTimeouts();
    return runJob(&_pool, kind, QStringLiteral("Error sending print job to physical printer "),
                  address, target, [target, port, timeouts, text, config] {
                      if (target.kind == PrinterTarget::Network) {
                          // The raster is built inside the callback, which runs only once the
                          // connection stands. Capturing by reference is fine here because send()
                          // returns after it has finished with the callback.
                          network_transport::send(target.address, port, timeouts, [&] {
                              return escpos::receiptJob(raster_renderer::rasterBytes(text, config));
                          });
                      } else {
                          // The default name stands in only for a missing configuration; a
                          // configured name is used as it is, even when empty.
                          const QString shop =
                              config ? config->restaurant_name : receipt_text::defaultShopName();
                          installed_printer_transport::printDocument(target.address, shop, text);
                      }
                  });
}

QFuture<PrintOutcome> PrintService::simulatePrintReceipt(const Order& order, qint64 invoiceNumber,
                                                         const std::optional<AppConfig>& config,
                                                         const std::optional<User>& currentUser) {
    // The text is composed before routing, so that work is done even with no printer set, and an
    // exception from it reaches the caller directly instead of becoming a failed outcome.
    return _sendDocument(PrintOutcome::Job::Receipt,
                         generateReceiptText(order, invoiceNumber, config, currentUser),
                         receiptPrinter(config), config);
}

QFuture<PrintOutcome> PrintService::simulatePrintKOT(const Order& order, qint64 orderNumber,
                                                     const std::optional<AppConfig>& config) {
    // Kitchen tickets use their own address with no fallback to the receipt printer: when it is
    // blank the outcome is NoPrinter.
    return _sendDocument(PrintOutcome::Job::KitchenTicket,
                         generateKitchenTicketText(order, orderNumber),
                         config ? config->kot_printer_address : QString(), config);
}

QFuture<PrintOutcome> PrintService::simulatePrintDeliveryReceipt(
    const Order& order, qint64 invoiceNumber, const std::optional<AppConfig>& config,
    const std::optional<User>& currentUser) {
    // Shares the Receipt kind and printer with the ordinary receipt, so the cashier sees the same
    // failure wording for both.
    return _sendDocument(PrintOutcome::Job::Receipt,
                         generateDeliveryReceiptText(order, invoiceNumber, config, currentUser),
                         receiptPrinter(config), config);
}

// The drawer is opened through the receipt printer, so it follows that printer's address and
// transport. Sent means that the command was delivered; nothing reads back whether the drawer
// moved.
QFuture<PrintOutcome> PrintService::simulateCashDrawerKick(const std::optional<AppConfig>& config) {
    const QString address = receiptPrinter(config);
    const PrinterTarget target = routePrinterAddress(address);
    if (target.kind == PrinterTarget::None) return nothingToPrint(PrintOutcome::Job::CashDrawer);
    const quint16 port = _networkPort;
    const network_transport::Timeouts timeouts = _networkTimeouts();
    return runJob(&_pool, PrintOutcome::Job::CashDrawer,
                  QStringLiteral("Error sending cash drawer kick command to physical printer "),
                  address, target, [target, port, timeouts] {
                      if (target.kind == PrinterTarget::Network) {
                          // The pulse is sent on its own, without the receipt wrapping, so no
                          // document is printed along with it.
                          network_transport::send(target.address, port, timeouts,
                                                  [] { return escpos::drawerPulse(); });
                      } else {
                          installed_printer_transport::kickDrawer(target.address);
                      }
                  });
}

QFuture<PrintOutcome> PrintService::simulatePrintXReport(const QList<Order>& orders,
                                                         const QList<Purchase>& purchases,
                                                         const QList<Expense>& expenses,
                                                         const std::optional<AppConfig>& config,
                                                         const DateTime& now) {
    // The reports and vouchers from here on go out as Document jobs to the receipt printer. The
    // time comes from the caller, so the text can match the moment its figures were gathered.
    return _sendToPhysicalPrinter(
        day_reports::generateXReportText(orders, purchases, expenses, now), receiptPrinter(config),
        config);
}

QFuture<PrintOutcome> PrintService::simulatePrintZReport(const DailyClosing& closing,
                                                         const QList<Order>& orders,
                                                         const std::optional<AppConfig>& config,
                                                         const std::optional<DateTime>& since) {
    // An absent start time is handed on as absent; no default is chosen here.
    return _sendToPhysicalPrinter(day_reports::generateZReportText(closing, orders, since),
                                  receiptPrinter(config), config);
}

QFuture<PrintOutcome> PrintService::simulatePrintItemWiseToday(
    const QList<Order>& orders, const std::optional<AppConfig>& config, const DateTime& now) {
    return _sendToPhysicalPrinter(day_reports::generateItemWiseTodayText(orders, now),
                                  receiptPrinter(config), config);
}

QFuture<PrintOutcome> PrintService::simulatePrintVoucher(const QString& code,
                                                         const QString& customerName, double value,
                                                         double points,
                                                         const std::optional<AppConfig>& config,
                                                         const DateTime& now) {
    // This only prints the values it is given; it does not store the voucher or change any points.
    return _sendToPhysicalPrinter(
        vouchers_text::generateLoyaltyVoucherText(code, customerName, value, points, now),
        receiptPrinter(config), config);
}

QFuture<PrintOutcome> PrintService::simulatePrintSupplierVoucher(
    qint64 supplierId, qint64 voucherNumber, const QString& paymentMethod, const QString& notes,
    double amount, const QList<Supplier>& suppliers, const std::optional<AppConfig>& config,
    const DateTime& now) {
    return _sendToPhysicalPrinter(
        vouchers_text::generateSupplierVoucherText(supplierId, voucherNumber, paymentMethod, notes,
                                                   amount, suppliers, now),
        receiptPrinter(config), config);
}

bool PrintService::hasLabelPrinter(const std::optional<AppConfig>& config) {
    // Uses the same choice and routing as printBarcodeLabels(), so the two agree on whether a
    // printer is set. True says nothing about the printer being reachable.
    return routePrinterAddress(labelPrinter(config)).kind != PrinterTarget::None;
}

QFuture<PrintOutcome> PrintService::printBarcodeLabels(const Item& item, int copies,
                                                       const std::optional<AppConfig>& config) {
    const PrinterTarget target = routePrinterAddress(labelPrinter(config));
    if (target.kind == PrinterTarget::None) return nothingToPrint(PrintOutcome::Job::Label);
    const quint16 port = _networkPort;
    const network_transport::Timeouts timeouts = _networkTimeouts();
    // Calls runLogged() directly because this log line does not include the address.
    return runLogged(&_pool, PrintOutcome::Job::Label, target.address,
                     QStringLiteral("Failed to print barcode label physically: "),
                     [target, port, timeouts, item, copies, config] {
                         // Before any connection or file: a label with another item's code is worse
                         // than none.
                         static_cast<void>(label_renderer::barcodeText(item));
                         if (target.kind == PrinterTarget::Network) {
                             // The label is drawn once and its bytes are repeated for each copy.
                             // With 0 copies the printer is still contacted, nothing is drawn or
                             // written, and the outcome is Sent.
                             network_transport::sendRepeated(
                                 target.address, port, timeouts,
                                 [&] {
                                     const QByteArray raster = label_renderer::raster(item, config);
                                     // raster() reports an unreadable picture as an empty array.
                                     // Without this test the printer would get just a reset and a
                                     // cut, and the job would count as sent.
                                     if (raster.isEmpty()) {
                                         throw AppError(QStringLiteral(
                                             "The label picture could not be read back"));
                                     }
                                     // Each copy carries its own reset, picture and cut, so the
                                     // labels come out as separate pieces.
                                     return escpos::initialize() + raster + escpos::partialCut();
                                 },
                                 copies);
                         } else {
                             // Drawn before the installed printer is used, so a label that cannot
                             // be drawn fails without starting a script.
                             const QByteArray png = label_renderer::png(item, config);
                             // The page is worked out from the same configuration as the picture.
                             // For the default sticker a 400 x 240 dot image goes onto a page of
                             // 197 x 118 hundredths of an inch.
                             const QSize size = label_renderer::stickerHundredthsOfInch(config);
                             installed_printer_transport::printLabel(
                                 target.address, png, size.width(), size.height(), copies);
                         }
                     });
}

QFuture<QByteArray> PrintService::_generatePngBytesFromBarcodeLabel(
    const Item& item, const std::optional<AppConfig>& config) {
    // A missing barcode or a failed encoding comes out as an exception when the result is taken
    // from the future, not as a PrintOutcome.
    return runForResult<QByteArray>(&_pool,
                                    [item, config] { return label_renderer::png(item, config); });
}

QFuture<QByteArray> PrintService::_generateRasterBytesFromBarcodeLabel(
    const Item& item, const std::optional<AppConfig>& config) {
    // The result can also be an empty array without any exception, when the drawn picture could
    // not be converted, so callers need to check for both.
    return runForResult<QByteArray>(
        &_pool, [item, config] { return label_renderer::raster(item, config); });
}

QFuture<QStringList> PrintService::discoverUsbPrinters() {
    // Shares the pool with the print jobs, so the search can wait behind eight busy ones, and the
    // destructor waits for it as well.
    return runForResult<QStringList>(&_pool,
                                     [] { return printer_discovery::discoverInstalledPrinters(); });
}
