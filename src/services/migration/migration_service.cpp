#include "migration_service.h"

#include <QDate>
#include <QDebug>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <cmath>
#include <vector>

#include "migration_values.h"
#include "models/models.h"
#include "models/record_fields.h"
#include "platform/password_hash.h"
#include "services/database_helper.h"
#include "services/schema.h"
#include "store/store.h"
#include "target_values.h"

using namespace migration_values;

namespace {

bool typeHasAny(const QString& upperType, std::initializer_list<const char*> parts) {
    for (const char* p : parts) {
        if (upperType.contains(QLatin1String(p))) return true;
    }
    return false;
}

bool isPin(const QString& pin) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,6}$"));
    return digits.match(pin).hasMatch();
}

// An infinite or NaN number, or, for a column of whole numbers, a text that reads as one.
bool notFinite(const QVariant& v, bool integerColumn) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        return !std::isfinite(v.toDouble());
    }
    if (integerColumn && v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        const double d = text.toDouble();
        return !text.isEmpty() && !std::isfinite(d);
    }
    return false;
}

}  // namespace

namespace {

// A source column read by name in every row: rows of one page share their columns' order, so
// the position found last is tried first; the name is matched regardless of case.
class SourceColumn {
public:
    explicit SourceColumn(QString name) : _name(std::move(name)) {}
    const QString& name() const { return _name; }
    // -1 when the row has no such column.
    int find(const Row& row) {
        if (_pos >= 0 && _pos < row.size() && row.nameAt(_pos) == _name) return _pos;
        _pos = -1;
        for (int i = 0; i < row.size(); ++i) {
            if (row.nameAt(i) == _name) return _pos = i;
        }
        for (int i = 0; i < row.size(); ++i) {
            if (row.nameAt(i).compare(_name, Qt::CaseInsensitive) == 0) return _pos = i;
        }
        return -1;
    }
    QVariant value(const Row& row) {
        const int i = find(row);
        return i < 0 ? QVariant() : row.valueAt(i);
    }

private:
    QString _name;
    int _pos = -1;
};

}  // namespace

namespace {

// One target row under construction, in slots; columns keep the order they were set in.
// One is kept per table and emptied for each row.
class TargetRow {
public:
    explicit TargetRow(qsizetype n = 0) : _values(n), _present(n, false) { _order.reserve(n); }
    const QVariant& get(int slot) const {
        static const QVariant none;
        return _present[slot] ? _values[slot] : none;
    }
    bool has(int slot) const { return _present[slot]; }
    void set(int slot, const QVariant& v) {
        mark(slot);
        _values[slot] = v;
    }
    void set(int slot, QVariant&& v) {
        mark(slot);
        _values[slot] = std::move(v);
    }
    // The values stay until they are set again: only what is present counts.
    void clear() {
        for (int s : std::as_const(_order)) _present[s] = false;
        _order.clear();
    }
    // The values move into `row`, whose room is kept from row to row; rows of one table set
    // their columns in the same order, so `row` keeps its names and takes the values in place.
    // This row is empty afterwards.
    void takeRow(const QStringList& names, Row& row, QList<int>& rowOrder) {
        if (rowOrder == _order) {
            for (int i = 0; i < _order.size(); ++i)
                row.setValueAt(i, std::move(_values[_order[i]]));
        } else {
            row.clear();
            for (int s : std::as_const(_order)) row.append(names[s], std::move(_values[s]));
            rowOrder = _order;
        }
        clear();
    }

private:
    void mark(int slot) {
        if (!_present[slot]) {
            _present[slot] = true;
            _order << slot;
        }
    }

    QList<QVariant> _values;
    QList<bool> _present;
    QList<int> _order;
};

}  // namespace

// What one table step needs about its target table, worked out once. Values of a target
// row live in slots: one per target column, then one per other name the mapping or the sale
// step writes, so the row step looks nothing up by name.
struct MigrationService::TableRun {
    const TableMapping* mapping = nullptr;
    QString target;
    QString targetLower;
    struct Column {
        QString name;
        QString type;  // upper-cased
        bool nullable = true;
        bool identity = false;
        bool decimal = false;
        bool date = false;
        bool integer = false;  // a type of whole numbers (INT in its name)
        bool key = false;
        bool reference = false;
        // A column of this system's own schema: its readers decide what it takes.
        std::optional<target_values::OwnColumn> own;
    };
    QList<Column> columns;       // the target's columns, slots 0 to n - 1
    QStringList slotNames;       // every slot's column name
    QHash<QString, int> byName;  // lower-cased name -> slot
    QList<int> keySlots;
    QStringList keyNames;  // "table.column" of each key slot, lower-cased
    QList<Reference> references;
    QList<int> referenceSlots;
    QString sourceKey;
    struct Field {
        int slot;
        SourceColumn source;
        QString conversion;
    };
    QList<Field> fields;
    QList<std::pair<int, QVariant>> defaults;
    QList<std::optional<QVariant>> columnDefaults;  // the mapping's default of each column
    // Columns of the foreign sales the sale steps read.
    SourceColumn cashSplit{QStringLiteral("CashSplit")}, bankSplit{QStringLiteral("BankSplit")},
        modeAccount{QStringLiteral("ModeAccountID")},
        deliveryAccount{QStringLiteral("DeliveryAccountID")}, productId{QStringLiteral("PID")};
    // The last date text converted and its result: a sale's two dates share one text.
    QString lastDateText, lastDateResult;
    // The same for the date columns of this system's tables.
    QString lastOwnDateText;
    QVariant lastOwnDate;
    QList<SourceColumn> sumSources;  // the source columns of the money columns summed
    // The key containers of each key slot (null when no reference names them), and those
    // each reference reads; they do not move while the table is copied.
    std::vector<KeySet*> keySetOf;
    std::vector<KeyMap*> keyMapOf;
    std::vector<const KeyMap*> referenceMapOf;
    std::vector<const KeySet*> referenceSetOf;
    SourceColumn sourceKeyColumn{QString()};
    TargetRow row;
    Row written;                      // the row handed to the target
    QList<int> writtenOrder;          // the slots of its columns
    QHash<QLatin1String, int> named;  // slots of the columns the sale and user steps write

    int slot(const QString& name) {
        const QString lower = name.toLower();
        if (const auto it = byName.constFind(lower); it != byName.constEnd()) return it.value();
        slotNames << name;
        byName.insert(lower, static_cast<int>(slotNames.size() - 1));
        return static_cast<int>(slotNames.size() - 1);
    }
    const Column* column(int slot) const {
        return slot < columns.size() ? &columns[slot] : nullptr;
    }
    // A column missing from the target's metadata counts as nullable.
    bool nullable(int slot) const { return !column(slot) || column(slot)->nullable; }
};

MigrationService::MigrationService(std::shared_ptr<DatabaseEngine> sourceEngine,
                                   std::shared_ptr<DatabaseEngine> targetEngine,
                                   QList<TableMapping> mappings, QObject* parent)
    : QObject(parent),
      _source(std::move(sourceEngine)),
      _target(std::move(targetEngine)),
      _mappings(std::move(mappings)) {
    qRegisterMetaType<MigrationProgress>();
}

MigrationService::~MigrationService() = default;

void MigrationService::log(LogLevel level, const QString& message) {
    MigrationLogEntry entry{level, message, DateTime::now()};
    qInfo().noquote() << entry.toString();
    _log.append(std::move(entry));
    if (level == LogLevel::warning) ++_warningsRaised;
}

void MigrationService::warn(const QString& kind, const QString& message) {
    if (!kind.isEmpty()) {
        const auto seen = _repeatOf.constFind(kind);
        if (seen != _repeatOf.cend()) {
            ++_repeats[seen.value()].more;
            ++_warningsRaised;
            return;
        }
        _repeatOf.insert(kind, _repeats.size());
        _repeats << Repeat{message};
    }
    log(LogLevel::warning, message);
}

void MigrationService::endRepeats(const QString& table) {
    for (const Repeat& r : std::as_const(_repeats)) {
        if (r.more == 0) continue;
        // Told once, with the first of them; the repeats were counted as they came.
        const qint64 raised = _warningsRaised;
        log(LogLevel::warning, QStringLiteral("Repeated warning: ") + QString::number(r.more) +
                                   QStringLiteral(" more like this in ") + table +
                                   QStringLiteral(": ") + r.first);
        _warningsRaised = raised;
    }
    _repeatOf.clear();
    _repeats.clear();
}

void MigrationService::publish(const MigrationProgress& snapshot) {
    _current = snapshot;
    emit progressStream(_current);
}

void MigrationService::checkCancelled() const {
    if (_cancelled.load()) throw MigrationCancelled();
}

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

void MigrationService::lookups() {
    const QStringList tables = _source->getTables();
    for (const QString& t : tables) {
        const QString lower = t.toLower();
        if (lower == u"tblaccounts") {
            forEachRow(*_source, t, {}, [&](const Row& r) {
                const std::optional<MigrationKey> key = MigrationKey::from(valueOf(r, "id"));
                if (!key) return;
                const QString type = textOf(valueOf(r, "AType")).toUpper();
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
                if (key && !name.isNull() && !textOf(name).isEmpty()) {
                    _productNames.insert(*key, textOf(name));
                    if (const auto id = key->integer()) _productNamesById.insert(*id, textOf(name));
                }
            });
        }
    }
}

const QList<ColumnMetadata>& MigrationService::targetColumns(const QString& table) {
    const QString key = table.toLower();
    auto it = _targetColumns.find(key);
    if (it == _targetColumns.end()) it = _targetColumns.insert(key, _target->getColumns(table));
    return it.value();
}

QString MigrationService::keyColumnOf(const QString& table) {
    for (const ColumnMetadata& c : targetColumns(table)) {
        if (c.isPrimaryKey) return c.name;
    }
    return QStringLiteral("id");
}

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
                    if (n != m.targetTable) prerequisites[m.targetTable].insert(n);
                    break;
                }
            }
        }
    }
    QHash<QString, int> pending;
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
        if (!result.contains(n)) result << n;
    }
    QList<int> ordered;
    for (const QString& n : result) {
        for (int i = 0; i < _mappings.size(); ++i) {
            if (_mappings[i].targetTable == n) {
                ordered << i;
                break;
            }
        }
    }
    return ordered;
}

QList<TableMapping> MigrationService::_sortMappingsTopologically() {
    QList<TableMapping> ordered;
    for (int i : _runOrder()) ordered << _mappings[i];
    return ordered;
}

QVariant MigrationService::_deduceSanitizedDefaultValue(const QString& type) {
    const QString t = type.toUpper();
    if (typeHasAny(t, {"INT", "DEC", "NUM", "FLOAT", "DOUBLE"}) || t == u"REAL") return 0;
    if (typeHasAny(t, {"DATE", "TIME"})) return utcIso(DateTime::now());
    if (t == u"BIT" || t.contains(u"BOOL")) return 0;
    return QString();
}

QVariant MigrationService::_transformValue(const QVariant& value, const QString& conversion,
                                           const QString& column, const LogFn& log) {
    if (conversion == u"StringToIsoDateTime") {
        const QString text = textOf(value).trimmed();
        if (const std::optional<QString> iso = isoToUtc(text)) return *iso;
        static const QRegularExpression dmy(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
        const QRegularExpressionMatch m = dmy.match(text);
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
        if (ok) return n > 0 ? 1 : 0;
        const QString t = textOf(value).trimmed().toLower();
        return (t == u"true" || t == u"yes" || t == u"y" || t == u"t") ? 1 : 0;
    }
    if (conversion == u"BoolToInt") {
        if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
        const QString t = textOf(value).trimmed().toLower();
        return (t == u"true" || t == u"1") ? 1 : 0;
    }
    if (conversion == u"StringToNum") {
        const QString text = textOf(value).trimmed();
        bool ok = false;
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

void MigrationService::execute() {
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
    _stats = QList<MappingStats>(_mappings.size());
    _repeatOf.clear();
    _repeats.clear();
    _warningsRaised = 0;
    _rowsNotMigrated = 0;

    log(LogLevel::info, QStringLiteral("Starting database migration process..."));
    try {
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
            for (const Reference& r : referencesOf(_mappings[i].targetTable, true)) {
                _referenced << r.refKey;
            }
        }

        publish(MigrationProgress{static_cast<int>(ordered.size()), 0, QString(), 0, 0, _log, true,
                                  std::nullopt});
        for (int i = 0; i < ordered.size(); ++i) {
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
        last.completed = true;
        last.rowsNotMigrated = _rowsNotMigrated;
        publish(last);
    } catch (const std::exception& e) {
        std::optional<QString> error;
        if (_cancelled.load()) {
            log(LogLevel::warning, QStringLiteral("Migration cancelled."));
        } else {
            error = errorText(e);
            log(LogLevel::error, QStringLiteral("An error occurred during migration: ") + *error);
        }
        publish(MigrationProgress{static_cast<int>(_mappings.size()), 0, QString(), 0, 0, _log,
                                  false, error});
    }
}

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
            if (const std::optional<QVariant> kind = target_values::readable(value, c->own->kind)) {
                if (c->own->kind != target_values::Kind::DateTime) given = *kind;
            }
        }
        run.defaults << std::make_pair(slot, given);
    }
    for (const TableRun::Column& c : run.columns) {
        const QVariant* d = mapping.defaultValues.find(c.name);
        run.columnDefaults << (d ? std::optional<QVariant>(*d) : std::nullopt);
    }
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
    if (_referenced.contains(mapName)) _keyMaps.insert(mapName, {});
    for (const QString& k : keyColumns) {
        const QString setName = run.targetLower + u'.' + k.toLower();
        if (_referenced.contains(setName)) _keySets.insert(setName, {});
    }
    for (const Reference& r : run.references) {
        if (!_keyMaps.contains(r.refKey)) _keyMaps.insert(r.refKey, {});
    }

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
        run.referenceSetOf.push_back(set == _keySets.cend() ? nullptr : &set.value());
    }
    run.sourceKeyColumn = SourceColumn(run.sourceKey);
    run.row = TargetRow(run.slotNames.size());

    qint64 processed = 0;
    const MappingStats before = stats;
    try {
        _target->executeInTransaction([&] {
            _target->beginBulkLoad(t);
            PageCursor cursor;
            for (;;) {
                if (count != 0 && processed >= count) break;
                checkCancelled();
                const Rows batch = _source->fetchPage(s, filter, kBatchSize, cursor);
                if (batch.isEmpty()) break;
                for (const Row& row : batch) rowStep(run, stats, row);
                processed += batch.size();
                publish(
                    _current.copyWith(_log, std::nullopt, std::nullopt, std::nullopt, processed));
            }
            _target->finishBulkLoad(t);
        });
    } catch (...) {
        stats = before;  // rolled back: nothing of the table was written
        throw;
    }
    endRepeats(t);
    log(LogLevel::info, QStringLiteral("Successfully migrated ") + QString::number(processed) +
                            QStringLiteral(" records into ") + t + u'.');
    publish(_current.copyWith(_log, index + 1));
}

void MigrationService::rowStep(TableRun& run, MappingStats& stats, const Row& source) {
    const QVariant sourceKey = run.sourceKeyColumn.value(source);
    ++stats.read;
    for (int i = 0; i < run.sumSources.size(); ++i) {
        const QVariant v = run.sumSources[i].value(source);
        if (!v.isNull()) stats.sourceSums[i] += decimalOf(v).value_or(0);
    }
    // How a warning names this row: by the source's key.
    const auto rowName = [&] {
        return QStringLiteral("row [") + run.sourceKey + QStringLiteral(" = ") +
               target_values::shortValue(sourceKey) + u']';
    };
    TargetRow& target = run.row;
    target.clear();
    const LogFn logFn = [this, &run](LogLevel l, const QString& msg) {
        // A conversion's warning repeats per row with the same wording for the same value.
        if (l == LogLevel::warning) {
            warn(QStringLiteral("transform|") + run.targetLower + u'|' + msg, msg);
        } else {
            log(l, msg);
        }
    };
    for (TableRun::Field& f : run.fields) {
        // An exact name only: a field names its source column as the source reports it.
        const int pos = f.source.find(source);
        if (pos < 0 || source.nameAt(pos) != f.source.name()) continue;
        QVariant v = source.valueAt(pos);
        if (!v.isNull() && !f.conversion.isEmpty()) {
            // A sale's two dates share one text: a conversion that succeeded is reused.
            const bool date =
                f.conversion == u"StringToIsoDateTime" && v.typeId() == QMetaType::QString;
            if (date && !run.lastDateText.isNull() && v.toString() == run.lastDateText) {
                v = run.lastDateResult;
            } else {
                const QString text = v.toString();
                const qint64 warned = _warningsRaised;
                v = _transformValue(v, f.conversion, run.slotNames[f.slot], logFn);
                if (date && _warningsRaised == warned) {
                    run.lastDateText = text;
                    run.lastDateResult = v.toString();
                }
            }
        }
        target.set(f.slot, std::move(v));
    }
    for (const auto& [slot, value] : run.defaults) {
        if (target.get(slot).isNull()) target.set(slot, value);
    }
    for (int i = 0; i < run.columns.size(); ++i) {
        const TableRun::Column& c = run.columns[i];
        const QVariant& v = target.get(i);  // read before the slot is set again
        if (c.own) {
            // Values of this system's columns are made readable after the references.
            if (v.isNull() && !c.nullable && !c.identity) {
                target.set(i, run.columnDefaults[i] ? *run.columnDefaults[i]
                                                    : target_values::fallback(*c.own));
            }
            continue;
        }
        if (c.decimal && !v.isNull()) {
            if (v.typeId() == QMetaType::Double && std::isfinite(v.toDouble())) continue;
            if (const std::optional<double> d = decimalOf(v)) {
                target.set(i, *d);
            } else {
                warn(QStringLiteral("sanitize|") + run.targetLower + u'|' + c.name + u'|' +
                         textOf(v),
                     QStringLiteral("Sanitize warning: Failed to convert \"") + textOf(v) +
                         QStringLiteral("\" to double for column \"") + c.name +
                         QStringLiteral("\". Defaulting to 0.0."));
                target.set(i, 0.0);
            }
        } else if (c.date && !v.isNull()) {
            if (const std::optional<QString> iso = isoToUtc(textOf(v))) target.set(i, *iso);
        } else if (v.isNull() && !c.nullable && !c.identity) {
            target.set(i, run.columnDefaults[i] ? *run.columnDefaults[i]
                                                : _deduceSanitizedDefaultValue(c.type));
        } else if (!v.isNull() && notFinite(v, c.integer)) {
            // Infinite and NaN numbers are written nowhere (SQLite reads "1e309" into an
            // INTEGER column as infinity).
            const QVariant d = c.nullable ? QVariant() : _deduceSanitizedDefaultValue(c.type);
            warn(QStringLiteral("finite|") + run.targetLower + u'|' + c.name,
                 QStringLiteral("Sanitize warning: \"") + textOf(v) +
                     QStringLiteral("\" is not a finite number for column \"") + c.name +
                     QStringLiteral("\". Defaulting to ") +
                     (d.isNull() ? QStringLiteral("null") : textOf(d)) + u'.');
            target.set(i, d);
        }
    }

    // The slots the steps of this system's tables write, found once per table.
    if (run.named.isEmpty()) {
        for (const char* n : {"total", "payment_method", "cash_amount", "card_amount", "order_type",
                              "status", "item_name", "pin", "username", "role"}) {
            run.named.insert(QLatin1String(n), run.byName.value(QString::fromLatin1(n), -1));
        }
    }
    auto slot = [&](const char* name) { return run.named.value(QLatin1String(name)); };
    if (run.targetLower == u"orders") {
        const double cash = decimalOf(run.cashSplit.value(source)).value_or(0);
        const double card = decimalOf(run.bankSplit.value(source)).value_or(0);
        const QVariant total = target.get(slot("total"));
        const int method = slot("payment_method"), cashAmount = slot("cash_amount"),
                  cardAmount = slot("card_amount");
        if (cash > 0 && card > 0) {
            target.set(method, QStringLiteral("Split"));
            target.set(cashAmount, cash);
            target.set(cardAmount, card);
        } else {
            const QVariant modeValue = run.modeAccount.value(source);
            QString name = QStringLiteral("Cash");
            if (const std::optional<qint64> id = MigrationKey::integerOf(modeValue)) {
                name = _accountMethodsById.value(*id, name);
            } else if (const std::optional<MigrationKey> mode = MigrationKey::from(modeValue)) {
                name = _accountMethods.value(*mode, name);
            }
            const bool isCash = name == u"Cash";
            target.set(method, name);
            target.set(cashAmount, isCash ? total : QVariant(0.0));
            target.set(cardAmount, isCash ? QVariant(0.0) : total);
        }
        const QVariant delivery = run.deliveryAccount.value(source);
        if (!delivery.isNull() && !isNumber(delivery)) {
            throw AppError(QStringLiteral("DeliveryAccountID \"") + textOf(delivery) +
                           QStringLiteral("\" is not a number"));
        }
        target.set(slot("order_type"), !delivery.isNull() && delivery.toDouble() > 0
                                           ? QStringLiteral("Delivery")
                                           : QStringLiteral("Takeaway"));
        const int status = slot("status");
        if (textOf(target.get(status)).compare(u"completed", Qt::CaseInsensitive) == 0) {
            target.set(status, QStringLiteral("Completed"));
        }
    } else if (run.targetLower == u"order_items") {
        const QVariant pid = run.productId.value(source);
        if (const std::optional<qint64> id = MigrationKey::integerOf(pid)) {
            const auto name = _productNamesById.constFind(*id);
            if (name != _productNamesById.cend()) target.set(slot("item_name"), name.value());
        } else if (const std::optional<MigrationKey> key = MigrationKey::from(pid)) {
            const auto name = _productNames.constFind(*key);
            if (name != _productNames.cend()) target.set(slot("item_name"), name.value());
        }
    } else if (run.targetLower == u"users" && !target.get(slot("pin")).isNull()) {
        // A PIN is stored as one typed in the user dialog; sign-in takes 4 to 6 digits.
        const QString pin = textOf(target.get(slot("pin")));
        if (!password_hash::isHash(pin)) {
            const QString user = textOf(target.get(slot("username")));
            if (!isPin(pin)) {
                log(LogLevel::warning,
                    QStringLiteral("PIN warning: user \"") + user +
                        QStringLiteral("\" has a PIN that is not 4 to 6 digits and cannot be "
                                       "typed at sign-in."));
            } else if (const auto owner = _pinOwners.constFind(pin); owner != _pinOwners.cend()) {
                log(LogLevel::warning, QStringLiteral("PIN warning: users \"") + owner.value() +
                                           QStringLiteral("\" and \"") + user +
                                           QStringLiteral("\" share a PIN; sign-in finds only "
                                                          "one of them."));
            } else {
                _pinOwners.insert(pin, user);
            }
            target.set(slot("pin"), DatabaseHelper::protectPin(pin));
        }
    }

    // Reference step: rewrite each reference to the parent's new key, or repair or skip.
    // A reference rewritten to a key of this run needs no orphan check.
    QVarLengthArray<bool, 8> kept(run.references.size(), false);
    for (int i = 0; i < run.references.size(); ++i) {
        const Reference& r = run.references[i];
        const int s = run.referenceSlots[i];
        const QVariant v = target.get(s);
        if (v.isNull()) continue;
        if (const KeyMap* map = run.referenceMapOf[i]) {
            const QVariant hit = map->value(v);
            if (!hit.isNull()) {
                target.set(s, hit);
                kept[i] = true;
                continue;
            }
        }
        if (!r.declared) {
            // Nothing enforces this reference; the row stays, without a parent.
            const bool nullable = run.nullable(s);
            target.set(s, nullable ? QVariant() : QVariant(qint64{0}));
            kept[i] = true;
            warn(QStringLiteral("orphan keep|") + run.targetLower + u'|' + r.column,
                 QStringLiteral("Orphan Keep: Table ") + run.target +
                     QStringLiteral(" row kept. Reference [") + r.column + QStringLiteral(" = ") +
                     textOf(v) + QStringLiteral("] points to non-existent parent in ") +
                     r.refTable + QStringLiteral("; stored as ") +
                     (nullable ? QStringLiteral("null") : QStringLiteral("0")) + u'.');
            continue;
        }
        if (r.refTable.toLower() == u"categories") {
            if (const std::optional<qint64> fallback = getOrCreateFallbackCategory()) {
                target.set(s, *fallback);
                continue;
            }
            warn(QStringLiteral("orphan category|") + run.targetLower,
                 QStringLiteral("Orphan Skip: Row skipped because category reference (") +
                     textOf(v) + QStringLiteral(") is invalid."));
            ++stats.leftOut;
            return;
        }
        if (run.nullable(s)) {
            target.set(s, QVariant());
            continue;
        }
        warn(QStringLiteral("orphan skip|") + run.targetLower + u'|' + r.column,
             QStringLiteral("Orphan Skip: Table ") + run.target +
                 QStringLiteral(" row skipped. Non-nullable foreign key [") + r.column +
                 QStringLiteral(" = ") + textOf(v) +
                 QStringLiteral("] points to non-existent parent in ") + r.refTable + u'.');
        ++stats.leftOut;
        return;
    }

    // This system's columns get only what their readers take: a value that cannot be made
    // one becomes the column's default, unless it is a key or a required reference, whose
    // row is then left out.
    bool defaulted = false;
    for (int i = 0; i < run.columns.size(); ++i) {
        const TableRun::Column& c = run.columns[i];
        if (!c.own || c.identity) continue;
        const QVariant& v = target.get(i);  // read before the slot is set again
        if (v.isNull()) {
            if (!c.nullable) target.set(i, target_values::fallback(*c.own));
            continue;
        }
        // Most values are of their kind already.
        const int type = v.typeId();
        if ((c.own->kind == target_values::Kind::Integer && type == QMetaType::LongLong) ||
            (c.own->kind == target_values::Kind::Text && type == QMetaType::QString) ||
            (c.own->kind == target_values::Kind::Real && type == QMetaType::Double &&
             std::isfinite(v.toDouble()))) {
            continue;
        }
        std::optional<QVariant> ok;
        if (c.own->kind == target_values::Kind::DateTime && v.typeId() == QMetaType::QString &&
            !run.lastOwnDateText.isNull() && v.toString() == run.lastOwnDateText) {
            ok = run.lastOwnDate;
        } else {
            ok = target_values::readable(v, c.own->kind);
            if (c.own->kind == target_values::Kind::DateTime && ok &&
                v.typeId() == QMetaType::QString) {
                run.lastOwnDateText = v.toString();
                run.lastOwnDate = *ok;
            }
        }
        if (ok) {
            if (c.own->kind == target_values::Kind::DateTime || ok->typeId() != v.typeId()) {
                target.set(i, *ok);
            }
            continue;
        }
        const QString what = QStringLiteral("Column [") + c.name + QStringLiteral(" = ") +
                             target_values::shortValue(v) + QStringLiteral("] is not ") +
                             target_values::kindText(c.own->kind);
        if (c.key || (c.reference && !c.nullable)) {
            warn(QStringLiteral("value skip|") + run.targetLower + u'|' + c.name,
                 QStringLiteral("Value Skip: Table ") + run.target + u' ' + rowName() +
                     QStringLiteral(" skipped. ") + what + QStringLiteral(" and the ") +
                     (c.key ? QStringLiteral("key") : QStringLiteral("required reference")) +
                     QStringLiteral(" takes no default."));
            ++stats.leftOut;
            return;
        }
        QVariant d;
        if (run.columnDefaults[i]) {
            d = target_values::readable(*run.columnDefaults[i], c.own->kind).value_or(QVariant());
        }
        if (d.isNull()) d = target_values::fallback(*c.own);
        warn(QStringLiteral("value default|") + run.targetLower + u'|' + c.name,
             QStringLiteral("Value Default: Table ") + run.target + u' ' + rowName() +
                 QStringLiteral(" kept. ") + what + QStringLiteral("; stored as ") +
                 (d.isNull() ? QStringLiteral("null") : target_values::shortValue(d)) + u'.');
        target.set(i, d);
        defaulted = true;
    }

    // Orphan check: a reference to a key this run did not write is reported, the row kept.
    for (int i = 0; i < run.references.size(); ++i) {
        const Reference& r = run.references[i];
        const QVariant v = target.get(run.referenceSlots[i]);
        if (v.isNull() || kept[i]) continue;
        const KeySet* set = run.referenceSetOf[i];
        if (!set || set->contains(v)) continue;
        QStringList pk;
        for (int k : run.keySlots) {
            const QVariant kv = target.get(k);
            pk << run.slotNames[k] + QStringLiteral(": ") +
                      (kv.isNull() ? QStringLiteral("null") : textOf(kv));
        }
        warn(QStringLiteral("orphaned|") + run.targetLower + u'|' + r.column + u'|' + textOf(v),
             QStringLiteral("Orphaned Record Warning: Table ") + run.target +
                 QStringLiteral(" row with PK (") + pk.join(QStringLiteral(", ")) +
                 QStringLiteral(") has foreign key [") + r.column + QStringLiteral(" = ") +
                 textOf(v) + QStringLiteral("] pointing to non-existent primary key in [") +
                 r.refTable + QStringLiteral("]."));
    }

    // What is read after the insert is taken first: the values move into the insert.
    QVarLengthArray<QVariant, 2> keyValues;
    for (const int k : std::as_const(run.keySlots)) keyValues << target.get(k);
    const bool superAdmin =
        run.targetLower == u"users" && textOf(target.get(slot("role"))) == u"Super Admin";
    QVariant answer;
    try {
        target.takeRow(run.slotNames, run.written, run.writtenOrder);
        answer = _target->insertRecord(run.target, run.written);
    } catch (const std::exception& e) {
        if (!_target->isUniqueViolation(e)) throw;
        // One row that clashes with another on a unique column stays out; the table goes on.
        warn(QStringLiteral("unique skip|") + run.targetLower,
             QStringLiteral("Unique Skip: Table ") + run.target + u' ' + rowName() +
                 QStringLiteral(" skipped. It clashes with a row already in ") + run.target +
                 QStringLiteral(": ") + errorText(e) + u'.');
        ++stats.leftOut;
        return;
    }
    ++stats.written;
    if (defaulted) ++stats.defaulted;
    if (run.targetLower == u"users") {
        ++_usersWritten;
        if (superAdmin) _superAdminWritten = true;
    }
    for (int i = 0; i < run.keySlots.size(); ++i) {
        QVariant keyValue = keyValues[i];
        if (keyValue.isNull()) keyValue = answer;
        if (keyValue.isNull()) continue;
        if (KeySet* set = run.keySetOf[i]) set->insert(keyValue);
        if (!sourceKey.isNull()) {
            if (KeyMap* map = run.keyMapOf[i]) map->insert(sourceKey, keyValue);
        }
    }
}

std::optional<qint64> MigrationService::getOrCreateFallbackCategory() {
    if (_fallbackCategory) return _fallbackCategory;
    try {
        QString table;
        for (const QString& t : _target->getTables()) {
            if (t.toLower() == u"categories") {
                table = t;
                break;
            }
        }
        if (table.isEmpty()) return std::nullopt;
        std::optional<qint64> found;
        PageCursor cursor;
        for (Rows page;
             !found && !(page = _target->fetchPage(table, {}, kBatchSize, cursor)).isEmpty();) {
            for (const Row& r : page) {
                if (textOf(valueOf(r, "name")).toLower() == u"uncategorized") {
                    const QVariant id = valueOf(r, "id");
                    if (id.typeId() == QMetaType::LongLong || id.typeId() == QMetaType::Int) {
                        found = id.toLongLong();
                    }
                    break;
                }
            }
        }
        if (!found) {
            Row row{{"name", QStringLiteral("Uncategorized")}};
            for (const ColumnMetadata& c : _target->getColumns(table)) {
                if (c.name.toLower() == u"icon") row.set(c.name, QStringLiteral("category"));
                if (c.name.toLower() == u"color") row.set(c.name, QStringLiteral("#4F46E5"));
            }
            const QVariant answer = _target->insertRecord(table, row);
            if (answer.typeId() != QMetaType::LongLong && answer.typeId() != QMetaType::Int) {
                throw AppError(QStringLiteral("the new category's key \"%1\" is not an integer")
                                   .arg(textOf(answer)));
            }
            found = answer.toLongLong();
        }
        _fallbackCategory = found;
    } catch (const MigrationCancelled&) {
        throw;
    } catch (const std::exception& e) {
        log(LogLevel::warning,
            QStringLiteral("Failed to create fallback category: ") + errorText(e));
    }
    return _fallbackCategory;
}
