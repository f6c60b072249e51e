// SQL Server mode: the connection settings, the connect, and the schema on the server.
#include <QDebug>
#include <QHash>
#include <QSet>

#include "database_helper.h"
#include "database_helper_detail.h"
#include "mssql.h"
#include "schema.h"
#include "store/sqlserver_executor.h"

using nlohmann::ordered_json;

namespace {

// Zero stands for "not set": connectTo then keeps the timeout that the options bring along. A
// change affects connections opened afterwards, not those already open.
std::chrono::milliseconds g_connectTimeout{0};
std::chrono::milliseconds g_queryTimeout{0};

// A member of the section in its text form; `fallback` when absent or null.
QString textOf(const ordered_json& section, const char* key, const QString& fallback) {
    // An empty string is a value and is returned as such; the fallback does not replace it.
    const auto it = section.find(key);
    if (it == section.end() || it->is_null()) return fallback;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // Other JSON values come back as they are written, so a password given as the number 12345 is
    // read as "12345" instead of failing.
    return QString::fromStdString(it->dump());
}

// The value of the first of `keys` present in `pieces` (even when empty).
std::optional<QString> firstOf(const QList<std::pair<QString, QString>>& pieces,
                               std::initializer_list<const char*> keys) {
    // The order of `keys` decides, not the order in the text: for "address=a;server=b" a search
    // that lists server first yields b. The keys must be in lower case, as _parseConnectionString
    // stores them so.
    for (const char* key : keys) {
        for (const auto& [k, v] : pieces) {
            if (k == QLatin1String(key)) return v;
        }
    }
    return std::nullopt;
}

// A port written as a whole number, or nothing.
std::optional<int> portOf(const QString& text) {
    bool ok = false;
    const QString t = text.trimmed();
    const int port = t.toInt(&ok);
    // toInt also takes a sign, which this test rules out: " 1433 " gives 1433 after trimming,
    // while "+1433", "0", "70000" and an empty text give nothing.
    const bool digits = !t.isEmpty() && std::all_of(t.begin(), t.end(),
                                                    [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!ok || !digits || port < 1 || port > 65535) return std::nullopt;
    return port;
}

}  // namespace

// Keys are trimmed and put in lower case, so "Server=a;SERVER=b" yields one piece, server with b:
// a repeated key keeps its place and takes the last value. Every semicolon ends a piece, and
// quotation marks are ordinary characters of a value.
QList<std::pair<QString, QString>> DatabaseHelper::_parseConnectionString(const QString& text) {
    QList<std::pair<QString, QString>> pieces;
    for (const QString& piece : text.split(u';')) {
        // Only the first equals sign divides, so "pwd=a=b" keeps "a=b" as its value. A piece
        // without one is passed over, which covers the empty piece after a closing semicolon.
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = piece.left(eq).trimmed().toLower();
        const QString value = piece.mid(eq + 1).trimmed();
        auto it = std::find_if(pieces.begin(), pieces.end(),
                               [&](const auto& p) { return p.first == key; });
        if (it != pieces.end()) {
            it->second = value;
        } else {
            pieces.append({key, value});
        }
    }
    return pieces;
}

// Settings come from three layers: the defaults of SqlServerSettings, then the members of the
// section, then the connection string, which wins wherever it names a value. The server name is
// taken apart last, because either source may write it with an instance or a port.
SqlServerSettings DatabaseHelper::_sqlServerSettings(const ordered_json& config) {
    const auto sectionIt = config.is_object() ? config.find("sql_server") : config.end();
    if (sectionIt == config.end() || !sectionIt->is_object()) {
        throw AppError(QStringLiteral("SQL Server configuration is missing!"));
    }
    const ordered_json& section = *sectionIt;
    SqlServerSettings s;
    QString host = textOf(section, "host", s.host);
    s.user = textOf(section, "user", s.user);
    s.password = textOf(section, "password", s.password);
    s.database = textOf(section, "database", s.database);
    const QString connectionString = textOf(section, "connection_string", QString());

    if (!connectionString.isEmpty()) {
        const auto pieces = _parseConnectionString(connectionString);
        if (const auto server =
                firstOf(pieces, {"server", "data source", "address", "addr", "network address"})) {
            host = *server;
            // "SRV\SHOP,1444" becomes the host "SRV\SHOP" with port 1444, and the backslash step
            // below then takes SHOP off as the instance. For "db1,abc" the port falls back to 1433
            // and portGiven stays false, which later decides on the hint in connectTo.
            if (host.contains(u',')) {
                const QStringList parts = host.split(u',');
                host = parts[0].trimmed();
                const auto port = portOf(parts[1]);
                s.port = port.value_or(1433);
                s.portGiven = port.has_value();
            }
        }
        // Read after the server entry, so a separate port entry overrides one written behind the
        // comma, also when it cannot be read and 1433 takes its place.
        if (const auto port = firstOf(pieces, {"port"})) {
            s.port = portOf(*port).value_or(1433);
            s.portGiven = portOf(*port).has_value();
        }
        // For these three, a key that is present counts even with an empty value: "database="
        // replaces the section's database with an empty name, whereas leaving the key out keeps
        // it.
        s.database = firstOf(pieces, {"database", "initial catalog"}).value_or(s.database);
        s.user = firstOf(pieces, {"user id", "uid", "user", "username"}).value_or(s.user);
        s.password = firstOf(pieces, {"password", "pwd"}).value_or(s.password);
        s.trustServerCertificate = tds::trustServerCertificateIn(connectionString.toStdString());
    }

    if (host.contains(u'\\')) {
        const QStringList parts = host.split(u'\\');
        host = parts[0].trimmed();
        const QString second = parts[1].trimmed();
        // Reached with a comma when the name comes from the section's host, which has not been
        // split yet: "SRV\SHOP,1444" gives host SRV, port 1444 and instance SHOP. From a
        // connection string the port has already been cut off.
        if (second.contains(u',')) {
            if (const auto port = portOf(second.mid(second.indexOf(u',') + 1))) {
                s.port = *port;
                s.portGiven = true;
            }
        }
        // "host\\INSTANCE" (a backslash written twice) names the same instance.
        for (qsizetype i = 1; i < parts.size() && s.instance.isEmpty(); ++i) {
            // The part from the comma on belongs to the port and is left out. With a doubled
            // backslash the first part after the host is empty, and the loop goes on to the next.
            s.instance = parts[i].section(u',', 0, 0).trimmed();
        }
    } else if (host.contains(u',')) {
        const QString rest = host.mid(host.indexOf(u',') + 1);
        host = host.left(host.indexOf(u',')).trimmed();
        // The host loses what follows the comma in any case; if that is no valid port, port and
        // portGiven keep the values they had.
        if (const auto port = portOf(rest)) {
            s.port = *port;
            s.portGiven = true;
        }
    }
    s.host = host;
    return s;
}

void DatabaseHelper::setSqlServerTimeoutsForTesting(std::chrono::milliseconds connect,
                                                    std::chrono::milliseconds query) {
    g_connectTimeout = connect;
    g_queryTimeout = query;
}

namespace {

// Common path of both kinds of connection: read the settings, connect, and on request bring the
// schema up to date before the session is handed out. Failures to connect become a StoreError;
// missing configuration is an AppError.
std::shared_ptr<SqlServerSession> connectTo(std::optional<std::chrono::milliseconds> queryTimeout,
                                            bool prepareSchema) {
    const auto config = DatabaseHelper::dbConfig();
    if (!config) throw AppError(QStringLiteral("SQL Server configuration is missing!"));
    const SqlServerSettings s = DatabaseHelper::_sqlServerSettings(*config);

    tds::MssqlOptions options;
    options.trustServerCertificate = s.trustServerCertificate;
    options.log = [](const std::string& line) {
        qWarning().noquote() << "SQL Server: " + QString::fromStdString(line);
    };
    if (g_connectTimeout.count() > 0) options.connectTimeout = g_connectTimeout;
    if (g_queryTimeout.count() > 0) options.queryTimeout = g_queryTimeout;
    // Last of the three sources and therefore the strongest: a timeout passed by the caller
    // overrides the one set for tests, which overrides the options' own.
    if (queryTimeout) options.queryTimeout = *queryTimeout;

    std::unique_ptr<tds::MssqlConnection> connection;
    try {
        connection = tds::MssqlConnection::connect(
            s.host.toStdString(), s.port, s.user.toStdU16String(), s.password.toStdU16String(),
            s.database.toStdU16String(), options);
    } catch (const tds::MssqlException& e) {
        // The server answered: a refused login or an unknown database.
        throw StoreError(QString::fromStdU16String(e.message()), static_cast<int>(e.number()));
    } catch (const tds::MssqlError& e) {
        QString message = QString::fromUtf8(e.what());
        // An instance without a port is the likely reason for not getting through, since the
        // connection uses host and port alone. For "SRV\SHOP" the message then ends with the
        // advice to write "SRV\SHOP,port". With a port given, the hint would mislead and is left
        // out.
        if (!s.instance.isEmpty() && !s.portGiven) {
            message += QStringLiteral(
                           ". The instance %1 is not looked up by its name: the connection went "
                           "to port %2 of %3. Give the instance's port in the server setting, "
                           "as in \"%3\\%1,port\".")
                           .arg(s.instance)
                           .arg(s.port)
                           .arg(s.host);
        }
        throw StoreError(message);
    }
    auto session = std::make_shared<SqlServerSession>(std::move(connection));
    // Connections for reads end here, with the tables taken as they are.
    if (!prepareSchema) return session;
    try {
        SqlServerExecutorWrapper db(session);
        DatabaseHelper::_createSqlServerDB(db);
    } catch (...) {
        // The next access connects again and repeats the steps.
        session->close();
        throw;
    }
    return session;
}

}  // namespace

// Runs the schema check on each connect, so whoever gets this session can expect the tables and
// the settings row to be there.
std::shared_ptr<SqlServerSession> database_helper_detail::connectSqlServer() {
    return connectTo(std::nullopt, true);
}

// Neither creates nor checks tables; it counts on a session from connectSqlServer having done so
// for this database. The given timeout applies to this connection alone.
std::shared_ptr<SqlServerSession> database_helper_detail::connectSqlServerForReads(
    std::chrono::milliseconds queryTimeout) {
    return connectTo(queryTimeout, false);
}

// ---- Schema --------------------------------------------------------------------------------

namespace {

// Lengths of text columns on SQL Server, by column name (-1: NVARCHAR(max)); a text column
// not listed is NVARCHAR(max).
int textLength(const QString& table, const QString& column) {
    // Looked up by column name only, so columns of the same name share one length across tables,
    // apart from the exception below. SQL Server cannot index an NVARCHAR(max) column as a key, so
    // a text column declared UNIQUE needs an entry here. A changed length reaches newly created
    // tables and columns; _createSqlServerTables does not alter existing ones for it.
    static const QHash<QString, int> lengths = {
        {"addon_name", 200},
        {"address", 500},
        {"backup_directory", 500},
        {"bank_ref", 200},
        {"barcode", 200},
        {"barcode_printer_address", 500},
        {"closed_at", 100},
        {"code", 100},
        {"color", 50},
        {"created_at", 100},
        {"customer_address", 500},
        {"customer_group", 100},
        {"customer_name", 200},
        {"customer_phone", 100},
        {"customer_trn", 50},
        {"discount_type", 50},
        {"email", 200},
        {"end_date", 100},
        {"end_time", 100},
        {"icon", 100},
        {"item_name", 200},
        {"kot_printer_address", 500},
        {"language", 10},
        {"name", 200},
        {"order_type", 100},
        {"payment_method", 100},
        {"phone", 100},
        {"pin", 100},
        {"promo_type", 100},
        {"receipt_printer_address", 500},
        {"reference_type", 100},
        {"restaurant_address", 500},
        {"restaurant_name", 500},
        {"restaurant_phone", 100},
        {"role", 100},
        {"rule_type", 100},
        {"sku", 100},
        {"start_date", 100},
        {"start_time", 100},
        {"status", 100},
        {"super_admin_pin", 100},
        {"supplier_name", 200},
        {"table_number", 100},
        {"title", 200},
        {"trn", 50},
        {"type", 100},
        {"unit", 50},
        {"updated_at", 100},
        {"username", 100},
        {"vat_type", 100},
        {"voucher_code", 100},
    };
    if (table == u"shifts" && column == u"username") return 200;
    return lengths.value(column, -1);
}

// The column's definition on SQL Server, from its local one: INT for integers and flags,
// FLOAT (8 bytes, as SQLite's REAL) for amounts and quantities, NVARCHAR for texts; the
// rest (NOT NULL, DEFAULT, UNIQUE) as it stands. No foreign keys.
QString definitionOf(const QString& table, const schema::Column& c) {
    // Works by exchanging the leading type word and keeping the remainder: "REAL NOT NULL DEFAULT
    // 0" becomes "FLOAT NOT NULL DEFAULT 0". The key column is compared first and as a whole,
    // because it begins with INTEGER too and would otherwise turn into a plain INT with a
    // remainder the server does not understand.
    const QString def = c.definition;
    if (def == u"INTEGER PRIMARY KEY AUTOINCREMENT") {
        return QStringLiteral("INT IDENTITY(1,1) PRIMARY KEY");
    }
    // A picture's text; never NULL on the server.
    if (table == u"app_config" && c.name == u"restaurant_logo")
        return QStringLiteral("NVARCHAR(max) NOT NULL DEFAULT ''");
    // Cuts off as many characters as the type word has, so the blank before NOT NULL or DEFAULT
    // stays and the new type can be put directly in front.
    auto rest = [&](const char* type) { return def.mid(qsizetype(qstrlen(type))); };
    // Weighed goods sell fractional quantities, which the local INTEGER column keeps.
    if (table == u"order_items" && c.name == u"quantity")
        return QStringLiteral("FLOAT") + rest("INTEGER");
    if (def.startsWith(u"INTEGER")) return QStringLiteral("INT") + rest("INTEGER");
    if (def.startsWith(u"REAL")) return QStringLiteral("FLOAT") + rest("REAL");
    if (def.startsWith(u"TEXT")) {
        const int n = textLength(table, c.name);
        return (n < 0 ? QStringLiteral("NVARCHAR(max)") : QStringLiteral("NVARCHAR(%1)").arg(n)) +
               rest("TEXT");
    }
    // Stops at a local type that has no counterpart here, so a new kind of column in the schema is
    // noticed when its table is created or extended.
    throw AppError(QStringLiteral("No SQL Server type for %1.%2 (%3)").arg(table, c.name, def));
}

QString bracket(const QString& name) {
    return SqlServerExecutorWrapper::bracket(name);
}

// What the database says of one of its columns.
struct ServerColumn {
    QString type;  // DATA_TYPE, lower case: "int", "float", "nvarchar"
    bool nullable = true;
    int maxLength = 0;  // CHARACTER_MAXIMUM_LENGTH: -1 for (max), 0 when not a text
    bool hasDefault = false;
};

using Catalogue = QHash<QString, QHash<QString, ServerColumn>>;

// The tables and columns the database holds, by lower-case name: one read for all of them.
Catalogue catalogueOf(Store& db) {
    // Both names become lower-case keys, while the callers look up the schema's names unchanged.
    // Table and column names in the schema therefore have to be lower case, or they would count as
    // missing on every connect.
    Catalogue have;
    const Rows rows = db.rawQuery(QStringLiteral(
        "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
        "COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS"));
    for (const Row& r : rows) {
        ServerColumn c;
        c.type = r.valueAt(2).toString().toLower();
        c.nullable = r.valueAt(3).toString().compare(u"NO", Qt::CaseInsensitive) != 0;
        c.maxLength = r.valueAt(4).isNull() ? 0 : r.valueAt(4).toInt();
        c.hasDefault = !r.valueAt(5).isNull();
        // The first column of a table creates its entry, so a table in the catalogue has at least
        // one column.
        have[r.valueAt(0).toString().toLower()].insert(r.valueAt(1).toString().toLower(), c);
    }
    return have;
}

bool isWholeNumberType(const QString& type) {
    return type == u"int" || type == u"bigint" || type == u"smallint" || type == u"tinyint";
}

// Columns that older databases hold in a shape the store cannot use as it stands.
// order_items.quantity as an integer keeps a weighed 0.75 as 0.
bool quantityNeedsWidening(const Catalogue& have) {
    const auto t = have.constFind(QStringLiteral("order_items"));
    // An absent table or column needs no widening, since definitionOf creates it as FLOAT from the
    // start.
    if (t == have.constEnd()) return false;
    const auto c = t->constFind(QStringLiteral("quantity"));
    return c != t->constEnd() && isWholeNumberType(c->type);
}

// app_config.restaurant_logo nullable, short or without its default ''.
bool logoNeedsUpgrade(const Catalogue& have) {
    const auto t = have.constFind(QStringLiteral("app_config"));
    if (t == have.constEnd()) return false;
    const auto c = t->constFind(QStringLiteral("restaurant_logo"));
    // One deviation is enough: NVARCHAR(500) NOT NULL with a default still counts, because its
    // length is 500 and not -1. An absent column does not count; it is added in the right shape.
    return c != t->constEnd() && (c->nullable || c->maxLength != -1 || !c->hasDefault);
}

// Decides whether _createSqlServerDB writes to the schema at all. Additional tables and columns do
// not matter, nor do types beyond the two special cases. If the server refuses the logo change,
// this stays false and the change is tried again at the next connect.
bool completeIn(const Catalogue& have) {
    for (const schema::Table& t : schema::tables()) {
        const auto it = have.constFind(t.name);
        if (it == have.constEnd()) return false;
        for (const schema::Column& c : t.columns) {
            if (!it->contains(c.name)) return false;
        }
    }
    return !quantityNeedsWidening(have) && !logoNeedsUpgrade(have);
}

}  // namespace

// Contains no test for an existing table; _createSqlServerTables consults the catalogue first.
QString DatabaseHelper::_sqlServerCreateStatement(const QString& table) {
    const schema::Table& t = schema::table(table);
    QStringList columns;
    for (const schema::Column& c : t.columns) {
        columns << bracket(c.name) + u' ' + definitionOf(t.name, c);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(bracket(t.name), columns.join(QStringLiteral(", ")));
}

QStringList DatabaseHelper::_createSqlServerTables(Store& db) {
    // Read once, before any change, so the two shape checks at the end judge the database as it
    // was found. Tables created in the loop are not in it and need no correction.
    const auto have = catalogueOf(db);
    QStringList created;
    for (const schema::Table& t : schema::tables()) {
        const auto it = have.constFind(t.name);
        if (it == have.constEnd()) {
            db.execute(_sqlServerCreateStatement(t.name));
            // Only tables made in this run are reported, not those that merely gained columns,
            // because the caller fills the reported ones with starting rows.
            created << t.name;
            continue;
        }
        // An older database: every column it lacks, with its default also in the rows it has
        // (without WITH VALUES the server leaves a nullable column NULL there).
        for (const schema::Column& c : t.columns) {
            if (it->contains(c.name)) continue;
            const QString definition = definitionOf(t.name, c);
            // SQL Server adds a NOT NULL column to a table with rows only if it has a default, so
            // a column added to the schema later needs one. For example "FLOAT DEFAULT 0" contains
            // " DEFAULT " and gets WITH VALUES, which puts 0 into the existing rows.
            db.execute(QStringLiteral("ALTER TABLE %1 ADD %2 %3%4")
                           .arg(bracket(t.name), bracket(c.name), definition,
                                definition.contains(u" DEFAULT ") ? QStringLiteral(" WITH VALUES")
                                                                  : QString()));
        }
    }
    if (quantityNeedsWidening(have)) {
        // The type only: a column that allows NULL keeps allowing it.
        const bool nullable =
            have[QStringLiteral("order_items")][QStringLiteral("quantity")].nullable;
        // NULL or NOT NULL is written out because ALTER COLUMN does not carry over the column's
        // present setting when it is left unsaid.
        db.execute(QStringLiteral("ALTER TABLE [order_items] ALTER COLUMN [quantity] FLOAT %1")
                       .arg(nullable ? QStringLiteral("NULL") : QStringLiteral("NOT NULL")));
    }
    if (logoNeedsUpgrade(have)) {
        const ServerColumn logo =
            have[QStringLiteral("app_config")][QStringLiteral("restaurant_logo")];
        // A logo is no reason to keep the shop from selling: a server that refuses the change
        // keeps the column as it was, and a NULL logo reads as none.
        try {
            db.transaction([&](Store& tx) {
                // Must come first: the server refuses NOT NULL as long as a row still holds NULL.
                tx.execute(
                    QStringLiteral("UPDATE [app_config] SET [restaurant_logo] = '' WHERE "
                                   "[restaurant_logo] IS NULL"));
                if (logo.nullable || logo.maxLength != -1) {
                    tx.execute(QStringLiteral(
                        "ALTER TABLE [app_config] ALTER COLUMN [restaurant_logo] NVARCHAR(max) NOT "
                        "NULL"));
                }
                // Tested on its own, since a column may lack just the default, and SQL Server
                // refuses a second default on a column that has one.
                if (!logo.hasDefault) {
                    tx.execute(QStringLiteral(
                        "ALTER TABLE [app_config] ADD DEFAULT '' FOR [restaurant_logo]"));
                }
            });
        } catch (const StoreError& e) {
            // Only a StoreError is absorbed here; anything else leaves the function and ends the
            // schema step.
            qWarning().noquote() << "SQL Server: the logo column was left as it was: " +
                                        e.message();
        }
    }
    return created;
}

void DatabaseHelper::_createSqlServerDB(Store& db) {
    // A complete database is only read.
    if (!completeIn(catalogueOf(db))) {
        // Tables and their starting rows belong in one transaction. If accounts were kept without
        // its rows after a failure, the next run would find the table, not list it as created, and
        // leave it empty for good.
        db.transaction([](Store& tx) {
            const QStringList created = _createSqlServerTables(tx);
            // A sale posts to the cash drawer and expenses name their fixed categories.
            if (created.contains(u"accounts")) _seedAccounts(tx);
            if (created.contains(u"expense_categories")) _seedExpenseCategories(tx);
        });
    }
    // Done for a complete database as well, since the catalogue says nothing about rows and the
    // settings row may still be lacking.
    _ensureSqlServerConfigRow(db);
}

void DatabaseHelper::_ensureSqlServerConfigRow(Store& db) {
    const QString table = QStringLiteral("app_config");
    // The row is sought by id 1, not by the table being empty; an existing one is left as it is,
    // whatever it contains.
    if (db.first(table, {.where = QStringLiteral("id = ?"), .args = {1}})) return;
    Row row{{"id", 1}};
    for (const auto& [name, value] : _seedConfigRow()) row.set(name, value);
    // The id is an IDENTITY column, which refuses an explicit value unless this is on. The setting
    // belongs to the session and can be on for one table at a time, so the insert has to run on
    // the same session and the setting must be off again afterwards.
    db.execute(QStringLiteral("SET IDENTITY_INSERT app_config ON"));
    try {
        db.insert(table, row);
    } catch (...) {
        // Left on, the session would refuse every later insert without an id into it.
        try {
            // An error here is dropped so that the caller sees the one from the insert, which is
            // the cause.
            db.execute(QStringLiteral("SET IDENTITY_INSERT app_config OFF"));
        } catch (...) {
        }
        throw;
    }
    db.execute(QStringLiteral("SET IDENTITY_INSERT app_config OFF"));
}

// Compares by lower-case table name, so the summary names must be lower case as well. A table that
// exists is taken as finished: none of its statements run again.
void DatabaseHelper::_createSqlServerSummaryTables(Store& db) {
    QSet<QString> have;
    for (const Row& r :
         db.rawQuery(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES"))) {
        have.insert(r.valueAt(0).toString().toLower());
    }
    const QStringList names = schema::summaryTables();
    const QList<QStringList> statements = schema::summaryCreateStatements(true);
    // Names and statements are paired by position, so both lists must have the same order, with
    // one group of statements for each name. A group may hold several statements, which run in the
    // order given.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (have.contains(names[i])) continue;
        for (const QString& sql : statements[i]) db.execute(sql);
    }
}
