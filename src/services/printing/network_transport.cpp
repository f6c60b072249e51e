#include "network_transport.h"

#include <QTcpSocket>

#include "models/app_error.h"

namespace network_transport {

namespace {

constexpr int kWriteTimeoutMs = 30000;

template <class Error = AppError>
[[noreturn]] void fail(QTcpSocket& socket, const QString& what) {
    const QString reason = socket.error() == QAbstractSocket::SocketTimeoutError
                               ? QStringLiteral("timed out")
                               : socket.errorString();
    socket.abort();
    throw Error(what + reason);
}

}  // namespace

void send(const QString& host, quint16 port, int connectTimeoutMs,
          const std::function<QByteArray()>& payload) {
    sendRepeated(host, port, connectTimeoutMs, payload, 1);
}

void sendRepeated(const QString& host, quint16 port, int connectTimeoutMs,
                  const std::function<QByteArray()>& payload, int times) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        fail<PrinterUnreachable>(
            socket, QStringLiteral("Could not connect to %1:%2: ").arg(host).arg(port));
    }
    const QByteArray bytes = times > 0 ? payload() : QByteArray();
    for (int copy = 0; copy < times; ++copy) {
        qsizetype written = 0;
        while (written < bytes.size()) {
            const qint64 n = socket.write(bytes.constData() + written, bytes.size() - written);
            if (n < 0) {
                fail(socket, QStringLiteral("Could not write to %1:%2: ").arg(host).arg(port));
            }
            written += n;
        }
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(kWriteTimeoutMs)) {
                fail(socket, QStringLiteral("Could not write to %1:%2: ").arg(host).arg(port));
            }
        }
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        socket.waitForDisconnected(kWriteTimeoutMs);
    }
}

}  // namespace network_transport
