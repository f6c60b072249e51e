#pragma once

#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

// A small map that keeps its entries in the order they were added (keys are unique; setting
// an existing key replaces its value in place). The mapping records' maps are a handful of
// entries long, so lookups are linear.
template <class V>
class OrderedMap {
public:
    using Entry = std::pair<QString, V>;
    using const_iterator = typename QList<Entry>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) set(e.first, e.second);
    }

    void set(const QString& key, const V& value) {
        for (Entry& e : _entries) {
            if (e.first == key) {
                e.second = value;
                return;
            }
        }
        _entries.append({key, value});
    }
    bool contains(const QString& key) const { return find(key) != nullptr; }
    const V* find(const QString& key) const {
        for (const Entry& e : _entries) {
            if (e.first == key) return &e.second;
        }
        return nullptr;
    }
    V value(const QString& key, const V& fallback = V()) const {
        const V* v = find(key);
        return v ? *v : fallback;
    }
    bool remove(const QString& key) {
        for (qsizetype i = 0; i < _entries.size(); ++i) {
            if (_entries[i].first == key) {
                _entries.removeAt(i);
                return true;
            }
        }
        return false;
    }
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    const_iterator begin() const { return _entries.cbegin(); }
    const_iterator end() const { return _entries.cend(); }
    bool operator==(const OrderedMap& other) const { return _entries == other._entries; }

private:
    QList<Entry> _entries;
};
