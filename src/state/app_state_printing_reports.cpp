// Day reports, vouchers, barcode labels and printer discovery of the state: each reads what
// it needs from the state and hands the job to the print service.
#include "app_state.h"

QFuture<void> AppState::simulatePrintXReport() {
    return _printService->simulatePrintXReport(orders, purchases, expenses, config);
}

QFuture<void> AppState::simulatePrintZReport(const DailyClosing& closing) {
    return _printService->simulatePrintZReport(closing, orders, config);
}

QFuture<void> AppState::simulatePrintItemWiseToday() {
    return _printService->simulatePrintItemWiseToday(orders, config);
}

QFuture<void> AppState::simulatePrintVoucher(const QString& code, const QString& customerName,
                                             double value, double points) {
    return _printService->simulatePrintVoucher(code, customerName, value, points, config);
}

QFuture<void> AppState::simulatePrintSupplierVoucher(qint64 supplierId, qint64 voucherNumber,
                                                     const QString& paymentMethod,
                                                     const QString& notes, double amount) {
    return _printService->simulatePrintSupplierVoucher(supplierId, voucherNumber, paymentMethod,
                                                       notes, amount, suppliers, config);
}

QFuture<void> AppState::printBarcodeLabels(const Item& item, int copies) {
    return _printService->printBarcodeLabels(item, copies, config);
}

QFuture<QStringList> AppState::discoverUsbPrinters() {
    return _printService->discoverUsbPrinters();
}
