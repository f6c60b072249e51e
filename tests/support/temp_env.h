#pragma once

#include <QString>
#include <QTemporaryDir>

// A documents folder of its own for one test: the store, the provider file and the secret
// key all live under a temporary folder that is removed afterwards. The open store is
// closed on both ends so that no test sees another's data.
class TempEnv {
public:
    TempEnv();
    ~TempEnv();
    TempEnv(const TempEnv&) = delete;
    TempEnv& operator=(const TempEnv&) = delete;

    QString root() const { return _dir.path(); }
    QString documents() const;
    QString appDir() const;
    QString file(const QString& relative) const;  // path under root()

private:
    QTemporaryDir _dir;
};

// Captures qDebug/qWarning output while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString& fragment) const;
    void clear();
};
