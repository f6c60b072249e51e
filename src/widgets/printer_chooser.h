#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "card_dialog.h"
#include "models/app_config.h"

class AppState;

// Which printer field a Discover button fills.
enum class PrinterField { Receipt, Barcode };

// The chooser's title: English, or Arabic when the configured language is "ar".
QString printerChooserTitle(PrinterField field, const std::optional<AppConfig>& config);
// "Discover", or "بحث" when the configured language is "ar".
QString discoverButtonText(const std::optional<AppConfig>& config);

// Lists printer names to pick from: `emptyText` for an empty list. Tapping a name emits
// printerChosen and closes; "Close / إغلاق" closes without a choice.
class PrinterChooser : public CardDialog {
    Q_OBJECT

public:
    PrinterChooser(QWidget* anyWidgetInWindow, const QString& title, const QStringList& names,
                   const QString& emptyText = QStringLiteral("No printers found"));

signals:
    void printerChosen(const QString& name);
};

// A Discover button's work: a modal spinner while the installed printers are listed, then
// the chooser titled `title`. `onChosen` gets the tapped name (the caller fills its field and
// rebuilds; nothing is stored). Nothing happens once `context` is gone.
void discoverAndChoosePrinter(QWidget* context, AppState& state, const QString& title,
                              const QString& emptyText,
                              std::function<void(const QString&)> onChosen);
// The settings screen's: the title of `field` in the configured language.
void discoverAndChoosePrinter(QWidget* context, AppState& state, PrinterField field,
                              std::function<void(const QString&)> onChosen);
