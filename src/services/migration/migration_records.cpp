/*
 * Holds the run's log as a shared list that only grows, plus the JSON form, comparison and changed
 * copies of mappings and progress snapshots. Each log copy pairs a pointer to the shared entries
 * with its own length, so one copy can grow while the others go on reading the part they know. The
 * length decides what a copy sees and whether it may append to the shared list or must first make
 * its own. The JSON functions build on variantToJson(), which keeps the kind of each default value
 * apart.
 */
#include "migration_records.h"

#include <mutex>
#include <vector>

QString logLevelText(LogLevel level) {
    switch (level) {
        case LogLevel::info:
            return QStringLiteral("LogLevel.info");
        case LogLevel::warning:
            return QStringLiteral("LogLevel.warning");
        case LogLevel::error:
            return QStringLiteral("LogLevel.error");
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

QString MigrationLogEntry::toString() const {
    const char* name = level == LogLevel::info      ? "INFO"
                       : level == LogLevel::warning ? "WARNING"
                                                    : "ERROR";
    // Both markers are filled in one call, so a "%1" or "%2" inside the message itself stays as it
    // is.
    return QStringLiteral("[%1] %2").arg(QLatin1String(name), message);
}

// Entries live in chunks that never move, so a reader's entry stays where it is while the
// run appends; the mutex guards the chunk list and the count.
struct MigrationLog::Entries {
    // Entry 2500 lies in chunk 2 (2500 / 1024) at place 452 (2500 - 2048).
    static constexpr qsizetype kChunk = 1024;

    qsizetype size() const {
        std::lock_guard lock(mutex);
        return count;
    }
    // The lock covers the chunk list, which append() may reallocate. The returned reference
    // outlives the lock because the arrays stay in place and a filled entry is not written again.
    // The index is not checked here.
    const MigrationLogEntry& at(qsizetype i) const {
        std::lock_guard lock(mutex);
        return chunks[static_cast<std::size_t>(i / kChunk)][i % kChunk];
    }
    void append(MigrationLogEntry entry) {
        std::lock_guard lock(mutex);
        // True at 0, 1024, 2048 and so on: the last chunk is full, or there is none yet.
        if (count % kChunk == 0) chunks.push_back(std::make_unique<MigrationLogEntry[]>(kChunk));
        chunks.back()[count % kChunk] = std::move(entry);
        ++count;
    }

    mutable std::mutex mutex;
    std::vector<std::unique_ptr<MigrationLogEntry[]>> chunks;
    qsizetype count = 0;
};

MigrationLog::MigrationLog(std::initializer_list<MigrationLogEntry> entries) {
    for (const MigrationLogEntry& e : entries) append(e);
}

// Checked, in builds with assertions, against this copy's own length; the shared list may already
// be longer.
const MigrationLogEntry& MigrationLog::at(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < _size);
    return _entries->at(i);
}

// Two logs share 5 entries and the first appends: the list now holds 6. When the second appends, 6
// differs from its 5, so it copies its 5 entries to a new list and adds there. The size check and
// the append lock separately, which is why two threads must not append at once.
void MigrationLog::append(MigrationLogEntry entry) {
    if (!_entries) {
        _entries = std::make_shared<Entries>();
    } else if (_entries->size() != _size) {
        // Another copy has appended beyond this one: continue on a list of this copy's own.
        auto own = std::make_shared<Entries>();
        for (qsizetype i = 0; i < _size; ++i) own->append(_entries->at(i));
        _entries = std::move(own);
    }
    _entries->append(std::move(entry));
    ++_size;
}

void MigrationLog::clear() {
    _entries.reset();
    _size = 0;
}

QList<MigrationLogEntry> MigrationLog::toList() const {
    QList<MigrationLogEntry> out;
    out.reserve(_size);
    for (const MigrationLogEntry& e : *this) out << e;
    return out;
}

// Compares the list itself, not its contents: equal entries in two separate lists do not count as
// a continuation. An empty log precedes any other.
bool MigrationLog::continues(const MigrationLog& earlier) const {
    if (earlier._size == 0) return true;
    return _entries == earlier._entries && earlier._size <= _size;
}

bool MigrationLog::operator==(const MigrationLog& o) const {
    if (_size != o._size) return false;
    // Same list and same length means the same entries, so the comparison one by one is left to
    // separate lists.
    if (_entries == o._entries) return true;
    for (qsizetype i = 0; i < _size; ++i) {
        if (!(at(i) == o.at(i))) return false;
    }
    return true;
}

// A given map replaces the old one whole, without merging; a given empty map therefore empties it.
TableMapping TableMapping::copyWith(const std::optional<FieldMap>& fields,
                                    const std::optional<DefaultMap>& defaults,
                                    const std::optional<FieldMap>& transformations) const {
    // The maps are values, so the copy never shares one with this mapping.
    return TableMapping{sourceTable,
                        targetTable,
                        sourceFilter,
                        fields.value_or(fieldMappings),
                        defaults.value_or(defaultValues),
                        transformations.value_or(typeTransformations)};
}

nlohmann::ordered_json variantToJson(const QVariant& v) {
    if (v.isNull()) return nullptr;
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            return v.toLongLong();
        // Unsigned values go their own way so that those above the signed 64-bit maximum do not
        // turn negative.
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
            return v.toULongLong();
        case QMetaType::Double:
        case QMetaType::Float:
            // A whole double is written as 5.0 and an integer as 5, so the two kinds of default
            // stay distinct in the JSON.
            return v.toDouble();
        default:
            return v.toString().toStdString();
    }
}

namespace {

nlohmann::ordered_json textMap(const FieldMap& map) {
    // Starting from an object makes an empty map come out as {} rather than null.
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const auto& [k, v] : map) o[k.toStdString()] = v.toStdString();
    return o;
}

}  // namespace

nlohmann::ordered_json TableMapping::toJson() const {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["sourceTable"] = sourceTable.toStdString();
    o["targetTable"] = targetTable.toStdString();
    o["sourceFilter"] =
        sourceFilter ? nlohmann::ordered_json(sourceFilter->toStdString()) : nullptr;
    o["fieldMappings"] = textMap(fieldMappings);
    nlohmann::ordered_json defaults = nlohmann::ordered_json::object();
    for (const auto& [k, v] : defaultValues) defaults[k.toStdString()] = variantToJson(v);
    o["defaultValues"] = defaults;
    o["typeTransformations"] = textMap(typeTransformations);
    return o;
}

// The sizes are compared first, because the loop below advances both iterators but tests the end
// of one. Defaults are compared in entry order, so the same defaults in another order are unequal.
bool TableMapping::operator==(const TableMapping& o) const {
    if (sourceTable != o.sourceTable || targetTable != o.targetTable ||
        sourceFilter != o.sourceFilter || !(fieldMappings == o.fieldMappings) ||
        !(typeTransformations == o.typeTransformations) ||
        defaultValues.size() != o.defaultValues.size()) {
        return false;
    }
    // QVariant(1) and QVariant(1.0) compare equal; the kinds are part of a default.
    auto a = defaultValues.begin();
    for (auto b = o.defaultValues.begin(); b != o.defaultValues.end(); ++a, ++b) {
        if (a->first != b->first || a->second.typeId() != b->second.typeId() ||
            a->second != b->second) {
            return false;
        }
    }
    return true;
}

// An absent value keeps the old one, while a given 0, false or empty text replaces it.
MigrationProgress MigrationProgress::copyWith(const MigrationLog& newLogs,
                                              std::optional<int> completed,
                                              std::optional<QString> table,
                                              std::optional<qint64> total,
                                              std::optional<qint64> migrated,
                                              std::optional<bool> running) const {
    MigrationProgress p = *this;
    p.logs = newLogs;
    if (completed) p.completedTables = *completed;
    if (table) p.currentTable = *table;
    if (total) p.currentTableTotalRecords = *total;
    if (migrated) p.currentTableMigratedRecords = *migrated;
    if (running) p.isRunning = *running;
    return p;
}
