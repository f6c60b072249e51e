/*
 * Copies the mapped tables from a source database to a target, parents before the tables that
 * refer to them, and reports progress as snapshots. execute() clears what an earlier run left,
 * fills the lookups, orders the mappings and hands them one by one to migrateTable(), which copies
 * each table page by page in a transaction of its own. Key sets and key maps, prepared for columns
 * that references name, link the tables of one run. Settings, the check of the target and the
 * validation follow the last table. The log and the current snapshot are shared by all steps, and
 * a cancel flag is tested between tables and before each page.
 */
#include "migration_service.h"

#include <QDate>
#include <QDebug>
#include <QRegularExpression>
#include <cmath>
#include <vector>

#include "migration_table_run.h"
#include "migration_values.h"
#include "models/models.h"
#include "models/record_fields.h"
#include "services/database_helper.h"
#include "services/schema.h"
#include "store/store.h"
#include "target_values.h"

using namespace migration_values;
using migration_rows::SourceColumn;

namespace {

// A case-sensitive substring test, so the type must already be in upper case; "INT" also matches
// BIGINT and SMALLINT.
bool typeHasAny(const QString& upperType, std::initializer_list<const char*> parts) {
    for (const char* p : parts) {
        if (upperType.contains(QLatin1String(p))) return true;
    }
    return false;
}

}  // namespace

MigrationService::MigrationService(std::shared_ptr<DatabaseEngine> sourceEngine,
                                   std::shared_ptr<DatabaseEngine> targetEngine,
                                   QList<TableMapping> mappings, QObject* parent)
    : QObject(parent),
      _source(std::move(sourceEngine)),
      _target(std::move(targetEngine)),
      _mappings(std::move(mappings)) {
    // Registered by type so that snapshots can pass through queued connections to listeners on
    // other threads.
    qRegisterMetaType<MigrationProgress>();
}

MigrationService::~MigrationService() = default;

// The entry is printed before it is moved into the log. Warnings are counted here, so a caller
// that logs one directly must not count it again.
void MigrationService::log(LogLevel level, const QString& message) {
    MigrationLogEntry entry{level, message, DateTime::now()};
    qInfo().noquote() << entry.toString();
    _log.append(std::move(entry));
    if (level == LogLevel::warning) ++_warningsRaised;
}

// Logs the first warning of a kind and merely counts the later ones until endRepeats() sums them
// up. With 500 warnings of one kind, one line is logged, more reaches 499 and _warningsRaised
// grows by 500. An empty kind is logged in full each time.
void MigrationService::warn(const QString& kind, const QString& message) {
    if (!kind.isEmpty()) {
        const auto seen = _repeatOf.constFind(kind);
        if (seen != _repeatOf.cend()) {
            ++_repeats[seen.value()].more;
            ++_warningsRaised;
            return;
        }
        // The size before the append is the index the new entry is about to get.
        _repeatOf.insert(kind, _repeats.size());
        _repeats << Repeat{message};
    }
    log(LogLevel::warning, message);
}

// Writes one line for each kind that came more than once, in the order the kinds first appeared,
// then forgets them, so the next table logs its first warning of a kind in full again.
void MigrationService::endRepeats(const QString& table) {
    for (const Repeat& r : std::as_const(_repeats)) {
        if (r.more == 0) continue;
        // Told once, with the first of them; the repeats were counted as they came.
        const qint64 raised = _warningsRaised;
        log(LogLevel::warning, QStringLiteral("Repeated warning: ") + QString::number(r.more) +
                                   QStringLiteral(" more like this in ") + table +
                                   QStringLiteral(": ") + r.first);
        // log() has just counted the summary line as a warning; the count is put back, as the
        // repeats are already in it.
        _warningsRaised = raised;
    }
    _repeatOf.clear();
    _repeats.clear();
}

// The snapshot is kept as well as sent, because later ones are made from _current by copyWith(). A
// directly connected listener runs inside this call and holds up the copy meanwhile.
void MigrationService::publish(const MigrationProgress& snapshot) {
    _current = snapshot;
    emit progressStream(_current);
}

// Throwing leaves the page loops from any depth. execute() tells a cancel from a failure by the
// flag, not by the type of the exception.
void MigrationService::checkCancelled() const {
    if (_cancelled.load()) throw MigrationCancelled();
}

// The cursor carries the position from one page to the next, so it must outlive the loop body.
// Reading ends at the first empty page: two pages of rows take three fetches. A cancel takes
// effect before the next fetch, after the current page has been handled.
void MigrationService::forEachRow(DatabaseEngine& engine, const QString& table,
                                  const QString& filter,
                                  const std::function<void(const Row&)>& fn) {
    PageCursor cursor;
    for (;;) {
        checkCancelled();
        const Rows page = engine.fetchPage(table, filter, kBatchSize, cursor);
        if (page.isEmpty()) return;
        for (const Row& r : page) fn(r);
    }
}

// Reads two source tables, found by name in any letter case, into memory before the copy starts.
// Each entry goes into a map by general key and, when the key is an integer, also into one by
// number that needs no MigrationKey to search. If the source lacks these tables, the maps stay
// empty.
void MigrationService::lookups() {
    const QStringList tables = _source->getTables();
    for (const QString& t : tables) {
        const QString lower = t.toLower();
        if (lower == u"tblaccounts") {
            forEachRow(*_source, t, {}, [&](const Row& r) {
                const std::optional<MigrationKey> key = MigrationKey::from(valueOf(r, "id"));
                if (!key) return;
                const QString type = textOf(valueOf(r, "AType")).toUpper();
                // The type was put in upper case, so "Bank" gives Card. An account of any other
                // type is left out, as is one with a null id.
                const QString method = type == u"CASH"   ? QStringLiteral("Cash")
                                       : type == u"BANK" ? QStringLiteral("Card")
                                                         : QString();
                if (method.isEmpty()) return;
                _accountMethods.insert(*key, method);
                if (const auto id = key->integer()) _accountMethodsById.insert(*id, method);
            });
        } else if (lower == u"tblproducts") {
            forEachRow(*_source, t, {}, [&](const Row& r) {
                const std::optional<MigrationKey> key = MigrationKey::from(valueOf(r, "id"));
                const QVariant name = valueOf(r, "Name");
                // Products with a null or empty name are left out, so a name found in the map has
                // text.
                if (key && !name.isNull() && !textOf(name).isEmpty()) {
                    _productNames.insert(*key, textOf(name));
                    if (const auto id = key->integer()) _productNamesById.insert(*id, textOf(name));
                }
            });
        }
    }
}

// Asks the target once per table and run, under the lower-case name. If getColumns() throws,
// nothing is stored and the next call asks again. The result refers into the cache, so do not hold
// it across a call that may add another table.
const QList<ColumnMetadata>& MigrationService::targetColumns(const QString& table) {
    const QString key = table.toLower();
    auto it = _targetColumns.find(key);
    if (it == _targetColumns.end()) it = _targetColumns.insert(key, _target->getColumns(table));
    return it.value();
}

// With a key of several columns the first one reported is taken; without a key the name "id"
// stands in.
QString MigrationService::keyColumnOf(const QString& table) {
    for (const ColumnMetadata& c : targetColumns(table)) {
        if (c.isPrimaryKey) return c.name;
    }
    return QStringLiteral("id");
}

// Joins the foreign keys the target reports with those the schema knows, at most one for each
// column. With failuresPass a failed query counts as no reported keys, which is enough for
// planning the order; without it the failure goes to the caller. A failed result is not cached, so
// a later strict call asks the target again.
QList<MigrationService::Reference> MigrationService::referencesOf(const QString& table,
                                                                  bool failuresPass) {
    const QString lower = table.toLower();
    auto it = _targetForeignKeys.constFind(lower);
    QList<ForeignKeyMetadata> reported;
    if (it != _targetForeignKeys.constEnd()) {
        reported = it.value();
    } else {
        try {
            reported = _target->getForeignKeys(table);
            _targetForeignKeys.insert(lower, reported);
        } catch (const std::exception&) {
            if (!failuresPass) throw;
        }
    }
    QList<Reference> out;
    QSet<QString> seen;
    auto add = [&](const QString& column, const QString& refTable, QString refColumn,
                   bool declared) {
        // The first reference for a column wins. The target's own are added before the schema's,
        // so they take precedence.
        if (seen.contains(column.toLower())) return;
        seen.insert(column.toLower());
        // A reference without a column names the other table's key.
        if (refColumn.isEmpty()) {
            try {
                refColumn = keyColumnOf(refTable);
            } catch (const std::exception&) {
                if (!failuresPass) throw;
                refColumn = QStringLiteral("id");
            }
        }
        // The key is "table.column" in lower case, for example "orders.id", the same form in which
        // migrateTable() names its key sets and maps.
        out << Reference{column, refTable, refTable.toLower() + u'.' + refColumn.toLower(),
                         declared};
    };
    for (const ForeignKeyMetadata& fk : reported) {
        add(fk.columnName, fk.referencedTable, fk.referencedColumn, true);
    }
    // This system's own tables: the schema knows references the target may not declare
    // (SQL Server keeps none, and some columns never had one).
    for (const schema::Reference& r : schema::references()) {
        if (r.table.compare(table, Qt::CaseInsensitive) == 0) {
            add(r.column, r.refTable, QStringLiteral("id"), r.declared);
        }
    }
    return out;
}

// Sorts the target tables so that each follows the ones it refers to, and returns indexes into
// _mappings, one per distinct target. Given order_items first and orders second, with order_items
// referring to orders, orders has nothing pending and is taken first; that brings order_items from
// 1 to 0, and the result is 1, 0.
QList<int> MigrationService::_runOrder() {
    QStringList names;
    for (const TableMapping& m : _mappings) names << m.targetTable;
    QStringList distinct;
    for (const QString& n : names) {
        if (!distinct.contains(n)) distinct << n;
    }
    QHash<QString, QSet<QString>> prerequisites;
    for (const QString& n : distinct) prerequisites.insert(n, {});
    for (const TableMapping& m : _mappings) {
        for (const Reference& r : referencesOf(m.targetTable, true)) {
            for (const QString& n : names) {
                if (n.compare(r.refTable, Qt::CaseInsensitive) == 0) {
                    // A table that refers to itself is not its own prerequisite, or it would wait
                    // for itself. A reference to a table outside the run matches no name and adds
                    // nothing.
                    if (n != m.targetTable) prerequisites[m.targetTable].insert(n);
                    break;
                }
            }
        }
    }
    QHash<QString, int> pending;
    // Counts the distinct tables still to come first, so two references to the same table weigh as
    // one.
    for (const QString& n : distinct) pending.insert(n, prerequisites[n].size());
    QStringList queue, result;
    for (const QString& n : distinct) {
        if (pending[n] == 0) queue << n;
    }
    while (!queue.isEmpty()) {
        const QString taken = queue.takeFirst();
        result << taken;
        // Each table once: two mappings into one table must not free its dependents twice.
        for (const QString& n : distinct) {
            if (!prerequisites[n].contains(taken)) continue;
            if (--pending[n] == 0) queue << n;
        }
    }
    for (const QString& n : distinct) {
        // Tables in a reference cycle, and those that depend on one, do not reach zero. They are
        // added at the end in mapping order so that no table is lost.
        if (!result.contains(n)) result << n;
    }
    QList<int> ordered;
    for (const QString& n : result) {
        for (int i = 0; i < _mappings.size(); ++i) {
            if (_mappings[i].targetTable == n) {
                ordered << i;
                // Stops at the first mapping into the table, the one execute() names as its source
                // when it reports the others.
                break;
            }
        }
    }
    return ordered;
}

// The same order as a run uses, with the mappings themselves; a target named by several mappings
// appears once.
QList<TableMapping> MigrationService::_sortMappingsTopologically() {
    QList<TableMapping> ordered;
    for (int i : _runOrder()) ordered << _mappings[i];
    return ordered;
}

// The first matching test decides: DECIMAL(10,2) contains "DEC" and gives 0, while DATETIME passes
// the number tests and gives the present time in UTC. A type that matches none of them gets a
// text.
QVariant MigrationService::_deduceSanitizedDefaultValue(const QString& type) {
    const QString t = type.toUpper();
    if (typeHasAny(t, {"INT", "DEC", "NUM", "FLOAT", "DOUBLE"}) || t == u"REAL") return 0;
    if (typeHasAny(t, {"DATE", "TIME"})) return utcIso(DateTime::now());
    if (t == u"BIT" || t.contains(u"BOOL")) return 0;
    return QString();
}

// Conversions are matched by exact name; an empty or unknown one returns the value unchanged.
// Input that cannot be converted does not stop the run: dates keep their trimmed text, numbers
// become 0, both with a warning, and the flag conversions give 0 without one.
QVariant MigrationService::_transformValue(const QVariant& value, const QString& conversion,
                                           const QString& column, const LogFn& log) {
    if (conversion == u"StringToIsoDateTime") {
        const QString text = textOf(value).trimmed();
        if (const std::optional<QString> iso = isoToUtc(text)) return *iso;
        static const QRegularExpression dmy(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
        const QRegularExpressionMatch m = dmy.match(text);
        // Day comes first: 03/04/2024 becomes 2024-04-03T00:00:00.000Z, midnight taken as UTC. The
        // pattern checks only the digits, so QDate is needed to refuse a day such as 31/02/2024.
        if (m.hasMatch() &&
            QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()).isValid()) {
            return QStringLiteral("%1-%2-%3T00:00:00.000Z")
                .arg(m.captured(3), m.captured(2), m.captured(1));
        }
        log(LogLevel::warning,
            QStringLiteral("Transform warning: Failed to convert string \"%1\" to "
                           "ISO datetime for column \"%2\". Keeping raw.")
                .arg(text, column));
        return text;
    }
    if (conversion == u"IntToBoolBit") {
        if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
        bool ok = false;
        const qint64 n = textOf(value).trimmed().toLongLong(&ok);
        // Any positive number counts as set: 2 gives 1, while 0 and -1 give 0. Words are looked at
        // when the text is no integer.
        if (ok) return n > 0 ? 1 : 0;
        const QString t = textOf(value).trimmed().toLower();
        return (t == u"true" || t == u"yes" || t == u"y" || t == u"t") ? 1 : 0;
    }
    if (conversion == u"BoolToInt") {
        if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
        const QString t = textOf(value).trimmed().toLower();
        // Narrower than IntToBoolBit: the texts "2" and "yes" give 0 here.
        return (t == u"true" || t == u"1") ? 1 : 0;
    }
    if (conversion == u"StringToNum") {
        const QString text = textOf(value).trimmed();
        bool ok = false;
        // Integers are tried first to keep them exact; as a double, 9007199254740993 would become
        // 9007199254740992.
        const qint64 n = text.toLongLong(&ok);
        if (ok) return n;
        if (const std::optional<double> d = decimalOf(QVariant(text))) return *d;
        log(LogLevel::warning, QStringLiteral("Transform warning: Failed to convert \"%1\" to "
                                              "number for column \"%2\". Defaulting to 0.")
                                   .arg(textOf(value), column));
        return 0;
    }
    return value;
}

// Runs the whole migration on the calling thread and reports its outcome through the last
// snapshot; standard exceptions from the main part end there and do not reach the caller. All
// state of an earlier run is reset first, so the same object can run again.
void MigrationService::execute() {
    // A cancel requested before this point does not affect the new run.
    _cancelled.store(false);
    _log.clear();
    _current = MigrationProgress{};
    _keySets.clear();
    _keyMaps.clear();
    _referenced.clear();
    _fallbackCategory.reset();
    _accountMethods.clear();
    _accountMethodsById.clear();
    _productNames.clear();
    _productNamesById.clear();
    _targetColumns.clear();
    _targetForeignKeys.clear();
    _pinOwners.clear();
    _usersWritten = 0;
    _superAdminWritten = false;
    // One entry per mapping, in the order of _mappings rather than the run order, so mappings that
    // are not run have one too.
    _stats = QList<MappingStats>(_mappings.size());
    _repeatOf.clear();
    _repeats.clear();
    _warningsRaised = 0;
    _rowsNotMigrated = 0;

    log(LogLevel::info, QStringLiteral("Starting database migration process..."));
    try {
        // The copy can go on without the lookups, so a failure is only a warning, and entries read
        // before it stay in use.
        lookups();
    } catch (const std::exception& e) {
        log(LogLevel::warning,
            QStringLiteral("Failed to pre-cache Quillmark custom lookups: ") + errorText(e));
    }

    try {
        log(LogLevel::info, QStringLiteral("Analyzing foreign key dependencies..."));
        const QList<int> ordered = _runOrder();
        QStringList order;
        for (int i : ordered) order << _mappings[i].targetTable;
        log(LogLevel::info, QStringLiteral("Topological sorting completed. Migration order: ") +
                                order.join(QStringLiteral(" -> ")));
        // Only the first mapping into a target table runs; the others are said so.
        for (qsizetype i = 0; i < _mappings.size(); ++i) {
            for (qsizetype j = 0; j < i; ++j) {
                // Compares names exactly, as _runOrder() does when it picks the first mapping.
                // With three mappings into one table, the second and the third are each reported
                // once as filled from the first.
                if (_mappings[j].targetTable != _mappings[i].targetTable) continue;
                _stats[i].filledFrom = _mappings[j].sourceTable;
                log(LogLevel::warning,
                    QStringLiteral("Mapping ") + _mappings[i].sourceTable + QStringLiteral(" -> ") +
                        _mappings[i].targetTable +
                        QStringLiteral(" is not run: the table is filled from ") +
                        _mappings[j].sourceTable + u'.');
                break;
            }
        }
        // Keys are remembered only for the columns some reference of the run names.
        for (int i : ordered) {
            // Collected for the whole run before the first table is copied, because a table must
            // know while its rows are written whether a later one will look up its keys.
            for (const Reference& r : referencesOf(_mappings[i].targetTable, true)) {
                _referenced << r.refKey;
            }
        }

        publish(MigrationProgress{static_cast<int>(ordered.size()), 0, QString(), 0, 0, _log, true,
                                  std::nullopt});
        for (int i = 0; i < ordered.size(); ++i) {
            // A cancel between two tables ends the run without an error and leaves completed
            // false. Settings, the check of the target and the validation are skipped.
            if (_cancelled.load()) {
                log(LogLevel::warning, QStringLiteral("Migration cancelled by user."));
                publish(_current.copyWith(_log, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt, false));
                return;
            }
            migrateTable(i, ordered[i]);
        }
        // The keys of the copy are not needed by what follows.
        _keySets.clear();
        _keyMaps.clear();
        transferSettings();
        proveTarget();
        validationSummary();
        MigrationProgress last =
            _current.copyWith(_log, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        // Set after all steps have returned, so neither a cancel nor a failure can produce a
        // snapshot marked completed.
        last.completed = true;
        last.rowsNotMigrated = _rowsNotMigrated;
        publish(last);
    } catch (const std::exception& e) {
        std::optional<QString> error;
        // Once the cancel flag is set, whatever exception arrives here is reported as a cancel,
        // and the snapshot carries no error.
        if (_cancelled.load()) {
            log(LogLevel::warning, QStringLiteral("Migration cancelled."));
        } else {
            error = errorText(e);
            log(LogLevel::error, QStringLiteral("An error occurred during migration: ") + *error);
        }
        // Built afresh rather than from _current, so the table name and the record counts go back
        // to empty and zero.
        publish(MigrationProgress{static_cast<int>(_mappings.size()), 0, QString(), 0, 0, _log,
                                  false, error});
    }
}

// Works out everything that is the same for all rows first (slots, fields, defaults, references,
// key stores), then copies the rows in one transaction. index is the place in the run order and
// drives the progress; mappingIndex finds the mapping and its statistics.
void MigrationService::migrateTable(int index, int mappingIndex) {
    const TableMapping& mapping = _mappings[mappingIndex];
    MappingStats& stats = _stats[mappingIndex];
    stats.run = true;
    const QString& s = mapping.sourceTable;
    const QString& t = mapping.targetTable;
    const QString filter = mapping.sourceFilter.value_or(QString());
    log(LogLevel::info, QStringLiteral("Migrating table: ") + s + QStringLiteral(" -> ") + t);
    publish(_current.copyWith(_log, std::nullopt, t, 0, 0));

    qint64 count = 0;
    try {
        count = _source->getRecordCount(s, filter);
        stats.sourceCount = count;
        log(LogLevel::info, QStringLiteral("Found ") + QString::number(count) +
                                QStringLiteral(" records in source table ") + s + u'.');
    } catch (const std::exception& e) {
        log(LogLevel::warning, QStringLiteral("Failed to fetch source record count for ") + s +
                                   QStringLiteral(": ") + errorText(e));
        // A failed count does not stop the table. Zero also stands for unknown here: the copy loop
        // then reads until a page comes back empty.
        count = 0;
    }
    publish(_current.copyWith(_log, std::nullopt, std::nullopt, count));

    TableRun run;
    run.mapping = &mapping;
    run.target = t;
    run.targetLower = t.toLower();
    QStringList keyColumns;
    for (const ColumnMetadata& c : targetColumns(t)) {
        TableRun::Column col{c.name, c.type.toUpper(), c.isNullable, c.isIdentity, false, false};
        col.decimal = isDecimalType(col.type);
        col.date = typeHasAny(col.type, {"DATE", "TIME"});
        col.integer = col.type.contains(u"INT");
        col.key = c.isPrimaryKey;
        col.own = target_values::ownColumn(t, c.name);
        // The target's columns take the first slots, so a slot below columns.size() is a real
        // column and a higher one is a name the target did not report. This needs the columns to
        // be entered before any other name. A name that already has a slot adds no second column.
        const int slot = run.slot(c.name);
        if (slot == run.columns.size()) run.columns << col;
        if (c.isPrimaryKey) {
            keyColumns << c.name;
            run.keySlots << slot;
            run.keyNames << run.targetLower + u'.' + c.name.toLower();
        }
    }
    // Only references whose column the target has take part.
    for (const Reference& r : referencesOf(t, false)) {
        const auto it = run.byName.constFind(r.column.toLower());
        // When the target reported no columns at all, there is nothing to check against and every
        // reference is kept.
        if (!run.columns.isEmpty() &&
            (it == run.byName.constEnd() || it.value() >= run.columns.size())) {
            continue;
        }
        run.references << r;
        run.referenceSlots << run.slot(r.column);
        if (run.referenceSlots.back() < run.columns.size()) {
            run.columns[run.referenceSlots.back()].reference = true;
        }
    }
    const QList<ColumnMetadata> sourceColumns = _source->getColumns(s);
    // The first column marked as key wins, then the first column of the table, then the name "id".
    run.sourceKey = sourceColumns.isEmpty() ? QStringLiteral("id") : sourceColumns.front().name;
    for (const ColumnMetadata& c : sourceColumns) {
        if (c.isPrimaryKey) {
            run.sourceKey = c.name;
            break;
        }
    }
    for (const auto& [target, source] : mapping.fieldMappings) {
        const int slot = run.slot(target);
        const TableRun::Column* c = run.column(slot);
        // An identity column takes no value from a mapped field, and a mapping without a source
        // column has nothing to read.
        if ((c && c->identity) || source.isEmpty()) continue;
        QString conversion = mapping.typeTransformations.value(target);
        // A column of this system's tables is converted for its readers afterwards, with
        // the column's own default; these two conversions would only do it first.
        if (c && c->own &&
            ((conversion == u"StringToIsoDateTime" &&
              c->own->kind == target_values::Kind::DateTime) ||
             (conversion == u"StringToNum" && (c->own->kind == target_values::Kind::Integer ||
                                               c->own->kind == target_values::Kind::Real)))) {
            conversion.clear();
        }
        run.fields << TableRun::Field{slot, SourceColumn(source), conversion};
    }
    for (const auto& [column, value] : mapping.defaultValues) {
        const int slot = run.slot(column);
        const TableRun::Column* c = run.column(slot);
        // A default of this system's column is taken in its readers' kind once, not per row.
        QVariant given = value;
        if (c && c->own) {
            // A default that cannot be read as the column's kind stays as given, and so does one
            // for a date-time column.
            if (const std::optional<QVariant> kind = target_values::readable(value, c->own->kind)) {
                if (c->own->kind != target_values::Kind::DateTime) given = *kind;
            }
        }
        run.defaults << std::make_pair(slot, given);
    }
    for (const TableRun::Column& c : run.columns) {
        const QVariant* d = mapping.defaultValues.find(c.name);
        // One entry per target column in the same order, holding the mapping's own value. An empty
        // optional means no default, which differs from a default that is null.
        run.columnDefaults << (d ? std::optional<QVariant>(*d) : std::nullopt);
    }
    // The extra names of these tables get slots even when the target has no such column. That must
    // happen before the row is sized from slotNames further down.
    if (run.targetLower == u"orders") {
        for (const char* n :
             {"total", "payment_method", "cash_amount", "card_amount", "order_type", "status"}) {
            run.slot(QString::fromLatin1(n));
        }
    } else if (run.targetLower == u"order_items") {
        run.slot(QStringLiteral("item_name"));
    } else if (run.targetLower == u"users") {
        for (const char* n : {"pin", "username", "role"}) run.slot(QString::fromLatin1(n));
    }
    // The money columns the validation sums: their source values are added up as they are
    // copied, so the source is read once.
    for (const auto& [column, source] : summedColumns(mapping, targetColumns(t))) {
        stats.sumColumns << column;
        stats.sumSources << source;
        run.sumSources << SourceColumn(source);
    }
    stats.sourceSums = QList<double>(stats.sumColumns.size(), 0.0);

    const QString firstKey = keyColumns.isEmpty() ? QStringLiteral("id") : keyColumns[0];
    const QString mapName = run.targetLower + u'.' + firstKey.toLower();
    // Only the first key column gets a map from old to new keys, while each key column can get a
    // set of written keys. Both are made just for columns that some reference of the run names.
    if (_referenced.contains(mapName)) _keyMaps.insert(mapName, {});
    for (const QString& k : keyColumns) {
        const QString setName = run.targetLower + u'.' + k.toLower();
        if (_referenced.contains(setName)) _keySets.insert(setName, {});
    }
    for (const Reference& r : run.references) {
        // A referenced table that has not been copied yet, or is not part of the run, gets an
        // empty map, so a lookup finds no key rather than no map.
        if (!_keyMaps.contains(r.refKey)) _keyMaps.insert(r.refKey, {});
    }

    // The pointers lead into _keySets and _keyMaps, so they are taken after the last insert;
    // adding a table to either could move the values and leave them dangling. For the same reason
    // nothing may be inserted there while rows are copied.
    for (int k = 0; k < run.keySlots.size(); ++k) {
        const auto set = _keySets.find(run.keyNames[k]);
        run.keySetOf.push_back(set == _keySets.end() ? nullptr : &set.value());
        const auto map = _keyMaps.find(run.keyNames[k]);
        run.keyMapOf.push_back(map == _keyMaps.end() ? nullptr : &map.value());
    }
    for (const Reference& r : run.references) {
        const auto map = _keyMaps.constFind(r.refKey);
        run.referenceMapOf.push_back(map == _keyMaps.cend() ? nullptr : &map.value());
        const auto set = _keySets.constFind(r.refKey);
        // Null when no key set exists for the referenced column, for example because its table is
        // not copied in this run.
        run.referenceSetOf.push_back(set == _keySets.cend() ? nullptr : &set.value());
    }
    run.sourceKeyColumn = SourceColumn(run.sourceKey);
    run.row = migration_rows::TargetRow(run.slotNames.size());

    qint64 processed = 0;
    // Taken after the source count and the sum columns are filled in, so a rollback keeps those
    // and drops what the rows added.
    const MappingStats before = stats;
    try {
        _target->executeInTransaction([&] {
            _target->beginBulkLoad(t);
            PageCursor cursor;
            for (;;) {
                // A known count saves the last empty fetch: with 1200 rows and pages of 500, the
                // loop ends after the third page. Whole pages are handled, so processed can pass
                // the count if the source has grown. It counts rows fetched from the source.
                if (count != 0 && processed >= count) break;
                checkCancelled();
                const Rows batch = _source->fetchPage(s, filter, kBatchSize, cursor);
                if (batch.isEmpty()) break;
                for (const Row& row : batch) rowStep(run, stats, row);
                processed += batch.size();
                publish(
                    _current.copyWith(_log, std::nullopt, std::nullopt, std::nullopt, processed));
            }
            // Inside the transaction, so a failure while finishing the load undoes the table too.
            _target->finishBulkLoad(t);
        });
    } catch (...) {
        stats = before;  // rolled back: nothing of the table was written
        // Passed on to execute(), which ends the run; the tables after this one are not started.
        throw;
    }
    // Comes before the final snapshot so that the summary lines of this table are part of its log.
    endRepeats(t);
    log(LogLevel::info, QStringLiteral("Successfully migrated ") + QString::number(processed) +
                            QStringLiteral(" records into ") + t + u'.');
    // index starts at 0, so index + 1 is the number of tables done.
    publish(_current.copyWith(_log, index + 1));
}
