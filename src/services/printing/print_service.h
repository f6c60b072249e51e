#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <optional>

#include "models/app_config.h"
#include "models/daily_closing.h"
#include "models/date_time.h"
#include "models/expense.h"
#include "models/item.h"
#include "models/order.h"
#include "models/purchase.h"
#include "models/supplier.h"
#include "models/user.h"
#include "network_transport.h"
#include "print_outcome.h"

// The print operations of the application state. Each member takes what the state would
// read (configuration, signed-in user) as arguments, so the state forwards to it.
//
// Texts are built on the calling thread; every job (connection, rendering, child process)
// then runs on the service's own thread pool. A job never fails towards its caller: a failure
// is one qWarning line with the fixed prefix of its kind, and the returned future completes
// normally either way with the job's outcome (sent, no printer, or failed and why); callers
// need not wait for it.
class PrintService {
public:
    PrintService();
    // Waits up to shutdownWaitMs for running jobs, then abandons those on network printers
    // (each fails, with its log line) and waits for them to end.
    ~PrintService();
    PrintService(const PrintService&) = delete;
    PrintService& operator=(const PrintService&) = delete;

    // TCP port of network printers (9100); tests point it at a loopback listener.
    void setNetworkPort(quint16 port) { _networkPort = port; }
    quint16 networkPort() const { return _networkPort; }
    // How long network jobs and the wait at exit may take; tests shorten them.
    void setNetworkTimeouts(int connectMs, int drainBaseMs, int drainMsPerKiB, int shutdownWaitMs);

    // ---- Line helpers (38 columns) ------------------------------------------------------
    static QString _centerText(const QString& text);
    static QStringList _wrapText(const QString& text);
    static QString _formatItemRow(const QString& rowNumber, const QString& name,
                                  const QString& quantity, const QString& total);
    static QString _formatThreeColumns(const QString& first, const QString& second,
                                       const QString& third);
    static QString _generateCode39Pattern(const QString& text);

    // ---- Documents ----------------------------------------------------------------------
    static QString generateReceiptText(const Order& order, qint64 invoiceNumber,
                                       const std::optional<AppConfig>& config,
                                       const std::optional<User>& currentUser);
    static QString generateKitchenTicketText(const Order& order, qint64 orderNumber);
    static QString generateDeliveryReceiptText(const Order& order, qint64 invoiceNumber,
                                               const std::optional<AppConfig>& config,
                                               const std::optional<User>& currentUser);
    // The GS v 0 raster blocks of a document for a network printer. Blocking; throws
    // AppError when the picture cannot be made.
    static QByteArray _generateRasterBytesFromText(const QString& text,
                                                   const std::optional<AppConfig>& config);

    // ---- Jobs ---------------------------------------------------------------------------
    // The document on the receipt printer.
    QFuture<PrintOutcome> printText(const QString& text, const std::optional<AppConfig>& config);
    // One job on the printer at `address` (trimmed; empty: nothing happens). Failures log
    // "Error sending print job to physical printer (<address>): <error>".
    QFuture<PrintOutcome> _sendToPhysicalPrinter(const QString& text, const QString& address,
                                                 const std::optional<AppConfig>& config);
    QFuture<PrintOutcome> simulatePrintReceipt(const Order& order, qint64 invoiceNumber,
                                               const std::optional<AppConfig>& config,
                                               const std::optional<User>& currentUser);
    // The kitchen ticket on the kitchen printer.
    QFuture<PrintOutcome> simulatePrintKOT(const Order& order, qint64 orderNumber,
                                           const std::optional<AppConfig>& config);
    QFuture<PrintOutcome> simulatePrintDeliveryReceipt(const Order& order, qint64 invoiceNumber,
                                                       const std::optional<AppConfig>& config,
                                                       const std::optional<User>& currentUser);
    // The drawer pulse through the receipt printer. Failures log "Error sending cash drawer
    // kick command to physical printer (<address>): <error>".
    QFuture<PrintOutcome> simulateCashDrawerKick(const std::optional<AppConfig>& config);

    // ---- Day reports and vouchers on the receipt printer ---------------------------------
    // Built from the lists the state caches (day_reports, vouchers_text); `now` is the
    // moment of printing, which also picks the day.
    QFuture<PrintOutcome> simulatePrintXReport(const QList<Order>& orders,
                                               const QList<Purchase>& purchases,
                                               const QList<Expense>& expenses,
                                               const std::optional<AppConfig>& config,
                                               const DateTime& now = DateTime::now());
    QFuture<PrintOutcome> simulatePrintZReport(const DailyClosing& closing,
                                               const QList<Order>& orders,
                                               const std::optional<AppConfig>& config,
                                               const std::optional<DateTime>& since = {});
    QFuture<PrintOutcome> simulatePrintItemWiseToday(const QList<Order>& orders,
                                                     const std::optional<AppConfig>& config,
                                                     const DateTime& now = DateTime::now());
    QFuture<PrintOutcome> simulatePrintVoucher(const QString& code, const QString& customerName,
                                               double value, double points,
                                               const std::optional<AppConfig>& config,
                                               const DateTime& now = DateTime::now());
    QFuture<PrintOutcome> simulatePrintSupplierVoucher(qint64 supplierId, qint64 voucherNumber,
                                                       const QString& paymentMethod,
                                                       const QString& notes, double amount,
                                                       const QList<Supplier>& suppliers,
                                                       const std::optional<AppConfig>& config,
                                                       const DateTime& now = DateTime::now());

    // ---- Barcode labels -------------------------------------------------------------------
    // `copies` labels of `item` on the label printer (the receipt printer when none is set).
    // Failures, an item without a barcode among them, log "Failed to print barcode label
    // physically: <error>"; nothing is printed then.
    QFuture<PrintOutcome> printBarcodeLabels(const Item& item, int copies,
                                             const std::optional<AppConfig>& config);
    // Whether printBarcodeLabels has a printer to send to.
    static bool hasLabelPrinter(const std::optional<AppConfig>& config);
    // The label picture as PNG. The future fails with AppError when the item has no
    // barcode that can be printed or the picture cannot be made.
    QFuture<QByteArray> _generatePngBytesFromBarcodeLabel(const Item& item,
                                                          const std::optional<AppConfig>& config);
    // The label picture as one GS v 0 raster image; empty when it cannot be read back. Fails
    // as the PNG form does.
    QFuture<QByteArray> _generateRasterBytesFromBarcodeLabel(
        const Item& item, const std::optional<AppConfig>& config);

    // ---- Printer discovery ----------------------------------------------------------------
    // The installed printers' names; "Default System Printer" alone when they cannot be
    // listed. Never fails.
    QFuture<QStringList> discoverUsbPrinters();

private:
    QFuture<PrintOutcome> _sendDocument(PrintOutcome::Job kind, const QString& text,
                                        const QString& address,
                                        const std::optional<AppConfig>& config);

    network_transport::Timeouts _networkTimeouts() const;

    std::atomic<bool> _abandoned = false;
    int _connectMs = network_transport::kConnectTimeoutMs;
    int _drainBaseMs = network_transport::Timeouts{}.drainBaseMs;
    int _drainMsPerKiB = network_transport::Timeouts{}.drainMsPerKiB;
    int _shutdownWaitMs = 3000;
    QThreadPool _pool;
    quint16 _networkPort;
};
