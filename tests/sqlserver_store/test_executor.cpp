// The executor over a real TDS byte stream: the text and parameters it sends, the rows it
// gives back, its errors, and its transactions on the SQLite-backed test server.
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

#include "sqlserver_fixture.h"
#include "store/sqlserver_executor.h"
#include "tds_fixture.h"

namespace {

using tdsfixture::ColumnSpec;
using tdsfixture::Reply;
using tdsfixture::Request;

std::shared_ptr<SqlServerSession> sessionTo(int port, const std::string& caFile) {
    tds::MssqlOptions options;
    // The test server's CA file is added as an extra root for checking its certificate.
    options.extraRootsFile = caFile;
    return std::make_shared<SqlServerSession>(
        tds::MssqlConnection::connect("127.0.0.1", port, u"sa", u"pw", u"velka_pos", options));
}

// A parameter as the server decoded it: "p1=7", "p2=null", "p3='x'".
std::string paramText(const tdsfixture::Param& p) {
    // Drops the first character of the name, the "@", so the name must not be empty.
    std::string name(p.name.begin() + 1, p.name.end());
    const auto& v = p.value;
    if (std::holds_alternative<std::monostate>(v)) return name + "=null";
    if (auto* i = std::get_if<std::int64_t>(&v)) return name + "=" + std::to_string(*i);
    // QString::number writes up to six significant digits and no trailing zeros, so 2.0 becomes
    // "2" and looks like an integer in the expected texts, while 10.5 stays "10.5".
    if (auto* d = std::get_if<double>(&v)) return name + "=" + QString::number(*d).toStdString();
    if (auto* b = std::get_if<bool>(&v)) return name + "=" + (*b ? "true" : "false");
    if (auto* s = std::get_if<std::u16string>(&v)) {
        return name + "='" + QString::fromStdU16String(*s).toStdString() + "'";
    }
    // A type not handled above shows as "?", so the comparison fails visibly.
    return name + "=?";
}

// A server that records what it gets and answers each request with `answer`.
class Recorder {
public:
    // The handler looks up _answer at each request instead of copying it, so answer() can change
    // the behaviour of a server that is already running.
    Recorder() : _server({}, [this](const Request& r, Reply& reply) { _answer(r, reply); }) {}
    SqlServerExecutorWrapper store() {
        // The connection is made on the first call and shared by wrappers handed out later.
        if (!_session) _session = sessionTo(_server.port(), _server.caFile());
        return SqlServerExecutorWrapper(_session);
    }
    // Call this between requests: whatever is set when a request arrives decides its reply.
    void answer(std::function<void(const Request&, Reply&)> a) { _answer = std::move(a); }
    std::vector<Request> requests() const { return _server.requests(); }
    // The last request: its text, then its parameters.
    std::string last() const {
        const auto all = _server.requests();
        // Without this check, back() would be called on an empty vector when a call sent nothing.
        if (all.empty()) return "(nothing sent)";
        std::string out = QString::fromStdU16String(all.back().sql).toStdString();
        for (const auto& p : all.back().params) out += " | " + paramText(p);
        return out;
    }

private:
    // The default reply is a result set with one integer column and no rows, enough for both reads
    // and writes whose result the test ignores. It is declared before _server so that it exists
    // when the server starts and outlives it on destruction.
    std::function<void(const Request&, Reply&)> _answer = [](const Request&, Reply& r) {
        r.columns({ColumnSpec::intN(u"id", 4)}).doneCount(0);
    };
    tdsfixture::TdsServer _server;
    // Declared last and so destroyed first: the Recorder lets go of its session before the server
    // goes away.
    std::shared_ptr<SqlServerSession> _session;
};

TEST(SqlServerExecutor, StatementsAsTheyAreSent) {
    Recorder server;
    SqlServerExecutorWrapper db = server.store();
    // `sent` is compared with Recorder::last(), so it holds the SQL text followed by " |
    // name=value" for each parameter.
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string sent;
    };
    // SQL Server accepts OFFSET and FETCH only after an ORDER BY, so a page without an order of
    // its own is sorted by [id]. Table and column names passed as names are put in brackets, with
    // "]" doubled. Conditions and orderBy are the caller's SQL and go out as written, apart from
    // each "?" becoming @p1, @p2 and so on.
    const std::vector<Case> cases = {
        {"first row", [&] { db.first("items", {.where = "id = ?", .args = {7}}); },
         "SELECT * FROM [items] WHERE id = @p1 ORDER BY [id] OFFSET 0 ROWS FETCH NEXT 1 ROWS "
         "ONLY | p1=7"},
        {"a page in the store's order", [&] { db.query("orders", {.limit = 20}); },
         "SELECT * FROM [orders] ORDER BY [id] OFFSET 0 ROWS FETCH NEXT 20 ROWS ONLY"},
        {"a page in the caller's order",
         [&] { db.query("orders", {.orderBy = "created_at DESC", .limit = 20, .offset = 40}); },
         "SELECT * FROM [orders] ORDER BY created_at DESC OFFSET 40 ROWS FETCH NEXT 20 ROWS ONLY"},
        {"an offset alone skips as SQLite does", [&] { db.query("orders", {.offset = 40}); },
         "SELECT * FROM [orders] ORDER BY [id] OFFSET 40 ROWS"},
        {"chosen columns",
         [&] {
             // With neither limit nor offset there is no need for an ORDER BY, so none is added.
             db.query("items", {.columns = {"id", "name"}});
         },
         "SELECT [id], [name] FROM [items]"},
        {"a name with a bracket", [&] { db.query("we]ird"); }, "SELECT * FROM [we]]ird]"},
        {"update",
         [&] {
             db.update("accounts", Row{{"balance", 10.5}}, "id = ?", {3});
         },
         "UPDATE [accounts] SET [balance] = @p1 WHERE id = @p2 | p1=10.5 | p2=3"},
        {"update numbers its condition after its values",
         [&] {
             // The two new values take @p1 and @p2 in the order of the Row, so the numbering of
             // the condition's markers has to start at @p3.
             db.update("items", Row{{"stock", 1.5}, {"cost", 2.0}}, "id = ? AND unit = ?",
                       {4, "Kg"});
         },
         "UPDATE [items] SET [stock] = @p1, [cost] = @p2 WHERE id = @p3 AND unit = @p4 | "
         "p1=1.5 | p2=2 | p3=4 | p4='Kg'"},
        {"delete", [&] { db.remove("items", "id = ?", {5}); },
         "DELETE FROM [items] WHERE id = @p1 | p1=5"},
        {"insert reads its identity in the same request",
         [&] {
             // SCOPE_IDENTITY() sees only inserts of its own scope, so it has to travel with the
             // INSERT. Sent as a separate request it could not be relied on to return this row's
             // id.
             db.insert("users", Row{{"username", "Amal"}, {"pin", "1234"}});
         },
         "INSERT INTO [users] ([username], [pin]) VALUES (@p1, @p2); SELECT SCOPE_IDENTITY() AS "
         "id; | p1='Amal' | p2='1234'"},
        {"a marker without its argument is null",
         [&] { db.rawQuery("SELECT * FROM orders WHERE id = ?"); },
         "SELECT * FROM orders WHERE id = @p1 | p1=null"},
        {"three markers, two arguments",
         [&] {
             // The number of markers decides how many parameters are sent; the third has no
             // argument and goes out as null.
             db.rawQuery("SELECT ? AS a, ? AS b, ? AS c", {1, 2});
         },
         "SELECT @p1 AS a, @p2 AS b, @p3 AS c | p1=1 | p2=2 | p3=null"},
        {"two markers, three arguments",
         [&] {
             // The surplus argument 3 is dropped without an error.
             db.rawQuery("SELECT ? AS a, ? AS b", {1, 2, 3});
         },
         "SELECT @p1 AS a, @p2 AS b | p1=1 | p2=2"},
        {"blank text is sent empty, other text as it is",
         [&] {
             // Three spaces become empty text, but the spaces around "b" stay: only text that is
             // blank throughout is changed.
             db.rawQuery("SELECT ? AS a, ? AS b", {"   ", " b "});
         },
         "SELECT @p1 AS a, @p2 AS b | p1='' | p2=' b '"},
        {"flags and nulls",
         [&] {
             // A bool arrives as a bool and not as 1, and an invalid QVariant arrives as null.
             db.rawUpdate("UPDATE t SET a = ?, b = ?", {true, QVariant()});
         },
         "UPDATE t SET a = @p1, b = @p2 | p1=true | p2=null"},
        {"a '?' inside a literal or a comment is no marker",
         [&] { db.rawQuery("SELECT 'a?b' AS x /* ? */ WHERE id = ? -- ?\n", {9}); },
         "SELECT 'a?b' AS x /* ? */ WHERE id = @p1 -- ?\n | p1=9"},
        {"@params = NULL is dropped without arguments",
         [&] { db.execute("EXEC job @a = 1, @Params  =  null"); }, "EXEC job @a = 1"},
        {"and kept with one", [&] { db.execute("EXEC job @a = ?, @params = NULL", {1}); },
         "EXEC job @a = @p1, @params = NULL | p1=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up in the server, and last() looks only at the newest, so the comparison
        // must follow its call directly.
        c.call();
        EXPECT_EQ(server.last(), c.sent);
    }

    // An empty row, a limit of 0: nothing is sent.
    const std::size_t sent = server.requests().size();
    EXPECT_EQ(db.insert("users", Row{}), 0);
    EXPECT_EQ(db.update("users", Row{}, "id = ?", {1}), 0);
    EXPECT_TRUE(db.query("users", {.limit = 0}).isEmpty());
    EXPECT_EQ(server.requests().size(), sent);
}

TEST(SqlServerExecutor, RowsKeepTheFirstOfTwoSameNamedColumns) {
    Recorder server;
    SqlServerExecutorWrapper db = server.store();
    // The third column, "ID", differs from the first only in case and carries 99 and 98, so a
    // mix-up of the two would show in the values.
    server.answer([](const Request&, Reply& r) {
        r.columns({ColumnSpec::intN(u"id", 4), ColumnSpec::nvarchar(u"name"),
                   ColumnSpec::intN(u"ID", 4), ColumnSpec::floatN(u"price", 8)})
            .row({std::int64_t{7}, std::u16string(u"شاي"), std::int64_t{99}, 2.5})
            .row({std::int64_t{8}, std::monostate{}, std::int64_t{98}, std::monostate{}})
            .doneCount(2);
    });
    const Rows rows = db.rawQuery("SELECT i.*, c.id FROM items i JOIN categories c ON 1 = 1");
    ASSERT_EQ(rows.size(), 2);
    // The later duplicate is left out altogether, and price after it keeps its own value.
    EXPECT_EQ(rows[0].names(), (QStringList{"id", "name", "price"}));
    EXPECT_EQ(rows[0].value(u"id").toLongLong(), 7);
    EXPECT_EQ(rows[0].value(u"name").toString(), QString::fromUtf8("شاي"));
    EXPECT_EQ(rows[0].value(u"price").toDouble(), 2.5);
    EXPECT_TRUE(rows[1].value(u"name").isNull());

    // The identity comes back as numeric(38,0); none at all is 0.
    server.answer([](const Request&, Reply& r) {
        // The reply closes the INSERT with one row and then brings the identity as a second
        // result, so the executor must read on past the first done to reach 42.
        r.done(0x11, 1)
            .columns({ColumnSpec::decimal(u"id", 38, 0)})
            .row({std::int64_t{42}})
            .doneCount(1);
    });
    EXPECT_EQ(db.insert("users", Row{{"username", "x"}}), 42);
    // No result set follows this time, so there is no identity to read.
    server.answer([](const Request&, Reply& r) { r.doneCount(1); });
    EXPECT_EQ(db.insert("users", Row{{"username", "y"}}), 0);
}

TEST(SqlServerExecutor, ServerAndClientFailuresAreStoreErrors) {
    Recorder server;
    SqlServerExecutorWrapper db = server.store();
    server.answer([](const Request&, Reply& r) {
        r.error(2627, u"Violation of UNIQUE KEY constraint").done(0x02, 0);
    });
    // Written as try and catch because the code and the message are both checked; ADD_FAILURE
    // covers the case in which nothing is thrown.
    try {
        db.insert("users", Row{{"username", "x"}});
        ADD_FAILURE() << "no error";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), 2627);
        EXPECT_EQ(e.message(), "Violation of UNIQUE KEY constraint");
    }
    // The answer was read to its end: the connection goes on.
    server.answer([](const Request&, Reply& r) { r.doneCount(3); });
    // The count in the reply's done is what rawUpdate returns.
    EXPECT_EQ(db.rawUpdate("UPDATE t SET a = 1"), 3);

    // The server now drops the connection instead of answering. The call that meets this fails
    // with a StoreError and leaves the store closed, and the next call is refused with a message
    // of its own.
    server.answer([](const Request&, Reply& r) { r.closeAfter(0); });
    EXPECT_THROW(db.execute("SELECT 1"), StoreError);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(appErrorOf([&] { db.execute("SELECT 1"); }), "Connection is not open");
    EXPECT_THROW(db.close(), StoreError);  // the connection is DatabaseHelper's
}

// ---- On the SQLite-backed server -------------------------------------------------------------

class ExecutorOnServer : public SqlServerTest {
protected:
    ExecutorOnServer() {
        // The server must be pointed at the empty file before the connection below is made,
        // because only later connections see the change.
        useEmptyDatabase();
        db = std::make_shared<SqlServerExecutorWrapper>(
            sessionTo(server().port(), server().caFile()));
        // The limit of 20 characters is used by the rollback test below to provoke a server error.
        db->execute(
            "CREATE TABLE [notes] ([id] INT IDENTITY(1,1) PRIMARY KEY, "
            "[text] NVARCHAR(20) NOT NULL)");
    }
    QStringList texts() {
        QStringList out;
        for (const Row& r : db->query("notes")) out << r.value(u"text").toString();
        return out;
    }
    // Reads 0 when no transaction is open on this connection, which shows that none was left
    // behind.
    int tranCount() { return db->rawQuery("SELECT @@TRANCOUNT AS n").front().value(u"n").toInt(); }

    // A member of the derived class, so it is destroyed before the base destructor runs and waits
    // for the server to become idle.
    std::shared_ptr<SqlServerExecutorWrapper> db;
};

TEST_F(ExecutorOnServer, ATransactionCommitsWholeOrNotAtAll) {
    // transaction returns what the callback returns, here the identity of the second row.
    EXPECT_EQ(db->transaction([&](Store& tx) {
        tx.insert("notes", Row{{"text", "a"}});
        return tx.insert("notes", Row{{"text", "b"}});
    }),
              2);
    EXPECT_EQ(texts(), (QStringList{"a", "b"}));

    // The exception thrown inside must reach the caller unchanged after both inserts have been
    // undone.
    EXPECT_EQ(appErrorOf([&] {
                  db->transaction([&](Store& tx) {
                      tx.insert("notes", Row{{"text", "c"}});
                      tx.insert("notes", Row{{"text", "d"}});
                      throw AppError("stop");
                  });
              }),
              "stop");
    EXPECT_EQ(texts(), (QStringList{"a", "b"}));
    EXPECT_EQ(tranCount(), 0);

    // A server error inside rolls back too, and is the caller's error.
    const QString tooLong = QString(21, u'x');
    EXPECT_THROW(db->transaction([&](Store& tx) {
        tx.insert("notes", Row{{"text", "e"}});
        tx.insert("notes", Row{{"text", tooLong}});
    }),
                 StoreError);
    EXPECT_EQ(texts(), (QStringList{"a", "b"}));
}

TEST_F(ExecutorOnServer, NestedTransactionsAreSavepoints) {
    db->transaction([&](Store& tx) {
        tx.insert("notes", Row{{"text", "outer"}});
        EXPECT_THROW(tx.transaction([&](Store& inner) {
            inner.insert("notes", Row{{"text", "inner"}});
            // A savepoint leaves @@TRANCOUNT at 1, whereas a second BEGIN TRANSACTION would raise
            // it to 2.
            EXPECT_EQ(inner.rawQuery("SELECT @@TRANCOUNT AS n").front().value(u"n").toInt(), 1);
            throw AppError("inner fails");
        }),
                     AppError);
        // The outer transaction is still there and goes on.
        tx.insert("notes", Row{{"text", "after"}});
        // An inner transaction that succeeds keeps its row, which becomes permanent with the outer
        // commit.
        tx.transaction([&](Store& inner) { inner.insert("notes", Row{{"text", "kept"}}); });
    });
    EXPECT_EQ(texts(), (QStringList{"outer", "after", "kept"}));
    EXPECT_EQ(tranCount(), 0);
}

TEST_F(ExecutorOnServer, OtherThreadsWaitForATransactionInsteadOfJoiningIt) {
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    // Declared outside the callback, because the exception leaves the callback while the thread is
    // still running and it has to be joined afterwards.
    std::thread other;
    EXPECT_THROW(db->transaction([&](Store& tx) {
        tx.insert("notes", Row{{"text", "undone"}});
        other = std::thread([&] {
            // Shows only that the thread has started; the insert after it may not have reached the
            // store yet.
            inside = true;
            // Sent while the transaction runs: it waits and runs on its own afterwards.
            db->insert("notes", Row{{"text", "own"}});
        });
        while (!inside) QThread::yieldCurrentThread();
        // Nothing can signal that the other thread did not get in: give it the chance.
        QThread::msleep(50);
        // The rollback tells the two cases apart: had the other thread's insert joined this
        // transaction, "own" would vanish together with "undone".
        throw AppError("undo");
    }),
                 AppError);
    // Joined before reading, so that the other thread's insert has finished.
    other.join();
    EXPECT_EQ(texts(), (QStringList{"own"}));
}

}  // namespace
