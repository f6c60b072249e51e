#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <memory>

#include "platform/process_runner.h"

// A network receipt printer on the loopback interface: keeps the bytes of every connection.
class LoopbackPrinter {
public:
    // Connections still open are children of the server, which outlives the job list:
    // their last signals must not reach it.
    ~LoopbackPrinter() {
        for (QTcpSocket* s : _server.findChildren<QTcpSocket*>()) s->disconnect();
    }
    bool listen(quint16 port = 0) {
        if (!_server.listen(QHostAddress::LocalHost, port)) return false;
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = _server.nextPendingConnection()) {
                const auto index = _jobs.size();
                _jobs.append(QByteArray());
                _open++;
                QObject::connect(s, &QTcpSocket::readyRead,
                                 [this, s, index] { _jobs[index] += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, [this, s, index] {
                    _jobs[index] += s->readAll();
                    _open--;
                    s->deleteLater();
                });
            }
        });
        return true;
    }
    quint16 port() const { return _server.serverPort(); }
    // Waits until `count` connections have come and gone; their bytes in arrival order.
    QList<QByteArray> waitForJobs(int count, int timeoutMs = 20000) {
        const bool done =
            QTest::qWaitFor([&] { return _jobs.size() >= count && _open == 0; }, timeoutMs);
        EXPECT_TRUE(done) << "the printer saw " << _jobs.size() << " of " << count << " jobs";
        return _jobs;
    }
    int connections() const { return static_cast<int>(_jobs.size()); }

private:
    QTcpServer _server;
    QList<QByteArray> _jobs;
    int _open = 0;
};

// A port with nobody listening: refused at once.
inline quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// A listener whose accept queue is full: further connection attempts are never answered.
class SilentListener {
public:
    SilentListener() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), len);
        ::listen(_fd, 0);
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        _filler.connectToHost(QHostAddress::LocalHost, _port);
        _filler.waitForConnected(1000);
    }
    ~SilentListener() {
        _filler.abort();
        ::close(_fd);
    }
    quint16 port() const { return _port; }

private:
    int _fd = -1;
    quint16 _port = 0;
    QTcpSocket _filler;
};

// A printer that takes connections and never reads them: the kernel holds a small receive
// buffer's worth of a job for it and no more.
class StalledPrinter {
public:
    StalledPrinter() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 2048;
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), len);
        ::listen(_fd, 8);
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
    }
    ~StalledPrinter() { ::close(_fd); }
    quint16 port() const { return _port; }

private:
    int _fd = -1;
    quint16 _port = 0;
};

// Runs every job with a temporary folder as the working directory.
class WorkDir {
public:
    WorkDir() : _previous(QDir::currentPath()) { QDir::setCurrent(_dir.path()); }
    ~WorkDir() { QDir::setCurrent(_previous); }
    QString path() const { return QDir(_dir.path()).canonicalPath(); }
    QStringList files() const { return QDir(_dir.path()).entryList(QDir::Files); }

private:
    QTemporaryDir _dir;
    QString _previous;
};

// Puts the stand-in in the place of "powershell" and records each call; the stand-in keeps
// copies of the job's files in a folder of its own per run.
class StandInPowerShell : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    struct Run {
        QStringList arguments;
        QString dir;
        QByteArray file(const QString& path) const {
            QFile f(QDir(dir).filePath(QFileInfo(path).fileName()));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not captured>");
        }
    };

    static std::shared_ptr<StandInPowerShell> install(int exitCode = 0,
                                                      const QByteArray& standardError = {}) {
        uninstall();
        auto r = std::make_shared<StandInPowerShell>();
        qputenv("POWERSHELL_STAND_IN_DIR", r->_captures.path().toUtf8());
        qputenv("POWERSHELL_STAND_IN_EXIT", QByteArray::number(exitCode));
        qputenv("POWERSHELL_STAND_IN_STDERR", standardError);
        setProcessRunnerForTesting(r);
        return r;
    }
    static void uninstall() {
        setProcessRunnerForTesting(nullptr);
        qunsetenv("POWERSHELL_STAND_IN_DIR");
        qunsetenv("POWERSHELL_STAND_IN_EXIT");
        qunsetenv("POWERSHELL_STAND_IN_STDERR");
    }

    ProcessResult run(const QString& program, const QStringList& arguments,
                      int timeoutMs) override {
        {
            QMutexLocker lock(&_mutex);
            _calls.append({program, arguments});
        }
        return _real->run(QStringLiteral(POWERSHELL_STAND_IN), arguments, timeoutMs);
    }

    QList<Call> calls() const {
        QMutexLocker lock(&_mutex);
        return _calls;
    }
    // What the stand-in saw, one entry per run.
    QList<Run> runs() const {
        QList<Run> out;
        const QDir root(_captures.path());
        for (const QString& d : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            Run r;
            r.dir = root.filePath(d);
            QFile f(QDir(r.dir).filePath("args.json"));
            if (f.open(QIODevice::ReadOnly)) {
                for (const auto& v : QJsonDocument::fromJson(f.readAll()).array()) {
                    r.arguments << v.toString();
                }
            }
            out << r;
        }
        return out;
    }
    // Texts of the documents printed so far, in order: a document travels as the last
    // argument, a UTF-8 file beside the script.
    QStringList documents() const {
        QStringList out;
        for (const Run& run : runs()) {
            if (!run.arguments.isEmpty() && run.arguments.last().endsWith(QStringLiteral(".txt")))
                out << QString::fromUtf8(run.file(run.arguments.last()));
        }
        return out;
    }

private:
    std::shared_ptr<ProcessRunner> _real = makeQProcessRunner();
    QTemporaryDir _captures;
    mutable QMutex _mutex;
    QList<Call> _calls;
};

// The installed-printer stand-in in the place of "powershell", jobs run in a temporary folder,
// for as long as the object lives.
class StandInPrinters {
public:
    StandInPrinters() : ps(StandInPowerShell::install()) {}
    ~StandInPrinters() { StandInPowerShell::uninstall(); }
    StandInPrinters(const StandInPrinters&) = delete;
    StandInPrinters& operator=(const StandInPrinters&) = delete;

    WorkDir dir;
    std::shared_ptr<StandInPowerShell> ps;
};
