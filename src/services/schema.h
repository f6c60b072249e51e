#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class Store;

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

// Deletes the rows of `table` that `where` selects (every row when it is empty) with what the
// schema's foreign keys do on their deletion: rows that depend ON DELETE CASCADE go too (and
// theirs), references ON DELETE SET NULL are cleared, and any other declared reference to a
// deleted row refuses the whole deletion. SQLite enforces its keys itself; the schema of SQL
// Server mode declares none, so the business code deletes through this and both stores end
// the same. Runs in one transaction (nested when one runs); answers the rows of `table`
// deleted.
int removeWithReferences(Store& db, const QString& table, const QString& where = {},
                         const QVariantList& args = {});

// "CREATE TABLE [IF NOT EXISTS] name (...)" for SQLite.
QString createStatement(const Table& t, bool ifNotExists);

// The report summaries: totals of the stored orders per day, per sold item and day or month,
// and per order, which DatabaseHelper keeps in the transaction of every write of an order and
// rebuilds from the orders when they are absent or out of date. They are no part of the
// tables above: nothing copies, migrates or backs them up on its own, since they follow from
// the orders.
const QStringList& summaryTables();
// The statements that create each summary table (in the order of summaryTables) with its
// key: SQLite's (made only when missing) or SQL Server's.
QList<QStringList> summaryCreateStatements(bool sqlServer);

}  // namespace schema
