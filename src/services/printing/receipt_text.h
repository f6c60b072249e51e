#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "models/app_config.h"
#include "models/order.h"
#include "models/user.h"

// The 38-column texts of a sale: the customer receipt (tax invoice), the kitchen ticket and
// the delivery receipt. Pure functions: the configuration and the signed-in user are what the
// application state holds (either may be absent), `printedAt` the local time of printing.
namespace receipt_text {

// Used for the shop name when no configuration is loaded.
QString defaultShopName();

QString generateReceiptText(const Order& order, qint64 invoiceNumber,
                            const std::optional<AppConfig>& config,
                            const std::optional<User>& currentUser, const QDateTime& printedAt);

QString generateKitchenTicketText(const Order& order, qint64 orderNumber,
                                  const QDateTime& printedAt);

QString generateDeliveryReceiptText(const Order& order, qint64 invoiceNumber,
                                    const std::optional<AppConfig>& config,
                                    const std::optional<User>& currentUser);

}  // namespace receipt_text
