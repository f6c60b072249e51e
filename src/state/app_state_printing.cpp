// The print members of the state: each reads what its document needs from the state and
// hands the job to the print service, which runs it off the UI thread.
#include "app_state.h"
#include "future_utils.h"

QFuture<PrintOutcome> AppState::_reported(const QFuture<PrintOutcome>& job) {
    // A watcher owned by the state: the line is dropped when the state goes first.
    onFinished(job, this, [this](const QFuture<PrintOutcome>& done) {
        const PrintOutcome outcome = done.result();
        if (outcome.failed()) emit printFailed(outcome.message());
    });
    return job;
}

QFuture<PrintOutcome> AppState::printText(const QString& text) {
    return _reported(_printService->printText(text, config));
}

QFuture<PrintOutcome> AppState::_sendToPhysicalPrinter(const QString& text,
                                                       const QString& address) {
    return _reported(_printService->_sendToPhysicalPrinter(text, address, config));
}

QString AppState::generateReceiptText(const Order& order, qint64 invoiceNumber) const {
    return PrintService::generateReceiptText(order, invoiceNumber, config, currentUser);
}

QFuture<PrintOutcome> AppState::simulatePrintReceipt(const Order& order, qint64 invoiceNumber) {
    return _reported(
        _printService->simulatePrintReceipt(order, invoiceNumber, config, currentUser));
}

QFuture<PrintOutcome> AppState::simulatePrintKOT(const Order& order, qint64 orderNumber) {
    return _reported(_printService->simulatePrintKOT(order, orderNumber, config));
}

QFuture<PrintOutcome> AppState::simulatePrintDeliveryReceipt(const Order& order,
                                                             qint64 invoiceNumber) {
    return _reported(
        _printService->simulatePrintDeliveryReceipt(order, invoiceNumber, config, currentUser));
}

QFuture<PrintOutcome> AppState::simulateCashDrawerKick() {
    return _reported(_printService->simulateCashDrawerKick(config));
}
