// The print members of the state: each reads what its document needs from the state and
// hands the job to the print service, which runs it off the UI thread.
#include "app_state.h"

QFuture<void> AppState::printText(const QString& text) {
    return _printService->printText(text, config);
}

QFuture<void> AppState::_sendToPhysicalPrinter(const QString& text, const QString& address) {
    return _printService->_sendToPhysicalPrinter(text, address, config);
}

QString AppState::generateReceiptText(const Order& order, qint64 invoiceNumber) const {
    return PrintService::generateReceiptText(order, invoiceNumber, config, currentUser);
}

QFuture<void> AppState::simulatePrintReceipt(const Order& order, qint64 invoiceNumber) {
    return _printService->simulatePrintReceipt(order, invoiceNumber, config, currentUser);
}

QFuture<void> AppState::simulatePrintKOT(const Order& order, qint64 orderNumber) {
    return _printService->simulatePrintKOT(order, orderNumber, config);
}

QFuture<void> AppState::simulatePrintDeliveryReceipt(const Order& order, qint64 invoiceNumber) {
    return _printService->simulatePrintDeliveryReceipt(order, invoiceNumber, config, currentUser);
}

QFuture<void> AppState::simulateCashDrawerKick() {
    return _printService->simulateCashDrawerKick(config);
}
