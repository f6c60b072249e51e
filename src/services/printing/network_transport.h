#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "models/app_error.h"

// Raw TCP to a network receipt printer. Blocking: runs on a worker thread.
namespace network_transport {

constexpr quint16 kPrinterPort = 9100;
constexpr int kConnectTimeoutMs = 3000;

// The printer could not be reached: the connection was refused or not made in time.
class PrinterUnreachable : public AppError {
public:
    using AppError::AppError;
};

// Connects to host:port, and only once connected asks `payload` for the bytes (so nothing is
// rendered for a printer that is not there), writes them, flushes and closes. Throws
// PrinterUnreachable when the connection cannot be made in time, AppError when the bytes
// cannot be written; whatever `payload` throws passes through.
void send(const QString& host, quint16 port, int connectTimeoutMs,
          const std::function<QByteArray()>& payload);

// As send(), writing the payload `times` times over the one connection, each copy drained
// before the next so that many copies never sit in memory at once. `payload` is not asked
// for when `times` is 0 or less: the connection is made and closed with nothing written.
void sendRepeated(const QString& host, quint16 port, int connectTimeoutMs,
                  const std::function<QByteArray()>& payload, int times);

}  // namespace network_transport
