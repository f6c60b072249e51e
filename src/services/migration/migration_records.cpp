#include "migration_records.h"

QString logLevelText(LogLevel level) {
    switch (level) {
        case LogLevel::info:
            return QStringLiteral("LogLevel.info");
        case LogLevel::warning:
            return QStringLiteral("LogLevel.warning");
        case LogLevel::error:
            return QStringLiteral("LogLevel.error");
    }
    return {};
}

QString MigrationLogEntry::toString() const {
    const char* name = level == LogLevel::info      ? "INFO"
                       : level == LogLevel::warning ? "WARNING"
                                                    : "ERROR";
    return QStringLiteral("[%1] %2").arg(QLatin1String(name), message);
}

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
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
            return v.toULongLong();
        case QMetaType::Double:
        case QMetaType::Float:
            return v.toDouble();
        default:
            return v.toString().toStdString();
    }
}

namespace {

nlohmann::ordered_json textMap(const FieldMap& map) {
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

MigrationProgress MigrationProgress::copyWith(const QList<MigrationLogEntry>& newLogs,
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
