/*
 * Filters option texts by the typed text and floats the matches in a panel beside the field.
 * _texts and _lowered run in parallel, and matching fills _listed with indexes into them, which
 * the model shows as rows. Focus, keys, clicks and edits refresh _listed before opening the panel,
 * and _openList refuses an empty list. A chosen row is mapped back to its option index and passed
 * to optionChosen. _chosen, shared by these paths, keeps the panel shut when focus merely returns
 * after a choice.
 */
#include "app_typeahead.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "icons.h"
#include "kit.h"
#include "theme.h"

namespace {
constexpr int kPanelMaxHeight = 250;
constexpr int kGap = 2;
}  // namespace

// The listed options: rows over the indexes of the matches, so a list of a hundred thousand
// options costs no more than the rows in sight.
class TypeAheadFieldBase::ListModel : public QAbstractListModel {
public:
    explicit ListModel(TypeAheadFieldBase* field) : QAbstractListModel(field), _field(field) {}

    // A reset drops the view's current index, so _refreshList has to highlight row 0 again
    // afterwards.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    void appended(int from, int to) {
        beginInsertRows({}, from, to);
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(_field->_listed.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // A text too long for the list's width is cut there and shown whole as its tooltip.
        if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() ||
            index.row() >= _field->_listed.size()) {
            return {};
        }
        // Two look-ups, row to option index to text: with _listed {2, 5}, row 1 shows _texts[5].
        return _field->_texts.at(_field->_listed.at(index.row()));
    }

private:
    TypeAheadFieldBase* _field;
};

TypeAheadFieldBase::TypeAheadFieldBase(const QString& labelText, QWidget* parent)
    : QWidget(parent),
      _label(new QLabel(labelText, this)),
      _edit(new QLineEdit(this)),
      _arrow(new QToolButton(this)),
      // A frameless tool-tip window: it floats over dialogs without being clipped by them and
      // never takes the focus away from the field.
      _panel(new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)),
      _list(new QListView(_panel)),
      _model(new ListModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    Kit::setTextRole(_label, Kit::TextRole::Caption);
    layout->addWidget(_label);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("TypeAheadBox"));
    Kit::restyle(box, "typeAhead", QStringLiteral("box"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 2, 4, 2);
    row->addWidget(_edit, 1);
    _arrow->setIcon(Icons::icon(Icon::DropDown, Theme::ink()));
    _arrow->setIconSize(QSize(22, 22));
    // The arrow must not take the focus itself: its click handler tells opening from closing by
    // whether _edit still has it.
    _arrow->setFocusPolicy(Qt::NoFocus);
    _arrow->setObjectName(QStringLiteral("typeAheadArrow"));
    row->addWidget(_arrow);
    layout->addWidget(box);

    _panel->setObjectName(QStringLiteral("TypeAheadPanel"));
    Kit::restyle(_panel, "typeAhead", QStringLiteral("panel"));
    _panel->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* panelLayout = new QVBoxLayout(_panel);
    panelLayout->setContentsMargins(0, 4, 0, 4);
    panelLayout->addWidget(_list);
    _list->setModel(_model);
    // A press on a row has to leave the focus in _edit, whose FocusOut would hide the panel.
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setUniformItemSizes(true);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // textEdited comes from the user's edits only, not from setText, so choosing an option or
    // setting the initial text does not pass through here.
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        _chosen = false;
        _refreshList();
        if (_edit->hasFocus()) _openList();
        typedTextEdited(text);
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this] {
        const int row = _list->currentIndex().row();
        if (isListOpen() && row >= 0) chooseListed(row);
    });
    connect(_list, &QListView::pressed, this,
            [this](const QModelIndex& index) { chooseListed(index.row()); });
    connect(_arrow, &QToolButton::clicked, this, [this] {
        if (_edit->hasFocus()) {
            _edit->clearFocus();
            _closeList();
        } else {
            // OtherFocusReason does not count as the user's own way in for eventFilter, so _chosen
            // is cleared before the focus is set.
            _chosen = false;
            _edit->setFocus(Qt::OtherFocusReason);
            _openList();
        }
    });
    _edit->installEventFilter(this);
}

TypeAheadFieldBase::~TypeAheadFieldBase() {
    // The panel was created without a parent, so the field has to delete it; _list, its child,
    // goes with it.
    delete _panel;
}

QString TypeAheadFieldBase::text() const {
    return _edit->text();
}

bool TypeAheadFieldBase::isListOpen() const {
    return _panel->isVisible();
}

QStringList TypeAheadFieldBase::listedTexts() const {
    QStringList out;
    for (int i : _listed) out << _texts.at(i);
    return out;
}

namespace {

// Both `lowered` and `needle` must be lower-cased already. Indexes are appended in ascending
// order, so the rows keep the order of the options.
void appendMatches(QList<int>& out, const QStringList& lowered, int from, const QString& needle) {
    for (int i = from; i < lowered.size(); ++i) {
        if (needle.isEmpty() || lowered.at(i).contains(needle)) out << i;
    }
}

QStringList lowerCased(const QStringList& texts) {
    QStringList out;
    out.reserve(texts.size());
    for (const QString& t : texts) out << t.toLower();
    return out;
}

}  // namespace

// For the texts "Ali", "Sara", "Salim" and the text "AL", the needle is "al" and the result is {0,
// 2}.
QList<int> TypeAheadFieldBase::matchingIndexes(const QStringList& displayTexts,
                                               const QString& text) {
    QList<int> out;
    appendMatches(out, lowerCased(displayTexts), 0, text.toLower());
    return out;
}

void TypeAheadFieldBase::setOptionTexts(const QStringList& texts) {
    _texts = texts;
    _lowered = lowerCased(texts);
    _refreshList();
}

void TypeAheadFieldBase::appendOptionTexts(const QStringList& texts) {
    if (texts.isEmpty()) return;
    const int from = static_cast<int>(_texts.size());
    _texts += texts;
    _lowered += lowerCased(texts);
    const int before = static_cast<int>(_listed.size());
    appendMatches(_listed, _lowered, from, _needle());
    // Without a new match there is no row range to announce.
    if (_listed.size() == before) return;
    // Both ends are inclusive: 3 rows listed before and 2 new matches give appended(3, 4).
    _model->appended(before, static_cast<int>(_listed.size()) - 1);
    // Not _refreshList, whose reset would move the highlight back to the first row while the user
    // is browsing.
    _showListed();
}

void TypeAheadFieldBase::setInitialText(const QString& text) {
    _edit->setText(text);
    _refreshList();
}

void TypeAheadFieldBase::setMatchesTypedText(bool on) {
    _matchesTypedText = on;
    _refreshList();
}

void TypeAheadFieldBase::showListIfFocused() {
    if (_edit->hasFocus()) _openList();
}

void TypeAheadFieldBase::chooseListed(int row) {
    if (row < 0 || row >= _listed.size()) return;
    // The option index is read before _refreshList, which rebuilds _listed from the new text and
    // so changes what `row` means. optionChosen comes last, when the field's own state is settled,
    // since it runs the subclass's code.
    const int index = _listed.at(row);
    _edit->setText(_texts.at(index));
    _chosen = true;
    _closeList();
    _refreshList();
    optionChosen(index);
}

bool TypeAheadFieldBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit) {
        switch (event->type()) {
            case QEvent::FocusIn: {
                // After a choice, the focus coming back by itself (a page of the screen shown
                // again, the window activated) leaves the list closed over what the choice
                // brought; the user's own way in opens it.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                const bool byUser =
                    reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                    reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
                if (byUser) _chosen = false;
                _refreshList();
                if (!_chosen) _openList();
                break;
            }
            // A click into a field that already has the focus brings no FocusIn, so the press
            // itself reopens the list.
            case QEvent::MouseButtonPress:
                _chosen = false;
                if (!isListOpen()) {
                    _refreshList();
                    _openList();
                }
                break;
            case QEvent::FocusOut:
            // The panel is a window of its own and would stay on the screen when the field is
            // hidden.
            case QEvent::Hide:
                _closeList();
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                // The first Down only opens the list, with row 0 highlighted; the next one moves.
                if (key->key() == Qt::Key_Down && !isListOpen()) {
                    _chosen = false;
                    _refreshList();
                    _openList();
                    return true;
                }
                if (!isListOpen() || _listed.isEmpty()) break;
                if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                    const int step = key->key() == Qt::Key_Down ? 1 : -1;
                    // The highlight stops at the ends instead of wrapping: with 5 rows, Down on
                    // row 4 stays on row 4.
                    const int row = qBound(0, _list->currentIndex().row() + step,
                                           static_cast<int>(_listed.size()) - 1);
                    _list->setCurrentIndex(_model->index(row));
                    return true;
                }
                if (key->key() == Qt::Key_Escape) {
                    _closeList();
                    // Consumed, so that Escape closes the list and not also a dialog around the
                    // field; with the list closed the key passes on.
                    return true;
                }
                break;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString TypeAheadFieldBase::_needle() const {
    return _matchesTypedText ? _edit->text().toLower() : QString();
}

void TypeAheadFieldBase::_refreshList() {
    _listed.clear();
    appendMatches(_listed, _lowered, 0, _needle());
    _model->reset();
    // The first row is highlighted, so that Enter takes the best match at once.
    if (!_listed.isEmpty()) _list->setCurrentIndex(_model->index(0));
    _showListed();
}

void TypeAheadFieldBase::_showListed() {
    // Rows appended to an empty list arrive with no current row, and Enter would then choose
    // nothing.
    if (_list->currentIndex().row() < 0 && !_listed.isEmpty()) {
        _list->setCurrentIndex(_model->index(0));
    }
    if (isListOpen()) {
        if (_listed.isEmpty()) {
            _panel->hide();
        } else {
            _placeList();
        }
    }
}

void TypeAheadFieldBase::_openList() {
    if (_listed.isEmpty() || !isVisible()) return;
    // Placed before it is shown, so the panel does not appear at an old position first.
    _placeList();
    _panel->show();
    _panel->raise();
}

void TypeAheadFieldBase::_closeList() {
    _panel->hide();
}

void TypeAheadFieldBase::_placeList() {
    _panel->setLayoutDirection(layoutDirection());
    // As wide as the field, below it, or above it when the window has more room there; never
    // past the window's edges.
    QWidget* box = _edit->parentWidget();
    // Global coordinates, because the panel is a top-level window.
    const QRect field(box->mapToGlobal(QPoint(0, 0)), box->size());
    const QWidget* win = window();
    const QRect inside(win->mapToGlobal(QPoint(0, 0)), win->size());
    const int rows = static_cast<int>(_listed.size());
    const int rowHeight = qMax(_list->sizeHintForRow(0), 20);
    // The 8 covers the panel layout's top and bottom margins of 4. Three rows of 24 want 82;
    // twenty would want 490 and are held to 250.
    const int wanted = qMin(kPanelMaxHeight, rows * rowHeight + 8 + 2);
    const int below = inside.bottom() - field.bottom() - kGap;
    const int above = field.top() - inside.top() - kGap;
    // Below is preferred when the list fits there or has at least as much room as above. Wanting
    // 250 with 100 below and 300 above, it goes above.
    const bool under = wanted <= below || below >= above;
    // At least about one row stays visible however little room there is: wanting 82 with rows of
    // 24 and only 15 free, the height is 34, not 15.
    const int height = qMax(qMin(wanted, under ? below : above), qMin(wanted, rowHeight + 10));
    const int y = under ? field.bottom() + kGap : field.top() - kGap - height;
    const int width = qMin(field.width(), inside.width());
    // QRect::right() is left + width - 1, hence the + 1. As `width` is at most the window's, the
    // upper bound never falls below the lower one, which qBound requires.
    const int x = qBound(inside.left(), field.left(), inside.right() + 1 - width);
    _panel->setGeometry(x, y, width, height);
}
