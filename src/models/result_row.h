#pragma once

#include <QAnyStringView>
#include <QString>
#include <QVariant>
#include <vector>

// One row of a store's result, read in place column by column: no Row and no QVariant per
// value. A store's scan hands it to its callback, valid only during that call. Records read
// themselves from it with the same rules as from a Row (record_fields.h).
class ResultRow {
public:
    enum class Kind { Null, Integer, Real, Text, Blob };

    // The kind of a value as a Row holds it: integers (and bools), reals, byte arrays as
    // blobs, a null variant as null; any other value travels as its text.
    static Kind kindOf(const QVariant& v);

    virtual ~ResultRow() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    virtual Kind kind(int i) const = 0;
    virtual qint64 integer(int i) const = 0;
    virtual double real(int i) const = 0;
    virtual QString text(int i) const = 0;
    // The text without a copy, valid during the call (for parsing, such as date-times).
    virtual QAnyStringView textView(int i) const = 0;
    // Any value as a QVariant, the way a Row holds it.
    virtual QVariant value(int i) const = 0;

    // The position of a named column, -1 when the result has none. Records read their
    // fields in the same order on every row, so each lookup first tries the answer of the
    // same lookup on the row before: one comparison of names instead of a search.
    int indexOf(QStringView name) const;

protected:
    // The store calls it before it hands over each row.
    void beginRow() const { _next = 0; }

private:
    struct Lookup {
        QString name;
        int index;
    };
    mutable std::vector<Lookup> _lookups;
    mutable size_t _next = 0;
};
