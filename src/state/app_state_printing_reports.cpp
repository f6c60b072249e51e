// Day reports, vouchers, barcode labels and printer discovery of the state: each reads what
// it needs from the state and hands the job to the print service.
#include "app_state.h"

// The lists come from memory, not from the store, so the report shows what the state holds at the
// time of the call.
QFuture<PrintOutcome> AppState::simulatePrintXReport() {
    return _reported(_printService->simulatePrintXReport(orders, purchases, expenses, config));
}

// The closing record comes from the caller and the orders from the state; an empty `since` is
// passed on as it is, without a default filled in here.
QFuture<PrintOutcome> AppState::simulatePrintZReport(const DailyClosing& closing,
                                                     const std::optional<DateTime>& since) {
    return _reported(_printService->simulatePrintZReport(closing, orders, config, since));
}

QFuture<PrintOutcome> AppState::simulatePrintItemWiseToday() {
    return _reported(_printService->simulatePrintItemWiseToday(orders, config));
}

QFuture<PrintOutcome> AppState::simulatePrintVoucher(const QString& code,
                                                     const QString& customerName, double value,
                                                     double points) {
    return _reported(
        _printService->simulatePrintVoucher(code, customerName, value, points, config));
}

// The caller names the supplier by id only, so the state's supplier list goes along with it.
QFuture<PrintOutcome> AppState::simulatePrintSupplierVoucher(qint64 supplierId,
                                                             qint64 voucherNumber,
                                                             const QString& paymentMethod,
                                                             const QString& notes, double amount) {
    return _reported(_printService->simulatePrintSupplierVoucher(
        supplierId, voucherNumber, paymentMethod, notes, amount, suppliers, config));
}

QFuture<PrintOutcome> AppState::printBarcodeLabels(const Item& item, int copies) {
    return _reported(_printService->printBarcodeLabels(item, copies, config));
}

// Answers directly from the configuration, without a future, so it can be asked while a screen is
// being built.
bool AppState::hasLabelPrinter() const {
    return PrintService::hasLabelPrinter(config);
}

// Not passed through _reported: this future carries names, not a PrintOutcome, so printFailed is
// not emitted and the caller has to handle a failure itself.
QFuture<QStringList> AppState::discoverUsbPrinters() {
    return _printService->discoverUsbPrinters();
}
