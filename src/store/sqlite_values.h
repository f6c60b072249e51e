#pragma once

#include <QStringList>
#include <QVariant>
#include <vector>

#include "models/result_row.h"

struct sqlite3_stmt;

// Value conversions between SQLite and QVariant, shared by every SQLite connection of the
// program (the store and the migration's engine).
namespace sqlite_values {

// Column `i` of the current row: integer, real, text, bytes or null.
QVariant column(sqlite3_stmt* stmt, int i);
// Binds `value` to parameter `idx` (1-based); answers SQLite's result code. Booleans bind
// as 1 and 0, byte arrays as BLOBs, anything else that is not a number as text.
int bind(sqlite3_stmt* stmt, int idx, const QVariant& value);

// A row of a stepping statement, read in place, with the same kinds as a Row; next() before
// each row is handed over. Texts that repeat from one row to the next (a status, a payment
// method, a unit) are handed out as the same shared string.
class StatementRow final : public ResultRow {
public:
    explicit StatementRow(sqlite3_stmt* stmt);
    void next() { beginRow(); }

    int columnCount() const override { return _count; }
    QString columnName(int i) const override;
    Kind kind(int i) const override;
    qint64 integer(int i) const override;
    double real(int i) const override;
    QString text(int i) const override;
    QAnyStringView textView(int i) const override { return utf8(i); }
    QVariant value(int i) const override { return column(_stmt, i); }

private:
    QUtf8StringView utf8(int i) const;

    sqlite3_stmt* _stmt;
    int _count;
    mutable QStringList _names;
    mutable std::vector<QString> _last;
};

}  // namespace sqlite_values
