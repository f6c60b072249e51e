/*
 * Sends bytes to a printer over one TCP connection and returns only when they have been taken, as
 * far as the system can tell. sendRepeated() connects, asks for the payload once and passes it to
 * Job::deliver() for each copy, then closes. deliver() first empties Qt's buffer into the kernel,
 * then waits for the kernel's queue to be acknowledged. Waits are short slices with a check of the
 * deadline and the abandoned flag before each, and a failure aborts the socket and throws.
 */
#include "network_transport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <algorithm>

#include "models/app_error.h"

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace network_transport {

namespace {

// Waits are cut in slices so that an abandoned job ends soon.
constexpr int kSliceMs = 50;
constexpr int kCloseTimeoutMs = 1000;

// The connection step passes PrinterUnreachable as Error so that callers can tell it from a failed
// write. The reason is read before abort() changes the socket's state.
template <class Error = AppError>
[[noreturn]] void fail(QTcpSocket& socket, const QString& what) {
    const QString reason = socket.error() == QAbstractSocket::SocketTimeoutError
                               ? QStringLiteral("timed out")
                               : socket.errorString();
    socket.abort();
    throw Error(what + reason);
}

// Bytes handed to the kernel that the printer has not yet acknowledged; -1 when the system
// cannot tell, and the kernel having them is then the best there is.
int unacknowledgedBytes(QTcpSocket& socket) {
#ifdef Q_OS_LINUX
    int pending = 0;
    if (::ioctl(static_cast<int>(socket.socketDescriptor()), SIOCOUTQ, &pending) == 0) {
        return pending;
    }
#else
    static_cast<void>(socket);
#endif
    return -1;
}

// Keeps references to the socket, host and timeouts, so it must not outlive the sendRepeated()
// call that owns or borrows them. deliver() may run several times before close().
class Job {
public:
    Job(QTcpSocket& socket, const QString& host, quint16 port, const Timeouts& timeouts)
        : _socket(socket), _host(host), _port(port), _timeouts(timeouts) {}

    // Writes `bytes` and returns once the printer has taken all of them.
    void deliver(const QByteArray& bytes) {
        // One deadline covers writing and acknowledgement, and each copy gets a fresh one.
        const QDeadlineTimer deadline(_timeouts.drainTimeoutMs(bytes.size()));
        qsizetype written = 0;
        while (written < bytes.size()) {
            const qint64 n = _socket.write(bytes.constData() + written, bytes.size() - written);
            if (n < 0) fail(_socket, where());
            written += n;
        }
        while (_socket.bytesToWrite() > 0) {
            checkStillWanted(deadline, bytes.size());
            // A slice running out is normal and leads to another round; any other socket error
            // ends the job.
            if (!_socket.waitForBytesWritten(slice(deadline)) &&
                _socket.error() != QAbstractSocket::SocketTimeoutError) {
                fail(_socket, where());
            }
        }
        for (;;) {
            const int pending = unacknowledgedBytes(_socket);
            // Zero means all is acknowledged; -1 means the count is unavailable, and waiting for
            // it to fall would only end in a timeout.
            if (pending <= 0) return;
            checkStillWanted(deadline, pending);
            // Sleeps a slice; wakes early when the printer answers or closes.
            if (_socket.waitForReadyRead(slice(deadline))) {
                _socket.readAll();  // status bytes some printers send back
            } else if (_socket.state() != QAbstractSocket::ConnectedState) {
                // Reached when the wait failed and the connection is gone. A close by the printer
                // counts as success even with bytes still counted as pending; any other loss is a
                // failure.
                if (_socket.error() == QAbstractSocket::RemoteHostClosedError) {
                    return;  // the printer closed once it had the job
                }
                fail(_socket, where());
            }
        }
    }

    void close() {
        _socket.disconnectFromHost();
        // The printer may have closed already, and then there is nothing to wait for. A slow close
        // is not an error, as the bytes have been taken.
        if (_socket.state() != QAbstractSocket::UnconnectedState) {
            _socket.waitForDisconnected(kCloseTimeoutMs);
        }
    }

private:
    QString where() const {
        return QStringLiteral("Could not write to %1:%2: ").arg(_host).arg(_port);
    }

    int slice(const QDeadlineTimer& deadline) const {
        // The floor of 1 keeps the wait valid once the deadline has passed: 5000 ms left gives 50,
        // 30 gives 30 and 0 gives 1.
        return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, kSliceMs));
    }

    void checkStillWanted(const QDeadlineTimer& deadline, qint64 left) {
        // Tested before the deadline, so a job stopped at exit is reported as abandoned even if
        // its time is up too. A null pointer means that no owner can stop the job.
        if (_timeouts.abandoned && _timeouts.abandoned->load()) {
            _socket.abort();
            throw AppError(where() + QStringLiteral("abandoned as the program closed"));
        }
        if (deadline.hasExpired()) {
            _socket.abort();
            throw AppError(where() + QStringLiteral("the printer did not take the job in time "
                                                    "(%1 bytes left)")
                                         .arg(left));
        }
    }

    QTcpSocket& _socket;
    const QString& _host;
    quint16 _port;
    const Timeouts& _timeouts;
};

}  // namespace

int Timeouts::drainTimeoutMs(qint64 bytes) const {
    // Adding 1023 rounds the size-based part up to a whole millisecond. With the defaults 10000
    // bytes give 5000 + 625 = 5625 ms. The sum is made in 64 bits and capped before the cast to
    // int.
    const qint64 ms = drainBaseMs + (bytes * drainMsPerKiB + 1023) / 1024;
    return static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

void send(const QString& host, quint16 port, const Timeouts& timeouts,
          const std::function<QByteArray()>& payload) {
    sendRepeated(host, port, timeouts, payload, 1);
}

void sendRepeated(const QString& host, quint16 port, const Timeouts& timeouts,
                  const std::function<QByteArray()>& payload, int times) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(timeouts.connectMs)) {
        fail<PrinterUnreachable>(
            socket, QStringLiteral("Could not connect to %1:%2: ").arg(host).arg(port));
    }
    Job job(socket, host, port, timeouts);
    // Built once and reused, so all copies are identical. If a later copy fails the exception ends
    // the loop, though earlier copies may already be printed.
    const QByteArray bytes = times > 0 ? payload() : QByteArray();
    for (int copy = 0; copy < times; ++copy) job.deliver(bytes);
    job.close();
}

}  // namespace network_transport
