#pragma once

#include <QList>
#include <QString>

// The tables of the local store, in creation order, with their exact column definitions.
// The SQLite creation and any other store's schema are generated from this one list.
namespace schema {

struct Column {
    QString name;
    QString definition;  // SQLite definition, e.g. "REAL NOT NULL DEFAULT 0.0"
    QString refTable;    // empty: no foreign key
    QString onDelete;    // "CASCADE", "SET NULL" or empty
};

struct Table {
    QString name;
    QList<Column> columns;
};

// Tables 1 to 26; the last one (wastage_logs) is made by the repair, not the creation.
const QList<Table>& tables();
const Table& table(const QString& name);

// One reference between rows of this system's tables: a declared foreign key, or a plain
// `*_id` column that names a row of another table without the database checking it (a sale
// line keeps its item id after the item is deleted). The referenced column is always `id`.
struct Reference {
    QString table;
    QString column;
    QString refTable;
    bool declared = false;
};

// Every reference of the tables above, declared ones in column order first.
const QList<Reference>& references();

// "CREATE TABLE [IF NOT EXISTS] name (...)" for SQLite.
QString createStatement(const Table& t, bool ifNotExists);

}  // namespace schema
