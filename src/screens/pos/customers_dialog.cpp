/*
 * Lets the cashier pick a customer from a searchable list or add a new one, and hands the result
 * to the caller's callback. Two stacked pages share the dialog, and _showMode switches between
 * them. The list page filters the customers of AppState into _listed, which the reused rows look
 * up by index. Both ways out, _choose and _save, call the callback first and close afterwards, and
 * for delivery orders both insist on a phone and an address.
 */
#include "customers_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "pos_text.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "virtual_list.h"
#include "widgets/bidi.h"
#include "widgets/busy_button.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

// These are stored in the customer as they stand, so they are not translated. The first one is the
// default: "Create New" resets the box to index 0, and _save falls back to the same word.
const QString kGroups[] = {QStringLiteral("Retail"), QStringLiteral("VIP"),
                           QStringLiteral("Wholesale"), QStringLiteral("Distributor")};

// No value, an empty text and a text of spaces all count as missing, so a phone stored as "  "
// does not pass the delivery check in _choose.
bool blank(const std::optional<QString>& s) {
    return !s || s->trimmed().isEmpty();
}

// One customer of the list: the name over the phone, group and TRN.
class CustomerRow : public QAbstractButton {
public:
    explicit CustomerRow(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("customerRow"));
        setCursor(Qt::PointingHandCursor);
        // Without focus, a click on a row leaves the keyboard in the search field.
        setFocusPolicy(Qt::NoFocus);
    }
    // Called again whenever the list reuses the row for another line, so it has to replace
    // everything the row shows. Phone 555, group VIP and TRN 123 give "555 | VIP | TRN: 123"; a
    // customer without a phone or TRN gives "No Phone | Retail ".
    void setCustomer(int index, const Customer& c) {
        this->index = index;
        QString details = c.phone.value_or(QStringLiteral("No Phone")) + QStringLiteral(" | ") +
                          c.customer_group + u' ';
        if (c.trn && !c.trn->isEmpty()) details += QStringLiteral("| TRN: ") + *c.trn;
        setText(c.name);
        _details = details;
        update();
    }
    QString details() const { return _details; }
    // -1 means that no customer has been put in the row yet; the click handler tests for it.
    int index = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::ink(isDown() ? 35 : 18));
            p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 8, 8);
        }
        const bool rtl = isRightToLeft();
        // The side is worked out here from the row's direction, and AlignAbsolute stops Qt from
        // mirroring it a second time.
        const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        const QRect inner = rect().adjusted(12, 4, -12, -4);
        QFont nf = font();
        nf.setBold(true);
        p.setFont(nf);
        p.setPen(Theme::ink());
        const QFontMetrics nfm(nf);
        // The name sits at the bottom of the upper half and the details at the top of the lower
        // half, so the two lines meet in the middle. In a row 56 high the inner box runs from 4 to
        // 51, the name's box ends at 27 and the details start at 29. The name is shortened with
        // the bold metrics because it is drawn in bold.
        p.drawText(QRect(inner.x(), inner.y(), inner.width(), inner.height() / 2),
                   align | Qt::AlignBottom,
                   Bidi::isolateRuns(nfm.elidedText(text(), Qt::ElideRight, inner.width()),
                                     layoutDirection()));
        QFont sf = font();
        sf.setPointSizeF(9);
        p.setFont(sf);
        p.setPen(Theme::ink(150));
        p.drawText(
            QRect(inner.x(), inner.center().y() + 2, inner.width(), inner.height() / 2),
            align | Qt::AlignTop,
            Bidi::isolateRuns(QFontMetrics(sf).elidedText(_details, Qt::ElideRight, inner.width()),
                              layoutDirection()));
    }
    // paintEvent draws the highlight from underMouse(), so entering and leaving each have to ask
    // for a repaint.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    QString _details;
};

QLineEdit* field(const QString& objectName, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(objectName);
    return f;
}

QLabel* fieldLabel(QWidget* parent, const QString& objectName = QString()) {
    return pos::look(Kit::label(QString(), Kit::TextRole::Plain, objectName, parent), "dim");
}

}  // namespace

// The list page must be built before the form, because _showMode addresses them as pages 0 and 1
// in the order they were added. _showMode itself comes last, as it uses widgets of both pages.
CustomersDialog::CustomersDialog(AppState& state, QWidget* anyWidgetInWindow, OnSelected onSelected,
                                 bool dismissible)
    : CardDialog(anyWidgetInWindow, dismissible, 448),
      _state(state),
      _onSelected(std::move(onSelected)),
      _title(Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("dialogTitle"), card())),
      _pages(new QStackedWidget(card())) {
    setObjectName(QStringLiteral("customersDialog"));
    _title->setWordWrap(true);
    cardLayout()->addWidget(_title);
    cardLayout()->addWidget(_pages);
    _pages->setFixedHeight(380);
    _buildListSearch();
    _buildCreateForm();
    _showMode(false);
    connect(&_state, &AppState::changed, this, [this] {
        // While the form is open the hidden list is left alone; _showMode(false) fills it again on
        // the way back.
        if (!_creating) _refreshList();
    });
}

// Read from the state at each use rather than remembered, so the rules follow the order type that
// applies at that moment.
bool CustomersDialog::_isDelivery() const {
    return _state.orderType == u"Delivery";
}

void CustomersDialog::_buildListSearch() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _search = field(QStringLiteral("customersSearch"), page);
    _search->setPlaceholderText(QStringLiteral("Search Name or Phone / بحث..."));
    _search->setClearButtonEnabled(true);
    connect(_search, &QLineEdit::textChanged, this, [this] { _refreshList(); });
    column->addWidget(_search);

    _list = new VirtualList(
        56,
        [this](QWidget* viewport) -> QWidget* {
            auto* row = new CustomerRow(viewport);
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                // The handler is connected once for each row widget, so it captures the row and
                // reads its index at the time of the click. The bounds are tested because
                // filtering may have shortened _listed since the row was filled.
                if (row->index >= 0 && row->index < _listed.size()) _choose(_listed.at(row->index));
            });
            return row;
        },
        [this](QWidget* w, int index) {
            if (index < _listed.size())
                static_cast<CustomerRow*>(w)->setCustomer(index, _listed.at(index));
        },
        page);
    _list->setObjectName(QStringLiteral("customersList"));
    _list->setEmptyText(QStringLiteral("No customers found / لا يوجد عملاء"));
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(_list, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel =
        pos::untabbed(Kit::button(QStringLiteral("Cancel / إلغاء"), Kit::ButtonVariant::Plain,
                                  QStringLiteral("customersCancel"), page));
    auto* create = pos::untabbed(Kit::button(QStringLiteral("Create New / إنشاء عميل"),
                                             Kit::ButtonVariant::Primary,
                                             QStringLiteral("customersCreateNew"), page));
    actions->addWidget(cancel);
    actions->addWidget(create);
    column->addLayout(actions);
    // "Cancel" closes whatever the dialog's dismissibility.
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(create, &QPushButton::clicked, this, [this] {
        // The form keeps its text when the cashier goes back to the search, so it is emptied here,
        // each time it is opened for a new customer.
        _group->setCurrentIndex(0);
        for (QLineEdit* f : {_name, _phone, _address, _trn}) f->clear();
        _showMode(true);
    });
    _pages->addWidget(page);
    _refreshList();
}

void CustomersDialog::_buildCreateForm() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* nameLabel = fieldLabel(page);
    nameLabel->setText(QStringLiteral("Customer Name * / اسم العميل"));
    _name = field(QStringLiteral("customerName"), page);
    _phoneLabel = fieldLabel(page, QStringLiteral("customerPhoneLabel"));
    _phone = field(QStringLiteral("customerPhone"), page);
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _addressLabel = fieldLabel(page, QStringLiteral("customerAddressLabel"));
    _address = field(QStringLiteral("customerAddress"), page);
    auto* trnLabel = fieldLabel(page);
    trnLabel->setText(QStringLiteral("Corporate TRN (Optional) / الرقم الضريبي"));
    _trn = field(QStringLiteral("customerTrn"), page);
    _trn->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* groupLabel = fieldLabel(page);
    groupLabel->setText(QStringLiteral("Customer Group / فئة العميل"));
    _group = new QComboBox(page);
    _group->setObjectName(QStringLiteral("customerGroup"));
    // The group is both the text and the item data; _save reads the data, so the text could change
    // without touching what is stored.
    for (const QString& g : kGroups) _group->addItem(g, g);
    for (QWidget* w :
         std::initializer_list<QWidget*>{nameLabel, _name, _phoneLabel, _phone, _addressLabel,
                                         _address, trnLabel, _trn, groupLabel, _group}) {
        column->addWidget(w);
    }
    column->addStretch();

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* back = pos::untabbed(Kit::button(QStringLiteral("Back to Search / رجوع"),
                                           Kit::ButtonVariant::Plain,
                                           QStringLiteral("customersBack"), page));
    // One save at a time: a second press while the first is stored would add the customer
    // twice.
    _saveButton = pos::untabbed(new BusyButton(QStringLiteral("Save & Select / حفظ واختيار"),
                                               Kit::ButtonVariant::Success,
                                               QStringLiteral("customersSave"), page));
    actions->addWidget(back);
    actions->addWidget(_saveButton);
    column->addLayout(actions);
    connect(back, &QPushButton::clicked, this, [this] { _showMode(false); });
    _saveButton->setAction([this] { return _save(); });
    _pages->addWidget(page);
    // Both actions show their whole texts (the bold "Save & Select / حفظ واختيار" is the
    // wider): the card grows past its width only when they would not fit in it.
    back->ensurePolished();
    // Fonts and padding from the style count in the size hint only once a widget is polished, and
    // that would otherwise wait until the dialog is shown.
    _saveButton->ensurePolished();
    card()->ensurePolished();
    // The form page has already been added to the stack, so the hint includes it even though the
    // list page is the one in front. With a minimum width of 448, a hint of 470 widens the card to
    // 470 and a hint of 430 changes nothing.
    const int needed = card()->sizeHint().width();
    if (needed > card()->minimumWidth()) card()->setFixedWidth(needed);
}

void CustomersDialog::_showMode(bool creating) {
    _creating = creating;
    _title->setText(creating ? QStringLiteral("Add New Customer / إضافة عميل جديد")
                             : QStringLiteral("Select Customer / اختيار العميل"));
    if (creating) {
        // The stars mark what _save will demand, so the two labels are set each time the form
        // opens and not once when it is built.
        const bool delivery = _isDelivery();
        _phoneLabel->setText(delivery ? QStringLiteral("Phone Number * / رقم الهاتف")
                                      : QStringLiteral("Phone / رقم الهاتف"));
        _addressLabel->setText(delivery ? QStringLiteral("Full Address * / العنوان بالتفصيل")
                                        : QStringLiteral("Address / العنوان"));
        _pages->setCurrentIndex(1);
        _name->setFocus();
    } else {
        _pages->setCurrentIndex(0);
        _refreshList();
        _search->setFocus();
    }
}

// Copies the matching customers into _listed, in the order the state holds them. Names match
// anywhere and without regard to case, so "ali" finds both "Ali" and "Khalid"; the phone must
// contain the text exactly as typed. An empty search lists everybody.
void CustomersDialog::_refreshList() {
    const QString text = _search->text();
    const QString lower = text.toLower();
    _listed.clear();
    for (const Customer& c : _state.customers) {
        if (text.isEmpty() || c.name.toLower().contains(lower) ||
            (c.phone && c.phone->contains(text))) {
            _listed.append(c);
        }
    }
    // Comes after the loop because the rows are filled from _listed, which has to be complete by
    // then.
    _list->setCount(static_cast<int>(_listed.size()));
}

// An unsuitable customer leaves the dialog open with a message, so the cashier can pick another or
// create one.
void CustomersDialog::_choose(const Customer& customer) {
    if (_isDelivery() && (blank(customer.phone) || blank(customer.address))) {
        MessageBar::show(this,
                         QStringLiteral("Selected customer must have a phone and address for "
                                        "Delivery / العميل المختار يجب أن يكون له هاتف وعنوان "
                                        "للتوصيل"));
        return;
    }
    // Handed over before the dialog closes, so that whoever waits for the close sees it.
    if (_onSelected) _onSelected(customer);
    accept();
}

// Checks the form, stores the customer and returns a future for the save button. When a check
// fails it returns an empty future, which Qt counts as finished, so there is nothing to wait for
// and the form stays as typed.
QFuture<void> CustomersDialog::_save() {
    const QString name = _name->text().trimmed();
    const QString phone = _phone->text().trimmed();
    const QString address = _address->text().trimmed();
    const QString trn = _trn->text().trimmed();
    if (name.isEmpty()) {
        MessageBar::show(this, QStringLiteral("Name is required / الاسم مطلوب"));
        return {};
    }
    // The same demand as in _choose, so a new customer cannot reach a delivery order without a
    // phone and address. The texts are already trimmed, so spaces alone are refused.
    if (_isDelivery()) {
        if (phone.isEmpty()) {
            MessageBar::show(this, QStringLiteral("Phone is required / رقم الهاتف مطلوب"));
            return {};
        }
        if (address.isEmpty()) {
            MessageBar::show(this, QStringLiteral("Address is required / العنوان مطلوب"));
            return {};
        }
    }
    Customer c(name, DateTime::now());
    // Optional fields left empty stay unset instead of holding an empty text.
    if (!phone.isEmpty()) c.phone = phone;
    if (!trn.isEmpty()) c.trn = trn;
    if (!address.isEmpty()) c.address = address;
    // Each customer added here starts with this limit. The credit panel of the checkout measures
    // against it: a projected balance of 5000.00 still passes there and 5000.01 does not.
    c.credit_limit = 5000.0;
    c.loyalty_points = 0.0;
    const QString group = _group->currentData().toString();
    c.customer_group = group.isEmpty() ? QStringLiteral("Retail") : group;

    const QFuture<Customer> stored = _state.addCustomer(c);
    onFinished(stored, this, [this](QFuture<Customer> done) {
        try {
            // The customer that addCustomer returns is handed on, not the local c, which was given
            // no id here. The checkout needs an id to ask for the outstanding balance.
            const Customer saved = done.result();
            if (_onSelected) _onSelected(saved);
            accept();
        } catch (const std::exception& e) {
            // The dialog stays open with the form untouched, so the cashier can correct it and
            // save again.
            MessageBar::show(this, QString::fromUtf8(e.what()));
        }
    });
    // The same operation seen without its result: the button learns when the storing ends, while
    // the customer is dealt with above.
    return QFuture<void>(stored);
}
