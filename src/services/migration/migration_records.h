#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <iterator>
#include <memory>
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

// The log of a run as one snapshot sees it: the first size() entries of a list the run only
// ever appends to. Copies share that list, so a snapshot costs a pointer and a count however
// long the log has grown (a run may log a warning for every row), and a listener can keep
// every snapshot it was given. The run appends on its own thread while listeners on other
// threads read their snapshots. Copies behave as values: appending to a copy that is shorter
// than the shared list first gives that copy a list of its own. One thread appends at a time.
class MigrationLog {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MigrationLogEntry;
        using difference_type = qsizetype;
        using pointer = const MigrationLogEntry*;
        using reference = const MigrationLogEntry&;

        const_iterator() = default;
        const_iterator(const MigrationLog* log, qsizetype index) : _log(log), _index(index) {}
        reference operator*() const { return _log->at(_index); }
        pointer operator->() const { return &_log->at(_index); }
        const_iterator& operator++() {
            ++_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++_index;
            return before;
        }
        bool operator==(const const_iterator& o) const { return _index == o._index; }
        bool operator!=(const const_iterator& o) const { return _index != o._index; }

    private:
        const MigrationLog* _log = nullptr;
        qsizetype _index = 0;
    };

    MigrationLog() = default;
    MigrationLog(std::initializer_list<MigrationLogEntry> entries);

    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    // 0 <= i < size(); the reference stays valid as long as a copy of this log lives.
    const MigrationLogEntry& at(qsizetype i) const;
    const MigrationLogEntry& operator[](qsizetype i) const { return at(i); }
    const MigrationLogEntry& first() const { return at(0); }
    const MigrationLogEntry& last() const { return at(_size - 1); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, _size}; }

    void append(MigrationLogEntry entry);
    // Empties this copy (the others keep what they see).
    void clear();
    QList<MigrationLogEntry> toList() const;
    // True when `earlier` is an earlier state of this log: the same list, no longer than this
    // one, so this log is `earlier` followed by the entries from earlier.size() on.
    bool continues(const MigrationLog& earlier) const;

    bool operator==(const MigrationLog& o) const;

private:
    struct Entries;
    std::shared_ptr<Entries> _entries;
    qsizetype _size = 0;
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
    MigrationLog logs;
    bool isRunning = false;
    std::optional<QString> error;
    // Set by the last snapshot of a run that reached its end (tables, settings, read-back and
    // validation): how many source rows did not become rows of the target.
    bool completed = false;
    qint64 rowsNotMigrated = 0;

    // A new snapshot with `logs` and each given value; totalTables, error, completed and
    // rowsNotMigrated stay.
    MigrationProgress copyWith(const MigrationLog& logs,
                               std::optional<int> completedTables = std::nullopt,
                               std::optional<QString> currentTable = std::nullopt,
                               std::optional<qint64> currentTableTotalRecords = std::nullopt,
                               std::optional<qint64> currentTableMigratedRecords = std::nullopt,
                               std::optional<bool> isRunning = std::nullopt) const;
};

Q_DECLARE_METATYPE(MigrationProgress)
