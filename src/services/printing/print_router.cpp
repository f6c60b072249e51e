/*
 * Sorts a trimmed printer address by its form alone, without any network or printer lookup.
 */
#include "print_router.h"

#include <QRegularExpression>

PrinterTarget routePrinterAddress(const QString& address) {
    // Anchored at both ends, so an address with a port added counts as an installed printer's
    // name.
    static const QRegularExpression ipv4(QStringLiteral("\\A(\\d{1,3}\\.){3}\\d{1,3}\\z"));
    PrinterTarget target;
    target.address = address.trimmed();
    if (target.address.isEmpty()) {
        target.kind = PrinterTarget::None;
    } else if (ipv4.match(target.address).hasMatch()) {
        target.kind = PrinterTarget::Network;
    } else {
        target.kind = PrinterTarget::Installed;
    }
    return target;
}
