#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>

#include "tds_fixture.h"

struct sqlite3;

// A stand-in for SQL Server behind the TDS test server: it answers the statements the
// migration's engine sends (catalogue views with OBJECT_ID and QUOTENAME, COUNT, SELECT with
// ORDER BY ... OFFSET ... FETCH, the insert batch with IDENTITY_INSERT and SCOPE_IDENTITY,
// transactions) from an in-memory SQLite database, and the application's own reads of its
// store (any other SELECT, its names and paging translated). Anything else is a syntax
// error.
class SqlServerDouble {
public:
    struct Column {
        QString name;
        QString type;  // SQL Server type name: int, real, nvarchar, ...
        bool nullable = true;
        bool identity = false;
        bool primaryKey = false;
        bool unique = false;
        bool max = false;  // nvarchar(max)
    };

    SqlServerDouble();
    ~SqlServerDouble();

    void createTable(const QString& name, const QList<Column>& columns);
    // The tables of this system's schema as the SQL Server start-up creates them: an
    // identity key, INT, REAL and NVARCHAR columns, no foreign keys.
    void createStoreSchema();
    // A query on the backing database, for checks (names in double quotes).
    QList<QStringList> rows(const QString& sql);

    void handle(const tdsfixture::Request& request, tdsfixture::Reply& reply);
    tdsfixture::Handler handler() {
        return [this](const tdsfixture::Request& q, tdsfixture::Reply& r) { handle(q, r); };
    }

private:
    struct Failure {
        int number;
        QString message;
    };
    void statement(const QString& sql, const std::vector<tdsfixture::Param>& params,
                   tdsfixture::Reply& reply, bool last);
    void select(const QString& sql, const std::vector<tdsfixture::Param>& params,
                const QString& table, tdsfixture::Reply& reply, bool last);
    // Any other query (the application's reads of its store): names and paging translated,
    // each column typed by its values, else by its declaration.
    void query(const QString& sql, const std::vector<tdsfixture::Param>& params,
               tdsfixture::Reply& reply, bool last);
    int run(const QString& sql, const std::vector<tdsfixture::Param>& params);
    QString resolveObject(const QString& text) const;

    std::mutex _mutex;
    sqlite3* _db = nullptr;
    QHash<QString, QList<Column>> _tables;  // lower-cased name -> columns
    QStringList _order;                     // table names in creation order
    QSet<QString> _identityInsert;          // lower-cased tables with IDENTITY_INSERT ON
    std::uint64_t _transaction = 0;
};
