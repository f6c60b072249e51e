#include "app_typeahead.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "icons.h"

namespace {
constexpr int kPanelWidth = 320;
constexpr int kPanelMaxHeight = 250;
}  // namespace

TypeAheadFieldBase::TypeAheadFieldBase(const QString& labelText, QWidget* parent)
    : QWidget(parent),
      _label(new QLabel(labelText, this)),
      _edit(new QLineEdit(this)),
      _arrow(new QToolButton(this)),
      // A frameless tool-tip window: it floats over dialogs without being clipped by them and
      // never takes the focus away from the field.
      _panel(new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)),
      _list(new QListWidget(_panel)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 170); font-size: 13pt;"));
    layout->addWidget(_label);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("TypeAheadBox"));
    box->setStyleSheet(
        QStringLiteral("#TypeAheadBox { background-color: rgba(255, 255, 255, 13); border: 1px "
                       "solid rgba(255, 255, 255, 50); border-radius: 8px; }"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 2, 4, 2);
    _edit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: transparent; border: none; padding: 6px 0; font-size: 13pt; "
        "color: white; }"));
    row->addWidget(_edit, 1);
    _arrow->setIcon(Icons::icon(Icon::DropDown, Qt::white));
    _arrow->setIconSize(QSize(22, 22));
    _arrow->setFocusPolicy(Qt::NoFocus);
    _arrow->setObjectName(QStringLiteral("typeAheadArrow"));
    row->addWidget(_arrow);
    layout->addWidget(box);

    _panel->setObjectName(QStringLiteral("TypeAheadPanel"));
    _panel->setAttribute(Qt::WA_ShowWithoutActivating);
    _panel->setStyleSheet(QStringLiteral(
        "#TypeAheadPanel { background-color: #263238; border: 1px solid rgba(255, 255, 255, 30); "
        "border-radius: 8px; }"
        "QListWidget { background: transparent; border: none; color: white; font-size: 13pt; "
        "outline: none; }"
        "QListWidget::item { padding: 12px 16px; border-bottom: 1px solid rgba(255, 255, 255, "
        "25); }"
        "QListWidget::item:selected, QListWidget::item:hover { background: rgba(255, 255, 255, "
        "25); }"));
    auto* panelLayout = new QVBoxLayout(_panel);
    panelLayout->setContentsMargins(0, 4, 0, 4);
    panelLayout->addWidget(_list);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setUniformItemSizes(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        _refreshList();
        if (_edit->hasFocus()) _openList();
        typedTextEdited(text);
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this] {
        if (isListOpen() && _list->currentRow() >= 0) chooseListed(_list->currentRow());
    });
    connect(_list, &QListWidget::itemPressed, this,
            [this](QListWidgetItem* item) { chooseListed(_list->row(item)); });
    connect(_arrow, &QToolButton::clicked, this, [this] {
        if (_edit->hasFocus()) {
            _edit->clearFocus();
            _closeList();
        } else {
            _edit->setFocus(Qt::OtherFocusReason);
            _openList();
        }
    });
    _edit->installEventFilter(this);
}

TypeAheadFieldBase::~TypeAheadFieldBase() {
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

QList<int> TypeAheadFieldBase::matchingIndexes(const QStringList& displayTexts,
                                               const QString& text) {
    QList<int> out;
    const QString needle = text.toLower();
    for (int i = 0; i < displayTexts.size(); ++i) {
        if (needle.isEmpty() || displayTexts.at(i).toLower().contains(needle)) out << i;
    }
    return out;
}

void TypeAheadFieldBase::setOptionTexts(const QStringList& texts) {
    _texts = texts;
    _refreshList();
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
    const int index = _listed.at(row);
    _edit->setText(_texts.at(index));
    _closeList();
    _refreshList();
    optionChosen(index);
}

bool TypeAheadFieldBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit) {
        switch (event->type()) {
            case QEvent::FocusIn:
                _refreshList();
                _openList();
                break;
            case QEvent::FocusOut:
            case QEvent::Hide:
                _closeList();
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (!isListOpen() || _listed.isEmpty()) break;
                if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                    const int step = key->key() == Qt::Key_Down ? 1 : -1;
                    const int row =
                        qBound(0, _list->currentRow() + step, static_cast<int>(_listed.size()) - 1);
                    _list->setCurrentRow(row);
                    return true;
                }
                if (key->key() == Qt::Key_Escape) {
                    _closeList();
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

void TypeAheadFieldBase::_refreshList() {
    _listed = matchingIndexes(_texts, _matchesTypedText ? _edit->text() : QString());
    _list->clear();
    for (int i : _listed) _list->addItem(_texts.at(i));
    // The first row is highlighted, so that Enter takes the best match at once.
    if (!_listed.isEmpty()) _list->setCurrentRow(0);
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
    _placeList();
    _panel->show();
    _panel->raise();
}

void TypeAheadFieldBase::_closeList() {
    _panel->hide();
}

void TypeAheadFieldBase::_placeList() {
    const int rows = static_cast<int>(_listed.size());
    const int rowHeight = qMax(_list->sizeHintForRow(0), 20);
    const int height = qMin(kPanelMaxHeight, rows * rowHeight + 8 + 2);
    _panel->setLayoutDirection(layoutDirection());
    // Below the field, aligned to its start edge.
    QWidget* box = _edit->parentWidget();
    const QPoint bottomStart = isRightToLeft()
                                   ? box->mapToGlobal(QPoint(box->width(), box->height()))
                                   : box->mapToGlobal(QPoint(0, box->height()));
    const int x = isRightToLeft() ? bottomStart.x() - kPanelWidth : bottomStart.x();
    _panel->setGeometry(x, bottomStart.y() + 2, kPanelWidth, height);
}
