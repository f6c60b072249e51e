#include "print_service.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>

#include "code39.h"
#include "escpos.h"
#include "installed_printer_transport.h"
#include "models/app_error.h"
#include "network_transport.h"
#include "print_router.h"
#include "raster_renderer.h"
#include "receipt_text.h"
#include "string_formatter.h"

namespace {

QString receiptPrinter(const std::optional<AppConfig>& config) {
    return config ? config->receipt_printer_address : QString();
}

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs `job` on `pool`; a failure becomes one debug line "<prefix>(<address>): <error>".
QFuture<void> runJob(QThreadPool* pool, const QString& prefix, const QString& address,
                     std::function<void()> job) {
    return QtConcurrent::run(pool, [prefix, address, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            qWarning().noquote() << prefix + u'(' + address + QStringLiteral("): ") +
                                        errorText(std::current_exception());
        }
    });
}

}  // namespace

PrintService::PrintService() : _networkPort(network_transport::kPrinterPort) {
    // Jobs wait on sockets and child processes, not on the processor.
    _pool.setMaxThreadCount(8);
}

PrintService::~PrintService() {
    _pool.waitForDone();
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
    return receipt_text::generateDeliveryReceiptText(order, invoiceNumber, config, currentUser);
}

QByteArray PrintService::_generateRasterBytesFromText(const QString& text,
                                                      const std::optional<AppConfig>& config) {
    return raster_renderer::rasterBytes(text, config);
}

QFuture<void> PrintService::printText(const QString& text, const std::optional<AppConfig>& config) {
    return _sendToPhysicalPrinter(text, receiptPrinter(config), config);
}

QFuture<void> PrintService::_sendToPhysicalPrinter(const QString& text, const QString& address,
                                                   const std::optional<AppConfig>& config) {
    const PrinterTarget target = routePrinterAddress(address);
    if (target.kind == PrinterTarget::None) return QtFuture::makeReadyFuture();
    const quint16 port = _networkPort;
    return runJob(
        &_pool, QStringLiteral("Error sending print job to physical printer "), address,
        [target, port, text, config] {
            if (target.kind == PrinterTarget::Network) {
                network_transport::send(
                    target.address, port, network_transport::kConnectTimeoutMs,
                    [&] { return escpos::receiptJob(raster_renderer::rasterBytes(text, config)); });
            } else {
                const QString shop =
                    config ? config->restaurant_name : receipt_text::defaultShopName();
                installed_printer_transport::printDocument(target.address, shop, text);
            }
        });
}

QFuture<void> PrintService::simulatePrintReceipt(const Order& order, qint64 invoiceNumber,
                                                 const std::optional<AppConfig>& config,
                                                 const std::optional<User>& currentUser) {
    return _sendToPhysicalPrinter(generateReceiptText(order, invoiceNumber, config, currentUser),
                                  receiptPrinter(config), config);
}

QFuture<void> PrintService::simulatePrintKOT(const Order& order, qint64 orderNumber,
                                             const std::optional<AppConfig>& config) {
    return _sendToPhysicalPrinter(generateKitchenTicketText(order, orderNumber),
                                  config ? config->kot_printer_address : QString(), config);
}

QFuture<void> PrintService::simulatePrintDeliveryReceipt(const Order& order, qint64 invoiceNumber,
                                                         const std::optional<AppConfig>& config,
                                                         const std::optional<User>& currentUser) {
    return _sendToPhysicalPrinter(
        generateDeliveryReceiptText(order, invoiceNumber, config, currentUser),
        receiptPrinter(config), config);
}

QFuture<void> PrintService::simulateCashDrawerKick(const std::optional<AppConfig>& config) {
    const QString address = receiptPrinter(config);
    const PrinterTarget target = routePrinterAddress(address);
    if (target.kind == PrinterTarget::None) return QtFuture::makeReadyFuture();
    const quint16 port = _networkPort;
    return runJob(
        &_pool, QStringLiteral("Error sending cash drawer kick command to physical printer "),
        address, [target, port] {
            if (target.kind == PrinterTarget::Network) {
                network_transport::send(target.address, port, network_transport::kConnectTimeoutMs,
                                        [] { return escpos::drawerPulse(); });
            } else {
                installed_printer_transport::kickDrawer(target.address);
            }
        });
}
