#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

// The untyped part of AppTypeAheadField: the text field, the arrow button and the list panel
// of the options whose text contains the field's text.
class TypeAheadFieldBase : public QWidget {
    Q_OBJECT

public:
    ~TypeAheadFieldBase() override;

    QLineEdit* lineEdit() const { return _edit; }
    QString text() const;
    bool isListOpen() const;
    // The display texts listed for the present text, in list order.
    QStringList listedTexts() const;
    // Chooses the listed option at `row` as a tap would.
    void chooseListed(int row);

    // The indexes into the options of the options matching `text`: all for an empty text,
    // else those whose lower-cased display text contains the lower-cased text (not trimmed).
    static QList<int> matchingIndexes(const QStringList& displayTexts, const QString& text);

protected:
    TypeAheadFieldBase(const QString& labelText, QWidget* parent);
    void setOptionTexts(const QStringList& texts);
    // Options added at the end: only they are matched against the present text.
    void appendOptionTexts(const QStringList& texts);
    void setInitialText(const QString& text);
    virtual void optionChosen(int index) = 0;
    // Called after every edit of the text by the user.
    virtual void typedTextEdited(const QString& /*text*/) {}
    // Off: every option is listed whatever the text (the options are already a search's
    // answer for it). On by default.
    void setMatchesTypedText(bool on);
    // Opens the list when the field has the focus and something is listed.
    void showListIfFocused();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ListModel;
    // The lower-cased text the options are matched against (none: every option).
    QString _needle() const;
    void _refreshList();
    void _showListed();
    void _openList();
    void _closeList();
    void _placeList();

    QLabel* _label;
    QLineEdit* _edit;
    QToolButton* _arrow;
    QFrame* _panel;
    QListView* _list;
    ListModel* _model;
    QStringList _texts;
    // The texts lower-cased once, for matching as the user types.
    QStringList _lowered;
    QList<int> _listed;
    bool _matchesTypedText = true;
    // An option was just chosen: the list stays closed until the user asks for it again.
    bool _chosen = false;
};

// The searchable picker: a text field whose drop-down lists the options containing the typed
// text. Typing alone chooses nothing; onSelected is called only when an option is chosen (a
// tap on its row, or Enter for the highlighted row).
template <class T>
class AppTypeAheadField : public TypeAheadFieldBase {
public:
    AppTypeAheadField(QList<T> items, const QString& labelText,
                      std::function<QString(const T&)> displayStringForOption,
                      std::function<void(const T&)> onSelected,
                      std::optional<T> initialValue = std::nullopt, QWidget* parent = nullptr)
        : TypeAheadFieldBase(labelText, parent),
          items(std::move(items)),
          labelText(labelText),
          displayStringForOption(std::move(displayStringForOption)),
          onSelected(std::move(onSelected)),
          initialValue(std::move(initialValue)) {
        _refreshTexts();
        if (this->initialValue) setInitialText(this->displayStringForOption(*this->initialValue));
    }

    // The screen's rebuild with a new list of options; the typed text stays.
    void setItems(QList<T> newItems) {
        items = std::move(newItems);
        _refreshTexts();
    }
    // Options added at the end of the list (a page loaded later); those listed stay.
    void appendItems(const QList<T>& more) {
        QStringList texts;
        texts.reserve(more.size());
        for (const T& item : more) texts << displayStringForOption(item);
        items += more;
        appendOptionTexts(texts);
    }

    QList<T> items;
    const QString labelText;
    const std::function<QString(const T&)> displayStringForOption;
    const std::function<void(const T&)> onSelected;
    const std::optional<T> initialValue;

protected:
    void optionChosen(int index) override {
        if (index < 0 || index >= items.size()) return;
        const T chosen = items.at(index);
        if (onSelected) onSelected(chosen);
    }

private:
    void _refreshTexts() {
        QStringList texts;
        texts.reserve(items.size());
        for (const T& item : items) texts << displayStringForOption(item);
        setOptionTexts(texts);
    }
};
