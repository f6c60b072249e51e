#include "catalogue_filter.h"

void CatalogueFilter::sync(const QList<Item>& items, quint64 generation) {
    const bool appended = _synced && generation == _generation && items.size() >= _texts.size();
    if (!appended) {
        _texts.clear();
        _matches.clear();
        _scanned = 0;
    }
    _items = &items;
    _generation = generation;
    _synced = true;
    _texts.reserve(items.size());
    for (qsizetype i = _texts.size(); i < items.size(); ++i) {
        const Item& item = items.at(i);
        _texts.append(
            {item.name.toLower(), item.sku.toLower(), item.barcode.value_or(QString()).toLower()});
    }
    _scan();
}

void CatalogueFilter::setQuery(const QString& search, std::optional<qint64> category, int limit) {
    const QString needle = search.toLower();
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

bool CatalogueFilter::_keeps(int index) const {
    if (_category && _items->at(index).category_id != *_category) return false;
    if (_needle.isEmpty()) return true;
    const Texts& t = _texts.at(index);
    return t.name.contains(_needle) || t.sku.contains(_needle) || t.barcode.contains(_needle);
}

void CatalogueFilter::_scan() {
    if (!_items) return;
    const int total = static_cast<int>(_texts.size());
    while (_scanned < total && _matches.size() <= _limit) {
        if (_keeps(_scanned)) _matches.append(_scanned);
        ++_scanned;
    }
}
