/*
 * Turns column and foreign key descriptions into JSON and readable text, and supplies the default
 * paging for engines that do not override it. That paging is built on fetchRecords, with the
 * cursor carrying the offset from one call to the next.
 */
#include "db_engine.h"

namespace {

const char* flag(bool b) {
    return b ? "true" : "false";
}

}  // namespace

nlohmann::ordered_json ColumnMetadata::toJson() const {
    return nlohmann::ordered_json{{"name", name.toStdString()},
                                  {"type", type.toStdString()},
                                  {"isPrimaryKey", isPrimaryKey},
                                  {"isNullable", isNullable},
                                  {"isIdentity", isIdentity}};
}

QString ColumnMetadata::toString() const {
    // The arguments go into a single arg call, so a "%1" inside a column name is not taken for a
    // placeholder.
    return QStringLiteral(
               "ColumnMetadata(name: %1, type: %2, isPrimaryKey: %3, isNullable: %4, "
               "isIdentity: %5)")
        .arg(name, type, QLatin1String(flag(isPrimaryKey)), QLatin1String(flag(isNullable)),
             QLatin1String(flag(isIdentity)));
}

nlohmann::ordered_json ForeignKeyMetadata::toJson() const {
    return nlohmann::ordered_json{{"columnName", columnName.toStdString()},
                                  {"referencedTable", referencedTable.toStdString()},
                                  {"referencedColumn", referencedColumn.toStdString()}};
}

QString ForeignKeyMetadata::toString() const {
    return QStringLiteral(
               "ForeignKeyMetadata(columnName: %1, referencedTable: %2, referencedColumn: %3)")
        .arg(columnName, referencedTable, referencedColumn);
}

Rows DatabaseEngine::fetchPage(const QString& table, const QString& filter, int limit,
                               PageCursor& cursor) {
    Rows rows = fetchRecords(table, filter, limit, cursor.rowsRead);
    // Advances by the rows received, not by the limit: 200 read and a last page of 37 gives 237.
    // If the fetch throws, the cursor keeps its place and the page can be asked for again.
    cursor.rowsRead += rows.size();
    return rows;
}
