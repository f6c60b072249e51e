/*
 * Asks how many labels of an item to print and hands the job to AppState. The confirm button runs
 * _print, which reads the field through copiesOf and then checks the count, the barcode and the
 * printer in turn; the first check that fails explains itself in the dialog and ends the attempt.
 * When all pass, the job is started without waiting for its outcome.
 */
#include "label_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "inventory_ui.h"
#include "services/printing/label_renderer.h"
#include "state/app_state.h"
#include "widgets/busy_button.h"
#include "widgets/form_fields.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

// The pattern runs before the conversion, so " 12 " gives 12 and "2.5" gives nothing. A negative
// number is whole too: "-3" gives -3, and the caller's range check has to turn it down. Twenty
// nines match the pattern but overflow, which toLongLong reports through ok.
std::optional<qint64> PrintLabelDialog::copiesOf(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (t.isEmpty()) return 1;
    if (!whole.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

PrintLabelDialog::PrintLabelDialog(AppState& state, QWidget* anyWidgetInWindow, const Item& item)
    : FormDialog(anyWidgetInWindow, QStringLiteral("Print Barcode Labels"), QStringLiteral("Print"),
                 QStringLiteral("Cancel"), {}, Kit::ButtonVariant::Primary, 420),
      _state(state),
      _item(item),
      _quantity(new TextField(QStringLiteral("Label Quantity"), QStringLiteral("labelQuantity"))) {
    auto* name = Kit::label(QStringLiteral("Item: ") + item.name, Kit::TextRole::Plain,
                            QStringLiteral("labelItem"));
    name->setWordWrap(true);  // a long name takes lines, never the dialog's width
    body()->addWidget(name);
    body()->addWidget(
        Kit::label(QStringLiteral("Barcode: ") + item.barcode.value_or(QStringLiteral("N/A")),
                   Kit::TextRole::Plain, QStringLiteral("labelBarcode")));
    _quantity->setText(QStringLiteral("1"));
    _quantity->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* spaced = new QVBoxLayout;
    spaced->addSpacing(8);
    spaced->addWidget(_quantity);
    body()->addLayout(spaced);
    setAction([this] { return _print(); });
    // Enter in the field presses the confirm button, so both ways run the same checks.
    connect(_quantity->edit(), &QLineEdit::returnPressed, confirmButton(), &QPushButton::click);
    // The window outlives the dialog, which closes before the bar shows.
    connect(this, &FormDialog::done, parentWidget(), [window = parentWidget()] {
        MessageBar::show(window, QStringLiteral("Barcode label(s) print command sent!"),
                         Theme::secondary());
    });
    inventory::finishDialog(this, QStringLiteral("labelDialog"), QStringLiteral("labelCancel"),
                            QStringLiteral("labelPrint"));
}

QFuture<void> PrintLabelDialog::_print() {
    const std::optional<qint64> copies = copiesOf(_quantity->text());
    // The range is checked while the count is still 64 bits wide; the cast to int further down
    // relies on it.
    if (!copies || *copies < 1 || *copies > kMaxCopies) {
        refuse(QStringLiteral("Enter a label quantity from 1 to %1 / أدخل عدد ملصقات من 1 إلى %1")
                   .arg(kMaxCopies));
        return {};
    }
    try {
        // Called for its exception alone: the text is dropped, and a barcode that cannot be drawn
        // is refused before a job starts.
        static_cast<void>(label_renderer::barcodeText(_item));
    } catch (const std::exception& e) {
        refuse(Kit::errorText(e) + QStringLiteral(": its label cannot be printed."));
        return {};
    }
    if (!_state.hasLabelPrinter()) {
        refuse(QStringLiteral("No label printer is set: choose one in the settings."));
        return {};
    }
    // The job runs on its own; a printer failure is logged, never shown here.
    _state.printBarcodeLabels(_item, static_cast<int>(*copies));
    return QtFuture::makeReadyFuture();  // sent: the dialog closes
}
