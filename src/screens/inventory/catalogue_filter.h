#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "models/item.h"

// Which loaded items the catalogue screen shows: in list order, those of the chosen category
// (all when none) whose name, SKU or barcode contains the search text, ignoring case (the
// text as typed, blanks included); the first `limit` of them, and whether more match.
//
// Work stays small on a long list: the lower-cased texts of all items are kept in one text
// that a search runs through at once, a search stops at the first match past the limit, and
// when the list has only grown at its end (a pre-fetch page, same generation) only the new
// items are added and looked at.
class CatalogueFilter {
public:
    // The list the state holds now; `generation` changes whenever it is not the old list with
    // items appended.
    void sync(const QList<Item>& items, quint64 generation);
    void setQuery(const QString& search, std::optional<qint64> category, int limit);

    // Indexes into the synced list, at most `limit`.
    QList<int> shown() const { return _matches.mid(0, _limit); }
    int shownCount() const { return static_cast<int>(qMin<qsizetype>(_matches.size(), _limit)); }
    int shownAt(int row) const { return _matches.at(row); }
    bool hasMore() const { return _matches.size() > _limit; }

private:
    void _scan();
    bool _inCategory(int index) const;
    // The item whose texts hold position `at` of the joined text.
    int _itemAt(qsizetype at) const;

    const QList<Item>* _items = nullptr;
    quint64 _generation = 0;
    bool _synced = false;
    // Each item's lower-cased name, SKU and barcode, each ended by a separator no typed text
    // holds, one item after the other; _starts[i] is where item i begins.
    QString _joined;
    std::vector<qsizetype> _starts;
    QString _needle;
    std::optional<qint64> _category;
    int _limit = 30;
    // Matches so far, at most limit + 1; items before _scanned have been looked at.
    QList<int> _matches;
    int _scanned = 0;
};
