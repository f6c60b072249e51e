#pragma once

#include <QByteArray>
#include <QString>

#include "services/migration/migration_records.h"

// The exported form of a run's log: one line per entry, "[" + its local ISO-8601 time (with
// milliseconds, and microseconds when they are not zero; no zone) + "] [LEVEL] " + the
// message, joined by line feeds with none after the last, as UTF-8 without a byte-order mark.
QByteArray migrationLogText(const MigrationLog& log);
// Writes the text to `path`, replacing the file whole or leaving it as it was; throws an
// AppError with the reason when it cannot.
void writeMigrationLog(const QString& path, const MigrationLog& log);
// "migration_log_" + milliseconds since the epoch + ".txt".
QString migrationLogFileName(qint64 msecsSinceEpoch);
