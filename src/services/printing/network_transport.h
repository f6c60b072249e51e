#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

#include "models/app_error.h"

// Raw TCP to a network receipt printer. Blocking: runs on a worker thread.
namespace network_transport {

constexpr quint16 kPrinterPort = 9100;
constexpr int kConnectTimeoutMs = 3000;

// How long a job may take. The printer must have taken every byte (the socket's send queue
// empty, or the printer closed the connection) within drainBaseMs plus drainMsPerKiB for each
// KiB of the job: a printer reads as it prints, so a larger job is given longer.
struct Timeouts {
    int connectMs = kConnectTimeoutMs;
    int drainBaseMs = 5000;
    int drainMsPerKiB = 64;  // about 16 KiB a second, far slower than any printer prints
    // Set by the owner to end every job still waiting, as a failure.
    const std::atomic<bool>* abandoned = nullptr;

    int drainTimeoutMs(qint64 bytes) const;
};

// The printer could not be reached: the connection was refused or not made in time.
class PrinterUnreachable : public AppError {
public:
    using AppError::AppError;
};

// Connects to host:port, and only once connected asks `payload` for the bytes (so nothing is
// rendered for a printer that is not there), writes them, waits until the printer has taken
// them and closes. Throws PrinterUnreachable when the connection cannot be made in time,
// AppError when the bytes cannot be written or are not taken in time; whatever `payload`
// throws passes through.
void send(const QString& host, quint16 port, const Timeouts& timeouts,
          const std::function<QByteArray()>& payload);

// As send(), writing the payload `times` times over the one connection, each copy taken by
// the printer before the next so that many copies never sit in memory at once. `payload` is
// not asked for when `times` is 0 or less: the connection is made and closed with nothing
// written.
void sendRepeated(const QString& host, quint16 port, const Timeouts& timeouts,
                  const std::function<QByteArray()>& payload, int times);

}  // namespace network_transport
