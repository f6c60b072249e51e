#pragma once

#include <QList>
#include <functional>
#include <optional>

#include "app_typeahead.h"
#include "services/database_helper.h"

class AppState;
class QLabel;
class QTimer;

// One option of a StorePicker: an item, or one of its packings.
struct StorePickerOption {
    QString key;    // "item_" + item id, or "packing_" + packing id
    QString label;  // what the list and the field show
    std::optional<Item> item;
    std::optional<PackingMatch> packing;

    static QString itemKey(qint64 itemId);
    static QString packingKey(qint64 packingId);
};

// The searchable picker over the whole catalogue in the store, not the pages loaded so far:
// what is typed is searched by name, SKU or barcode (AppState::searchCatalogue, off the UI
// thread, a moment after the last keystroke), and the list offers the items found, then
// their packings. As with AppTypeAheadField, typing alone chooses nothing: `selected` is
// emitted only when an option is chosen.
class StorePicker : public TypeAheadFieldBase {
    Q_OBJECT

public:
    struct Config {
        bool withPackings = true;
        int limit = 50;
        // Option texts; by default an item is "name (unit)" and a packing
        // "item name - packing name (pieces pcs)".
        std::function<QString(const Item&)> itemLabel;
        std::function<QString(const PackingMatch&)> packingLabel;
    };

    static constexpr int kSearchDelayMs = 150;

    StorePicker(AppState& state, const QString& labelText, Config config,
                QWidget* parent = nullptr);

    // Shows `option` as the chosen one (nullopt empties the field); emits nothing.
    void setSelection(const std::optional<StorePickerOption>& option);
    const std::optional<StorePickerOption>& selection() const { return _selection; }
    // The options of the last search, in list order.
    const QList<StorePickerOption>& options() const { return _options; }
    // Searches for the field's text now rather than after the delay.
    void searchNow();
    // The failure of the last search, or empty.
    QString errorText() const;

    static QString defaultItemLabel(const Item& item);
    static QString defaultPackingLabel(const PackingMatch& packing);

signals:
    void selected(const StorePickerOption& option);
    // The answer of a search has been listed (or its failure shown).
    void searched();

protected:
    void optionChosen(int index) override;
    void typedTextEdited(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _search(const QString& text);

    AppState& _state;
    Config _config;
    QTimer* _delay;
    QLabel* _error;
    QList<StorePickerOption> _options;
    std::optional<StorePickerOption> _selection;
    quint64 _generation = 0;
    bool _searchedOnce = false;
};
