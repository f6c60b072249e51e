/*
 * Answers SQL Server requests out of a SQLite file. A connection gets a Session with its own
 * SQLite handle at its first request and loses it when the connection ends. handle() checks the
 * request, lets the tsql functions split and translate its text, and a Run executes the statements
 * in order and writes tokens into the Reply. Rules SQLite lacks live in triggers that raise
 * "tds:<number>" messages, which serverErrorOf() turns into the server's errors. Impl's mutex
 * guards the session map and the settings but not the Sessions, so one connection's requests must
 * not overlap.
 */
#include "sqlite_tds_server.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tsql.h"

namespace tdsfixture {

namespace {

// The database name in error messages. The catalogue views below spell out the same name as a
// literal, so the two must be changed together.
const QString kDatabase = QStringLiteral("velka_pos");

// A failed statement as the server reports it.
struct ServerError {
    // The number and message go out in an ERROR token. Run's methods throw this struct, and
    // Run::all() catches it and decides whether the batch goes on.
    int number;
    QString message;
    bool abortsBatch = false;  // a compile error: the rest of the batch does not run
};

// SQLite returns a null pointer for the text of a NULL column or an unnamed parameter; here that
// becomes an empty string.
QString utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// ---- The server's collation and functions on every SQLite connection ----------------------

// Texts compare without regard to case or trailing blanks, as SQL_Latin1_General_CP1_CI_AS.
int compareCi(void*, int lengthA, const void* a, int lengthB, const void* b) {
    // SQLite passes byte lengths and no terminating zero, so the lengths have to be used. "Tea  "
    // and "tea" come out equal and clash in a UNIQUE column. Indexes in existing files are sorted
    // by this order, so changing the comparison means such files must be reindexed or made anew.
    QString x = QString::fromUtf8(static_cast<const char*>(a), lengthA);
    QString y = QString::fromUtf8(static_cast<const char*>(b), lengthB);
    while (x.endsWith(u' ')) x.chop(1);
    while (y.endsWith(u' ')) y.chop(1);
    return x.compare(y, Qt::CaseInsensitive);
}

// A value as a REAL column (4 bytes) keeps it.
void realValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Only numbers are narrowed: 0.1 comes back as 0.10000000149011612. Null and text pass
    // unchanged, which leaves it to the triggers to refuse a text.
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT ||
        sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_double(
            ctx, static_cast<double>(static_cast<float>(sqlite3_value_double(argv[0]))));
    } else {
        sqlite3_result_value(ctx, argv[0]);
    }
}

// A fractional value as an INT column keeps it: truncated toward zero.
void intValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // 2.9 becomes 2 and -2.9 becomes -2. Integers, null and text pass through as they are.
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        sqlite3_result_int64(ctx,
                             static_cast<sqlite3_int64>(std::trunc(sqlite3_value_double(argv[0]))));
    } else {
        sqlite3_result_value(ctx, argv[0]);
    }
}

// For setting up a connection: a failure is a runtime_error, not an error the client sees. SQL
// that belongs to a request goes through Run::sqlite() or Run::run() instead. SQLite allocated the
// message, so it is copied and freed before the throw.
void exec(sqlite3* db, const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = utf8(err);
        sqlite3_free(err);
        throw std::runtime_error(("sqlite backend: " + message + " in " + sql).toStdString());
    }
}

// The catalogue as the server shows it, over SQLite's own.
const char* const kCatalogueViews = R"(
CREATE TEMP VIEW tds_sys_tables AS
  SELECT name COLLATE TDS_CI AS name, 'U' AS type FROM main.sqlite_master
  WHERE type = 'table' AND name NOT LIKE 'sqlite\_%' ESCAPE '\';
CREATE TEMP VIEW tds_tables AS
  SELECT 'velka_pos' AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, name COLLATE TDS_CI AS TABLE_NAME,
         'BASE TABLE' AS TABLE_TYPE
  FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\_%' ESCAPE '\';
CREATE TEMP VIEW tds_columns AS
  SELECT 'velka_pos' AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE TDS_CI AS TABLE_NAME,
         p.name COLLATE TDS_CI AS COLUMN_NAME, p.cid + 1 AS ORDINAL_POSITION,
         CASE p."notnull" WHEN 1 THEN 'NO' ELSE 'YES' END AS IS_NULLABLE,
         CASE WHEN upper(p.type) = 'INTEGER' THEN 'int'
              WHEN instr(p.type, '(') > 0 THEN lower(substr(p.type, 1, instr(p.type, '(') - 1))
              ELSE lower(p.type) END AS DATA_TYPE,
         CASE WHEN instr(upper(p.type), 'CHAR') = 0 THEN NULL
              WHEN instr(p.type, '(') = 0 THEN 1
              ELSE CAST(substr(p.type, instr(p.type, '(') + 1,
                               instr(p.type, ')') - instr(p.type, '(') - 1) AS INTEGER)
              END AS CHARACTER_MAXIMUM_LENGTH,
         CASE WHEN p.dflt_value IS NULL THEN NULL ELSE '(' || p.dflt_value || ')' END
           AS COLUMN_DEFAULT
  FROM main.sqlite_master m JOIN pragma_table_info(m.name) p
  WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\_%' ESCAPE '\';
)";

// Whether the server's checks run on this connection (the tests' own writes behind the
// server's back skip them).
void checksOn(sqlite3_context* ctx, int, sqlite3_value**) {
    // Reads the int whose address was given when the function was registered. The answer is
    // therefore fixed for as long as the connection lives.
    sqlite3_result_int(ctx, *static_cast<const int*>(sqlite3_user_data(ctx)));
}

// SQLite keeps the addresses of these two, so they must outlive the connections. The const_cast at
// the registration only fits the parameter's type; checksOn() reads through a pointer to const.
const int kChecksOn = 1;
const int kChecksOff = 0;

// Declared ahead because openFile() registers it, while its body needs the date parsing that comes
// further down.
void dateTime2Value(sqlite3_context* ctx, int, sqlite3_value** argv);

// Opens a connection that can work on these files, creating the file if it is absent. The caller
// owns the handle and must close it; on failure the handle is closed here and a runtime_error
// thrown.
sqlite3* openFile(const std::string& file, bool checks = true) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite hands back a handle even when opening fails, to carry the message, and it has to
        // be closed all the same. The handle is null only when memory ran out, and closing null
        // does nothing.
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw std::runtime_error("sqlite backend: cannot open " + file + ": " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    // A statement that meets another connection's lock waits up to 20 seconds. After that SQLite
    // reports busy, which the client sees as error 1222.
    sqlite3_busy_timeout(db, 20000);
    // The collation and functions belong to the connection, not to the file. Tables made here use
    // TDS_CI and their triggers call the tds_ functions, so a connection without them could not
    // write to those tables. They are registered before the first SQL runs.
    sqlite3_create_collation_v2(db, "TDS_CI", SQLITE_UTF8, nullptr, compareCi, nullptr);
    sqlite3_create_function_v2(db, "tds_real", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               realValue, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tds_checks", 0, SQLITE_UTF8,
                               const_cast<int*>(checks ? &kChecksOn : &kChecksOff), checksOn,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tds_int", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               intValue, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tds_datetime2", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               dateTime2Value, nullptr, nullptr, nullptr);
    try {
        // With a write-ahead log, readers can go on while one session writes. The file itself
        // keeps this mode.
        exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        // TEMP views exist for this connection alone, so they are made at each opening and leave
        // nothing in the file.
        exec(db, QString::fromLatin1(kCatalogueViews));
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

// ---- Column types ---------------------------------------------------------------------------

enum class Type {
    Int1,
    Int2,
    Int4,
    Int8,
    Real4,
    Float8,
    Bit,
    NVarChar,
    NVarCharMax,
    VarBinaryMax,
    Decimal,
    Numeric,
    DateTime2
};

// Describes a result column for both specOf(), which announces it, and valueOf(), which fits a
// value to it. The defaults count: a column of unknown type goes as INT, and scopeIdentity()
// relies on precision 18 and scale 0.
struct OutColumn {
    std::u16string name;
    Type type = Type::Int4;
    int length = 4000;  // characters of NVARCHAR(n)
    int precision = 18;
    int scale = 0;  // of DECIMAL, NUMERIC and DATETIME2
};

// A declared type as its name in capitals and the numbers in its brackets: "DECIMAL(10,2)".
struct DeclaredType {
    QString base;
    // -1 stands for MAX. The list is empty when the declaration has no brackets.
    QList<int> args;
};

// " nvarchar( max )" gives NVARCHAR with {-1}, and "decimal(10,2)" gives DECIMAL with {10, 2}. An
// argument that is neither a number nor MAX becomes 0.
DeclaredType parseDeclared(const QString& decl) {
    DeclaredType t;
    const QString d = decl.trimmed().toUpper();
    const qsizetype open = d.indexOf(u'(');
    t.base = (open < 0 ? d : d.left(open)).trimmed();
    if (open >= 0) {
        const QString inside = d.mid(open + 1, d.indexOf(u')', open) - open - 1);
        for (const QString& a : inside.split(u',')) {
            const QString n = a.trimmed();
            t.args << (n == u"MAX" ? -1 : n.toInt());
        }
    }
    return t;
}

// The type a server sends for a table column of this declaration; none for a type it would
// have to be told about (the result column is then typed by its values).
std::optional<OutColumn> columnType(const QString& decl) {
    // Used in two places: run() types a result column by it and installChecks() chooses a column's
    // checks. With no answer, the first falls back on inferred() and the second installs nothing
    // for the column.
    const DeclaredType d = parseDeclared(decl);
    OutColumn c;
    const QString& b = d.base;
    if (b == u"INT" || b == u"INTEGER") {
        c.type = Type::Int4;
    } else if (b == u"SMALLINT") {
        c.type = Type::Int2;
    } else if (b == u"TINYINT") {
        c.type = Type::Int1;
    } else if (b == u"BIGINT") {
        c.type = Type::Int8;
    } else if (b == u"REAL") {
        c.type = Type::Real4;
    } else if (b == u"FLOAT") {
        // FLOAT(1) to FLOAT(24) is a REAL.
        c.type = !d.args.isEmpty() && d.args[0] <= 24 ? Type::Real4 : Type::Float8;
    } else if (b == u"BIT") {
        c.type = Type::Bit;
    } else if (b == u"DECIMAL" || b == u"NUMERIC") {
        c.type = b == u"DECIMAL" ? Type::Decimal : Type::Numeric;
        // DECIMAL without numbers is DECIMAL(18,0), and DECIMAL(10) has scale 0.
        c.precision = d.args.value(0, 18);
        c.scale = d.args.value(1, 0);
    } else if (b == u"DATETIME2") {
        c.type = Type::DateTime2;
        // DATETIME2 without a number keeps all seven decimals.
        c.scale = d.args.value(0, 7);
    } else if (b.contains(u"CHAR")) {
        // A missing length counts as 1. MAX, here -1, and lengths above 4000 use the chunked type,
        // so VARCHAR(8000) goes as NVARCHAR(MAX). VARCHAR and NVARCHAR are not told apart: both
        // are sent as UTF-16.
        const int n = d.args.value(0, 1);
        c.type = n < 0 || n > 4000 ? Type::NVarCharMax : Type::NVarChar;
        c.length = n;
    } else {
        return std::nullopt;
    }
    return c;
}

std::optional<OutColumn> declared(const char* decl) {
    // SQLite gives a declared type only for a result column that comes straight from a table
    // column. For an expression the pointer is null.
    if (!decl) return std::nullopt;
    return columnType(QString::fromUtf8(decl));
}

// A copy of one SQLite value that outlives the statement's step. Only the member that fits the
// type is filled in; the others keep their defaults.
struct Cell {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;  // text (UTF-8) or blob
};

// An expression's type, from the values it gave, as the server types the common ones: whole
// numbers INT (BIGINT beyond its range), other numbers FLOAT, texts NVARCHAR.
OutColumn inferred(const std::vector<std::vector<Cell>>& rows, std::size_t i) {
    // The flags are ranked, not counted: one text makes the whole column text, then come blob,
    // real and integer. A column with 1 and 2.5 is FLOAT, and one with 3000000000 is BIGINT.
    // Without rows, or with nulls only, it stays INT.
    bool text = false, blob = false, real = false, integer = false, wide = false;
    qsizetype longest = 0;
    for (const auto& r : rows) {
        switch (r[i].type) {
            case SQLITE_TEXT:
                text = true;
                // The length is taken in UTF-16 units, as NVARCHAR counts it, not in the UTF-8
                // bytes SQLite holds.
                longest = std::max(longest, QString::fromUtf8(r[i].bytes).size());
                break;
            case SQLITE_BLOB:
                blob = true;
                break;
            case SQLITE_FLOAT:
                real = true;
                break;
            case SQLITE_INTEGER:
                integer = true;
                wide = wide || r[i].integer < INT32_MIN || r[i].integer > INT32_MAX;
                break;
        }
    }
    OutColumn c;
    if (text) {
        c.type = longest > 4000 ? Type::NVarCharMax : Type::NVarChar;
    } else if (blob) {
        c.type = Type::VarBinaryMax;
    } else if (real) {
        c.type = Type::Float8;
    } else if (integer) {
        c.type = wide ? Type::Int8 : Type::Int4;
    }
    return c;
}

// The spec has to match what valueOf() delivers for the same type, because the encoder takes its
// value by exact kind: an integer for the INT types, a double for REAL and FLOAT, a bool for BIT.
ColumnSpec specOf(const OutColumn& c) {
    switch (c.type) {
        case Type::Int1:
            return ColumnSpec::intN(c.name, 1);
        case Type::Int2:
            return ColumnSpec::intN(c.name, 2);
        case Type::Int4:
            return ColumnSpec::intN(c.name, 4);
        case Type::Int8:
            return ColumnSpec::intN(c.name, 8);
        case Type::Real4:
            return ColumnSpec::floatN(c.name, 4);
        case Type::Float8:
            return ColumnSpec::floatN(c.name, 8);
        case Type::Bit:
            return ColumnSpec::bit(c.name);
        case Type::NVarChar:
            // A declared length of 0, or one that could not be read, is raised to 1 so that the
            // column has a usable length.
            return ColumnSpec::nvarchar(c.name, std::max(1, c.length));
        case Type::NVarCharMax:
            return ColumnSpec::nvarcharMax(c.name);
        case Type::VarBinaryMax:
            return ColumnSpec::varbinaryMax(c.name);
        case Type::Decimal:
            return ColumnSpec::decimal(c.name, c.precision, c.scale);
        case Type::Numeric: {
            ColumnSpec spec = ColumnSpec::decimal(c.name, c.precision, c.scale);
            spec.typeInfo[0] = 0x6C;  // NUMERICN: the same layout
            return spec;
        }
        case Type::DateTime2:
            return ColumnSpec::datetime2(c.name, c.scale);
    }
    return ColumnSpec::intN(c.name, 4);
}

// Used when a text column holds a number, which happens when an expression gives text in one row
// and a number in another.
std::u16string textOf(const Cell& cell) {
    switch (cell.type) {
        case SQLITE_INTEGER:
            return QString::number(cell.integer).toStdU16String();
        case SQLITE_FLOAT:
            // 17 digits are enough to read the same double back. The price is that 0.1 is shown as
            // 0.10000000000000001.
            return QString::number(cell.real, 'g', 17).toStdU16String();
        default:
            return QString::fromUtf8(cell.bytes).toStdU16String();
    }
}

// A DATETIME2 text as the server reads one: a date, optionally a time after "T" or a blank
// with up to seven decimals of a second, optionally "Z". The time in 100-nanosecond units.
struct WallClock {
    QDate date;
    qint64 ticks = 0;
};

std::optional<WallClock> parseWallClock(const QString& text) {
    // Seconds may be absent, and so may the whole time, but hours without minutes do not match:
    // "2024-05-01 10:30" is read and "2024-05-01 10" is not. More than seven decimals fail too. A
    // "Z" is accepted and dropped without shifting the time.
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,7}))?)?)?Z?\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    WallClock w;
    // A group that did not take part gives an empty text, and toInt() makes it 0, so a date alone
    // means midnight. The pattern checks digits only; a day such as 30 February is caught by
    // isValid() below.
    w.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), sec = m.captured(6).toInt();
    if (!w.date.isValid() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    // The decimals are filled up on the right to seven digits, which makes them ticks: ".5"
    // becomes 5000000, half a second.
    const QString fraction = m.captured(7).leftJustified(7, u'0');
    w.ticks = ((h * 60LL + mi) * 60 + sec) * 10000000LL + fraction.toLongLong();
    return w;
}

// The text a DATETIME2(scale) column keeps: rounded to its scale, "yyyy-MM-ddTHH:mm:ss" and
// `scale` decimals (the form the application's texts compare with).
QString wallClockText(WallClock w, int scale) {
    // One unit is the last decimal the scale keeps, counted in ticks: 10000 at scale 3 and 1 at
    // scale 7. Adding half a unit before the division rounds halves upward.
    qint64 unit = 1;
    for (int i = scale; i < 7; ++i) unit *= 10;
    w.ticks = (w.ticks + unit / 2) / unit * unit;
    const qint64 perDay = 864000000000LL;
    // Rounding can reach midnight: 23:59:59.9996 at scale 3 becomes 24:00:00.000, which is written
    // as 00:00:00.000 of the next day.
    if (w.ticks >= perDay) {
        w.ticks -= perDay;
        w.date = w.date.addDays(1);
    }
    const qint64 seconds = w.ticks / 10000000;
    QString text = QStringLiteral("%1T%2:%3:%4")
                       .arg(w.date.toString(QStringLiteral("yyyy-MM-dd")))
                       .arg(seconds / 3600, 2, 10, QChar(u'0'))
                       .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                       .arg(seconds % 60, 2, 10, QChar(u'0'));
    // The ticks are padded to seven digits before the cut, so that leading zeros survive: 500000
    // ticks at scale 2 give "0500000" and then "05". The digits cut off are zeros by now because
    // of the rounding above.
    if (scale > 0) {
        text += u'.' + QStringLiteral("%1").arg(w.ticks % 10000000, 7, 10, QChar(u'0')).left(scale);
    }
    return text;
}

// The value as the column's type sends it; a value the type cannot hold (put there behind
// the server's back) cannot be sent, and fails the statement.
std::optional<Value> valueOf(const Cell& cell, const OutColumn& c) {
    // A null is a value like others and is returned as one. An empty optional means something
    // else: the cell does not fit the column, and run() turns that into error 245.
    if (cell.type == SQLITE_NULL) return Value(std::monostate{});
    if (c.type == Type::DateTime2) {
        const auto w =
            cell.type == SQLITE_TEXT ? parseWallClock(QString::fromUtf8(cell.bytes)) : std::nullopt;
        if (!w) return std::nullopt;
        // DateTime carries microseconds, so the seventh decimal of a second is dropped here.
        const qint64 micros = w->ticks / 10;
        return DateTime{w->date.year(),
                        w->date.month(),
                        w->date.day(),
                        static_cast<int>(micros / 3600000000LL),
                        static_cast<int>(micros / 60000000LL % 60),
                        static_cast<int>(micros / 1000000 % 60),
                        static_cast<int>(micros % 1000000)};
    }
    bool numeric = true;
    // A text is tried as a number, so "12" found in an INT column is sent as 12. When that fails,
    // only the text and binary columns below can still take the cell.
    const double number = cell.type == SQLITE_INTEGER ? static_cast<double>(cell.integer)
                          : cell.type == SQLITE_FLOAT
                              ? cell.real
                              : QString::fromUtf8(cell.bytes).toDouble(&numeric);
    const bool textColumn =
        c.type == Type::NVarChar || c.type == Type::NVarCharMax || c.type == Type::VarBinaryMax;
    if (!numeric && !textColumn) return std::nullopt;
    switch (c.type) {
        case Type::Int1:
        case Type::Int2:
        case Type::Int4:
        case Type::Int8:
            // A real in an integer column is cut toward zero, as tds_int does when the row is
            // written.
            return cell.type == SQLITE_INTEGER ? cell.integer
                                               : static_cast<std::int64_t>(std::trunc(number));
        case Type::Decimal:
        case Type::Numeric: {
            // The unscaled number: 12.5 in DECIMAL(10,2) goes as 1250.
            if (cell.type == SQLITE_INTEGER && c.scale == 0) return cell.integer;
            // This goes through a double, which holds about 15 digits exactly. Whole numbers at
            // scale 0 are returned above without that detour, so large ones stay exact.
            return static_cast<std::int64_t>(std::llround(number * std::pow(10.0, c.scale)));
        }
        case Type::Real4:
        case Type::Float8:
            return number;
        case Type::Bit:
            return number != 0;
        case Type::NVarChar:
        case Type::NVarCharMax:
            return textOf(cell);
        case Type::VarBinaryMax:
            return Bytes(cell.bytes.begin(), cell.bytes.end());
        case Type::DateTime2:
            break;
    }
    return std::monostate{};
}

// DATETIME2(scale) as the server converts a value into it: a text it can read becomes the
// column's form; anything else is error 241.
void dateTime2Value(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // SQL function tds_datetime2(value, scale). Null stays null. Its own output reads back to the
    // same text, and the triggers of installChecks() depend on that when they ask whether a stored
    // value still needs converting.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto w = sqlite3_value_type(argv[0]) == SQLITE_TEXT
                       ? parseWallClock(QString::fromUtf8(text))
                       : std::nullopt;
    // serverErrorOf() recognises the "tds:" prefix and takes the number after it. No table or
    // column is given because the message of error 241 names none.
    if (!w) return sqlite3_result_error(ctx, "tds:241", -1);
    const QByteArray out = wallClockText(*w, sqlite3_value_int(argv[1])).toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is gone when this function
    // returns.
    sqlite3_result_text(ctx, out.constData(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// ---- Errors ---------------------------------------------------------------------------------

QString afterColon(const QString& message) {
    // SQLite puts the object of an error after the last colon: "UNIQUE constraint failed:
    // items.code" gives "items.code".
    return message.mid(message.lastIndexOf(u':') + 1).trimmed();
}

// SQLite's failure as the server's error.
ServerError serverErrorOf(sqlite3* db, bool inserting) {
    // Reads the connection's last error, so it has to be called before another SQLite call on the
    // same handle replaces it. The flag only chooses the verb in the message about a null.
    const int code = sqlite3_extended_errcode(db);
    const QString message = utf8(sqlite3_errmsg(db));
    const QString verb = inserting ? QStringLiteral("INSERT") : QStringLiteral("UPDATE");
    if (message.startsWith(u"tds:")) {
        // Raised by the checks that stand for the server's: tds:<number>:<table>:<column>
        const QStringList p = message.split(u':');
        // The parts are counted from 0: in "tds:2628:items:name" the number is part 1, the table
        // part 2 and the column part 3. A part that is absent becomes an empty text.
        const int number = p.value(1).toInt();
        if (number == 241) {
            return {241, QStringLiteral("Conversion failed when converting date and/or time from "
                                        "character string.")};
        }
        if (number == 8115) {
            return {8115, QStringLiteral("Arithmetic overflow error converting float to data "
                                         "type numeric.")};
        }
        if (number == 2628) {
            return {2628, QStringLiteral("String or binary data would be truncated in table "
                                         "'%1.dbo.%2', column '%3'.")
                              .arg(kDatabase, p.value(2), p.value(3))};
        }
        // What remains is 245, raised by the trigger that refuses a text in a number column.
        return {245, QStringLiteral("Conversion failed when converting the nvarchar value to data "
                                    "type of column '%1' of table '%2'.")
                         .arg(p.value(3), p.value(2))};
    }
    switch (code) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY: {
            const QString where = afterColon(message);  // table.column
            return {2627,
                    QStringLiteral("Violation of UNIQUE KEY constraint 'UQ_%1'. Cannot insert "
                                   "duplicate key in object 'dbo.%2'.")
                        .arg(where, where.section(u'.', 0, 0))};
        }
        case SQLITE_CONSTRAINT_NOTNULL: {
            const QString where = afterColon(message);
            return {515,
                    QStringLiteral("Cannot insert the value NULL into column '%1', table "
                                   "'%2.dbo.%3'; column does not allow nulls. %4 fails.")
                        .arg(where.section(u'.', 1), kDatabase, where.section(u'.', 0, 0), verb)};
        }
        // Reached when the busy timeout of openFile() has run out, or at once when SQLite sees
        // that waiting cannot help.
        case SQLITE_BUSY:
        case SQLITE_BUSY_SNAPSHOT:
        case SQLITE_LOCKED:
            return {1222, QStringLiteral("Lock request time out period exceeded.")};
        default:
            break;
    }
    // From here on the message text decides, since SQLite has no separate code for these failures.
    // The tests depend on SQLite's exact wording. The true at the end marks a compile error, after
    // which the rest of the batch is dropped.
    if (message.startsWith(u"no such column: ")) {
        return {207, QStringLiteral("Invalid column name '%1'.").arg(afterColon(message)), true};
    }
    if (message.contains(u" has no column named ")) {
        return {207,
                QStringLiteral("Invalid column name '%1'.")
                    .arg(message.section(QStringLiteral(" has no column named "), 1)),
                true};
    }
    if (message.startsWith(u"no such table: ")) {
        return {208, QStringLiteral("Invalid object name '%1'.").arg(afterColon(message)), true};
    }
    if (message.startsWith(u"no such function: ")) {
        return {195,
                QStringLiteral("'%1' is not a recognized built-in function name.")
                    .arg(afterColon(message)),
                true};
    }
    if (message.endsWith(u"already exists")) {
        // The name is the second word of SQLite's message: "table items already exists" gives
        // items.
        return {2714,
                QStringLiteral("There is already an object named '%1' in the database.")
                    .arg(message.section(u' ', 1, 1)),
                true};
    }
    if (message.startsWith(u"duplicate column name: ")) {
        return {2705,
                QStringLiteral("Column names in each table must be unique. Column name "
                               "'%1' is specified more than once.")
                    .arg(afterColon(message)),
                true};
    }
    if (message.contains(u"syntax error")) {
        // SQLite writes the offending token in quotes, as in: near "FROM": syntax error. The text
        // between the first two quotes is what the server's message shows.
        const qsizetype a = message.indexOf(u'"');
        const qsizetype b = message.indexOf(u'"', a + 1);
        return {102,
                QStringLiteral("Incorrect syntax near '%1'.").arg(message.mid(a + 1, b - a - 1)),
                true};
    }
    // A failure of the test's own making (a trigger raising "boom"), or one the server has no
    // counterpart for: its text as it stands.
    return {50000, message};
}

}  // namespace

// ---- Sessions -----------------------------------------------------------------------------------

struct Session {
    // Owned by the session: opened in Impl::session() and closed by the destructor.
    sqlite3* db = nullptr;
    // How many BEGINs are open. SQLite has one transaction for all of them, started when this
    // leaves 0 and ended when it returns there.
    int tranCount = 0;
    // The number the client got at BEGIN and has to send with its requests while the transaction
    // is open; 0 outside one.
    std::uint64_t descriptor = 0;
    QStringList savepoints;
    QString identityInsert;  // the table whose IDENTITY_INSERT is on (lower case)

    ~Session() {
        if (!db) return;
        // Autocommit is off exactly while a transaction is open. It is rolled back here
        // explicitly, so that its changes and locks are gone when the handle is closed.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
};

// State shared by the connections. The mutex covers the file name, the interceptor, the delay and
// the map. A Session is used after the lock is released, so only its own connection's requests may
// touch it.
struct SqliteTdsServer::Impl {
    mutable std::mutex mutex;
    // Signalled when the map gains or loses a session; waitUntilIdle() waits on it.
    mutable std::condition_variable changed;
    std::string file;
    Interceptor interceptor;
    std::chrono::microseconds delay{0};
    std::map<int, std::unique_ptr<Session>> sessions;
    // Atomic because Run counts it up without the mutex. One counter serves all sessions, so two
    // open transactions do not share a descriptor.
    std::atomic<std::uint64_t> nextDescriptor{0x1000};

    Session& session(int connection);
    void ended(int connection);
    void handle(const Request& request, Reply& reply);
};

// Finds the connection's session or opens one. The reference stays valid while the map grows,
// because the map holds pointers; it ends when ended() removes the entry.
Session& SqliteTdsServer::Impl::session(int connection) {
    std::string path;
    {
        std::lock_guard lock(mutex);
        auto it = sessions.find(connection);
        if (it != sessions.end()) return *it->second;
        // The path is copied and the lock released before opening, since openFile() may wait many
        // seconds on a busy file and would hold up the other connections.
        path = file;
    }
    auto s = std::make_unique<Session>();
    s->db = openFile(path);
    std::lock_guard lock(mutex);
    Session& ref = *s;
    sessions[connection] = std::move(s);
    changed.notify_all();
    return ref;
}

void SqliteTdsServer::Impl::ended(int connection) {
    // Closed before it leaves the map, so that whoever waits for an idle server finds its
    // files closed (a transaction still open is rolled back, as the server does).
    std::lock_guard lock(mutex);
    sessions.erase(connection);
    changed.notify_all();
}

namespace {

// One request: its statements run in order on the session, the answer written as the
// server writes it.
class Run {
public:
    // Keeps references only, so the session, request and reply must outlive it. One Run serves one
    // request.
    Run(Session& s, const Request& r, Reply& reply, std::atomic<std::uint64_t>& nextDescriptor)
        : _s(s), _r(r), _reply(reply), _nextDescriptor(nextDescriptor) {}

    // A failed statement leaves its error and a DONE with the error bit, and the next one still
    // runs unless the error ends the batch. If the second of three statements hits a duplicate
    // key, the third runs; if it names an unknown table, the third does not.
    void all(const std::vector<tsql::Tokens>& statements) {
        for (const tsql::Tokens& st : statements) {
            try {
                statement(st);
            } catch (const ServerError& e) {
                _reply.error(static_cast<std::uint32_t>(e.number), e.message.toStdU16String());
                done(0x02, 0, false);
                _failed = true;
                if (e.abortsBatch) break;
            }
        }
        finish();
    }

    // Answers a request that is turned down as a whole, before any of its statements has run: one
    // error and the closing DONE.
    void refuse(const tsql::Refusal& r) {
        _reply.error(static_cast<std::uint32_t>(r.number), r.message.toStdU16String(), 15);
        _failed = true;
        finish();
    }

private:
    bool rpc() const { return _r.kind == Request::Kind::Rpc; }

    // Sets 0x01, "more follows", on each DONE, because finish() writes the last one. 0x10 says
    // that the count is valid. Inside an RPC the token is DONEINPROC (0xFF), in a batch DONE
    // (0xFD).
    void done(std::uint16_t status, std::uint64_t count, bool counted) {
        _reply.done(static_cast<std::uint16_t>(status | 0x01 | (counted ? 0x10 : 0)), count,
                    rpc() ? 0xFF : 0xFD);
    }

    // Must be the last thing written, and once only: this DONE has no "more follows" bit, so the
    // client stops reading here. An RPC gets its return status first and closes with DONEPROC
    // (0xFE). The error bit is set if anything in the request failed.
    void finish() {
        if (rpc()) _reply.raw({0x79, 0, 0, 0, 0});  // RETURNSTATUS 0
        _reply.done(_failed ? 0x02 : 0x00, 0, rpc() ? 0xFE : 0xFD);
    }

    // Runs SQL that returns nothing to the client. SQLite's message is freed unread because
    // serverErrorOf() takes it from the handle.
    void sqlite(const QString& sql) {
        char* err = nullptr;
        if (sqlite3_exec(_s.db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            sqlite3_free(err);
            throw serverErrorOf(_s.db, false);
        }
    }

    // Lower case, so that savepoint and table names can be compared directly whatever case the
    // client wrote them in.
    static QString nameOf(const tsql::Token& t) { return t.text.toLower(); }

    // Sends a statement to its own method where SQLite works differently or has no such statement,
    // and the rest to run(). A statement must have at least one token. The size tests come before
    // the index they guard.
    void statement(const tsql::Tokens& t) {
        const tsql::Token& first = t[0];
        // BEGIN counts as a transaction only with TRAN or TRANSACTION after it; a BEGIN by itself
        // is not taken for one.
        if (first.isWord("BEGIN") && t.size() > 1 &&
            (t[1].isWord("TRAN") || t[1].isWord("TRANSACTION"))) {
            return begin();
        }
        if (first.isWord("COMMIT")) return commit();
        if (first.isWord("ROLLBACK")) {
            std::size_t i = 1;
            if (i < t.size() &&
                (t[i].isWord("TRAN") || t[i].isWord("TRANSACTION") || t[i].isWord("WORK"))) {
                ++i;
            }
            return rollback(i < t.size() ? nameOf(t[i]) : QString());
        }
        if (first.isWord("SAVE") && t.size() > 2) return save(nameOf(t[2]));
        if (first.isWord("SET")) {
            if (t.size() > 3 && t[1].isWord("IDENTITY_INSERT")) {
                return identityInsert(nameOf(t[2]), t[3].isWord("ON"));
            }
            return done(0, 0, false);  // session options
        }
        if (first.isWord("CREATE") && t.size() > 2 && t[1].isWord("TABLE")) return createTable(t);
        if (first.isWord("ALTER") && t.size() > 4 && t[1].isWord("TABLE") && t[3].isWord("ADD")) {
            // DEFAULT or CONSTRAINT after ADD means a default for a column that exists; anything
            // else there is the name of a new column.
            if (t[4].isWord("DEFAULT") || t[4].isWord("CONSTRAINT")) return addDefault(t);
            return addColumn(t);
        }
        if (first.isWord("ALTER") && t.size() > 6 && t[1].isWord("TABLE") && t[3].isWord("ALTER") &&
            t[4].isWord("COLUMN")) {
            return alterColumn(t);
        }
        // Four tokens are SELECT SCOPE_IDENTITY(), five have a bare alias at the end and six have
        // AS and an alias. Longer forms go on to run().
        if (first.isWord("SELECT") && t.size() >= 4 && t[1].isWord("SCOPE_IDENTITY") &&
            (t.size() == 4 || (t.size() == 6 && t[4].isWord("AS")) || t.size() == 5)) {
            return scopeIdentity(t.size() > 4 ? t.back().text : QString());
        }
        // Checked before the insert runs, because SQLite itself takes an explicit key at any time.
        if (first.isWord("INSERT")) checkIdentityInsert(t);
        run(t);
    }

    // Only the outermost BEGIN reaches SQLite and gives the client a descriptor; an inner one just
    // raises the count. IMMEDIATE takes the write lock at once, so a wait for another writer
    // happens here and not at a write in the middle of the transaction. If it fails, the count is
    // still 0.
    void begin() {
        if (_s.tranCount == 0) {
            sqlite(QStringLiteral("BEGIN IMMEDIATE"));
            _s.descriptor = ++_nextDescriptor;
            _reply.beginTransaction(_s.descriptor);
        }
        ++_s.tranCount;
        done(0, 0, false);
    }

    // After two BEGINs the first COMMIT only lowers the count and the second one commits. SQLite's
    // COMMIT comes before the client is told, so a failure leaves the session's state and the
    // transaction as they were.
    void commit() {
        if (_s.tranCount == 0) {
            throw ServerError{3902, QStringLiteral("The COMMIT TRANSACTION request has no "
                                                   "corresponding BEGIN TRANSACTION.")};
        }
        if (_s.tranCount == 1) {
            sqlite(QStringLiteral("COMMIT"));
            _reply.commitTransaction();
            ended();
        } else {
            --_s.tranCount;
        }
        done(0, 0, false);
    }

    // Without a name it ends the whole transaction, however many BEGINs are open. With a
    // savepoint's name it undoes the work since that point, and the count and descriptor stay.
    void rollback(const QString& savepoint) {
        if (_s.tranCount == 0) {
            throw ServerError{3903, QStringLiteral("The ROLLBACK TRANSACTION request has no "
                                                   "corresponding BEGIN TRANSACTION.")};
        }
        if (!savepoint.isEmpty()) {
            if (!_s.savepoints.contains(savepoint)) {
                throw ServerError{6401, QStringLiteral("Cannot roll back %1. No transaction or "
                                                       "savepoint of that name was found.")
                                            .arg(savepoint)};
            }
            // SQLite keeps the savepoint after ROLLBACK TO, so the name stays in the list and can
            // be rolled back to again.
            sqlite(QStringLiteral("ROLLBACK TO ") + tsql::quoted(savepoint));
        } else {
            sqlite(QStringLiteral("ROLLBACK"));
            _reply.rollbackTransaction();
            ended();
        }
        done(0, 0, false);
    }

    // The descriptor has to return to 0 together with the count, since handle() compares it with
    // the one in the next request.
    void ended() {
        _s.tranCount = 0;
        _s.descriptor = 0;
        _s.savepoints.clear();
    }

    void save(const QString& savepoint) {
        // The check matters for more than the message: outside a transaction SQLite's SAVEPOINT
        // would open one that tranCount knows nothing of.
        if (_s.tranCount == 0) {
            throw ServerError{628, QStringLiteral("Cannot issue SAVE TRANSACTION when there is no "
                                                  "active transaction.")};
        }
        sqlite(QStringLiteral("SAVEPOINT ") + tsql::quoted(savepoint));
        _s.savepoints << savepoint;
        done(0, 0, false);
    }

    // The table's identity column: its INTEGER PRIMARY KEY.
    QString identityColumn(const QString& table) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql =
            ("SELECT name FROM pragma_table_info(?) WHERE pk = 1 AND "
             "upper(type) = 'INTEGER'");
        sqlite3_prepare_v2(_s.db, sql.constData(), -1, &st, nullptr);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
        QString column;
        if (sqlite3_step(st) == SQLITE_ROW) {
            // Copied before the statement is finalized, as SQLite's text pointer dies with it.
            column = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
        }
        sqlite3_finalize(st);
        return column;
    }

    // Compares without regard to case, since callers pass the name in lower case or as the client
    // wrote it.
    bool tableExists(const QString& table) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            _s.db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
            -1, &st, nullptr);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    }

    // One table at a time can have it on in a session; turning it on for another is error 8107
    // until the first is off. Turning it off for a table that does not have it on is accepted and
    // changes nothing.
    void identityInsert(const QString& table, bool on) {
        if (!tableExists(table)) {
            throw ServerError{1088, QStringLiteral("Cannot find the object \"%1\" because it does "
                                                   "not exist or you do not have permissions.")
                                        .arg(table)};
        }
        if (on && !_s.identityInsert.isEmpty() && _s.identityInsert != table) {
            throw ServerError{8107, QStringLiteral("IDENTITY_INSERT is already ON for table "
                                                   "'%1.dbo.%2'. Cannot perform SET operation "
                                                   "for table '%3'.")
                                        .arg(kDatabase, _s.identityInsert, table)};
        }
        if (on) {
            _s.identityInsert = table;
        } else if (_s.identityInsert == table) {
            _s.identityInsert.clear();
        }
        done(0, 0, false);
    }

    // INSERT INTO t (columns) ...: an explicit identity only while IDENTITY_INSERT is on.
    void checkIdentityInsert(const tsql::Tokens& t) {
        // Steps over INTO and a schema name to reach the table. A table without an identity column
        // needs no check.
        std::size_t i = 1;
        if (i < t.size() && t[i].isWord("INTO")) ++i;
        if (i >= t.size()) return;
        if (i + 2 < t.size() && t[i + 1].is(tsql::Kind::Dot)) i += 2;  // dbo.
        const QString table = nameOf(t[i]);
        const QString identity = identityColumn(table);
        if (identity.isEmpty()) return;
        bool explicitId = false;
        // The column list runs to its first closing bracket. "INSERT INTO items (id, name)" names
        // the identity and passes only while the option is on for items. Without a list the insert
        // passes only while the option is off for that table.
        if (i + 1 < t.size() && t[i + 1].is(tsql::Kind::LParen)) {
            for (std::size_t j = i + 2; j < t.size() && !t[j].is(tsql::Kind::RParen); ++j) {
                if (t[j].isName() && nameOf(t[j]) == identity) explicitId = true;
            }
        } else if (_s.identityInsert == table) {
            throw ServerError{545, QStringLiteral("Explicit value must be specified for identity "
                                                  "column in table '%1' either when "
                                                  "IDENTITY_INSERT is set to ON or when a "
                                                  "replication user is inserting into a NOT FOR "
                                                  "REPLICATION identity column.")
                                       .arg(table)};
        }
        if (explicitId && _s.identityInsert != table) {
            throw ServerError{544, QStringLiteral("Cannot insert explicit value for identity "
                                                  "column in table '%1' when IDENTITY_INSERT is "
                                                  "set to OFF.")
                                       .arg(table)};
        }
    }

    // Answers with one row of DECIMAL(18,0). The value is null when no insert of this same request
    // has added a row, because the number is kept in Run and not in the Session.
    void scopeIdentity(const QString& alias) {
        OutColumn c{alias.toStdU16String(), Type::Decimal};
        _reply.columns({specOf(c)});
        if (_scopeIdentity) {
            _reply.row({static_cast<std::int64_t>(*_scopeIdentity)});
        } else {
            _reply.row({std::monostate{}});
        }
        done(0, 1, true);
    }

    // The checks that stand for the server's own on one table: text lengths (error 2628),
    // REAL kept at 4 bytes and INT truncated, no text in a number column (error 245).
    void installChecks(const QString& table) {
        // Builds up to four triggers for a table out of its stored declaration. They name the
        // columns one by one, so this runs again after each CREATE or ALTER. The fixed prefix
        // tells them from triggers a test has made. In the LIKE pattern the underscores are
        // escaped, as they would otherwise match any character.
        const QString prefix = QStringLiteral("tds_check_%1_").arg(table);
        // Earlier checks of the table go first.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(_s.db,
                           "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? "
                           "AND name LIKE 'tds\\_check\\_%' ESCAPE '\\'",
                           -1, &st, nullptr);
        const QByteArray t8 = table.toUtf8();
        sqlite3_bind_text(st, 1, t8.constData(), -1, SQLITE_TRANSIENT);
        QStringList old;
        while (sqlite3_step(st) == SQLITE_ROW)
            old << utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        // The names were all read and the query finalized first, so nothing is reading the schema
        // while the triggers are dropped.
        for (const QString& o : old) sqlite(QStringLiteral("DROP TRIGGER ") + tsql::quoted(o));

        // lengths go into a BEFORE trigger and stop the write; numbers and fixes go into an AFTER
        // trigger, as a fix updates the stored row by its rowid. Such an UPDATE sets off the
        // update trigger in turn, so each fix only touches a value that still differs and the
        // second pass finds nothing to do.
        QStringList lengths, numbers, fixes;
        sqlite3_prepare_v2(_s.db, "SELECT name, upper(type), pk FROM pragma_table_info(?)", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, t8.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString column = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const QString type = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            // The key skips the number checks below. A text column is handled before that test, so
            // a text key still has its length checked.
            const bool key = sqlite3_column_int(st, 2) != 0;
            const QString c = tsql::quoted(column);
            const QString tag = QStringLiteral("%1:%2").arg(table, column);
            if (type.contains(u"CHAR")) {
                const qsizetype open = type.indexOf(u'(');
                // No bracket means length 1. MAX is not a number and gives 0, so the column gets
                // no length check. A null passes as well, since its length is null and the
                // condition is not met.
                const int n =
                    open < 0 ? 1 : type.mid(open + 1, type.indexOf(u')') - open - 1).toInt();
                if (n > 0) {
                    lengths << QStringLiteral(
                                   "SELECT RAISE(ABORT, 'tds:2628:%1') WHERE length(NEW.%2) > %3;")
                                   .arg(tag, c)
                                   .arg(n);
                }
                continue;
            }
            const std::optional<OutColumn> out = columnType(type);
            if (!out || key) continue;
            const QString t = tsql::quoted(table);
            if (out->type == Type::DateTime2) {
                // Kept in the column's own form, as the server converts what it is given.
                fixes << QStringLiteral(
                             "UPDATE %1 SET %2 = tds_datetime2(%2, %3) WHERE rowid = NEW.rowid "
                             "AND %2 IS NOT tds_datetime2(%2, %3);")
                             .arg(t, c)
                             .arg(out->scale);
                continue;
            }
            // By the time an AFTER trigger runs, SQLite has already turned a text such as "12"
            // into a number for these columns. Whatever is still text here is not a number.
            numbers << QStringLiteral(
                           "SELECT RAISE(ABORT, 'tds:245:%1') WHERE typeof(NEW.%2) = 'text' AND "
                           "NEW.%2 <> '';")
                           .arg(tag, c);
            switch (out->type) {
                case Type::Real4:
                case Type::Int1:
                case Type::Int2:
                case Type::Int4:
                case Type::Int8: {
                    // REAL is narrowed to four bytes and the INT types are truncated. FLOAT has no
                    // fix because SQLite stores the same eight-byte number.
                    const QString fn = out->type == Type::Real4 ? QStringLiteral("tds_real")
                                                                : QStringLiteral("tds_int");
                    fixes << QStringLiteral(
                                 "UPDATE %1 SET %2 = %3(%2) WHERE rowid = NEW.rowid AND "
                                 "typeof(%2) = 'real' AND %2 <> %3(%2);")
                                 .arg(t, c, fn);
                    break;
                }
                case Type::Decimal:
                case Type::Numeric:
                    // Rounded to the scale; a number with more whole digits than the
                    // precision leaves is error 8115.
                    lengths << QStringLiteral(
                                   "SELECT RAISE(ABORT, 'tds:8115:%1') WHERE typeof(NEW.%2) IN "
                                   "('integer', 'real') AND abs(round(NEW.%2, %3)) >= 1e%4;")
                                   .arg(tag, c)
                                   .arg(out->scale)
                                   .arg(out->precision - out->scale);
                    // DECIMAL(5,2) leaves three whole digits. 999.996 rounds to 1000, reaches 1e3
                    // and is refused above; 12.346 passes and is stored as 12.35.
                    fixes << QStringLiteral(
                                 "UPDATE %1 SET %2 = round(%2, %3) WHERE rowid = NEW.rowid AND "
                                 "typeof(%2) = 'real' AND %2 <> round(%2, %3);")
                                 .arg(t, c)
                                 .arg(out->scale);
                    break;
                case Type::Bit:
                    // A BIT holds 0 or 1, so 5 and 0.5 both become 1.
                    fixes << QStringLiteral(
                                 "UPDATE %1 SET %2 = CASE WHEN %2 <> 0 THEN 1 ELSE 0 END WHERE "
                                 "rowid = NEW.rowid AND typeof(%2) IN ('integer', 'real') AND %2 "
                                 "NOT IN (0, 1);")
                                 .arg(t, c);
                    break;
                default:
                    break;
            }
        }
        sqlite3_finalize(st);
        const QString t = tsql::quoted(table);
        for (const char* event : {"INSERT", "UPDATE"}) {
            const QString e = QString::fromLatin1(event);
            // SQLite rejects a trigger with an empty body, so one is made only when it has
            // something to do. tds_checks() in the WHEN clause turns it off for connections opened
            // without checks.
            if (!lengths.isEmpty()) {
                sqlite(QStringLiteral(
                           "CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN tds_checks() BEGIN %4 END")
                           .arg(tsql::quoted(prefix + QStringLiteral("len_") + e.toLower()), e, t,
                                lengths.join(u' ')));
            }
            if (!numbers.isEmpty() || !fixes.isEmpty()) {
                sqlite(QStringLiteral(
                           "CREATE TRIGGER %1 AFTER %2 ON %3 WHEN tds_checks() BEGIN %4 %5 END")
                           .arg(tsql::quoted(prefix + QStringLiteral("num_") + e.toLower()), e, t,
                                numbers.join(u' '), fixes.join(u' ')));
            }
        }
    }

    // CREATE TABLE name (column, ...), each column in SQLite's terms.
    void createTable(const tsql::Tokens& t) {
        // Splits the bracketed list at its commas and has each piece translated. SQLite then gets
        // one CREATE TABLE with quoted names and without the schema.
        std::size_t i = 2;
        if (i + 2 < t.size() && t[i + 1].is(tsql::Kind::Dot)) i += 2;  // dbo.
        const QString table = t[i].text;
        if (i + 1 >= t.size() || !t[i + 1].is(tsql::Kind::LParen)) {
            throw ServerError{102, QStringLiteral("Incorrect syntax near '%1'.").arg(table), true};
        }
        QStringList columns;
        tsql::Tokens column;
        int depth = 0;
        for (std::size_t j = i + 2; j < t.size(); ++j) {
            if (t[j].is(tsql::Kind::LParen)) ++depth;
            // A closing bracket at depth 0 ends the list. A deeper one lowers the depth and stays
            // part of its column. In "price DECIMAL(10,2)" the comma is met at depth 1 and does
            // not split the column.
            if (t[j].is(tsql::Kind::RParen) && depth-- == 0) break;
            if (t[j].is(tsql::Kind::Comma) && depth == 0) {
                columns << tsql::columnToSqlite(column);
                column.clear();
                continue;
            }
            column.push_back(t[j]);
        }
        // No comma follows the last column, so it is still waiting here.
        if (!column.empty()) columns << tsql::columnToSqlite(column);
        sqlite(QStringLiteral("CREATE TABLE %1 (%2)")
                   .arg(tsql::quoted(table), columns.join(QStringLiteral(", "))));
        // After the CREATE, because the checks are derived from the columns SQLite reports for the
        // table.
        installChecks(table);
        done(0, 0, false);
    }

    // ALTER TABLE t ADD c definition [WITH VALUES]. SQLite gives the rows a table already
    // has the default of a new column; the server does so only for a NOT NULL column or with
    // WITH VALUES, and leaves a nullable one NULL.
    void addColumn(const tsql::Tokens& t) {
        const QString table = t[2].text;
        tsql::Tokens column(t.begin() + 4, t.end());
        bool withValues = false;
        // WITH VALUES is taken off before the translation, since it says how to fill existing rows
        // and is no part of the column's definition.
        if (column.size() > 2 && column[column.size() - 2].isWord("WITH") &&
            column.back().isWord("VALUES")) {
            withValues = true;
            column.resize(column.size() - 2);
        }
        bool hasDefault = false, notNull = false;
        // Both facts are read from the tokens of the definition. NOT counts only when NULL follows
        // directly.
        for (std::size_t i = 0; i < column.size(); ++i) {
            hasDefault = hasDefault || column[i].isWord("DEFAULT");
            notNull = notNull || (column[i].isWord("NOT") && i + 1 < column.size() &&
                                  column[i + 1].isWord("NULL"));
        }
        sqlite(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                   .arg(tsql::quoted(table), tsql::columnToSqlite(column)));
        // With "ADD note NVARCHAR(10) DEFAULT 'x'" the existing rows end up NULL and later inserts
        // get 'x'. A NOT NULL column has to keep the default in its rows.
        if (hasDefault && !notNull && !withValues) {
            sqlite(QStringLiteral("UPDATE %1 SET %2 = NULL")
                       .arg(tsql::quoted(table), tsql::quoted(column[0].text)));
        }
        installChecks(table);
        done(0, 0, false);
    }

    // One column of a table as SQLite keeps it.
    struct StoredColumn {
        // defaultValue is SQL text, not a value, and is put back into a definition as it stands.
        // hasDefault tells a column without a default from one whose default text is empty.
        QString name, type, defaultValue;
        bool notNull = false, key = false, unique = false, hasDefault = false;
        QString definition() const {
            QString d = tsql::quoted(name) + u' ' + type;
            // A key is written as the identity column and the other attributes are left out.
            // SQLite allows AUTOINCREMENT only on an INTEGER key, so the type has to be INTEGER.
            if (key) return d + QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
            if (type.contains(QLatin1String("CHAR"), Qt::CaseInsensitive))
                d += QStringLiteral(" COLLATE TDS_CI");
            if (notNull) d += QStringLiteral(" NOT NULL");
            if (hasDefault) d += QStringLiteral(" DEFAULT ") + defaultValue;
            if (unique) d += QStringLiteral(" UNIQUE");
            return d;
        }
    };

    // Reads a table back into a form that can be edited and written out as a new CREATE TABLE. The
    // columns keep the table's order, which rebuild() needs.
    std::vector<StoredColumn> storedColumns(const QString& table) {
        std::vector<StoredColumn> out;
        const QByteArray t8 = table.toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            _s.db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", -1,
            &st, nullptr);
        sqlite3_bind_text(st, 1, t8.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            StoredColumn c;
            c.name = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            c.type = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            c.notNull = sqlite3_column_int(st, 2) != 0;
            c.hasDefault = sqlite3_column_type(st, 3) != SQLITE_NULL;
            c.defaultValue = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
            c.key = sqlite3_column_int(st, 4) != 0;
            out.push_back(c);
        }
        sqlite3_finalize(st);
        // Uniqueness is not in table_info and is read from the indexes. Origin 'u' are those made
        // by a UNIQUE constraint, and only those over a single column count, as the flag belongs
        // to one column. min() merely picks the one name of the group.
        sqlite3_prepare_v2(_s.db,
                           "SELECT min(ii.name) FROM pragma_index_list(?) il JOIN "
                           "pragma_index_info(il.name) ii WHERE il.origin = 'u' GROUP BY il.name "
                           "HAVING count(*) = 1",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, t8.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            for (StoredColumn& c : out) c.unique = c.unique || c.name == name;
        }
        sqlite3_finalize(st);
        return out;
    }

    // Returns a reference into the caller's vector. The caller changes the column in place and
    // passes the vector to rebuild(), so the vector must not grow in between.
    StoredColumn& storedColumn(std::vector<StoredColumn>& columns, const QString& table,
                               const QString& name) {
        for (StoredColumn& c : columns) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return c;
        }
        throw ServerError{4924, QStringLiteral("ALTER TABLE ALTER COLUMN failed because column "
                                               "'%1' does not exist in table '%2'.")
                                    .arg(name, table)};
    }

    // SQLite cannot change a column: the table is made again with the columns given, its rows
    // copied over (and converted by the new types), its checks installed anew.
    void rebuild(const QString& table, const std::vector<StoredColumn>& columns) {
        // The columns must be the table's own, in the same number and order, because the rows are
        // copied with SELECT * by position. The copy is filled before the old table is dropped, so
        // a row that does not fit stops the work with the old table still in place.
        QStringList definitions;
        for (const StoredColumn& c : columns) definitions << c.definition();
        const QString t = tsql::quoted(table);
        const QString copy = tsql::quoted(table + QStringLiteral("__rebuilt"));
        // The highest identity given out so far. The copy would only know the highest one still
        // present: if row 10 was deleted and 9 remains, 10 would be given out again.
        std::optional<qint64> sequence;
        {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(_s.db, "SELECT seq FROM sqlite_sequence WHERE name = ?", -1, &st,
                               nullptr);
            const QByteArray t8 = table.toUtf8();
            sqlite3_bind_text(st, 1, t8.constData(), -1, SQLITE_TRANSIENT);
            // sqlite_sequence exists only once a table with AUTOINCREMENT has been made. Without
            // it the prepare fails and the statement is null, which just means there is nothing to
            // carry over.
            if (st && sqlite3_step(st) == SQLITE_ROW) sequence = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite(QStringLiteral("CREATE TABLE %1 (%2)").arg(copy, definitions.join(u", ")));
        sqlite(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(copy, t));
        sqlite(QStringLiteral("DROP TABLE %1").arg(t));
        // The rename also moves the copy's entry in sqlite_sequence, so the update below finds it
        // under the table's own name.
        sqlite(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, t));
        if (sequence) {
            sqlite(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name = '%2'")
                       .arg(*sequence)
                       .arg(QString(table).replace(u'\'', QStringLiteral("''"))));
        }
        // Dropping the old table took its triggers with it, and the new types may need other
        // checks.
        installChecks(table);
    }

    // ALTER TABLE t ALTER COLUMN c type [NULL | NOT NULL]: the column's default and
    // uniqueness stay, as the server keeps its constraints.
    void alterColumn(const tsql::Tokens& t) {
        const QString table = t[2].text;
        if (!tableExists(table)) {
            throw ServerError{4902, QStringLiteral("Cannot find the object \"%1\" because it "
                                                   "does not exist or you do not have permissions.")
                                        .arg(table)};
        }
        // c refers into columns, so the changes made to it below are what rebuild() writes.
        std::vector<StoredColumn> columns = storedColumns(table);
        StoredColumn& c = storedColumn(columns, table, t[5].text);
        // Starts at the column's name, since columnToSqlite() expects a whole column definition
        // and not just a type.
        const tsql::Tokens definition(t.begin() + 5, t.end());
        const QString sqliteDefinition = tsql::columnToSqlite(definition);
        // The new type as columnToSqlite wrote it: after the name, before COLLATE or NULL.
        QString type = sqliteDefinition.mid(tsql::quoted(c.name).size()).trimmed();
        // Cuts at each of the words in turn, so that only the type is left. Collation and nullness
        // are added again by definition().
        for (const char* end : {" COLLATE", " NOT NULL", " NULL"}) {
            const qsizetype at = type.indexOf(QLatin1String(end), 0, Qt::CaseInsensitive);
            if (at >= 0) type = type.left(at);
        }
        bool notNull = false;
        for (std::size_t i = 0; i + 1 < definition.size(); ++i)
            notNull = notNull || (definition[i].isWord("NOT") && definition[i + 1].isWord("NULL"));
        // Needed only when the column becomes NOT NULL. Looking before the rebuild leaves the
        // table untouched on failure and lets the message name the real table; from the copying
        // step SQLite would name the temporary one.
        if (notNull && !c.notNull) {
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL")
                                       .arg(tsql::quoted(table), tsql::quoted(c.name))
                                       .toUtf8();
            sqlite3_prepare_v2(_s.db, sql.constData(), -1, &st, nullptr);
            const bool nulls = st && sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
            if (nulls) {
                throw ServerError{515, QStringLiteral("Cannot insert the value NULL into column "
                                                      "'%1', table '%2.dbo.%3'; column does not "
                                                      "allow nulls. UPDATE fails.")
                                           .arg(c.name, kDatabase, table)};
            }
        }
        c.type = type.trimmed();
        // A statement that says neither NULL nor NOT NULL makes the column nullable, even if it
        // was NOT NULL before.
        c.notNull = notNull;
        rebuild(table, columns);
        done(0, 0, false);
    }

    // ALTER TABLE t ADD [CONSTRAINT name] DEFAULT expression FOR c.
    void addDefault(const tsql::Tokens& t) {
        const QString table = t[2].text;
        // The word after ADD is token 4. CONSTRAINT and its name move the start to token 6, and
        // the expression is what lies between DEFAULT and FOR.
        std::size_t at = 4;
        if (t[at].isWord("CONSTRAINT")) at += 2;
        std::size_t forAt = at + 1;
        while (forAt < t.size() && !t[forAt].isWord("FOR")) ++forAt;
        if (!t[at].isWord("DEFAULT") || forAt + 1 >= t.size()) {
            throw ServerError{102, QStringLiteral("Incorrect syntax near '%1'.").arg(t.back().text),
                              true};
        }
        std::vector<StoredColumn> columns = storedColumns(table);
        StoredColumn& c = storedColumn(columns, table, t[forAt + 1].text);
        // A column has one default at most, so a second is refused instead of replacing the first.
        if (c.hasDefault) {
            throw ServerError{1781, QStringLiteral("Column already has a DEFAULT bound to it.")};
        }
        const tsql::Tokens expression(t.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                      t.begin() + static_cast<std::ptrdiff_t>(forAt));
        c.hasDefault = true;
        // Translated without a request's context, as the text is stored in the table and outlives
        // the request. The rows already there keep their values, because the rebuild copies them
        // as they are.
        c.defaultValue = tsql::toSqlite(expression, {});
        rebuild(table, columns);
        done(0, 0, false);
    }

    // A named parameter of the request, found without regard to case.
    const Param* param(const QString& name) const {
        // SQLite reports a parameter's name with its leading "@", so the names in the request have
        // to carry it too.
        for (const Param& p : _r.params) {
            if (QString::fromStdU16String(p.name).compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        }
        return nullptr;
    }

    // Goes by the statement's parameters, not the request's. A name used twice is one parameter in
    // SQLite and is bound once, and a value the statement does not use is ignored.
    void bind(sqlite3_stmt* st) {
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
            const QString name = utf8(sqlite3_bind_parameter_name(st, i));
            const Param* p = param(name);
            if (!p) {
                throw ServerError{
                    137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(name),
                    true};
            }
            const Value& v = p->value;
            // The cases are positions in the Value variant, each matching the std::get below it.
            // Inserting an alternative in the middle would shift them.
            switch (v.index()) {
                case 1:
                    sqlite3_bind_int64(st, i, std::get<std::int64_t>(v));
                    break;
                case 2:
                    sqlite3_bind_double(st, i, std::get<double>(v));
                    break;
                case 3:
                    sqlite3_bind_int(st, i, std::get<bool>(v) ? 1 : 0);
                    break;
                case 4: {
                    // The text lives only to the end of this case, hence SQLITE_TRANSIENT, which
                    // makes SQLite copy it before the statement runs.
                    const QByteArray text =
                        QString::fromStdU16String(std::get<std::u16string>(v)).toUtf8();
                    sqlite3_bind_text(st, i, text.constData(), static_cast<int>(text.size()),
                                      SQLITE_TRANSIENT);
                    break;
                }
                case 5: {
                    const Bytes& b = std::get<Bytes>(v);
                    sqlite3_bind_blob(st, i, b.data(), static_cast<int>(b.size()),
                                      SQLITE_TRANSIENT);
                    break;
                }
                case 6: {
                    const DateTime& d = std::get<DateTime>(v);
                    // A form parseWallClock() can read, such as "2024-05-01 09:03:00.000120". When
                    // it is stored in a DATETIME2 column, the trigger rewrites it to the column's
                    // own form and scale.
                    const QByteArray text = QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                                                .arg(d.year, 4, 10, QChar(u'0'))
                                                .arg(d.month, 2, 10, QChar(u'0'))
                                                .arg(d.day, 2, 10, QChar(u'0'))
                                                .arg(d.hour, 2, 10, QChar(u'0'))
                                                .arg(d.minute, 2, 10, QChar(u'0'))
                                                .arg(d.second, 2, 10, QChar(u'0'))
                                                .arg(d.microsecond, 6, 10, QChar(u'0'))
                                                .toUtf8();
                    sqlite3_bind_text(st, i, text.constData(), -1, SQLITE_TRANSIENT);
                    break;
                }
                default:
                    sqlite3_bind_null(st, i);
                    break;
            }
        }
    }

    // Translates, prepares, binds and steps one statement, and only then writes the answer. An
    // error up to that point leaves no half-written result set in the reply.
    void run(const tsql::Tokens& t) {
        const tsql::Context context{_s.tranCount, _scopeIdentity};
        const QByteArray sql = tsql::toSqlite(t, context).toUtf8();
        const bool inserting = t[0].isWord("INSERT");
        const bool changing = inserting || t[0].isWord("UPDATE") || t[0].isWord("DELETE");
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(_s.db, sql.constData(), static_cast<int>(sql.size()), &st,
                               nullptr) != SQLITE_OK) {
            ServerError e = serverErrorOf(_s.db, inserting);
            // Set for any failed prepare, including those serverErrorOf() did not mark as a
            // compile error.
            e.abortsBatch = true;  // not compiled: nothing of the batch runs on
            throw e;
        }
        // Finalizes the statement on each way out, the throws included. The error is read from the
        // handle before that happens, while it is still the current one.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(st, sqlite3_finalize);
        bind(st);
        const int n = sqlite3_column_count(st);
        // The rows are collected first because the column types go ahead of them in the reply, and
        // the type of an expression is known only from its values.
        std::vector<std::vector<Cell>> rows;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw serverErrorOf(_s.db, inserting);
            std::vector<Cell> row(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                Cell& c = row[static_cast<std::size_t>(i)];
                c.type = sqlite3_column_type(st, i);
                if (c.type == SQLITE_INTEGER) c.integer = sqlite3_column_int64(st, i);
                if (c.type == SQLITE_FLOAT) c.real = sqlite3_column_double(st, i);
                if (c.type == SQLITE_TEXT || c.type == SQLITE_BLOB) {
                    // Read as a blob for text as well, which gives the stored bytes; together with
                    // the byte count a zero inside the value is kept. The length is asked for
                    // after the pointer, as SQLite advises.
                    const auto* data = static_cast<const char*>(sqlite3_column_blob(st, i));
                    c.bytes = QByteArray(data, sqlite3_column_bytes(st, i));
                }
            }
            rows.push_back(std::move(row));
        }
        // An INSERT ... SELECT that adds no row leaves the earlier identity as it was.
        if (inserting && sqlite3_changes(_s.db) > 0)
            _scopeIdentity = sqlite3_last_insert_rowid(_s.db);
        if (n > 0) {
            std::vector<OutColumn> columns;
            std::vector<ColumnSpec> specs;
            for (int i = 0; i < n; ++i) {
                // The declared type wins; the values decide only where there is none. An empty
                // result from a table therefore still has its real column types.
                OutColumn c = declared(sqlite3_column_decltype(st, i))
                                  .value_or(inferred(rows, static_cast<std::size_t>(i)));
                c.name = utf8(sqlite3_column_name(st, i)).toStdU16String();
                columns.push_back(c);
                specs.push_back(specOf(c));
            }
            _reply.columns(specs);
            for (const auto& row : rows) {
                std::vector<Value> values;
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    const auto value = valueOf(row[i], columns[i]);
                    // By now the columns and perhaps some rows are in the reply, and the error
                    // follows them there.
                    if (!value) {
                        throw ServerError{
                            245, QStringLiteral("Conversion failed when converting the nvarchar "
                                                "value '%1' to a number.")
                                     .arg(QString::fromUtf8(row[i].bytes))};
                    }
                    values.push_back(*value);
                }
                _reply.row(values);
            }
            done(0, rows.size(), true);
        } else if (changing) {
            // sqlite3_changes() leaves out what triggers changed, so the corrections made by the
            // checks do not add to the count the client sees.
            done(0, static_cast<std::uint64_t>(sqlite3_changes(_s.db)), true);
        } else {
            done(0, 0, false);
        }
    }

    Session& _s;
    const Request& _r;
    Reply& _reply;
    std::atomic<std::uint64_t>& _nextDescriptor;
    std::optional<long long> _scopeIdentity;  // an insert of this request's scope
    // Stays set after the first error, so that the closing DONE carries the error bit even when
    // later statements succeed.
    bool _failed = false;
};

}  // namespace

// The way of one request: delay, interceptor, session, checks on the whole request, then its
// statements. A request refused by a check has run none of them.
void SqliteTdsServer::Impl::handle(const Request& request, Reply& reply) {
    Interceptor intercept;
    std::chrono::microseconds wait;
    {
        std::lock_guard lock(mutex);
        // Copied so that the interceptor and the wait run without the lock. Other connections are
        // not held up, and an interceptor may call the server's own setters.
        intercept = interceptor;
        wait = delay;
    }
    if (wait.count() > 0) std::this_thread::sleep_for(wait);
    // True means the interceptor has answered, and the reply is left as it made it. With false the
    // request goes on as usual, so an interceptor can also just watch.
    if (intercept && intercept(request, reply)) return;
    if (request.kind != Request::Kind::Batch && request.kind != Request::Kind::Rpc) return;

    Session& s = session(request.connection);
    Run run(s, request, reply, nextDescriptor);
    // Inside a transaction the client must name its descriptor, outside one it must send 0. A
    // client that goes on using a finished transaction is caught here with error 3910.
    const std::uint64_t expected = s.tranCount > 0 ? s.descriptor : 0;
    if (request.transactionDescriptor != expected) {
        run.refuse({3910, QStringLiteral("The request's transaction descriptor %1 is not the "
                                         "session's %2.")
                              .arg(request.transactionDescriptor)
                              .arg(expected)});
        return;
    }
    // Two are added to the request's own parameters, so 2098 pass and 2099 are refused.
    if (request.params.size() + 2 > 2100) {
        run.refuse({8003, QStringLiteral("The incoming request has too many parameters. The server "
                                         "supports a maximum of 2100 parameters. Reduce the "
                                         "number of parameters and resend the request.")});
        return;
    }
    tsql::Tokens tokens;
    const QString sql = QString::fromStdU16String(request.sql);
    // Both tests look at the whole text before anything runs, so a fault in the last statement
    // also keeps the first from running.
    if (auto refused = tsql::tokenize(sql, tokens)) return run.refuse(*refused);
    if (auto refused = tsql::refusal(tokens)) return run.refuse(*refused);
    run.all(tsql::statements(tokens));
}

SqliteTdsServer::SqliteTdsServer(std::string file, ServerOptions options)
    : _impl(std::make_unique<Impl>()) {
    // Set before the server is made, because a request can arrive as soon as there is one. The
    // handlers hold a bare pointer to Impl, which therefore has to outlive the server.
    _impl->file = std::move(file);
    _server = std::make_unique<TdsServer>(
        std::move(options),
        [impl = _impl.get()](const Request& r, Reply& reply) { impl->handle(r, reply); });
    _server->setConnectionEndHandler(
        [impl = _impl.get()](int connection) { impl->ended(connection); });
}

SqliteTdsServer::~SqliteTdsServer() {
    // The server goes first, while the Impl its handlers point to is still whole. The sessions
    // left over are closed after it.
    _server.reset();
    _impl->sessions.clear();
}

void SqliteTdsServer::setFile(std::string file) {
    // Applies to connections that have not sent a request yet. A session keeps the file it was
    // opened on.
    std::lock_guard lock(_impl->mutex);
    _impl->file = std::move(file);
}

std::string SqliteTdsServer::file() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->file;
}

void SqliteTdsServer::setInterceptor(Interceptor interceptor) {
    // A request already under way goes on with the copy it took.
    std::lock_guard lock(_impl->mutex);
    _impl->interceptor = std::move(interceptor);
}

void SqliteTdsServer::setAnswerDelay(std::chrono::microseconds delay) {
    std::lock_guard lock(_impl->mutex);
    _impl->delay = delay;
}

int SqliteTdsServer::openSessions() const {
    // Counts connections that have sent at least one batch or RPC the interceptor did not answer;
    // a client that has only logged in has no session yet.
    std::lock_guard lock(_impl->mutex);
    return static_cast<int>(_impl->sessions.size());
}

bool SqliteTdsServer::waitUntilIdle(std::chrono::milliseconds timeout) const {
    // True at once if no session is open, and false if the time runs out first. The files are
    // closed by then, since ended() destroys a session before it signals.
    std::unique_lock lock(_impl->mutex);
    return _impl->changed.wait_for(lock, timeout, [&] { return _impl->sessions.empty(); });
}

// Runs SQL on a connection of its own with the checks off, so a test can store values the server
// would refuse. The collation and functions are there all the same, as the tables and triggers
// need them. It shares the file with open sessions and may have to wait for their locks.
void SqliteTdsServer::execOnFile(const std::string& file, const std::string& sql) {
    sqlite3* db = openFile(file, false);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // Copied before the free. The pointer is null when nothing failed, and freeing null does
    // nothing.
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite backend: " + message + " in " + sql);
}

// Uses SQLite's backup, which also takes in what still stands in the write-ahead log; copying the
// file alone would miss that. Whatever the target held is replaced.
void SqliteTdsServer::copyDatabase(const std::string& from, const std::string& to) {
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    auto fail = [&](const std::string& what) {
        // The messages belong to the handles and must be read before these are closed. fail()
        // throws in each case, so the code after a call to it does not run.
        const std::string message = what + ": " + (target ? sqlite3_errmsg(target) : "") + " " +
                                    (source ? sqlite3_errmsg(source) : "");
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
        throw std::runtime_error("sqlite backend: " + message);
    };
    if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("cannot open " + from);
    if (sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        fail("cannot create " + to);
    // The source may be closing a connection (its checkpoint holds a lock for a moment).
    sqlite3_busy_timeout(source, 20000);
    sqlite3_busy_timeout(target, 20000);
    sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main");
    if (!b) fail("cannot copy " + from);
    // -1 copies all pages in one step. The backup is finished before the result is looked at,
    // because it has to be released on failure too, ahead of closing the handles.
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) fail("cannot copy " + from);
    sqlite3_close_v2(source);
    sqlite3_close_v2(target);
}

}  // namespace tdsfixture
