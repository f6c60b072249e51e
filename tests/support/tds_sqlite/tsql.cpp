/*
 * Turns Transact-SQL text into tokens and writes SQLite text back from them. tokenize goes first;
 * refusal and statements then read its tokens, and toSqlite and columnToSqlite rewrite them,
 * sharing the small helpers for matching parentheses and joining parts. The functions keep no
 * state between calls: an empty optional means nothing was refused, and anything about the session
 * comes in through Context. Run refusal before translating, because toSqlite writes a
 * double-quoted or backticked token as bare text, and run it on the incoming tokens only, since
 * the output holds LIMIT and AUTOINCREMENT, which it rejects.
 */
#include "tsql.h"

#include <QSet>
#include <QStringList>

namespace tsql {

// Only an unquoted word can match, so a column written [Order] is never taken for the keyword.
bool Token::isWord(const char* w) const {
    return kind == Kind::Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

namespace {

Refusal near(const QString& text) {
    return {102, QStringLiteral("Incorrect syntax near '%1'.").arg(text)};
}

// Digits count here, yet no word starts with one, because tokenize tests for numbers before words.
// With # included, a name like #t stays one token.
bool wordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

}  // namespace

// Appends to `out` and returns at the first text it cannot read, leaving the tokens found so far
// in place. The order of the branches matters: comments come before operators, N'...' before
// words, and .5 before a lone dot.
std::optional<Refusal> tokenize(const QString& s, Tokens& out) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Past the end this gives a null character, which matches none of the tests, so looking ahead
    // needs no bounds check.
    auto at = [&](qsizetype k) { return k < n ? s[k] : QChar(); };
    // Reads a literal or a quoted name that starts at `i`, its closing character doubled
    // inside it.
    auto quotedText = [&](QChar close, QString& text) -> bool {
        for (qsizetype j = i + 1; j < n; ++j) {
            if (s[j] != close) {
                text += s[j];
                continue;
            }
            // A doubled closing character stands for one of itself: 'it''s' yields it's, and
            // [a]]b] yields a]b.
            if (at(j + 1) == close) {
                text += close;
                ++j;
                continue;
            }
            // `i` moves only on success; on failure it still marks the opening character, which
            // the error texts are cut from.
            i = j + 1;
            return true;
        }
        return false;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && at(i + 1) == u'-') {
            // A line comment with no newline after it runs to the end of the text.
            const qsizetype end = s.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (c == u'/' && at(i + 1) == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) return Refusal{113, QStringLiteral("Missing end comment mark '*/'.")};
            i = end + 2;
        } else if ((c == u'N' || c == u'n') && at(i + 1) == u'\'') {
            // Steps onto the quote, since quotedText reads from the character after `i`. The error
            // text therefore starts at i - 1, to show the N as well.
            ++i;
            Token t{Kind::String, {}, true};
            if (!quotedText(u'\'', t.text)) return near(s.mid(i - 1, 10));
            out.push_back(t);
        } else if (c == u'\'' || c == u'[' || c == u'"' || c == u'`') {
            const Kind kind = c == u'\''  ? Kind::String
                              : c == u'[' ? Kind::Bracketed
                              : c == u'"' ? Kind::DoubleQuoted
                                          : Kind::Backtick;
            const QChar close = c == u'[' ? QChar(u']') : c;
            Token t{kind, {}};
            if (!quotedText(close, t.text)) {
                return Refusal{105, QStringLiteral("Unclosed quotation mark after the character "
                                                   "string '%1'.")
                                        .arg(s.mid(i + 1))};
            }
            out.push_back(t);
        } else if (c == u'@') {
            qsizetype j = i + 1;
            const bool variable = at(j) == u'@';
            if (variable) ++j;
            while (j < n && wordChar(s[j])) ++j;
            // The token keeps its @ or @@, so a parameter such as @p1 reaches SQLite under the
            // name it is bound by.
            out.push_back({variable ? Kind::Variable : Kind::Param, s.mid(i, j - i)});
            i = j;
        } else if (c.isDigit() || (c == u'.' && at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < n && (s[j].isDigit() || s[j] == u'.')) ++j;
            // An exponent is taken only when a digit follows it, with or without a sign. In 1e-3
            // the step of two passes "e-" and the loop reads 3; in 2em the number ends at 2 and
            // "em" becomes a word.
            if ((at(j) == u'e' || at(j) == u'E') &&
                (at(j + 1).isDigit() ||
                 ((at(j + 1) == u'+' || at(j + 1) == u'-') && at(j + 2).isDigit()))) {
                j += 2;
                while (j < n && s[j].isDigit()) ++j;
            }
            out.push_back({Kind::Number, s.mid(i, j - i)});
            i = j;
        } else if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(s[j])) ++j;
            out.push_back({Kind::Word, s.mid(i, j - i)});
            i = j;
        } else if (c == u'(') {
            out.push_back({Kind::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == u')') {
            out.push_back({Kind::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == u',') {
            out.push_back({Kind::Comma, QStringLiteral(",")});
            ++i;
        } else if (c == u';') {
            out.push_back({Kind::Semicolon, QStringLiteral(";")});
            ++i;
        } else if (c == u'.') {
            out.push_back({Kind::Dot, QStringLiteral(".")});
            ++i;
        } else {
            // Pairs must stay one token because join puts a space between operators, and "< ="
            // would not parse. Having || and == here also lets refusal recognise them whole.
            static const QStringList pairs = {"<=", ">=", "<>", "!=", "==", "||", "!<", "!>"};
            const QString two = s.mid(i, 2);
            const bool pair = pairs.contains(two);
            out.push_back({Kind::Op, pair ? two : QString(c)});
            i += pair ? 2 : 1;
        }
    }
    return std::nullopt;
}

namespace {

// Words that end a table expression: after a derived table one of these means it has no
// alias.
bool endsTableExpression(const Token& t) {
    static const char* const words[] = {"WHERE",     "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT",
                                        "INTERSECT", "JOIN",  "INNER", "LEFT",   "RIGHT", "FULL",
                                        "CROSS",     "OUTER", "ON",    "LIMIT"};
    // A bracketed [Left] is a name and may serve as an alias; only the bare word ends the table
    // expression.
    if (t.kind != Kind::Word) return false;
    for (const char* w : words) {
        if (t.isWord(w)) return true;
    }
    return false;
}

// The index of the parenthesis that closes the one at `open`, or the end.
std::size_t closing(const Tokens& t, std::size_t open) {
    // `open` must be the index of an opening parenthesis. When it is never closed the result is
    // t.size(), so callers check bounds before using what follows.
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        if (t[i].is(Kind::LParen)) ++depth;
        if (t[i].is(Kind::RParen) && --depth == 0) return i;
    }
    return t.size();
}

}  // namespace

// Returns the first refusal in token order. The words in sqliteWords are refused wherever they
// stand bare, even as a column name; in brackets they pass.
std::optional<Refusal> refusal(const Tokens& t) {
    // Words SQLite knows and the server does not.
    static const char* const sqliteWords[] = {"LIMIT",
                                              "IFNULL",
                                              "GLOB",
                                              "AUTOINCREMENT",
                                              "PRAGMA",
                                              "SQLITE_MASTER",
                                              "SQLITE_SCHEMA",
                                              "SQLITE_SEQUENCE",
                                              "SQLITE_TEMP_MASTER",
                                              "LAST_INSERT_ROWID",
                                              "TRUE",
                                              "FALSE",
                                              "REGEXP",
                                              "VACUUM",
                                              "ATTACH",
                                              "RETURNING"};
    // Functions the server refuses as a syntax error, and those it does not know.
    static const char* const syntaxFunctions[] = {"DATE", "STRFTIME", "SUBSTR"};
    static const char* const unknownFunctions[] = {
        "DATETIME",       "JULIANDAY",  "UNIXEPOCH", "PRINTF",  "INSTR",
        "GROUP_CONCAT",   "TOTAL",      "TYPEOF",    "LENGTH",  "HEX",
        "QUOTE",          "RANDOMBLOB", "ZEROBLOB",  "CHANGES", "TOTAL_CHANGES",
        "SQLITE_VERSION", "LIKELY",     "UNLIKELY"};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        const Token* next = i + 1 < t.size() ? &t[i + 1] : nullptr;
        const Token* prev = i > 0 ? &t[i - 1] : nullptr;
        switch (tok.kind) {
            case Kind::DoubleQuoted:
                return near(tok.text);
            case Kind::Backtick:
                return near(u'`' + tok.text + u'`');
            case Kind::Op:
                if (tok.text == u"||" || tok.text == u"==") return near(tok.text);
                break;
            case Kind::Word: {
                for (const char* w : sqliteWords) {
                    if (tok.isWord(w)) return near(tok.text);
                }
                // A name after AS is an alias, even with a column list behind it, as in AS total
                // (n), so it is not checked as a function call.
                const bool call = next && next->is(Kind::LParen) && !(prev && prev->isWord("AS"));
                if (call) {
                    for (const char* f : syntaxFunctions) {
                        if (tok.isWord(f)) return near(tok.text);
                    }
                    for (const char* f : unknownFunctions) {
                        if (tok.isWord(f)) {
                            return Refusal{195, QStringLiteral("'%1' is not a recognized "
                                                               "built-in function name.")
                                                    .arg(tok.text)};
                        }
                    }
                    if (tok.isWord("MIN") || tok.isWord("MAX")) {
                        // SQLite's scalar MIN and MAX of several values.
                        int depth = 0;
                        for (std::size_t j = i + 1; j < t.size(); ++j) {
                            if (t[j].is(Kind::LParen)) ++depth;
                            if (t[j].is(Kind::RParen) && --depth == 0) break;
                            // Only a comma directly inside the call separates its arguments:
                            // MAX(a, b) is refused, while MAX(COALESCE(a, 0)) passes because its
                            // comma sits at depth 2.
                            if (t[j].is(Kind::Comma) && depth == 1) {
                                return Refusal{174, QStringLiteral("The %1 function requires 1 "
                                                                   "argument(s).")
                                                        .arg(tok.text.toLower())};
                            }
                        }
                    }
                }
                if (tok.isWord("INSERT") && next && next->isWord("OR")) return near(next->text);
                // Only REPLACE INTO at the start of a statement is refused; the REPLACE(...)
                // function remains usable.
                if (tok.isWord("REPLACE") && (!prev || prev->is(Kind::Semicolon)) && next &&
                    next->isWord("INTO")) {
                    return near(tok.text);
                }
                if (tok.isWord("ON") && next && next->isWord("CONFLICT")) return near(next->text);
                if (tok.isWord("CREATE")) {
                    std::size_t j = i + 1;
                    if (j < t.size() && (t[j].isWord("TEMP") || t[j].isWord("TEMPORARY"))) {
                        return near(t[j].text);
                    }
                    // Passing UNIQUE leaves `j` on TABLE or INDEX, so one test of the following
                    // word covers both CREATE TABLE IF and CREATE UNIQUE INDEX IF.
                    if (j < t.size() && t[j].isWord("UNIQUE")) ++j;
                    if (j + 1 < t.size() && t[j + 1].isWord("IF")) return near(t[j + 1].text);
                }
                if ((tok.isWord("FROM") || tok.isWord("JOIN")) && next && next->is(Kind::LParen) &&
                    i + 2 < t.size() && t[i + 2].isWord("SELECT")) {
                    const std::size_t close = closing(t, i + 1);
                    // Stays null when the parenthesis ends the batch or is never closed, and both
                    // count as having no alias. FROM (SELECT 1 AS a) x passes; FROM (SELECT 1 AS
                    // a) WHERE ... is refused near ')'.
                    const Token* after = close + 1 < t.size() ? &t[close + 1] : nullptr;
                    const bool aliased =
                        after &&
                        (after->isWord("AS") || (after->isName() && !endsTableExpression(*after)));
                    if (!aliased) return near(QStringLiteral(")"));
                }
                break;
            }
            default:
                break;
        }
    }
    return std::nullopt;
}

// Splits at semicolons outside parentheses and drops them. A semicolon inside a literal is part of
// its String token and splits nothing; two statements with no semicolon between them stay
// together.
std::vector<Tokens> statements(const Tokens& tokens) {
    std::vector<Tokens> out(1);
    int depth = 0;
    for (const Token& t : tokens) {
        if (t.is(Kind::LParen)) ++depth;
        if (t.is(Kind::RParen)) --depth;
        if (t.is(Kind::Semicolon) && depth == 0) {
            out.emplace_back();
            continue;
        }
        out.back().push_back(t);
    }
    // A trailing or doubled semicolon leaves an empty piece, which must not be run as a statement.
    std::erase_if(out, [](const Tokens& s) { return s.empty(); });
    return out;
}

// Doubles any quote inside the name, so a"b becomes "a""b" and remains one identifier.
QString quoted(const QString& name) {
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

namespace {

QString literal(const Token& t) {
    QString text = t.text;
    if (!t.national) {
        // A plain literal is read in the database's code page: what it cannot hold is lost.
        for (QChar& c : text) {
            if (c.unicode() > 0xFF) c = u'?';
        }
    }
    // tokenize reduced doubled quotes to one, so they are doubled again here. The N prefix is not
    // written, as SQLite has no such form.
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

QString join(const QStringList& parts) {
    QString out;
    for (const QString& p : parts) {
        // No space goes around a dot or before a comma: the parts t . a , b become "t.a, b".
        if (!out.isEmpty() && !out.endsWith(u'.') && p != u"." && p != u",") out += u' ';
        out += p;
    }
    return out;
}

// The tokens from `from` up to (not including) the first word in `ends`, or the end.
std::size_t until(const Tokens& t, std::size_t from, std::initializer_list<const char*> ends) {
    for (std::size_t i = from; i < t.size(); ++i) {
        for (const char* e : ends) {
            if (t[i].isWord(e)) return i;
        }
    }
    return t.size();
}

}  // namespace

// Goes through the tokens once; a branch that consumes several moves `i` to the last of them and
// leaves the final step to the loop.
QString toSqlite(const Tokens& t, const Context& context) {
    QStringList parts;
    auto range = [&](std::size_t from, std::size_t to) {
        Tokens part(t.begin() + static_cast<std::ptrdiff_t>(from),
                    t.begin() + static_cast<std::ptrdiff_t>(to));
        return toSqlite(part, context);
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        // Asks for a token after the dot too, so the branches below can read t[i + 2].
        const bool dotNext = i + 2 < t.size() && t[i + 1].is(Kind::Dot);
        if (tok.isWord("dbo") && dotNext) {
            // Drops the dot along with the schema: dbo.Users becomes Users.
            ++i;
            continue;
        }
        if (tok.isWord("sys") && dotNext && t[i + 2].isWord("tables")) {
            parts << QStringLiteral("tds_sys_tables");
            i += 2;
            continue;
        }
        if (tok.isWord("INFORMATION_SCHEMA") && dotNext &&
            (t[i + 2].isWord("COLUMNS") || t[i + 2].isWord("TABLES"))) {
            parts << (t[i + 2].isWord("COLUMNS") ? QStringLiteral("tds_columns")
                                                 : QStringLiteral("tds_tables"));
            i += 2;
            continue;
        }
        if (tok.isWord("SCOPE_IDENTITY") && i + 2 < t.size() && t[i + 1].is(Kind::LParen) &&
            t[i + 2].is(Kind::RParen)) {
            // The value is written into the text as a number, so the translation holds only for
            // the moment its context describes. Translate each statement just before it runs, not
            // the whole batch ahead; @@TRANCOUNT below works the same way.
            parts << (context.scopeIdentity ? QString::number(*context.scopeIdentity)
                                            : QStringLiteral("NULL"));
            i += 2;
            continue;
        }
        if (tok.is(Kind::Variable) &&
            tok.text.compare(QLatin1String("@@TRANCOUNT"), Qt::CaseInsensitive) == 0) {
            parts << QString::number(context.tranCount);
            continue;
        }
        if (tok.isWord("OFFSET")) {
            // OFFSET n ROWS [FETCH NEXT m ROWS ONLY]
            const std::size_t rows = until(t, i + 1, {"ROWS", "ROW"});
            const QString offset = range(i + 1, rows);
            // SQLite reads a negative limit as no limit, which it needs here because OFFSET cannot
            // stand without LIMIT.
            QString limit = QStringLiteral("-1");
            std::size_t end = rows;
            if (rows + 2 < t.size() && t[rows + 1].isWord("FETCH")) {
                const std::size_t fetchRows = until(t, rows + 3, {"ROWS", "ROW"});
                // rows + 3 skips ROWS, FETCH and NEXT. For OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY,
                // `rows` is 2 past OFFSET and the count 10 is 5 past it, giving LIMIT 10 OFFSET
                // 20. Either value may be a parameter or an expression, since range translates it
                // with the same context.
                limit = range(rows + 3, fetchRows);
                end = fetchRows + 1;  // ONLY
            }
            parts << QStringLiteral("LIMIT %1 OFFSET %2").arg(limit, offset);
            i = end;
            continue;
        }
        switch (tok.kind) {
            case Kind::Bracketed:
                parts << quoted(tok.text);
                break;
            case Kind::String:
                parts << literal(tok);
                break;
            default:
                parts << tok.text;
                break;
        }
    }
    return join(parts);
}

QString columnToSqlite(const Tokens& d) {
    if (d.size() < 2 || !d[0].isName() || d[1].kind != Kind::Word) {
        // A table constraint (PRIMARY KEY (...), UNIQUE (...)): as it stands.
        return toSqlite(d, {});
    }
    const QString name = quoted(d[0].text);
    QString type = d[1].text.toUpper();
    std::size_t i = 2;
    QString args;
    if (i < d.size() && d[i].is(Kind::LParen)) {
        const std::size_t close = closing(d, i);
        // Joined without spaces, so DECIMAL(18, 2) is declared as DECIMAL(18,2).
        for (std::size_t j = i + 1; j < close; ++j) args += d[j].text;
        i = close + 1;
    }
    const bool character =
        type == u"NVARCHAR" || type == u"NCHAR" || type == u"VARCHAR" || type == u"CHAR";
    if (character && args.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0) {
        // SQLite accepts only signed numbers in a type's parentheses, so NVARCHAR(max) is declared
        // as NVARCHAR(-1).
        args = QStringLiteral("-1");
    }
    bool identity = false;
    if (i < d.size() && d[i].isWord("IDENTITY")) {
        identity = true;
        // Skips the seed and step when they are given, as in IDENTITY(1,1), so that `rest` starts
        // at the constraints.
        i = i + 1 < d.size() && d[i + 1].is(Kind::LParen) ? closing(d, i + 1) + 1 : i + 1;
    }
    // An unclosed parenthesis puts `i` one past the size; the clamp keeps the iterator within the
    // tokens.
    Tokens rest(d.begin() + static_cast<std::ptrdiff_t>(std::min(i, d.size())), d.end());
    if (identity) {
        // SQLite's own identity: an integer key that is never reused.
        std::erase_if(rest, [](const Token& t) { return t.isWord("PRIMARY") || t.isWord("KEY"); });
        return join({name, QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"), toSqlite(rest, {})})
            .trimmed();
    }
    QStringList parts{name, args.isEmpty() ? type : type + u'(' + args + u')'};
    // The connection that runs this must have registered the TDS_CI collation. [Name] nvarchar(50)
    // NOT NULL becomes "Name" NVARCHAR(50) COLLATE TDS_CI NOT NULL.
    if (character) parts << QStringLiteral("COLLATE TDS_CI");
    parts << toSqlite(rest, {});
    // With no constraints the last part is empty and join leaves a space before it, which trimmed
    // removes.
    return join(parts).trimmed();
}

}  // namespace tsql
