// The SQL Server engine against the TDS test server, which a SQL Server double answers.
#include <gtest/gtest.h>

#include "migration_fixture.h"
#include "models/qt_printers.h"
#include "services/migration/mapping_service.h"
#include "services/migration/mssql_engine.h"
#include "sql_server_double.h"
#include "support/db_support.h"
#include "tds_fixture.h"

namespace {

using Column = SqlServerDouble::Column;

// Each test gets its own double and its own TDS server in front of it, so tables, identity values
// and the request log start fresh. Tests look at both ends: what the engine returns and which
// statements reached the server.
class MssqlEngineTest : public MigrationTest {
protected:
    // The tables are created in the constructor body, before any test connects an engine. The
    // three flags of a column are nullable, identity and primary key, in that order.
    MssqlEngineTest() : server({}, db.handler()) {
        db.createTable("items", {{"id", "int", false, true, true},
                                 {"name", "nvarchar", true},
                                 {"price", "real", true}});
        // This table and dtproperties exist so that getTables has something to leave out; neither
        // may appear in its result.
        db.createTable("system_settings", {{"id", "int", false, true, true}});
        db.createTable("dtproperties", {{"id", "int"}});
        // A table without a key: its rows are inserted with no preceding delete, and its pages
        // have to be ordered by all columns.
        db.createTable("pairs", {{"a", "int"}, {"b", "nvarchar"}});
    }
    std::shared_ptr<MssqlEngine> engine() {
        tds::MssqlOptions options;
        // The server's own certificate file is added to the accepted roots, so the engine can
        // verify a connection to localhost.
        options.extraRootsFile = server.caFile();
        auto e = std::make_shared<MssqlEngine>("localhost", QString::number(server.port()),
                                               "velka_pos", "sa", "secret", options);
        e->connect();
        return e;
    }
    // The SQL texts the server received since `from`.
    QStringList sent(std::size_t from = 0) {
        // Pass a request count taken earlier as `from` to see only what was sent after that point.
        // Connecting adds nothing to the log, so index 0 is the first statement a test causes.
        QStringList out;
        const auto requests = server.requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            out << QString::fromStdU16String(requests[i].sql);
        }
        return out;
    }

    // Must stay declared before the server, whose handler holds a pointer to it. Members are
    // destroyed in reverse order, so the server goes first and cannot call into a destroyed
    // double.
    SqlServerDouble db;
    tdsfixture::TdsServer server;
};

TEST_F(MssqlEngineTest, CatalogueViewsGiveTablesAndColumns) {
    // The closing bracket, dot and space would each break a name pasted into SQL unquoted; the dot
    // would even read as a separator between schema and table.
    db.createTable("we]ird.t a", {{"id", "int", false, true, true}, {"v", "nvarchar"}});
    db.createTable("الأصناف", {{"id", "int", false, true, true}});
    auto e = engine();
    EXPECT_EQ(e->displayName(),
              QStringLiteral("SQL Server (localhost:%1/velka_pos)").arg(server.port()));
    EXPECT_EQ(e->getTables(), QStringList({"items", "pairs", "we]ird.t a", "الأصناف"}));
    EXPECT_EQ(e->getColumns("items"),
              QList<ColumnMetadata>({{"id", "int", true, false, true},
                                     {"name", "nvarchar", false, true, false},
                                     {"price", "real", false, true, false}}));
    EXPECT_EQ(e->getColumns("we]ird.t a").size(), 2);
    EXPECT_EQ(e->getColumns("الأصناف").size(), 1);
    // An unknown table gives an empty list and no error.
    EXPECT_TRUE(e->getColumns("missing").isEmpty());
    EXPECT_TRUE(e->getForeignKeys("items").isEmpty());
    const auto requests = server.requests();
    EXPECT_EQ(requests[0].kind, tdsfixture::Request::Kind::Batch);
    // The table name travels as a parameter and is quoted by the server, which is how "we]ird.t a"
    // resolves to one object.
    EXPECT_TRUE(QString::fromStdU16String(requests[1].sql)
                    .endsWith("WHERE c.object_id = OBJECT_ID(QUOTENAME(@table_name))"));
    EXPECT_EQ(requests[1].params.size(), 1u);
}

TEST_F(MssqlEngineTest, StatementsAsTheServerReceivesThem) {
    auto e = engine();
    const std::size_t start = server.requests().size();
    EXPECT_EQ(e->getRecordCount("items"), 0);
    // A record that brings its key gets that key back; the next one, without a key, receives 4
    // from the identity column, following the explicit 3.
    EXPECT_EQ(e->insertRecord("items", Row{{"id", 3}, {"name", "Drinks"}}), QVariant(3));
    const QVariant fresh = e->insertRecord("items", Row{{"name", "Snacks"}, {"price", 2.5}});
    EXPECT_EQ(fresh, QVariant(qint64(4)));
    EXPECT_EQ(fresh.typeId(), QMetaType::LongLong);
    // An empty record returns a null value and sends nothing, which is why the expected list has
    // no entry for it.
    EXPECT_EQ(e->insertRecord("items", Row{}), QVariant());
    // Only Snacks counts: Drinks was inserted without a price, and a comparison with NULL is not
    // true.
    EXPECT_EQ(e->getRecordCount("items", "price > 1"), 1);
    EXPECT_EQ(e->fetchRecords("items", {}, 250, 0).size(), 2);
    EXPECT_EQ(e->fetchRecords("items").size(), 2);
    EXPECT_TRUE(e->fetchRecords("pairs", "a = 1", 250, 0).isEmpty());
    // Nine statements for eight calls: the empty insert sends none, while the first keyed insert
    // into items and the first page of pairs each read the columns beforehand. A page is sorted by
    // the key, or by all columns where there is none, since OFFSET needs an ORDER BY; the unpaged
    // fetch has no order.
    const QStringList expected = {
        "SELECT COUNT(*) AS cnt FROM [items] ",
        sent(start + 1).front(),  // the columns, read once for the connection
        "SET IDENTITY_INSERT [items] ON;\nDELETE FROM [items] WHERE [id] = @del_p2;\nINSERT "
        "INTO [items] ([id], [name]) VALUES (@p0, @p1);\nSET IDENTITY_INSERT [items] OFF;",
        "INSERT INTO [items] ([name], [price]) VALUES (@p0, @p1);\nSELECT SCOPE_IDENTITY() AS "
        "[id];",
        "SELECT COUNT(*) AS cnt FROM [items] WHERE (price > 1)",
        "SELECT * FROM [items] \nORDER BY [id]\nOFFSET @offset ROWS\nFETCH NEXT @limit ROWS ONLY",
        "SELECT * FROM [items] ",
        sent(start + 7).front(),
        "SELECT * FROM [pairs] WHERE (a = 1)\nORDER BY [a], [b]\nOFFSET @offset ROWS\nFETCH "
        "NEXT @limit ROWS ONLY",
    };
    EXPECT_EQ(sent(start), expected);
    // Entry 1 was taken from the log itself and so compares equal to itself; this line checks what
    // it really contains.
    EXPECT_TRUE(expected[1].contains("FROM sys.columns c"));
    // Index 2 is the keyed insert, after the count and the column query. Its two values are @p0
    // and @p1, and the key for the delete follows as @del_p2.
    const auto insert = server.requests()[start + 2];
    ASSERT_EQ(insert.params.size(), 3u);
    EXPECT_EQ(insert.params[0].name, u"@p0");
    EXPECT_EQ(std::get<std::int64_t>(insert.params[0].value), 3);
    EXPECT_EQ(insert.params[2].name, u"@del_p2");
}

TEST_F(MssqlEngineTest, InsertsReplaceByKeyInOneRoundTripEach) {
    auto e = engine();
    e->insertRecord("items", Row{{"id", 3}, {"name", "Drinks"}});
    // Counted after the first insert, so the column query for items is already behind.
    const std::size_t before = server.requests().size();
    e->insertRecord("items", Row{{"id", 3}, {"name", "Tea"}});
    e->insertRecord("pairs", Row{{"a", 1}, {"b", "x"}});
    e->insertRecord("pairs", Row{{"a", 2}, {"b", "y"}});
    EXPECT_EQ(server.requests().size() - before, 4u);  // pairs' columns once, then one each
    // One row remains, since the batch deletes the row with the same key before it inserts.
    EXPECT_EQ(db.rows("SELECT id, name FROM items"), QList<QStringList>({{"3", "Tea"}}));
    // Without IDENTITY_INSERT the server refuses an identity value.
    tds::MssqlOptions options;
    options.extraRootsFile = server.caFile();
    // A bare connection bypasses the engine, which would wrap such an insert in SET
    // IDENTITY_INSERT.
    auto raw = tds::MssqlConnection::connect("localhost", server.port(), u"sa", u"secret",
                                             u"velka_pos", options);
    try {
        raw->execute(u"INSERT INTO [items] ([id], [name]) VALUES (@p0, @p1);",
                     {{u"p0", 9LL}, {u"p1", std::u16string(u"x")}});
        ADD_FAILURE() << "accepted";
    } catch (const tds::MssqlException& ex) {
        EXPECT_EQ(ex.number(), 544);
    }
}

TEST_F(MssqlEngineTest, TransactionsAndConnectionState) {
    // The port is plain text here: "abc" is accepted by the constructor and shown as given,
    // because nothing connects.
    MssqlEngine idle("localhost", "abc", "db", "sa", "");
    EXPECT_EQ(idle.displayName(), "SQL Server (localhost:abc/db)");
    EXPECT_EQ(appErrorOf([&] { idle.getTables(); }),
              "SQL Server is not connected. Call connect() first.");
    EXPECT_EQ(appErrorOf([&] {
                  idle.insertRecord("t", Row{{"a", 1}});
              }),
              "SQL Server is not connected. Call connect() first.");

    auto e = engine();
    // The exception has to pass through to the caller after the rollback, and neither insert may
    // survive it.
    EXPECT_THROW(e->executeInTransaction([&] {
        e->insertRecord("items", Row{{"name", "a"}});
        e->insertRecord("items", Row{{"name", "b"}});
        throw AppError("stop");
    }),
                 AppError);
    EXPECT_EQ(e->getRecordCount("items"), 0);
    EXPECT_TRUE(sent().contains("ROLLBACK TRANSACTION;"));
    // A server error leaves the engine usable.
    EXPECT_THROW(e->getRecordCount("items", "nonsense ="), tds::MssqlException);
    EXPECT_EQ(e->getRecordCount("items"), 0);
    e->disconnect();
    EXPECT_FALSE(e->isConnected());
    e->connect();
    // Two tables again, items and pairs; the data lives in the double and outlasts the connection.
    EXPECT_EQ(e->getTables().size(), 2);
}

// Ids 1 to 5 carry the names "0" to "4". After the first page (1, 2) row 1 is deleted, and the
// second page must still be 3 and 4, ending with name "3". Skipping two rows by offset would now
// start at 4 and lose row 3.
TEST_F(MssqlEngineTest, PagesContinueAfterTheLastKey) {
    auto e = engine();
    for (int i = 0; i < 5; ++i) e->insertRecord("items", Row{{"name", QString::number(i)}});
    const std::size_t start = server.requests().size();
    PageCursor cursor;
    EXPECT_EQ(e->fetchPage("items", {}, 2, cursor).size(), 2);
    db.rows("DELETE FROM items WHERE id = 1");
    EXPECT_EQ(e->fetchPage("items", {}, 2, cursor).back().value(u"name"), "3");
    EXPECT_EQ(e->fetchPage("items", {}, 2, cursor).size(), 1);
    // Entry 1 is the second page, the first one that has a last key to continue from.
    EXPECT_TRUE(sent(start)[1].contains("WHERE [id] > @after\nORDER BY [id]\nOFFSET 0 ROWS"));
}

TEST_F(MssqlEngineTest, AMalformedAnswerFailsTheCall) {
    auto e = engine();
    // Replaced only after the engine has connected, and only the count is spoilt; other requests
    // still go to the double.
    server.setHandler([&](const tdsfixture::Request& q, tdsfixture::Reply& r) {
        if (QString::fromStdU16String(q.sql).startsWith("SELECT COUNT")) {
            r.raw({0xEE, 0x05, 0x00});  // no such token
            return;
        }
        db.handle(q, r);
    });
    EXPECT_THROW(e->getRecordCount("items"), tds::MssqlError);
}

// A run of the preset mappings into the SQL Server schema, which declares no foreign keys:
// the schema's own references still remap every line.
TEST_F(MssqlEngineTest, PresetRunIntoTheStoreSchema) {
    // A separate double, because the fixture's own already holds an items table of a different
    // shape.
    SqlServerDouble store;
    tdsfixture::TdsServer storeServer({}, store.handler());
    store.createStoreSchema();
    const QString src = path("quillmark.db");
    execSql(src, fixtureText("quillmark_source.sql"));
    auto source = connectedSource(src);
    tds::MssqlOptions options;
    options.extraRootsFile = storeServer.caFile();
    auto target = std::make_shared<MssqlEngine>("localhost", QString::number(storeServer.port()),
                                                "velka_pos", "sa", "secret", options);
    target->connect();
    MigrationService service(source, target, MappingService::automap(*source, *target));
    // Attached before execute so that it sees the whole run.
    ProgressRecorder recorder(service);
    service.execute();
    // The error is dereferenced only when the assertion fails, that is, only when there is one.
    ASSERT_FALSE(recorder.last().error) << recorder.last().error->toStdString();
    EXPECT_EQ(recorder.last().completedTables, 9);
    EXPECT_EQ(store.rows("SELECT COUNT(*) FROM orders"), QList<QStringList>({{"4"}}));
    // Every line names a migrated order and item (or 0 for the product that is gone).
    EXPECT_EQ(store.rows("SELECT l.order_id, l.item_id, i.name FROM order_items l LEFT JOIN "
                         "items i ON i.id = l.item_id ORDER BY l.id"),
              QList<QStringList>({{"1", "1", "Rice 1kg"},
                                  {"1", "2", "Orange Juice"},
                                  {"2", "3", "Dates (loose)"},
                                  {"3", "4", "Gift Box"},
                                  {"4", "0", "null"}}));
    // No preset row targets app_config, so the table count above does not cover this row.
    EXPECT_EQ(store.rows("SELECT id, restaurant_name FROM app_config"),
              QList<QStringList>({{"1", "Corner Grocery"}}));
    EXPECT_EQ(store.rows("SELECT category_id FROM items WHERE name = 'Gift Box'"),
              QList<QStringList>({{"4"}}));  // the fallback category
}

}  // namespace
