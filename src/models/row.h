#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

// One row: column name -> value, in the order the columns were added or selected.
// QVariantMap sorts its keys; several formats here are defined in column order, so rows
// keep theirs. A null QVariant stands for SQL NULL; an absent column reads as null too.
class Row {
public:
    using Column = std::pair<QString, QVariant>;
    using const_iterator = std::vector<Column>::const_iterator;

    Row() = default;
    Row(std::initializer_list<Column> columns);

    bool contains(QStringView name) const { return indexOf(name) >= 0; }
    // The value of a column; a null QVariant when the column is absent.
    QVariant value(QStringView name) const;
    QVariant operator[](QStringView name) const { return value(name); }
    // Replaces the value of an existing column or appends a new one.
    void set(const QString& name, const QVariant& value);
    bool remove(QStringView name);
    // Appends a column without looking for one of the same name: for callers that build a
    // row from names known to be distinct.
    void append(const QString& name, const QVariant& value) { _columns.emplace_back(name, value); }
    void append(const QString& name, QVariant&& value) {
        _columns.emplace_back(name, std::move(value));
    }

    int size() const { return static_cast<int>(_columns.size()); }
    bool isEmpty() const { return _columns.empty(); }
    const QString& nameAt(int i) const { return _columns[static_cast<size_t>(i)].first; }
    const QVariant& valueAt(int i) const { return _columns[static_cast<size_t>(i)].second; }
    QStringList names() const;
    const_iterator begin() const { return _columns.begin(); }
    const_iterator end() const { return _columns.end(); }

    bool operator==(const Row& other) const;
    bool operator!=(const Row& other) const { return !(*this == other); }

    void reserve(int n) { _columns.reserve(static_cast<size_t>(n)); }
    // Drops every column, keeping the room they took.
    void clear() { _columns.clear(); }
    // Replaces the value of column `i` (0 <= i < size()).
    void setValueAt(int i, QVariant&& value) {
        _columns[static_cast<size_t>(i)].second = std::move(value);
    }

private:
    int indexOf(QStringView name) const;
    std::vector<Column> _columns;
};

using Rows = QList<Row>;

// Whether a value holds one of Qt's integer types (a boolean is not one).
bool isIntegerValue(const QVariant& value);

// Debug text of a row ("{a: 1, b: null}"), for test failure messages.
QString rowToDebugString(const Row& row);
