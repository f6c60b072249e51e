/*
 * Takes payment for the current cart: the cashier picks a method, fills in what it needs beside a
 * receipt preview, and books the sale. The widgets are built once in the constructor; afterwards
 * _refresh redraws them from the chosen method, the error text and the shared AppState. Confirming
 * runs from _confirmPayment, which divides the total into cash and card, to _checkout, which books
 * asynchronously and then closes the dialog or shows the refusal. _setConfirming locks the
 * controls in between. Credit adds a second asynchronous path, where numbered balance questions
 * keep a late answer from replacing a newer one.
 */
#include "checkout_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers_dialog.h"
#include "models/money.h"
#include "pos_text.h"
#include "services/localization.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/document_view.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

// These names are data, not display text: they go to checkoutCart, into the preview order and into
// the buttons' "method" property. Translate the button texts instead. The header starts _method
// with its own literal "Cash", which must stay equal to kCash or no button would show as chosen
// when the dialog opens.
const QString kCash = QStringLiteral("Cash");
const QString kCard = QStringLiteral("Card");
const QString kSplit = QStringLiteral("Split");
const QString kCredit = QStringLiteral("Credit");
// This text and kLimitExceeded are not written to the error line from here; _chooseCustomer
// compares them with an error that came back from a refused checkout. The match is exact, so a
// refusal worded differently stays on screen after a customer is chosen.
const QString kNeedsCustomer =
    QStringLiteral("Cannot checkout: a customer must be selected for Credit.");
const QString kLimitExceeded = QStringLiteral("Credit limit exceeded! Checkout blocked.");

// The input hint only suggests a keyboard layout; it does not stop other text from being typed or
// pasted. That is why the portions are read with pos::parseNumberOr and a fallback of 0.0.
QLineEdit* numberField(const QString& objectName, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(objectName);
    f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    f->setPlaceholderText(QStringLiteral("0.00"));
    return f;
}

QLabel* caption(const QString& text, QWidget* parent) {
    return pos::look(Kit::label(text, Kit::TextRole::Plain, QString(), parent), "dim");
}

}  // namespace

CheckoutDialog::CheckoutDialog(AppState& state, QWidget* anyWidgetInWindow)
    : CardDialog(anyWidgetInWindow, false, 800), _state(state) {
    setObjectName(QStringLiteral("checkoutDialog"));
    card()->setFixedHeight(550);
    cardLayout()->setContentsMargins(20, 16, 20, 16);

    // Title bar.
    auto* titleRow = new QHBoxLayout;
    _title = Kit::label(QStringLiteral("Checkout / الدفع والطلب"), Kit::TextRole::Heading,
                        QStringLiteral("dialogTitle"), card());
    _title->setWordWrap(true);
    _close = new QToolButton(card());
    _close->setObjectName(QStringLiteral("checkoutClose"));
    _close->setIcon(Icons::icon(Icon::Close, Theme::ink()));
    _close->setIconSize(QSize(20, 20));
    _close->setCursor(Qt::PointingHandCursor);
    _close->setFocusPolicy(Qt::NoFocus);
    connect(_close, &QToolButton::clicked, this, [this] {
        // The call names QDialog::reject outright, so it is not dispatched to an override of
        // reject. The _confirming test keeps the dialog open until a running sale has its answer.
        if (!_confirming) QDialog::reject();
    });
    titleRow->addWidget(_title, 1);
    titleRow->addWidget(_close);
    cardLayout()->addLayout(titleRow);

    // Payment panel.
    auto* payment = new QWidget;
    auto* column = new QVBoxLayout(payment);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);

    auto* amountBox = Kit::card(Kit::CardKind::Amount, Kit::Tone::Info,
                                QStringLiteral("checkoutAmountBox"), payment);
    auto* amountColumn = new QVBoxLayout(amountBox);
    amountColumn->setContentsMargins(16, 10, 16, 10);
    amountColumn->setSpacing(2);
    _amountCaption = caption(QStringLiteral("Net Payable / الإجمالي الصافي"), amountBox);
    _amountCaption->setAlignment(Qt::AlignCenter);
    _amount = Kit::amountLabel(QString(), Kit::AmountSize::Display, Kit::Tone::None,
                               QStringLiteral("checkoutAmount"), amountBox);
    _amount->setAlignment(Qt::AlignCenter);
    amountColumn->addWidget(_amountCaption);
    amountColumn->addWidget(_amount);
    column->addWidget(amountBox);

    _methodHeading = Kit::label(QString(), Kit::TextRole::Bold,
                                QStringLiteral("checkoutMethodHeading"), payment);
    column->addWidget(_methodHeading);
    auto* methods = new QHBoxLayout;
    methods->setSpacing(6);
    const QString lang = state.language();
    // The first argument is the fixed method name and the second the text in the current language,
    // so the language never reaches the logic or the stored sale.
    _methodButtons << _payMethodButton(kCash, Localization::translate(QStringLiteral("cash"), lang))
                   << _payMethodButton(kCard, Localization::translate(QStringLiteral("card"), lang))
                   << _payMethodButton(kSplit,
                                       Localization::translate(QStringLiteral("split"), lang))
                   << _payMethodButton(kCredit, Kit::pick(state, QStringLiteral("Credit"),
                                                          QStringLiteral("آجل")));
    for (QPushButton* b : std::as_const(_methodButtons)) methods->addWidget(b, 1);
    column->addLayout(methods);

    _splitRow = new QWidget(payment);
    auto* split = new QHBoxLayout(_splitRow);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(10);
    _cashPortion = numberField(QStringLiteral("checkoutCashPortion"), _splitRow);
    _cardPortion = numberField(QStringLiteral("checkoutCardPortion"), _splitRow);
    for (auto [text, f] : {std::pair{QStringLiteral("Cash Portion / النقد"), _cashPortion},
                           std::pair{QStringLiteral("Card Portion / البطاقة"), _cardPortion}}) {
        auto* box = new QVBoxLayout;
        box->setSpacing(3);
        box->addWidget(caption(text, _splitRow));
        box->addWidget(f);
        split->addLayout(box, 1);
        // Connected once for each field, because either portion can make or break the sum. With a
        // total of 50.00, typing 20 as cash sets the mismatch error, and it clears when the card
        // portion becomes 30. The total is read from the state at each edit rather than kept from
        // construction.
        connect(f, &QLineEdit::textChanged, this, [this] {
            _validateSplit(_state.cartTotal());
            _refresh();
        });
    }
    column->addWidget(_splitRow);

    _bankRefLabel = caption(QStringLiteral("Bank Reference ID / رقم مرجع البنك"), payment);
    _bankRef = new QLineEdit(payment);
    _bankRef->setObjectName(QStringLiteral("checkoutBankRef"));
    connect(_bankRef, &QLineEdit::textChanged, this, [this] { _refresh(); });
    column->addWidget(_bankRefLabel);
    column->addWidget(_bankRef);

    _creditWarning = pos::look(
        Kit::label(QStringLiteral("Warning: You must select a customer for Credit Sales / تنبيه: "
                                  "يجب اختيار عميل للبيع الآجل"),
                   Kit::TextRole::Plain, QStringLiteral("checkoutCreditWarning"), payment),
        "amber");
    _creditWarning->setWordWrap(true);
    column->addWidget(_creditWarning);
    // The positive tone is just a starting value: _refresh sets the tone again whenever it shows
    // the panel.
    _creditPanel = Kit::card(Kit::CardKind::Notice, Kit::Tone::Positive,
                             QStringLiteral("checkoutCreditPanel"), payment);
    auto* credit = new QVBoxLayout(_creditPanel);
    credit->setContentsMargins(12, 8, 12, 8);
    credit->setSpacing(3);
    _creditCustomer =
        Kit::label(QString(), Kit::TextRole::Bold, QStringLiteral("creditCustomer"), _creditPanel);
    _creditBalance =
        Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("creditBalance"), _creditPanel);
    _creditLimit =
        Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("creditLimit"), _creditPanel);
    _creditProjected =
        Kit::label(QString(), Kit::TextRole::Bold, QStringLiteral("creditProjected"), _creditPanel);
    _creditExceeded = Kit::label(
        QStringLiteral("CREDIT LIMIT EXCEEDED! CHECKOUT BLOCKED / تم تجاوز الحد الائتماني! عملية "
                       "الدفع محظورة"),
        Kit::TextRole::Error, QStringLiteral("creditExceeded"), _creditPanel);
    _creditExceeded->setWordWrap(true);
    for (QLabel* l :
         {_creditCustomer, _creditBalance, _creditLimit, _creditProjected, _creditExceeded}) {
        // The bilingual lines are long: wrapped, they keep the panel within the dialog.
        l->setWordWrap(true);
        credit->addWidget(l);
    }
    column->addWidget(_creditPanel);
    _creditSpinner = new Spinner(Theme::primary(), 28, payment);
    _creditSpinner->setObjectName(QStringLiteral("checkoutCreditSpinner"));
    column->addWidget(_creditSpinner, 0, Qt::AlignHCenter);
    _customerButton = pos::untabbed(Kit::button(QString(), Kit::ButtonVariant::Plain,
                                                QStringLiteral("checkoutSelectCustomer"), payment));
    connect(_customerButton, &QPushButton::clicked, this, &CheckoutDialog::_chooseCustomer);
    column->addWidget(_customerButton);

    _errorLabel =
        Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("checkoutError"), payment);
    _errorLabel->setWordWrap(true);
    column->addWidget(_errorLabel);
    column->addStretch();

    // The card has a fixed height, so the payment fields scroll. The confirm button is placed
    // outside the scroll area and stays in view whichever method is chosen. With the horizontal
    // bar off, long texts have to wrap to be readable.
    auto* scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(payment);

    _confirm = pos::untabbed(Kit::button(QStringLiteral("Confirm Order & Print / تأكيد وطباعة"),
                                         Kit::ButtonVariant::Success,
                                         QStringLiteral("checkoutConfirm"), card()));
    _confirm->setMinimumHeight(48);
    // The total is taken when the button is pressed, so a cart that changed while the dialog was
    // open is charged at its present amount.
    connect(_confirm, &QPushButton::clicked, this, [this] { _confirmPayment(_state.cartTotal()); });
    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(scroll, 1);
    left->addWidget(_confirm);

    // Receipt preview.
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    _previewHeading = pos::look(
        Kit::label(QStringLiteral("RECEIPT PREVIEW (80mm) / معاينة الفاتورة"), Kit::TextRole::Plain,
                   QStringLiteral("checkoutPreviewHeading"), card()),
        "columnHeading");
    _preview = new DocumentView(card());
    _preview->setObjectName(QStringLiteral("checkoutPreview"));
    _preview->setFocusPolicy(Qt::NoFocus);
    QFont mono(QStringLiteral("Courier"));
    // If Courier is not installed, the hint asks Qt for another typewriter face. The receipt is
    // laid out in character columns, which line up only when the characters have equal width.
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSizeF(8.5);
    _preview->setFont(mono);
    // The paper, 38 columns wide.
    _preview->setFixedWidth(QFontMetrics(mono).horizontalAdvance(QString(40, u'M')) + 30);
    right->addWidget(_previewHeading);
    right->addWidget(_preview, 1);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addLayout(left, 1);
    body->addLayout(right, 0);
    cardLayout()->addLayout(body, 1);

    connect(&_state, &AppState::changed, this, [this] {
        // The checkout's own reset of the cart is not worth drawing: the dialog closes.
        if (!_confirming) _refresh();
    });
    // This has to come after all the widgets exist, because _refresh writes to nearly every one of
    // them and the pointers have no initial value. It also hides the fields that Cash does not
    // need.
    _refresh();
}

// The method is stored as a property so that _refresh can find the chosen button without reading
// its translated text. The click handler holds its own copy of the name, as the reference is gone
// by the time of a click.
QPushButton* CheckoutDialog::_payMethodButton(const QString& method, const QString& text) {
    auto* b =
        Kit::chip(text, Kit::ChipShape::Segment, QStringLiteral("payMethod_") + method, card());
    b->setProperty("method", method);
    b->setMinimumHeight(40);
    connect(b, &QPushButton::clicked, this, [this, method] { _chooseMethod(method); });
    return b;
}

// Switching the method starts afresh: the old error and both portions are dropped, so amounts
// typed for Split cannot linger in another method's preview. A press during booking is ignored,
// since _method must keep matching the sale under way.
void CheckoutDialog::_chooseMethod(const QString& method) {
    if (_confirming) return;
    _method = method;
    _error.clear();
    // Emptied quietly: the split check is for what the cashier types.
    for (QLineEdit* f : {_cashPortion, _cardPortion}) {
        const QSignalBlocker block(f);
        f->clear();
    }
    // Asked again each time Credit is pressed, even for the same customer, so that the figure is
    // current. The earlier figure stays visible until the new answer arrives.
    if (_method == kCredit) _askBalance();
    _refresh();
}

// Starts a balance question for the selected customer and returns at once; the answer redraws the
// dialog later. The number is raised even when there is nobody to ask about, which makes any
// answer still on its way for a former customer count as outdated.
void CheckoutDialog::_askBalance() {
    const quint64 ask = ++_balanceAsk;
    if (!_state.selectedCustomer || !_state.selectedCustomer->id) {
        _balance.reset();
        _balanceFor.reset();
        return;
    }
    const qint64 id = *_state.selectedCustomer->id;
    // A balance belongs to one customer, so it is forgotten when the customer differs. Otherwise
    // the panel could show the former customer's debt under the new name while the question is
    // open.
    if (_balanceFor != id) _balance.reset();
    // Set before the answer is in: _refresh asks whenever _balanceFor differs from the selected
    // customer, so without this each redraw during the wait would start another question.
    _balanceFor = id;
    onFinished(_state.getCustomerOutstandingBalance(id), this,
               [this, ask, id](QFuture<double> done) {
                   if (ask != _balanceAsk) return;  // a newer question was asked
                   try {
                       _balance = done.result();
                   } catch (const std::exception&) {
                       _balance = 0.0;
                   }
                   _balanceFor = id;
                   _refresh();
               });
}

// The chosen customer is written to the shared state, not to this dialog, so the preview and the
// checkout both see it. open() does not block; the callback does the rest when a customer is
// picked or newly saved.
void CheckoutDialog::_chooseCustomer() {
    auto* dialog = new CustomersDialog(_state, this, [this](const Customer& c) {
        _state.selectedCustomer = c;
        // A refusal about the customer is answered by choosing one; the panel tells the rest.
        if (_error == kNeedsCustomer || _error == kLimitExceeded) _setError(QString());
        _askBalance();
        _refresh();
    });
    dialog->open();
}

// Builds a throwaway order from the state and the fields as they are now, in the shape
// generateReceiptText takes. It changes nothing, so _refresh can call it as often as it likes.
Order CheckoutDialog::previewOrder() const {
    const DateTime now = DateTime::now();
    Order o;
    if (const auto& c = _state.selectedCustomer) {
        o.customer_name = c->name;
        o.customer_phone = c->phone;
        o.customer_trn = c->trn;
    }
    o.table_number = _state.tableNumber;
    o.order_type = _state.orderType;
    o.status = QStringLiteral("Completed");
    o.payment_method = _method;
    // Choosing a method empties both portions, so outside Split they read as 0.0. Text that is not
    // a number falls back to 0.0 too.
    o.cash_amount = pos::parseNumberOr(_cashPortion->text(), 0.0);
    o.card_amount = pos::parseNumberOr(_cardPortion->text(), 0.0);
    o.bank_ref = _bankRef->text();
    // The lines as the sale will store them; the voucher and the promotion show only in the
    // total, as before.
    const CartFigures figures = _state.cartFigures();
    o.subtotal = figures.subtotal;
    o.discount = figures.charged.cartDiscount;
    o.voucher_discount = 0.0;
    o.promo_discount = 0.0;
    o.tax = figures.tax;
    o.total = figures.total;
    // Without a loaded configuration the preview assumes 5 percent VAT, included in the prices.
    // The condition below groups as (no config or inclusive) before the choice is made, so a
    // missing config is never read through.
    o.vat_rate = _state.config ? _state.config->vat_percentage : 5.0;
    o.vat_type = !_state.config || _state.config->is_vat_inclusive ? QStringLiteral("inclusive")
                                                                   : QStringLiteral("exclusive");
    o.created_at = now;
    o.updated_at = now;
    o.items = figures.charged.lines;
    return o;
}

// Redraws what depends on the method, the state, the balance or the error. The total is read once,
// so the amount on top and the projected credit balance rest on the same figure.
void CheckoutDialog::_refresh() {
    const QString lang = _state.language();
    const double total = _state.cartTotal();
    _amount->setText(Money::aed(total));
    _methodHeading->setText(Localization::translate(QStringLiteral("payment_method"), lang));
    for (QPushButton* b : std::as_const(_methodButtons))
        Kit::setChosen(b, b->property("method").toString() == _method);
    _splitRow->setVisible(_method == kSplit);
    const bool bank = _method == kCard || _method == kSplit;
    _bankRefLabel->setVisible(bank);
    _bankRef->setVisible(bank);

    const bool credit = _method == kCredit;
    const std::optional<Customer>& customer = _state.selectedCustomer;
    _creditWarning->setVisible(credit && !customer);
    _customerButton->setVisible(credit);
    _customerButton->setText(customer ? QStringLiteral("Change Customer / تغيير العميل")
                                      : QStringLiteral("Select Customer / اختيار عميل"));
    // Catches a customer that was changed in the state by other means than _chooseCustomer, whose
    // callback asks for itself.
    if (credit && customer && customer->id && _balanceFor != customer->id) _askBalance();
    // The balance counts as known only when it was asked for this very customer. Until then the
    // spinner stands in for the panel, so no figure is shown that might belong to somebody else.
    const bool known = credit && customer && _balance && _balanceFor == customer->id;
    _creditSpinner->setVisible(credit && customer && !known);
    _creditPanel->setVisible(known);
    if (known) {
        const double balance = *_balance;
        const double projected = balance + total;
        // Reaching the limit exactly is allowed. With a limit of 500.00 and 380.00 outstanding, a
        // sale of 120.00 gives 50000 against 50000 cents and stays green, while 120.01 gives 50001
        // and turns red. This only colours the panel; the confirm button stays enabled and the
        // refusal comes from the state.
        const bool exceeded = Money::toCents(projected) > Money::toCents(customer->credit_limit);
        Kit::setTone(_creditPanel, exceeded ? Kit::Tone::Negative : Kit::Tone::Positive);
        _creditPanel->setProperty("exceeded", exceeded);
        _creditCustomer->setText(QStringLiteral("Customer / العميل: ") + customer->name);
        _creditBalance->setText(QStringLiteral("Outstanding Balance / الرصيد المستحق: ") +
                                Money::aed(balance));
        _creditLimit->setText(QStringLiteral("Credit Limit / الحد الائتماني: ") +
                              Money::aed(customer->credit_limit));
        _creditProjected->setText(
            QStringLiteral("New Projected Balance / الرصيد المتوقع الجديد: ") +
            Money::aed(projected));
        Kit::setTone(_creditProjected, exceeded ? Kit::Tone::Red : Kit::Tone::Green);
        _creditExceeded->setVisible(exceeded);
    }

    _errorLabel->setText(_error);
    _errorLabel->setVisible(!_error.isEmpty());

    _preview->setText(_state.generateReceiptText(previewOrder(), 9999));
}

// Shows or clears the error without a full _refresh, which would also generate the receipt text
// again. The text is kept in _error as well, so the next _refresh shows the same line.
void CheckoutDialog::_setError(const QString& text) {
    _error = text;
    _errorLabel->setText(_error);
    _errorLabel->setVisible(!_error.isEmpty());
}

// Runs while the cashier types and only sets or clears the message; it blocks nothing.
// _confirmPayment repeats the comparison before it books.
void CheckoutDialog::_validateSplit(double total) {
    const double c = pos::parseNumberOr(_cashPortion->text(), 0.0);
    const double k = pos::parseNumberOr(_cardPortion->text(), 0.0);
    // In cents: 0.1 + 0.2 must make 0.30, whatever the binary fractions say.
    if (Money::toCents(c) + Money::toCents(k) != Money::toCents(total)) {
        _setError(QStringLiteral("Totals mismatch! Cash + Card (") + Money::twoDecimals(c + k) +
                  QStringLiteral(") must equal Total (") + Money::twoDecimals(total) + u')');
    } else {
        _setError(QString());
    }
}

// Switched on before the booking starts and off only when it fails; after a success the dialog
// closes still locked. The flag matters beyond the buttons, as the handler of AppState::changed
// skips its redraw while it is set.
void CheckoutDialog::_setConfirming(bool confirming) {
    _confirming = confirming;
    // A second press while the sale is being booked would book it twice.
    _confirm->setEnabled(!confirming);
    _close->setEnabled(!confirming);
    for (QPushButton* b : std::as_const(_methodButtons)) b->setEnabled(!confirming);
}

// Turns the method into the cash and card amounts. For a total of 50.00, Card gives (0, 50), Cash
// gives (50, 0), Split gives the typed portions and Credit gives (0, 0), because no money is taken
// now.
void CheckoutDialog::_confirmPayment(double total) {
    if (_confirming) return;
    if (_method == kCard) {
        _checkout(0.0, total);
    } else if (_method == kSplit) {
        const double c = pos::parseNumberOr(_cashPortion->text(), 0.0);
        const double k = pos::parseNumberOr(_cardPortion->text(), 0.0);
        // Stricter than the check while typing: -10 and 60 add up to a total of 50, yet are
        // refused here because one portion is negative.
        if (c < 0 || k < 0 || Money::toCents(c) + Money::toCents(k) != Money::toCents(total)) {
            _setError(QStringLiteral("Cannot checkout: amounts must sum to exact total."));
            return;
        }
        _checkout(c, k);
    } else if (_method == kCredit) {
        // The state refuses a credit sale without a customer or beyond the credit limit; the
        // refusal comes back as the error line.
        _checkout(0.0, 0.0);
    } else {
        _checkout(total, 0.0);
    }
}

// Locks the dialog, starts the booking and attaches up to two follow-ups to the same future: one
// for the cash drawer and one for the dialog itself.
void CheckoutDialog::_checkout(double cash, double card) {
    _setConfirming(true);
    // Worked out before booking and captured below, because the checkout resets the cart and the
    // order type may no longer be the same when the answer arrives.
    const QString status = _state.orderType == u"Delivery" ? QStringLiteral("Pending Delivery")
                                                           : QStringLiteral("Completed");
    const QString ref = _bankRef->text();
    // An empty field is passed as no reference at all, not as an empty text.
    const std::optional<QString> bankRef = ref.isEmpty() ? std::nullopt : std::optional(ref);
    // Mind the order: checkoutCart takes card before cash, while this method takes cash before
    // card. Both are plain doubles, so the compiler would not notice a swap.
    QFuture<CheckoutOutcome> booked = _state.checkoutCart(bankRef, _method, status, card, cash);

    // The drawer opens once the sale is stored, and also when this dialog is gone by then.
    if (cash > 0) {
        // The state's address is copied out so that the follow-up does not capture this dialog. A
        // Split with 0 in cash does not get here, so the drawer stays shut for it.
        AppState* state = &_state;
        onFinished(booked, state, [state](QFuture<CheckoutOutcome> done) {
            try {
                // Called for its exception alone: result() rethrows what the booking failed with.
                done.result();
            } catch (const std::exception&) {
                return;  // nothing was sold: the drawer stays shut
            }
            state->simulateCashDrawerKick();
        });
    }
    onFinished(booked, this, [this, status](QFuture<CheckoutOutcome> done) {
        try {
            const CheckoutOutcome outcome = done.result();
            const QString id = QString::number(outcome.invoiceNumber);
            // Fetched before accept(), since the messages below belong on the window behind the
            // dialog and have to remain visible once the dialog has closed.
            QWidget* window = parentWidget();
            // The lists reload after the dialog has closed; a reload that fails is told as
            // what came after the stored sale.
            if (window) {
                onFinished(outcome.reloaded, window, [window, id](QFuture<void> reload) {
                    try {
                        reload.waitForFinished();
                    } catch (const std::exception& e) {
                        MessageBar::show(window, QStringLiteral("Sale #%1 saved; then: %2 / تم "
                                                                "حفظ البيع #%1")
                                                     .arg(id, QString::fromUtf8(e.what())));
                    }
                });
            }
            accept();
            // One message at most is shown here, and a failure after storing takes precedence over
            // the delivery notice.
            if (!outcome.laterFailure.isEmpty()) {
                // Stored all the same: the cashier must not ring it again.
                MessageBar::show(window,
                                 QStringLiteral("Sale #%1 saved; then: %2 / تم حفظ البيع #%1")
                                     .arg(id, outcome.laterFailure));
            } else if (status == u"Pending Delivery") {
                MessageBar::show(window, QStringLiteral("Delivery Order #") + id +
                                             QStringLiteral(" saved as Pending Delivery / تم حفظ "
                                                            "طلب التوصيل كطلب معلق"));
            }
        } catch (const std::exception& e) {
            QString message = QString::fromUtf8(e.what());
            // Strips the 11 characters of "Exception: " so that the cashier reads the bare reason.
            // "Exception: Credit limit exceeded! Checkout blocked." becomes exactly
            // kLimitExceeded, which _chooseCustomer relies on to clear it.
            const qsizetype at = message.indexOf(QStringLiteral("Exception: "));
            if (at >= 0) message.remove(at, 11);
            // The lock has to go first so that later state changes redraw again. The _refresh at
            // the end catches up on changes that were skipped while the sale was being booked.
            _setConfirming(false);
            _setError(message);
            _refresh();
        }
    });
}
