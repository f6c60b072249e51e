/*
 * Takes waste entries in a form and lists the recorded ones next to it. The log button runs
 * _saveWastage, which checks the fields, hands a WastageLog to the state and leaves the future in
 * _pending for the button. What is shown follows the state's changed signal: _onStateChanged
 * brings the picker's options, the log model and the empty notice in line with the state. The
 * model turns log entries into ready texts, which the delegate fetches through item roles and
 * draws. The constructor builds both sections before it calls _onStateChanged, because that method
 * uses the picker, the model and the list.
 */
#include "wastage_screen.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/app_typeahead.h"
#include "widgets/busy_button.h"
#include "widgets/form_fields.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"
#include "widgets/two_section_layout.h"

namespace {

// The texts of one log entry, made when the model is filled and not while painting. An empty loss
// or reason means that the entry has none.
struct LogLines {
    QString title;
    QString quantity;
    QString when;
    QString loss;
    QString reason;
};

// The minus sign is put on here: the form saves quantities above zero, and the log shows them as
// stock lost. Without a unit the quantity text ends in a space.
LogLines linesOf(const WastageLog& log) {
    LogLines l;
    l.title = log.item_name.value_or(QStringLiteral("Unknown Item"));
    l.quantity = u'-' + StringFormatter::plainNumber(log.quantity) + u' ' +
                 log.item_unit.value_or(QString());
    l.when = log.created_at.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // A loss of zero still gets its text; an absent one leaves the field empty.
    if (log.cost_loss) {
        l.loss = QStringLiteral("Loss: ") + StringFormatter::money(*log.cost_loss);
    }
    // _saveWastage sets the reason even when the field was left blank, so an empty text has to
    // count as none, just like an absent one.
    if (log.reason && !log.reason->isEmpty()) l.reason = QStringLiteral("Reason: ") + *log.reason;
    return l;
}

// One card per entry, drawn rather than built of widgets, so a long log costs only the cards
// in sight.
class LogDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kPad = 12;

    // Has to agree with the steps in paint(). The first 8 is the 4 pixels cut off above and below
    // the card, the second the two gaps of 4 between rows. With a line of 16 and a reason that is
    // 24 + 48 + 16 = 88, and the three rows of 16 with their gaps fill the inner 56 exactly.
    // Heights differ by entry, so the view must not be told that item sizes are uniform.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int line = option.fontMetrics.lineSpacing();
        const bool reason = !index.data(Qt::UserRole + 4).toString().isEmpty();
        return {200, 2 * kPad + line * (reason ? 3 : 2) + 8 + 8};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The view uses the same painter for the next row, so the font, pen and text direction set
        // here are put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Neighbouring rows touch, so 4 pixels off the top and the bottom leave 8 between two
        // cards.
        const QRect card = option.rect.adjusted(0, 4, -4, -4);
        p->setPen(QPen(Theme::ink(22), 1));
        p->setBrush(Theme::ink(10));
        p->drawRoundedRect(card, 10, 10);
        const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);
        const bool rtl = option.direction == Qt::RightToLeft;
        // Left and right are settled here from the option's direction. AlignAbsolute keeps Qt from
        // swapping them again, which matters because the painter's own direction changes between
        // the texts below.
        const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        const Qt::Alignment end = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
        const int line = option.fontMetrics.lineSpacing();

        QFont bold = option.font;
        bold.setBold(true);
        QRect row(inner.left(), inner.top(), inner.width(), line);
        p->setFont(bold);
        p->setPen(Theme::tone(Kit::Tone::Negative));
        const QString quantity = index.data(Qt::UserRole + 1).toString();
        // Figures and dates read left to right in both languages ("-2.0 Pcs"); names in
        // their own direction.
        p->setLayoutDirection(Qt::LeftToRight);
        p->drawText(row, end | Qt::AlignVCenter, quantity);
        p->setLayoutDirection(Qt::LayoutDirectionAuto);
        // The title gives up the quantity's width plus 12 pixels, so a long name is cut short and
        // does not run into the figure. A quantity 60 pixels wide takes 72 off the right side, or
        // off the left in a right-to-left layout.
        const int quantityWidth = QFontMetrics(bold).horizontalAdvance(quantity) + 12;
        p->setPen(Theme::ink());
        const QRect titleRect =
            rtl ? row.adjusted(quantityWidth, 0, 0, 0) : row.adjusted(0, 0, -quantityWidth, 0);
        p->drawText(titleRect, start | Qt::AlignVCenter,
                    QFontMetrics(bold).elidedText(index.data(Qt::DisplayRole).toString(),
                                                  Qt::ElideRight, titleRect.width()));

        row.translate(0, line + 4);
        p->setFont(option.font);
        p->setPen(Theme::ink(150));
        p->setLayoutDirection(Qt::LeftToRight);
        p->drawText(row, start | Qt::AlignVCenter, index.data(Qt::UserRole + 2).toString());
        p->setPen(Theme::tone(Kit::Tone::Warning));
        p->drawText(row, end | Qt::AlignVCenter, index.data(Qt::UserRole + 3).toString());
        p->setLayoutDirection(Qt::LayoutDirectionAuto);

        const QString reason = index.data(Qt::UserRole + 4).toString();
        // The same test as in sizeHint(): without a reason the row has no height for a third line.
        if (!reason.isEmpty()) {
            row.translate(0, line + 4);
            QFont italic = option.font;
            italic.setItalic(true);
            p->setFont(italic);
            p->setPen(Theme::ink(200));
            p->drawText(row, start | Qt::AlignVCenter,
                        QFontMetrics(italic).elidedText(reason, Qt::ElideRight, row.width()));
        }
        p->restore();
    }
};

}  // namespace

// Holds the entries beside their texts. _lines is what the view sees, row for row; _logs serves to
// notice that a new list equals the old one.
class WastageScreen::LogModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setLogs(const QList<WastageLog>& logs) {
        // Called on every state change, so an equal list returns early and spares the view a reset
        // and a new layout.
        if (logs == _logs) return;
        beginResetModel();
        _logs = logs;
        _lines.clear();
        _lines.reserve(logs.size());
        for (const WastageLog& l : logs) _lines << linesOf(l);
        endResetModel();
    }
    // The row must exist: unlike data(), this has no range check of its own.
    const LogLines& lines(int row) const { return _lines.at(row); }

    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is a row of this flat list, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(_lines.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= _lines.size()) return {};
        const LogLines& l = _lines.at(index.row());
        // The numbers after UserRole are an agreement with LogDelegate, which asks for the
        // quantity, time, loss and reason by them. Change both sides together.
        switch (role) {
            case Qt::DisplayRole:
                return l.title;
            case Qt::UserRole + 1:
                return l.quantity;
            case Qt::UserRole + 2:
                return l.when;
            case Qt::UserRole + 3:
                return l.loss;
            case Qt::UserRole + 4:
                return l.reason;
            default:
                return {};
        }
    }

private:
    QList<WastageLog> _logs;
    QList<LogLines> _lines;
};

// An item Tea counted in Pcs reads "Tea (Current Stock: N Pcs)", where N is plainNumber's text for
// the stock.
QString WastageScreen::optionText(const Item& item) {
    return item.name + QStringLiteral(" (Current Stock: ") +
           StringFormatter::plainNumber(item.stock) + u' ' + item.unit + u')';
}

WastageScreen::WastageScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _title(Kit::label(QString(), Kit::TextRole::Title, QStringLiteral("wastageTitle"))) {
    setObjectName(QStringLiteral("WastageScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(10);
    _title->setWordWrap(true);
    root->addWidget(_title);
    _sections = new TwoSectionLayout(_buildFormSection(), _buildLogSection(), 5, 6);
    root->addWidget(_sections, 1);
    connect(&_state, &AppState::changed, this, &WastageScreen::_onStateChanged);
    _onStateChanged();
}

WastageScreen::~WastageScreen() = default;

QWidget* WastageScreen::_buildFormSection() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("wastageForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 8, 16, 8);
    column->setSpacing(14);
    column->addWidget(
        Kit::label(QStringLiteral("Record Waste Item / تسجيل هدر وتلف"), Kit::TextRole::Heading));
    // Just the id is kept from a choice, so it does not depend on the item's place in the list;
    // _saveWastage looks the item up again.
    _picker = new AppTypeAheadField<Item>(
        _state.items, QStringLiteral("Select Retail Item * / الصنف"), &WastageScreen::optionText,
        [this](const Item& item) { selectedItemId = item.id; });
    _picker->setObjectName(QStringLiteral("wastageItem"));
    // The picker has just been filled from the same items. Noting their generation and count here
    // keeps the first _onStateChanged from filling it a second time.
    _pickerGeneration = _state.catalogueGeneration();
    _pickerCount = _state.items.size();
    // Typing over a chosen item undoes the choice: what the field says is what is chosen.
    connect(_picker->lineEdit(), &QLineEdit::textEdited, this, [this] { selectedItemId.reset(); });
    column->addWidget(_picker);
    _quantity = new NumberField(QStringLiteral("Wasted Qty * / الكمية التالفة"),
                                QStringLiteral("wastageQuantity"));
    column->addWidget(_quantity);
    _date = new DateField(QStringLiteral("Wastage Date * / تاريخ التلف"),
                          QStringLiteral("wastageDate"));
    // The field shows a day even if the user picked none. pickedDay tells the two cases apart, and
    // without it the entry gets the time of saving.
    connect(_date, &DateField::picked, this, [this](const QDate& day) { pickedDay = day; });
    column->addWidget(_date);
    _reason = new TextAreaField(QStringLiteral("Reason / Notes / سبب التلف والملاحظات"), 3,
                                QStringLiteral("wastageReason"));
    column->addWidget(_reason);
    _log = new BusyButton(QStringLiteral("Log Wastage / تسجيل التالف"), Kit::ButtonVariant::Danger,
                          QStringLiteral("wastageLog"));
    _log->setMinimumHeight(44);
    // _saveWastage returns nothing itself, so the future is read from _pending after the call. For
    // a refused entry that is a default-made future, which counts as finished.
    _log->setAction([this]() -> QFuture<void> {
        _saveWastage();
        return _pending;
    });
    column->addWidget(_log);
    column->addStretch();
    return form;
}

QWidget* WastageScreen::_buildLogSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("wastageLogSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(16, 8, 0, 8);
    column->setSpacing(10);
    column->addWidget(
        Kit::label(QStringLiteral("Wastage Logs / سجل التالف والفاقد"), Kit::TextRole::Heading));
    auto* body = new QWidget;
    // The list and the notice must stay direct children of body: _onStateChanged reaches this
    // stack through the list's parent and casts its layout without a check.
    auto* stack = new QStackedLayout(body);
    _logModel = new LogModel(this);
    _logList = new QListView;
    _logList->setObjectName(QStringLiteral("wastageLogList"));
    Kit::setSurface(_logList, Kit::Surface::Clear);
    _logList->setModel(_logModel);
    // A view does not own its delegate, so the list is made its parent to have it deleted.
    _logList->setItemDelegate(new LogDelegate(_logList));
    _logList->setSelectionMode(QAbstractItemView::NoSelection);
    _logList->setFocusPolicy(Qt::NoFocus);
    _logList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _logList->setFrameShape(QFrame::NoFrame);
    _logEmpty = Kit::label(QStringLiteral("No wastage logs / لا يوجد سجلات تالف"),
                           Kit::TextRole::Empty, QStringLiteral("wastageLogEmpty"));
    _logEmpty->setAlignment(Qt::AlignCenter);
    stack->addWidget(_logList);
    stack->addWidget(_logEmpty);
    column->addWidget(body, 1);
    return section;
}

// Gives three texts for an existing row. Without a loss the second ends in two spaces, and without
// a reason the third is empty.
QStringList WastageScreen::logTexts(int row) const {
    const LogLines& l = _logModel->lines(row);
    return {l.title + QStringLiteral("  ") + l.quantity, l.when + QStringLiteral("  ") + l.loss,
            l.reason};
}

void WastageScreen::_onStateChanged() {
    _refreshTexts();
    // The picker's options: rebuilt for a new list, extended for a page added at its end.
    const quint64 generation = _state.catalogueGeneration();
    // With the generation unchanged and the count going from 50 to 80, items 50 to 79 are
    // appended. A new generation or a shorter list replaces the options instead.
    const qsizetype count = _state.items.size();
    if (generation == _pickerGeneration && count > _pickerCount) {
        _picker->appendItems(_state.items.mid(_pickerCount));
    } else if (generation != _pickerGeneration || count != _pickerCount) {
        _picker->setItems(_state.items);
    }
    _pickerGeneration = generation;
    _pickerCount = count;
    _logModel->setLogs(_state.wastageLogs);
    auto* stack = static_cast<QStackedLayout*>(_logList->parentWidget()->layout());
    // The cast gives both branches one type, since neither a QLabel nor a QListView pointer
    // converts to the other.
    stack->setCurrentWidget(_state.wastageLogs.isEmpty() ? static_cast<QWidget*>(_logEmpty)
                                                         : _logList);
}

void WastageScreen::_refreshTexts() {
    const QString language = _state.language();
    if (language == _language) return;
    _language = language;
    // Exactly "ar" gives the Arabic title; other languages get the English and Arabic one.
    _title->setText(language == u"ar"
                        ? QStringLiteral("سجل المواد التالفة والهدر")
                        : QStringLiteral("Wastage & Spoiled Log / إدارة الهدر والتلف"));
    _sections->setTabTitles(
        Kit::pick(_state, QStringLiteral("Record Waste"), QStringLiteral("تسجيل تالف")),
        Kit::pick(_state, QStringLiteral("Wastage Logs"), QStringLiteral("سجل التالف")));
}

void WastageScreen::resetForm() {
    _picker->lineEdit()->clear();
    // Clearing the line edit from code does not send textEdited, so the chosen id has to be
    // dropped separately.
    selectedItemId.reset();
    _quantity->clear();
    _reason->clear();
    pickedDay.reset();
    _date->setDate(QDate::currentDate());
}

void WastageScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored. It
    // is no new visit and must not wipe a half-filled form.
    if (event->spontaneous()) return;
    // While a save runs the entry stays in the form, so that it is still there if the write fails.
    if (!_log->isBusy()) resetForm();
}

void WastageScreen::_saveWastage() {
    // Cleared first, so that the early returns below do not hand the button the future of the last
    // save.
    _pending = QFuture<void>();
    // A field without a number counts as 0, which the next test refuses.
    const double quantity = _quantity->valueOr(0.0);
    const QString reason = _reason->text().trimmed();
    if (!selectedItemId || quantity <= 0) {
        MessageBar::show(this, QStringLiteral("Please select an item and enter a valid quantity / "
                                              "الرجاء اختيار الصنف وتحديد الكمية"));
        return;
    }
    // An item missing from the loaded list skips the stock check below. With a stock of 5, a
    // quantity of 5 passes and 5.5 is refused.
    const auto loaded = std::find_if(_state.items.cbegin(), _state.items.cend(),
                                     [&](const Item& i) { return i.id == selectedItemId; });
    // The stock as loaded gives the quick answer; the write tests the stored stock again.
    if (loaded != _state.items.cend() && quantity > loaded->stock) {
        MessageBar::show(this, QStringLiteral("Wasted quantity exceeds current stock level! / "
                                              "الكمية التالفة تفوق المخزون الحالي"));
        return;
    }
    // A picked day dates the entry at its start; else it is dated now, when it is saved.
    const DateTime when = pickedDay ? DateTime::fromDate(*pickedDay) : DateTime::now();
    WastageLog log(*selectedItemId, quantity, when);
    log.reason = reason;
    _pending = _state.logWastageChecked(log);
    onFinished(_pending, this, [this](QFuture<void> done) {
        try {
            // The work is done by now, so this does not block; it rethrows what the write threw.
            // The form is emptied after that point, hence not on failure.
            done.waitForFinished();
        } catch (const std::exception& e) {
            MessageBar::show(this, QStringLiteral("Error logging wastage: ") + Kit::errorText(e));
            return;
        }
        resetForm();
        MessageBar::show(this,
                         QStringLiteral("Wastage logged successfully! / تم تسجيل التالف بنجاح"));
    });
}
