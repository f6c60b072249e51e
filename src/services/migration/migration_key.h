#pragma once

#include <QByteArray>
#include <QHash>
#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <optional>
#include <vector>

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

    // The key as a 64-bit integer, when it is one.
    std::optional<qint64> integer() const {
        return _kind == Kind::Integer ? std::optional<qint64>(_int) : std::nullopt;
    }
    // The integer key of a value without making a key: integers and whole reals.
    static std::optional<qint64> integerOf(const QVariant& value);

private:
    enum class Kind { Integer, Real, Text, Bytes };
    Kind _kind = Kind::Integer;
    qint64 _int = 0;
    double _real = 0;
    QString _text;
    QByteArray _bytes;
};

// Whole-number keys as most tables have them: counted up from some first key, perhaps with
// gaps. While they stay dense they are kept in an array indexed by the key (no hashing, one
// memory access a lookup); keys far apart move them to a hash.
template <class T>
class IntegerKeys {
public:
    void insert(qint64 key, T value) {
        if (_dense && fitsArray(key)) {
            if (_array.empty()) _base = key;
            const qint64 at = key - _base;
            if (at < 0) {
                // Below the first key: the array grows at the front, by at least its size,
                // so that keys coming down cost no more than keys going up.
                const qint64 grow = std::max<qint64>(-at, static_cast<qint64>(_array.size()));
                _array.insert(_array.begin(), static_cast<size_t>(grow), Slot{});
                _base -= grow;
            } else if (static_cast<size_t>(at) >= _array.size()) {
                _array.resize(static_cast<size_t>(at) + 1);
            }
            Slot& slot = _array[static_cast<size_t>(key - _base)];
            if (!slot.used) ++_count;
            slot = Slot{true, std::move(value)};
            return;
        }
        if (_dense) toHash();
        _hash.insert(key, std::move(value));
    }
    const T* find(qint64 key) const {
        if (_dense) {
            if (_array.empty() || key < _base) return nullptr;
            const qint64 at = key - _base;
            if (static_cast<size_t>(at) >= _array.size()) return nullptr;
            const Slot& slot = _array[static_cast<size_t>(at)];
            return slot.used ? &slot.value : nullptr;
        }
        const auto it = _hash.constFind(key);
        return it == _hash.cend() ? nullptr : &it.value();
    }
    void remove(qint64 key) {
        if (!_dense) {
            _hash.remove(key);
            return;
        }
        if (_array.empty() || key < _base) return;
        const qint64 at = key - _base;
        if (static_cast<size_t>(at) >= _array.size()) return;
        Slot& slot = _array[static_cast<size_t>(at)];
        if (slot.used) --_count;
        slot = Slot{};
    }
    bool isEmpty() const { return _dense ? _count == 0 : _hash.isEmpty(); }

private:
    struct Slot {
        bool used = false;
        T value{};
    };
    // The array may hold up to four slots a key, plus a little.
    bool fitsArray(qint64 key) const {
        if (_array.empty()) return true;
        const qint64 low = std::min(_base, key);
        const qint64 high = std::max(_base + static_cast<qint64>(_array.size()) - 1, key);
        const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
        return span <= 4.0 * static_cast<double>(_count + 1) + 1024.0;
    }
    void toHash() {
        for (size_t i = 0; i < _array.size(); ++i) {
            if (_array[i].used) _hash.insert(_base + static_cast<qint64>(i), _array[i].value);
        }
        _array = {};
        _dense = false;
    }

    bool _dense = true;
    qint64 _base = 0;
    qint64 _count = 0;
    std::vector<Slot> _array;
    QHash<qint64, T> _hash;
};

// The keys written into one table's key column.
class KeySet {
public:
    void insert(const QVariant& key);
    bool contains(const QVariant& key) const;

private:
    IntegerKeys<char> _integers;
    QSet<MigrationKey> _others;
};

// Source key -> the target key the same row got, for one table's key column.
class KeyMap {
public:
    void insert(const QVariant& from, const QVariant& to);
    // Null when the source key is not there.
    QVariant value(const QVariant& from) const;

private:
    IntegerKeys<qint64> _integers;  // an integer key to an integer key
    QHash<MigrationKey, QVariant> _others;
};
