// The last two phases of a run: the shop's settings and the validation summary.
#include <QStringList>
#include <cmath>

#include "migration_service.h"
#include "migration_values.h"
#include "services/database_helper.h"

using namespace migration_values;

namespace {

QString findTable(const QStringList& tables, const QString& lower) {
    for (const QString& t : tables) {
        if (t.toLower() == lower) return t;
    }
    return {};
}

QString mapText(const Row& values) {
    QStringList parts;
    for (const auto& [k, v] : values) parts << k + QStringLiteral(": ") + textOf(v);
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QString twoDecimals(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    return QString::number(v, 'f', 2);
}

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
            forEachRow(*_source, settingsTable, {}, [&](const Row& r) {
                const QString key = textOf(valueOf(r, "ID")).trimmed().toLower();
                const QString value = textOf(valueOf(r, "VALUE")).trimmed();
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
        if (name && !name->isEmpty()) values.set("restaurant_name", *name);
        if (address && !address->isEmpty()) values.set("restaurant_address", *address);
        if (phone && !phone->isEmpty()) values.set("restaurant_phone", *phone);
        if (trn && !trn->isEmpty()) values.set("trn", *trn);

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
        throw;
    } catch (const std::exception& e) {
        log(LogLevel::warning,
            QStringLiteral("Failed to migrate company configuration details: ") + errorText(e));
    }
}

void MigrationService::validationSummary() {
    log(LogLevel::info, QStringLiteral("--- Post-Migration Validation Summary ---"));
    qint64 warnings = 0;
    for (const MigrationLogEntry& e : _log) warnings += e.level == LogLevel::warning ? 1 : 0;
    qint64 written = 0;
    for (const TableMapping& m : _mappings) {
        const QString filter = m.sourceFilter.value_or(QString());
        const qint64 sourceCount = _source->getRecordCount(m.sourceTable, filter);
        const qint64 targetCount = _target->getRecordCount(m.targetTable);
        log(LogLevel::info,
            QStringLiteral("Validation - Table [%1]: Source count = %2, Target count = %3 (Diff: "
                           "%4)")
                .arg(m.targetTable)
                .arg(sourceCount)
                .arg(targetCount)
                .arg(targetCount - sourceCount));
        written += targetCount;
        try {
            struct Sum {
                QString column;
                QString source;
                double sourceSum = 0;
                double targetSum = 0;
            };
            QList<Sum> sums;
            for (const ColumnMetadata& c : _target->getColumns(m.targetTable)) {
                const QString type = c.type.toUpper();
                const QString name = c.name.toLower();
                const bool numeric = isDecimalType(type);
                const bool money = name.contains(u"total") || name.contains(u"amount") ||
                                   name.contains(u"price") || name.contains(u"cost") ||
                                   name.contains(u"revenue");
                const QString source = m.fieldMappings.value(c.name);
                if (numeric && money && !source.isEmpty()) sums << Sum{c.name, source};
            }
            if (sums.isEmpty()) continue;
            // One pass over each side sums every checked column.
            forEachRow(*_source, m.sourceTable, filter, [&](const Row& r) {
                for (Sum& s : sums) {
                    const QVariant v = r.value(s.source);
                    if (!v.isNull()) s.sourceSum += decimalOf(v).value_or(0);
                }
            });
            forEachRow(*_target, m.targetTable, {}, [&](const Row& r) {
                for (Sum& s : sums) {
                    const QVariant v = r.value(s.column);
                    if (!v.isNull()) s.targetSum += decimalOf(v).value_or(0);
                }
            });
            for (const Sum& s : sums) {
                log(LogLevel::info,
                    QStringLiteral("Validation - Column [%1.%2] Mapped Sum: Source = %3, Target = "
                                   "%4 (Diff: %5)")
                        .arg(m.targetTable, s.column, twoDecimals(s.sourceSum),
                             twoDecimals(s.targetSum), twoDecimals(s.targetSum - s.sourceSum)));
            }
        } catch (const MigrationCancelled&) {
            throw;
        } catch (const std::exception& e) {
            log(LogLevel::warning,
                QStringLiteral("Failed to perform sum validation for table %1: %2")
                    .arg(m.targetTable, errorText(e)));
        }
    }
    if (_usersWritten > 0 && !_superAdminWritten) {
        log(LogLevel::warning,
            QStringLiteral("Validation - No migrated user has the role \"Super Admin\"; only a "
                           "Super Admin can manage users."));
    }
    log(LogLevel::info, QStringLiteral("-----------------------------------------"));
    log(LogLevel::info,
        QStringLiteral("Migration Summary: Total records written: %1, Total warnings raised: %2")
            .arg(written)
            .arg(warnings));
}
