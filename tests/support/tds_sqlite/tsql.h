#pragma once

// Transact-SQL as the SQLite-backed test server reads it: tokens, the SQLite-only forms it
// refuses, and the text it runs on SQLite instead.

#include <QString>
#include <optional>
#include <vector>

namespace tsql {

enum class Kind {
    Word,          // a keyword or a plain name
    Bracketed,     // [name], text without the brackets ("]]" undone)
    DoubleQuoted,  // "..."
    Backtick,      // `...`
    String,        // '...', text without the quotes ("''" undone); `national` for N'...'
    Number,
    Param,     // @name
    Variable,  // @@name
    Op,        // operators and other punctuation
    LParen,
    RParen,
    Comma,
    Semicolon,
    Dot,
};

struct Token {
    Kind kind;
    QString text;
    bool national = false;

    bool is(Kind k) const { return kind == k; }
    // A plain word equal to `w` without regard to case.
    bool isWord(const char* w) const;
    // A plain word or a [bracketed] name: what names a table or a column.
    bool isName() const { return kind == Kind::Word || kind == Kind::Bracketed; }
};

using Tokens = std::vector<Token>;

// What the server answers instead of running a batch.
struct Refusal {
    int number;
    QString message;
};

// The tokens of a batch; an unclosed literal or name is a refusal.
std::optional<Refusal> tokenize(const QString& sql, Tokens& out);
// The first SQLite-only form in the batch, as the server would refuse it.
std::optional<Refusal> refusal(const Tokens& tokens);
// The statements of a batch, split at ";" outside parentheses; empty ones dropped.
std::vector<Tokens> statements(const Tokens& tokens);

// Values that the translation puts in place of server functions and variables.
struct Context {
    int tranCount = 0;
    std::optional<long long> scopeIdentity;
};

// The statement as SQLite text: [names] and "]]", dbo., the catalogue views, N'...' (a
// plain literal keeps only what code page 1252 holds), OFFSET/FETCH, SCOPE_IDENTITY(),
// @@TRANCOUNT; everything else as it stands.
QString toSqlite(const Tokens& statement, const Context& context);
// A name as SQLite reads it: "name", inner quotes doubled.
QString quoted(const QString& name);

// One column of CREATE TABLE or ALTER TABLE ... ADD in SQLite's terms: INT IDENTITY(1,1)
// PRIMARY KEY becomes INTEGER PRIMARY KEY AUTOINCREMENT, NVARCHAR(max) NVARCHAR(-1), and
// every character column compares with the server's collation.
QString columnToSqlite(const Tokens& definition);

}  // namespace tsql
