/*
 * Searches the catalogue as the user types and keeps the answers as the list's options. An edit
 * restarts a short timer, whose end calls _search(); the answer comes back later, fills _options
 * and then the list's texts in the same order, so that an index chosen in the list finds its
 * option. _generation ties an answer to the text it was asked for.
 */
#include "store_picker.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>

#include "kit.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"

QString StorePickerOption::itemKey(qint64 itemId) {
    return QStringLiteral("item_") + QString::number(itemId);
}

QString StorePickerOption::packingKey(qint64 packingId) {
    return QStringLiteral("packing_") + QString::number(packingId);
}

QString StorePicker::defaultItemLabel(const Item& item) {
    return item.name + QStringLiteral(" (") + item.unit + u')';
}

QString StorePicker::defaultPackingLabel(const PackingMatch& packing) {
    return packing.itemName + QStringLiteral(" - ") + packing.packing.name + QStringLiteral(" (") +
           StringFormatter::plainNumber(packing.packing.pcs_in_packing) + QStringLiteral(" pcs)");
}

StorePicker::StorePicker(AppState& state, const QString& labelText, Config config, QWidget* parent)
    : TypeAheadFieldBase(labelText, parent),
      _state(state),
      _config(std::move(config)),
      _delay(new QTimer(this)),
      _error(new QLabel(this)) {
    // Filled once here, so _search() can call both without testing them.
    if (!_config.itemLabel) _config.itemLabel = &StorePicker::defaultItemLabel;
    if (!_config.packingLabel) _config.packingLabel = &StorePicker::defaultPackingLabel;
    // The store matched SKU and barcode too, which the option texts need not show.
    setMatchesTypedText(false);
    // Each keystroke restarts the single shot, so a quick run of keys leads to one search.
    _delay->setSingleShot(true);
    _delay->setInterval(kSearchDelayMs);
    connect(_delay, &QTimer::timeout, this, [this] { _search(lineEdit()->text()); });
    _error->setObjectName(QStringLiteral("storePickerError"));
    Kit::setTextRole(_error, Kit::TextRole::Error);
    _error->setWordWrap(true);
    _error->hide();
    layout()->addWidget(_error);
}

void StorePicker::setSelection(const std::optional<StorePickerOption>& option) {
    _selection = option;
    setInitialText(option ? option->label : QString());
}

QString StorePicker::errorText() const {
    // isHidden() asks about the label's own flag, so the text is given even while the window
    // itself is not shown.
    return _error->isHidden() ? QString() : _error->text();
}

void StorePicker::searchNow() {
    // Without the stop, a waiting timer would search the same text again.
    _delay->stop();
    _search(lineEdit()->text());
}

void StorePicker::optionChosen(int index) {
    // The index comes from the list's texts and counts into _options of the latest answer.
    if (index < 0 || index >= _options.size()) return;
    _selection = _options.at(index);
    emit selected(*_selection);
}

void StorePicker::typedTextEdited(const QString&) {
    ++_generation;  // what is on its way answers a text that is no longer there
    _delay->start();
}

bool StorePicker::eventFilter(QObject* watched, QEvent* event) {
    // The first look at the list offers the start of the catalogue before anything is typed.
    if (watched == lineEdit() && event->type() == QEvent::FocusIn && !_searchedOnce) {
        searchNow();
    }
    return TypeAheadFieldBase::eventFilter(watched, event);
}

void StorePicker::_search(const QString& text) {
    _searchedOnce = true;
    const quint64 generation = ++_generation;
    onFinished(
        _state.searchCatalogue(text.trimmed(), _config.limit, _config.withPackings), this,
        [this, generation](const QFuture<CatalogueMatches>& done) {
            // If this search was number 5 and an edit made the counter 6, the answer is dropped
            // without touching the list or emitting searched().
            if (generation != _generation) return;  // a newer search is under way
            try {
                // result() rethrows what the search threw, which is how a failure reaches the
                // catch below.
                const CatalogueMatches found = done.result();
                QList<StorePickerOption> options;
                options.reserve(found.items.size() + found.packings.size());
                for (const Item& it : found.items) {
                    // An item without an id gets the key "item_0".
                    options.append({StorePickerOption::itemKey(it.id.value_or(0)),
                                    _config.itemLabel(it), it, std::nullopt});
                }
                for (const PackingMatch& p : found.packings) {
                    options.append({StorePickerOption::packingKey(p.packing.id.value_or(0)),
                                    _config.packingLabel(p), std::nullopt, p});
                }
                _options = std::move(options);
                _error->hide();
            } catch (const std::exception& e) {
                // Old options would no longer match the text, so a failure leaves an empty list.
                _options.clear();
                _error->setText(QStringLiteral("Search failed: ") + QString::fromUtf8(e.what()));
                _error->show();
            }
            QStringList texts;
            for (const StorePickerOption& o : _options) texts << o.label;
            setOptionTexts(texts);
            showListIfFocused();
            emit searched();
        });
}
