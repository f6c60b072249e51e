#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "db_engine.h"
#include "migration_records.h"
#include "models/date_time.h"

// Proposes how the tables of a source database are copied into a target: the preset list
// for the known foreign schema, otherwise matching by synonyms, normalised names and bigram
// similarity. Stateless; the synonym tables are constants.
class MappingService {
public:
    // Reads both engines' tables (and the columns of each matched pair once). Failures of
    // the engines reach the caller.
    static QList<TableMapping> automap(DatabaseEngine& source, DatabaseEngine& target);

    static std::optional<QString> findMatchingTable(const QString& sourceTable,
                                                    const QStringList& targetTables);
    static std::optional<QString> _findMatchingColumn(const ColumnMetadata& target,
                                                      const QList<ColumnMetadata>& sourceColumns);
    // The conversion for a target column fed from a source column, or empty for none.
    static QString chooseConversion(const QString& targetType, const QString& sourceType);
    // A default for a NOT NULL target column without a source column; date and time types
    // get `moment` as local ISO-8601 text without a zone.
    static QVariant _deduceDefaultValue(const QString& type, const DateTime& moment);
    static QVariant _deduceDefaultValue(const QString& type) {
        return _deduceDefaultValue(type, DateTime::now());
    }
    static double stringSimilarity(const QString& a, const QString& b);
    static QSet<QString> _getBigrams(const QString& text);

    // The preset mappings of the foreign schema whose tables carry the "Tbl" prefix, for the
    // tables both sides hold; `now` is the moment of the customers' created_at default.
    static QList<TableMapping> _getQuillmarkMappings(const QStringList& sourceTables,
                                                     const QStringList& targetTables,
                                                     const DateTime& now = DateTime::now());

    // Lower-cased, only a to z kept.
    static QString tableForm(const QString& name);
    // Lower-cased, only a to z and 0 to 9 kept.
    static QString columnForm(const QString& name);
};
