/*
 * Lets the user pick one of the discovered printers and hands its name to the caller.
 * discoverAndChoosePrinter() opens a spinner, starts the discovery and, when that finishes,
 * replaces the spinner with a PrinterChooser whose printerChosen signal runs onChosen. The work is
 * asynchronous: the function returns before there is a list, and closing the chooser without a
 * choice never calls onChosen.
 */
#include "printer_chooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "icons.h"
#include "kit.h"
#include "models/bilingual_text.h"
#include "spinner.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "theme.h"

namespace {

// Falls back to English while there is no configuration.
QString in(const std::optional<AppConfig>& config, const BilingualText& text) {
    return text.in(config ? config->language : QStringLiteral("en"));
}

}  // namespace

QString printerChooserTitle(PrinterField field, const std::optional<AppConfig>& config) {
    if (field == PrinterField::Receipt) {
        return in(config,
                  {QStringLiteral("Select System Printer"), QStringLiteral("اختر طابعة الفواتير")});
    }
    return in(config,
              {QStringLiteral("Select Barcode Printer"), QStringLiteral("اختر طابعة الملصقات")});
}

QString discoverButtonText(const std::optional<AppConfig>& config) {
    return in(config, {QStringLiteral("Discover"), QStringLiteral("بحث")});
}

PrinterChooser::PrinterChooser(QWidget* anyWidgetInWindow, const QString& title,
                               const QStringList& names, const QString& emptyText)
    : CardDialog(anyWidgetInWindow, true, 300 + 48) {
    auto* heading =
        Kit::label(title, Kit::TextRole::Heading, QStringLiteral("printerChooserTitle"), card());
    cardLayout()->addWidget(heading);

    QWidget* content = nullptr;
    if (names.isEmpty()) {
        auto* none =
            Kit::label(emptyText, Kit::TextRole::Plain, QStringLiteral("noPrintersFound"), card());
        none->setAlignment(Qt::AlignCenter);
        content = none;
    } else {
        auto* list = new QListWidget(card());
        list->setObjectName(QStringLiteral("printerList"));
        const QIcon icon = Icons::icon(Icon::Printer, Theme::ink());
        for (const QString& name : names) list->addItem(new QListWidgetItem(icon, name));
        // One click both chooses and closes. The item's text is the name itself, so anything added
        // to the label would also reach the receiver of printerChosen.
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            emit printerChosen(item->text());
            accept();
        });
        content = list;
    }
    // The same size for the list and for the empty text, so the card does not depend on what was
    // found.
    content->setFixedSize(300, 250);
    cardLayout()->addWidget(content);

    auto* close = Kit::button(QStringLiteral("Close / إغلاق"), Kit::ButtonVariant::Plain,
                              QStringLiteral("printerChooserClose"), card());
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    cardLayout()->addLayout(row);
}

void discoverAndChoosePrinter(QWidget* context, AppState& state, const QString& title,
                              const QString& emptyText,
                              std::function<void(const QString&)> onChosen) {
    // Held weakly because the spinner may be destroyed before the discovery ends; the callback
    // checks it before use.
    QPointer<ModalSpinner> spinner = ModalSpinner::open(context);
    onFinished(state.discoverUsbPrinters(), context,
               [context, spinner, title, emptyText,
                onChosen = std::move(onChosen)](const QFuture<QStringList>& found) {
                   if (spinner) spinner->finish();
                   // The future has finished by now, so result() does not wait. An empty list
                   // still opens the chooser, which then shows emptyText.
                   auto* chooser = new PrinterChooser(context, title, found.result(), emptyText);
                   // With context as the receiver, the connection ends with it, and onChosen
                   // cannot run on a destroyed screen while the chooser is open.
                   QObject::connect(chooser, &PrinterChooser::printerChosen, context, onChosen);
                   chooser->open();
               });
}

void discoverAndChoosePrinter(QWidget* context, AppState& state, PrinterField field,
                              std::function<void(const QString&)> onChosen) {
    // The title is fixed here, in the language configured when the discovery starts.
    discoverAndChoosePrinter(context, state, printerChooserTitle(field, state.config),
                             QStringLiteral("No printers found"), std::move(onChosen));
}
