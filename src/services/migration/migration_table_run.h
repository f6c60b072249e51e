#pragma once

// The pieces of one table's copy, shared by the table step (migration_service.cpp) and the
// row steps (migration_service_rows.cpp); private to the migration service.
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "migration_key.h"
#include "migration_service.h"
#include "models/row.h"
#include "target_values.h"

namespace migration_rows {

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

}  // namespace migration_rows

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
        migration_rows::SourceColumn source;
        QString conversion;
    };
    QList<Field> fields;
    QList<std::pair<int, QVariant>> defaults;
    QList<std::optional<QVariant>> columnDefaults;  // the mapping's default of each column
    // Columns of the foreign sales the sale steps read.
    migration_rows::SourceColumn cashSplit{QStringLiteral("CashSplit")},
        bankSplit{QStringLiteral("BankSplit")}, modeAccount{QStringLiteral("ModeAccountID")},
        deliveryAccount{QStringLiteral("DeliveryAccountID")}, productId{QStringLiteral("PID")};
    // The last date text converted and its result: a sale's two dates share one text.
    QString lastDateText, lastDateResult;
    // The same for the date columns of this system's tables.
    QString lastOwnDateText;
    QVariant lastOwnDate;
    QList<migration_rows::SourceColumn>
        sumSources;  // the source columns of the money columns summed
    // The key containers of each key slot (null when no reference names them), and those
    // each reference reads; they do not move while the table is copied.
    std::vector<KeySet*> keySetOf;
    std::vector<KeyMap*> keyMapOf;
    std::vector<const KeyMap*> referenceMapOf;
    std::vector<const KeySet*> referenceSetOf;
    migration_rows::SourceColumn sourceKeyColumn{QString()};
    migration_rows::TargetRow row;
    QVariant rowKey;  // the source key of the row being copied
    // Per reference: rewritten to a key of this run, so the orphan check passes it.
    std::vector<char> rewritten;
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
