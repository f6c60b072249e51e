// Day reports, vouchers and printer discovery of the state.
#include "app_state.h"

QFuture<void> AppState::simulatePrintXReport() { return QtFuture::makeReadyFuture(); }

QFuture<void> AppState::simulatePrintZReport(const DailyClosing&) {
    return QtFuture::makeReadyFuture();
}

QFuture<void> AppState::simulatePrintItemWiseToday() { return QtFuture::makeReadyFuture(); }

QFuture<void> AppState::simulatePrintVoucher(const QString&, const QString&, double, double) {
    return QtFuture::makeReadyFuture();
}

QFuture<void> AppState::simulatePrintSupplierVoucher(qint64, qint64, const QString&,
                                                     const QString&, double) {
    return QtFuture::makeReadyFuture();
}

QFuture<QStringList> AppState::discoverUsbPrinters() {
    return QtFuture::makeReadyFuture(QStringList{QStringLiteral("Default System Printer")});
}
