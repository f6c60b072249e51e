#pragma once

#include <QVariant>

struct sqlite3_stmt;

// Value conversions between SQLite and QVariant, shared by every SQLite connection of the
// program (the store and the migration's engine).
namespace sqlite_values {

// Column `i` of the current row: integer, real, text, bytes or null.
QVariant column(sqlite3_stmt* stmt, int i);
// Binds `value` to parameter `idx` (1-based); answers SQLite's result code. Booleans bind
// as 1 and 0, byte arrays as BLOBs, anything else that is not a number as text.
int bind(sqlite3_stmt* stmt, int idx, const QVariant& value);

}  // namespace sqlite_values
