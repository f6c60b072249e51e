/*
 * Turns a log into text in memory and writes it in one go, reporting failures as exceptions.
 */
#include "migration_log_export.h"

#include <QSaveFile>

#include "models/app_error.h"

QByteArray migrationLogText(const MigrationLog& log) {
    QByteArray out;
    // A rough guess per line that saves regrowth; longer lines still fit.
    out.reserve(log.size() * 96);
    for (qsizetype i = 0; i < log.size(); ++i) {
        const MigrationLogEntry& e = log.at(i);
        if (i > 0) out += '\n';
        out += '[';
        out += e.timestamp.toIso().toUtf8();
        out += "] ";
        out += e.toString().toUtf8();  // "[LEVEL] message"
    }
    return out;
}

void writeMigrationLog(const QString& path, const MigrationLog& log) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw AppError(file.errorString());
    const QByteArray text = migrationLogText(log);
    // The old file is replaced in commit(), so a failed write leaves it alone.
    if (file.write(text) != text.size() || !file.commit()) throw AppError(file.errorString());
}

QString migrationLogFileName(qint64 msecsSinceEpoch) {
    return QStringLiteral("migration_log_%1.txt").arg(msecsSinceEpoch);
}
