#include "printer_chooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "icons.h"
#include "spinner.h"
#include "state/app_state.h"
#include "state/future_utils.h"

namespace {

bool arabic(const std::optional<AppConfig>& config) {
    return config && config->language == u"ar";
}

}  // namespace

QString printerChooserTitle(PrinterField field, const std::optional<AppConfig>& config) {
    if (field == PrinterField::Receipt) {
        return arabic(config) ? QStringLiteral("اختر طابعة الفواتير")
                              : QStringLiteral("Select System Printer");
    }
    return arabic(config) ? QStringLiteral("اختر طابعة الملصقات")
                          : QStringLiteral("Select Barcode Printer");
}

QString discoverButtonText(const std::optional<AppConfig>& config) {
    return arabic(config) ? QStringLiteral("بحث") : QStringLiteral("Discover");
}

PrinterChooser::PrinterChooser(QWidget* anyWidgetInWindow, const QString& title,
                               const QStringList& names, const QString& emptyText)
    : CardDialog(anyWidgetInWindow, true, 300 + 48) {
    auto* heading = new QLabel(title, card());
    heading->setObjectName(QStringLiteral("printerChooserTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    cardLayout()->addWidget(heading);

    QWidget* content = nullptr;
    if (names.isEmpty()) {
        auto* none = new QLabel(emptyText, card());
        none->setObjectName(QStringLiteral("noPrintersFound"));
        none->setAlignment(Qt::AlignCenter);
        content = none;
    } else {
        auto* list = new QListWidget(card());
        list->setObjectName(QStringLiteral("printerList"));
        const QIcon icon = Icons::icon(Icon::Printer, Qt::white);
        for (const QString& name : names) list->addItem(new QListWidgetItem(icon, name));
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            emit printerChosen(item->text());
            accept();
        });
        content = list;
    }
    content->setFixedSize(300, 250);
    cardLayout()->addWidget(content);

    auto* close = new QPushButton(QStringLiteral("Close / إغلاق"), card());
    close->setObjectName(QStringLiteral("printerChooserClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    cardLayout()->addLayout(row);
}

void discoverAndChoosePrinter(QWidget* context, AppState& state, const QString& title,
                              const QString& emptyText,
                              std::function<void(const QString&)> onChosen) {
    QPointer<ModalSpinner> spinner = ModalSpinner::open(context);
    onFinished(state.discoverUsbPrinters(), context,
               [context, spinner, title, emptyText,
                onChosen = std::move(onChosen)](const QFuture<QStringList>& found) {
                   if (spinner) spinner->finish();
                   auto* chooser = new PrinterChooser(context, title, found.result(), emptyText);
                   QObject::connect(chooser, &PrinterChooser::printerChosen, context, onChosen);
                   chooser->open();
               });
}

void discoverAndChoosePrinter(QWidget* context, AppState& state, PrinterField field,
                              std::function<void(const QString&)> onChosen) {
    discoverAndChoosePrinter(context, state, printerChooserTitle(field, state.config),
                             QStringLiteral("No printers found"), std::move(onChosen));
}
