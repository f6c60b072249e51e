#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QVariant>
#include <optional>

// A key value as the migration compares it: numbers by value (the integer 5 and the decimal
// 5.0 are one key, and 64-bit integers stay exact), while a number and a text never match
// (5 is not "5"). Texts and byte strings compare by content.
class MigrationKey {
public:
    // None for a null value.
    static std::optional<MigrationKey> from(const QVariant& value);

    bool operator==(const MigrationKey& o) const {
        if (_kind != o._kind) return false;
        switch (_kind) {
            case Kind::Integer:
                return _int == o._int;
            case Kind::Real:
                return _real == o._real || (_real != _real && o._real != o._real);
            case Kind::Text:
                return _text == o._text;
            case Kind::Bytes:
                return _bytes == o._bytes;
        }
        return false;
    }
    friend size_t qHash(const MigrationKey& k, size_t seed = 0) {
        switch (k._kind) {
            case Kind::Integer:
                return qHash(k._int, seed);
            case Kind::Real:
                return qHash(k._real, seed);
            case Kind::Text:
                return qHash(k._text, seed ^ 0x5bd1e995u);
            case Kind::Bytes:
                return qHash(k._bytes, seed ^ 0x27d4eb2du);
        }
        return seed;
    }

private:
    enum class Kind { Integer, Real, Text, Bytes };
    Kind _kind = Kind::Integer;
    qint64 _int = 0;
    double _real = 0;
    QString _text;
    QByteArray _bytes;
};
