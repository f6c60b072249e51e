#pragma once

#include <QString>
#include <optional>

#include "models/app_config.h"
#include "models/user.h"

// The rules every stored configuration keeps and who may change which setting. AppState
// enforces them; screens ask them first to show the refusal beside the field.
namespace config_rules {

// Why `vat` cannot be stored, in `language` ("ar" or English), or none: 0 to 100.
std::optional<QString> vatProblem(double vat, const QString& language);

// Why `config` cannot be stored, or none: VAT 0 to 100, points per dirham not below 0,
// points per voucher dirham above 0, sticker sizes and the scale barcode length above 0,
// every number finite.
std::optional<QString> rangeProblem(const AppConfig& config, const QString& language);

// The settings only a "Super Admin" or a "Manager" may change: tax, printers, labels,
// loyalty and backups. The shop's name, address, phone and logo are anyone's (the address
// and phone behind the supervisor password).
bool mayChangeRestricted(const std::optional<User>& user);
// Whether `next` differs from `stored` in one of those settings.
bool changesRestricted(const AppConfig& stored, const AppConfig& next);
QString restrictedRefusal();

// Whether the stored address or phone is replaced: an empty stored value may be filled in
// freely, so that the first address or phone needs no password.
bool changesShopContact(const AppConfig& stored, const AppConfig& next);

// Why `password` typed twice as `repeated` cannot become an installation password, or none:
// not empty, no blanks around it (the factory reset trims what it is given), the two alike.
std::optional<QString> newPasswordProblem(const QString& password, const QString& repeated);

}  // namespace config_rules
