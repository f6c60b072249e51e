#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>
#include <optional>

#include "models/date_time.h"
#include "ordered_map.h"

// The value types the migration passes between its parts: how one source table is copied
// (TableMapping), one snapshot of a run (MigrationProgress) and one line of its log.

enum class LogLevel { info, warning, error };

// "LogLevel.info" and so on.
QString logLevelText(LogLevel level);

struct MigrationLogEntry {
    LogLevel level = LogLevel::info;
    QString message;
    DateTime timestamp;  // local time the entry was made

    // "[INFO] message"; the timestamp is not part of it.
    QString toString() const;
    bool operator==(const MigrationLogEntry& o) const {
        return level == o.level && message == o.message && timestamp == o.timestamp;
    }
};

using FieldMap = OrderedMap<QString>;     // target column -> source column, or -> conversion
using DefaultMap = OrderedMap<QVariant>;  // target column -> fixed value (int and double differ)

struct TableMapping {
    QString sourceTable;
    QString targetTable;
    std::optional<QString> sourceFilter;  // a condition of the source's dialect; none: all rows
    FieldMap fieldMappings;
    DefaultMap defaultValues;
    FieldMap typeTransformations;

    // The same tables and filter; each map that is given replaces this mapping's, the others
    // are copied.
    TableMapping copyWith(const std::optional<FieldMap>& fieldMappings = std::nullopt,
                          const std::optional<DefaultMap>& defaultValues = std::nullopt,
                          const std::optional<FieldMap>& typeTransformations = std::nullopt) const;
    // {"sourceTable", "targetTable", "sourceFilter" (null when none), "fieldMappings",
    //  "defaultValues", "typeTransformations"}, maps in entry order.
    nlohmann::ordered_json toJson() const;
    bool operator==(const TableMapping& o) const;
};

// JSON of one value of a default map: null, boolean, integer, decimal or text.
nlohmann::ordered_json variantToJson(const QVariant& value);

struct MigrationProgress {
    int totalTables = 0;
    int completedTables = 0;
    QString currentTable;
    qint64 currentTableTotalRecords = 0;
    qint64 currentTableMigratedRecords = 0;
    QList<MigrationLogEntry> logs;
    bool isRunning = false;
    std::optional<QString> error;

    // A new snapshot with `logs` and each given value; totalTables and error stay.
    MigrationProgress copyWith(const QList<MigrationLogEntry>& logs,
                               std::optional<int> completedTables = std::nullopt,
                               std::optional<QString> currentTable = std::nullopt,
                               std::optional<qint64> currentTableTotalRecords = std::nullopt,
                               std::optional<qint64> currentTableMigratedRecords = std::nullopt,
                               std::optional<bool> isRunning = std::nullopt) const;
};

Q_DECLARE_METATYPE(MigrationProgress)
