/*
 * Keeps the matches of a search up to date without starting over when the list or the limit only
 * grows. sync() brings the joined text in line with the list, setQuery() decides whether the
 * earlier matches still hold, and both end in _scan(), which goes on from _scanned. The list is
 * held by pointer, so it must outlive the calls that follow, and sync() must run again after it
 * changes.
 */
#include "catalogue_filter.h"

#include <QStringMatcher>
#include <algorithm>

namespace {

// Ends every field in the joined text, so that no match runs from one field into the next.
constexpr char16_t kEnd = u'\u0001';

}  // namespace

void CatalogueFilter::sync(const QList<Item>& items, quint64 generation) {
    // A list shorter than what is indexed is rebuilt even under the same generation.
    const bool appended =
        _synced && generation == _generation && items.size() >= qsizetype(_starts.size());
    if (!appended) {
        _joined.clear();
        _starts.clear();
        _matches.clear();
        _scanned = 0;
    }
    _items = &items;
    _generation = generation;
    _synced = true;
    for (qsizetype i = static_cast<qsizetype>(_starts.size()); i < items.size(); ++i) {
        const Item& item = items.at(i);
        _starts.push_back(_joined.size());
        _joined += item.name.toLower();
        _joined += kEnd;
        _joined += item.sku.toLower();
        _joined += kEnd;
        _joined += item.barcode.value_or(QString()).toLower();
        _joined += kEnd;
    }
    _scan();
}

void CatalogueFilter::setQuery(const QString& search, std::optional<qint64> category, int limit) {
    const QString needle = search.toLower();
    // With the same text and category, a higher limit keeps the matches found so far as a valid
    // beginning.
    const bool narrower = needle == _needle && category == _category && limit >= _limit;
    _needle = needle;
    _category = category;
    _limit = qMax(0, limit);
    if (!narrower) {
        _matches.clear();
        _scanned = 0;
    }
    _scan();
}

bool CatalogueFilter::_inCategory(int index) const {
    return !_category || _items->at(index).category_id == *_category;
}

int CatalogueFilter::_itemAt(qsizetype at) const {
    // With starts 0, 12 and 30, position 15 gives the third entry, less one: item 1.
    const auto next = std::upper_bound(_starts.cbegin(), _starts.cend(), at);
    return static_cast<int>(next - _starts.cbegin()) - 1;
}

void CatalogueFilter::_scan() {
    if (!_items) return;
    const int total = static_cast<int>(_starts.size());
    if (_needle.isEmpty()) {
        while (_scanned < total && _matches.size() <= _limit) {
            if (_inCategory(_scanned)) _matches.append(_scanned);
            ++_scanned;
        }
        return;
    }
    if (_needle.contains(kEnd)) {  // no field holds the separator
        _scanned = total;
        return;
    }
    // One pass through the joined text; each match names its item, and the search goes on
    // from the start of the next item.
    const QStringMatcher matcher(_needle);
    while (_scanned < total && _matches.size() <= _limit) {
        const qsizetype at = matcher.indexIn(_joined, _starts[static_cast<size_t>(_scanned)]);
        if (at < 0) {
            _scanned = total;
            break;
        }
        const int item = _itemAt(at);
        if (_inCategory(item)) _matches.append(item);
        // Skipping the rest of the item keeps it from being listed twice when both name and SKU
        // match.
        _scanned = item + 1;
    }
}
