// The last two phases of a run: the shop's settings and the validation summary.
#include <QStringList>
#include <cmath>

#include "migration_service.h"
#include "migration_values.h"
#include "services/database_helper.h"

using namespace migration_values;

namespace {

// Compares without regard to case but returns the name as the database spells it, so later calls
// use the real spelling. `lower` must already be lower-case, or nothing matches; an empty result
// means there is no such table.
QString findTable(const QStringList& tables, const QString& lower) {
    for (const QString& t : tables) {
        if (t.toLower() == lower) return t;
    }
    return {};
}

// Used for log lines only: a row holding a trn of 123 and a restaurant_phone of 55 reads "{trn:
// 123, restaurant_phone: 55}", in the order the row yields its pairs.
QString mapText(const Row& values) {
    QStringList parts;
    for (const auto& [k, v] : values) parts << k + QStringLiteral(": ") + textOf(v);
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

// NaN is caught first so that it has one fixed spelling in the log; other values get two decimals,
// so 12.5 becomes "12.50".
QString twoDecimals(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    return QString::number(v, 'f', 2);
}

// A setting that was never read and one that was read as empty text both give the fallback.
QString orDefault(const std::optional<QString>& read, const QString& fallback) {
    return read && !read->isEmpty() ? *read : fallback;
}

// The configuration row a target without one gets, with the settings read from the source
// (a shop name read empty stays empty; the other settings fall back when empty).
Row configurationRow(const std::optional<QString>& name, const std::optional<QString>& address,
                     const std::optional<QString>& phone, const std::optional<QString>& trn) {
    return Row{
        {"id", 1},
        {"super_admin_pin", DatabaseHelper::protectPin(DatabaseHelper::defaultSuperAdminPin())},
        {"restaurant_name", name.value_or(QStringLiteral("Velka Retail Store"))},
        {"restaurant_address", orDefault(address, QStringLiteral("Ajman, UAE"))},
        {"restaurant_phone", orDefault(phone, QString())},
        {"trn", orDefault(trn, QString())},
        {"vat_percentage", 5.0},
        {"is_vat_inclusive", 1},
        {"language", QStringLiteral("en")},
        {"is_backup_enabled", 0},
        {"backup_directory", QString()},
        {"restaurant_logo", QString()},
        {"loyalty_enabled", 0},
        {"points_per_aed", 1.0},
        {"points_per_voucher_aed", 100.0},
        {"barcode_printer_address", QString()},
        {"barcode_sticker_width", 50.0},
        {"barcode_sticker_height", 30.0},
        {"scale_barcode_length", 7},
        {"print_receipt_barcode", 1}};
}

}  // namespace

// Picks the target columns whose sums can be compared with the source, each paired with the source
// field that feeds it. A column must have a decimal type, a money word anywhere in its name and a
// mapped source field, so a decimal "TotalCost" without a mapping is skipped. The pairs keep the
// order of `columns`.
QList<std::pair<QString, QString>> MigrationService::summedColumns(
    const TableMapping& mapping, const QList<ColumnMetadata>& columns) {
    QList<std::pair<QString, QString>> out;
    for (const ColumnMetadata& c : columns) {
        const QString name = c.name.toLower();
        const bool money = name.contains(u"total") || name.contains(u"amount") ||
                           name.contains(u"price") || name.contains(u"cost") ||
                           name.contains(u"revenue");
        // Looked up by the column name as the schema spells it, not by the lower-cased copy, which
        // serves only the word tests above.
        const QString source = mapping.fieldMappings.value(c.name);
        if (isDecimalType(c.type.toUpper()) && money && !source.isEmpty()) {
            out << std::make_pair(c.name, source);
        }
    }
    return out;
}

// Reads the shop's details from the source's key/value settings table, then lays them over the
// target's configuration row or builds a full row when there is none. A std::exception on the way
// becomes a warning and the method returns normally, so lost settings do not end the run; only
// cancellation is passed on.
void MigrationService::transferSettings() {
    try {
        const QStringList sourceTables = _source->getTables();
        const QStringList targetTables = _target->getTables();
        const QString settingsTable = findTable(sourceTables, QStringLiteral("tblsettings"));
        QString configTable = findTable(targetTables, QStringLiteral("app_config"));
        const bool targetHasConfig = !configTable.isEmpty();
        if (configTable.isEmpty()) configTable = QStringLiteral("app_config");

        std::optional<QString> name, address, phone, trn;
        if (!settingsTable.isEmpty()) {
            // Each source row is one setting, with its key in ID and its text in VALUE. Keys are
            // trimmed and lower-cased, so " Phone " matches "phone".
            forEachRow(*_source, settingsTable, {}, [&](const Row& r) {
                const QString key = textOf(valueOf(r, "ID")).trimmed().toLower();
                const QString value = textOf(valueOf(r, "VALUE")).trimmed();
                // Several keys feed the same setting and the last row read wins: "companyname"
                // with A followed by "name" with B leaves B.
                if (key == u"businessname" || key == u"companyname" || key == u"name") {
                    name = value;
                } else if (key == u"address") {
                    address = value;
                } else if (key == u"phone" || key == u"contact" || key == u"telephone") {
                    phone = value;
                } else if (key == u"trn" || key == u"taxnumber") {
                    trn = value;
                }
            });
        }
        Row values;
        // Only non-empty settings enter `values`, so a blank source setting cannot wipe out what
        // the target's row already holds.
        if (name && !name->isEmpty()) values.set("restaurant_name", *name);
        if (address && !address->isEmpty()) values.set("restaurant_address", *address);
        if (phone && !phone->isEmpty()) values.set("restaurant_phone", *phone);
        if (trn && !trn->isEmpty()) values.set("trn", *trn);

        // Nothing usable was read. A configuration row that already exists is then left untouched,
        // and a default one is added only when the table is there but empty.
        if (values.isEmpty()) {
            // The application refuses a store without its configuration row.
            if (targetHasConfig && _target->getRecordCount(configTable) == 0) {
                _target->insertRecord(configTable, configurationRow(name, address, phone, trn));
                log(LogLevel::info,
                    QStringLiteral("Created default company config record: the target had none "
                                   "and the source gave no settings."));
            }
            return;
        }
        const Rows existing = _target->fetchRecords(configTable, {}, 1, 0);
        if (!existing.isEmpty()) {
            Row row = existing.front();
            // The migrated settings are laid over a copy of the existing row, so its other
            // columns, such as the language or the VAT rate, keep their values.
            for (const auto& [k, v] : values) row.set(k, v);
            _target->insertRecord(configTable, row);
            log(LogLevel::info,
                QStringLiteral("Successfully migrated company configuration settings: ") +
                    mapText(values));
        } else {
            _target->insertRecord(configTable, configurationRow(name, address, phone, trn));
            log(LogLevel::info,
                QStringLiteral("Created initial company config record with migrated values: ") +
                    mapText(values));
        }
    } catch (const MigrationCancelled&) {
        // Cancellation must leave this method; handled as an ordinary failure it would become a
        // warning and the run would carry on.
        throw;
    } catch (const std::exception& e) {
        log(LogLevel::warning,
            QStringLiteral("Failed to migrate company configuration details: ") + errorText(e));
    }
}

// Works in three steps: count rows on both sides, derive `_rowsNotMigrated` and log the outcome,
// then log the details per mapping. `_mappings`, `_stats` and the local `counts` are matched by
// index, so they must keep the same order and length.
void MigrationService::validationSummary() {
    // The counts decide the outcome, which is written before the summary.
    QList<std::pair<qint64, qint64>> counts;  // source, target
    QHash<QString, qint64> targetCounts;      // lower-cased table
    for (int i = 0; i < _mappings.size(); ++i) {
        const TableMapping& m = _mappings[i];
        checkCancelled();
        // The source is only read: the count taken before the copy still holds.
        const qint64 sourceCount =
            _stats[i].sourceCount
                ? *_stats[i].sourceCount
                : _source->getRecordCount(m.sourceTable, m.sourceFilter.value_or(QString()));
        const QString lower = m.targetTable.toLower();
        // Several mappings may fill one target table, perhaps spelled in different case; the
        // lower-cased key makes them share a single count query.
        if (!targetCounts.contains(lower)) {
            targetCounts.insert(lower, _target->getRecordCount(m.targetTable));
        }
        counts << std::make_pair(sourceCount, targetCounts.value(lower));
    }
    // Source rows that did not become rows of each target table: those the copy left out or
    // never read, or the table's shortfall against its sources, whichever is more.
    QHash<QString, std::pair<qint64, qint64>> perTable;  // missed by the copy, source rows
    for (int i = 0; i < _mappings.size(); ++i) {
        auto& t = perTable[_mappings[i].targetTable.toLower()];
        // A mapping that ran adds the rows it left out; one that did not run adds its whole source
        // count, since none of its rows were copied.
        t.first += _stats[i].run ? _stats[i].leftOut : counts[i].first;
        t.second += counts[i].first;
    }
    // Reset first because the loop adds to a member; a second call would otherwise build on the
    // old total.
    _rowsNotMigrated = 0;
    for (auto it = perTable.cbegin(); it != perTable.cend(); ++it) {
        // Suppose mapping A has 100 source rows with 3 left out, and B has 50 and did not run,
        // both for one table: 53 missed out of 150. With 120 rows in the target the shortfall is
        // 30, so 53 counts; with 90 it is 60, so 60 counts. Taking the larger also stops a target
        // with surplus rows from lowering the total through a negative shortfall.
        _rowsNotMigrated +=
            std::max(it.value().first, it.value().second - targetCounts.value(it.key()));
    }
    // Copied before the outcome is logged, so the total printed at the end leaves out whatever is
    // raised from here on, including the warnings of this summary.
    const qint64 warnings = _warningsRaised;
    if (_rowsNotMigrated == 0) {
        log(LogLevel::info, QStringLiteral("Database migration completed successfully!"));
    } else {
        log(LogLevel::warning,
            QStringLiteral("Database migration completed with warnings: ") +
                QString::number(_rowsNotMigrated) +
                (_rowsNotMigrated == 1 ? QStringLiteral(" source row was not migrated.")
                                       : QStringLiteral(" source rows were not migrated.")));
    }

    log(LogLevel::info, QStringLiteral("--- Post-Migration Validation Summary ---"));
    qint64 written = 0;
    for (int i = 0; i < _mappings.size(); ++i) {
        const TableMapping& m = _mappings[i];
        const MappingStats& st = _stats[i];
        // The difference below is target minus source, so 120 source rows and 117 target rows give
        // -3.
        const auto [sourceCount, targetCount] = counts[i];
        log(LogLevel::info, QStringLiteral("Validation - Table [") + m.targetTable +
                                QStringLiteral("]: Source count = ") +
                                QString::number(sourceCount) + QStringLiteral(", Target count = ") +
                                QString::number(targetCount) + QStringLiteral(" (Diff: ") +
                                QString::number(targetCount - sourceCount) + u')');
        written += targetCount;
        const QString rows = QStringLiteral("Validation - Rows of [") + m.sourceTable +
                             QStringLiteral(" -> ") + m.targetTable + QStringLiteral("]: ");
        if (st.run) {
            log(LogLevel::info, rows + QString::number(st.read) + QStringLiteral(" read, ") +
                                    QString::number(st.written) + QStringLiteral(" migrated (") +
                                    QString::number(st.defaulted) +
                                    QStringLiteral(" with defaulted values), ") +
                                    QString::number(st.leftOut) + QStringLiteral(" left out"));
        } else {
            log(LogLevel::info, rows + QStringLiteral("not run, the table is filled from ") +
                                    st.filledFrom + QStringLiteral("; ") +
                                    QString::number(sourceCount) +
                                    QStringLiteral(" source rows not migrated"));
        }
        // The try block sits inside the loop, so a table whose sums fail costs one warning and the
        // remaining tables are still checked.
        try {
            // For a mapping that ran, the columns and source sums come from its stats, so the
            // source need not be read again.
            QStringList columns = st.sumColumns;
            QList<double> sourceSums = st.sourceSums;
            if (!st.run) {
                // Not copied: its source is read here, once.
                QStringList sources;
                // The pairs are split into two parallel lists; index k ties a target column to its
                // source field and to its sum.
                for (const auto& [column, source] :
                     summedColumns(m, _target->getColumns(m.targetTable))) {
                    columns << column;
                    sources << source;
                }
                // Needs one zero per column before the read, because the callback adds to the sums
                // by index.
                sourceSums = QList<double>(columns.size(), 0.0);
                // Without a column to sum, the pass over the source rows is skipped.
                if (!columns.isEmpty()) {
                    forEachRow(*_source, m.sourceTable, m.sourceFilter.value_or(QString()),
                               [&](const Row& r) {
                                   for (int k = 0; k < sources.size(); ++k) {
                                       const QVariant v = r.value(sources[k]);
                                       // Nulls are skipped, and a value that gives no decimal adds
                                       // 0, so one such value does not spoil the whole sum.
                                       if (!v.isNull()) sourceSums[k] += decimalOf(v).value_or(0);
                                   }
                               });
                }
            }
            if (columns.isEmpty()) continue;
            // Cancellation is checked on both sides of the sum query, so a request made while it
            // runs takes effect before its results are logged.
            checkCancelled();
            // No filter is passed, so the sums cover the whole target table, whereas the source
            // sums belong to this mapping alone.
            const QList<double> targetSums = _target->sumColumns(m.targetTable, columns);
            checkCancelled();
            for (int k = 0; k < columns.size(); ++k) {
                // `value(k)` yields 0 when the returned list is shorter than `columns`, where
                // indexing would run past its end.
                const double target = targetSums.value(k);
                log(LogLevel::info, QStringLiteral("Validation - Column [") + m.targetTable + u'.' +
                                        columns[k] + QStringLiteral("] Mapped Sum: Source = ") +
                                        twoDecimals(sourceSums[k]) + QStringLiteral(", Target = ") +
                                        twoDecimals(target) + QStringLiteral(" (Diff: ") +
                                        twoDecimals(target - sourceSums[k]) + u')');
            }
        } catch (const MigrationCancelled&) {
            throw;
        } catch (const std::exception& e) {
            log(LogLevel::warning, QStringLiteral("Failed to perform sum validation for table ") +
                                       m.targetTable + QStringLiteral(": ") + errorText(e));
        }
    }
    // Raised only when users were written and none of them was a Super Admin; a run that wrote no
    // users stays silent.
    if (_usersWritten > 0 && !_superAdminWritten) {
        log(LogLevel::warning,
            QStringLiteral("Validation - No migrated user has the role \"Super Admin\"; only a "
                           "Super Admin can manage users."));
    }
    log(LogLevel::info, QStringLiteral("-----------------------------------------"));
    log(LogLevel::info, QStringLiteral("Migration Summary: Total records written: ") +
                            QString::number(written) + QStringLiteral(", Total warnings raised: ") +
                            QString::number(warnings));
}
