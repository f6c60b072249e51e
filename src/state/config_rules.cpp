/*
 * Decides whether configuration values, installation passwords and changes to the settings are
 * acceptable, without reading or storing anything. The problem functions return the text to show,
 * or nothing when the input is fine, and stop at the first problem. The changes functions compare
 * two configurations, and the caller combines them with the user's role or a password.
 */
#include "config_rules.h"

#include <cmath>

namespace config_rules {
namespace {

// Any language other than "ar" gets the English text, an empty one included.
QString pick(const QString& language, const QString& en, const QString& ar) {
    return language == u"ar" ? ar : en;
}

// Infinity is greater than 0, so the finite test is what keeps it out.
bool above0(double v) {
    return std::isfinite(v) && v > 0;
}

}  // namespace

// Both ends are allowed: 0 and 100 pass, 100.5 and NaN do not.
std::optional<QString> vatProblem(double vat, const QString& language) {
    if (std::isfinite(vat) && vat >= 0 && vat <= 100) return std::nullopt;
    return pick(language, QStringLiteral("The VAT percentage must be between 0 and 100"),
                QStringLiteral("نسبة الضريبة يجب أن تكون بين 0 و 100"));
}

std::optional<QString> rangeProblem(const AppConfig& c, const QString& language) {
    if (auto vat = vatProblem(c.vat_percentage, language)) return vat;
    // Zero is allowed here, unlike in the checks that follow: a purchase may earn no points.
    if (!std::isfinite(c.points_per_aed) || c.points_per_aed < 0) {
        return pick(language, QStringLiteral("Points earned per 1 AED cannot be negative"),
                    QStringLiteral("النقاط المكتسبة لكل درهم لا يمكن أن تكون سالبة"));
    }
    if (!above0(c.points_per_voucher_aed)) {
        return pick(language, QStringLiteral("Points required for 1 AED must be above 0"),
                    QStringLiteral("النقاط المطلوبة لكل درهم يجب أن تكون أكبر من 0"));
    }
    if (!above0(c.barcode_sticker_width) || !above0(c.barcode_sticker_height)) {
        return pick(language, QStringLiteral("The sticker width and height must be above 0"),
                    QStringLiteral("عرض الملصق وارتفاعه يجب أن يكونا أكبر من 0"));
    }
    if (c.scale_barcode_length <= 0) {
        return pick(language, QStringLiteral("The scale barcode SKU length must be above 0"),
                    QStringLiteral("طول باركود الوزن يجب أن يكون أكبر من 0"));
    }
    return std::nullopt;
}

// Nobody signed in counts as not allowed.
bool mayChangeRestricted(const std::optional<User>& user) {
    return user && (user->isSuperAdmin() || user->isManager());
}

// Compares exactly, decimals included. A new setting that ordinary users must not change has to be
// added here, or updateConfig lets it through; the shop's name and logo are not restricted.
bool changesRestricted(const AppConfig& a, const AppConfig& b) {
    return a.trn != b.trn || a.vat_percentage != b.vat_percentage ||
           a.is_vat_inclusive != b.is_vat_inclusive ||
           a.kot_printer_address != b.kot_printer_address ||
           a.receipt_printer_address != b.receipt_printer_address ||
           a.barcode_printer_address != b.barcode_printer_address ||
           a.print_receipt_barcode != b.print_receipt_barcode ||
           a.barcode_sticker_width != b.barcode_sticker_width ||
           a.barcode_sticker_height != b.barcode_sticker_height ||
           a.scale_barcode_length != b.scale_barcode_length ||
           a.loyalty_enabled != b.loyalty_enabled || a.points_per_aed != b.points_per_aed ||
           a.points_per_voucher_aed != b.points_per_voucher_aed ||
           a.is_backup_enabled != b.is_backup_enabled || a.backup_directory != b.backup_directory;
}

QString restrictedRefusal() {
    return QStringLiteral(
        "Only a Super Admin or a Manager can change the tax, printer, label, loyalty and backup "
        "settings / تعديل إعدادات الضريبة والطابعات والملصقات والولاء والنسخ الاحتياطي لمدير "
        "النظام والمدير فقط");
}

// Filling in an empty detail is not a change, so the first entry needs no password. With "Main
// Street" stored, both another address and an empty one count.
bool changesShopContact(const AppConfig& stored, const AppConfig& next) {
    const bool address = !stored.restaurant_address.isEmpty() &&
                         next.restaurant_address != stored.restaurant_address;
    const bool phone =
        !stored.restaurant_phone.isEmpty() && next.restaurant_phone != stored.restaurant_phone;
    return address || phone;
}

std::optional<QString> newPasswordProblem(const QString& password, const QString& repeated) {
    if (password.isEmpty()) {
        return QStringLiteral(
            "The new password cannot be empty / كلمة المرور الجديدة لا يمكن أن تكون فارغة");
    }
    // Only the ends are tested; a blank between two words is accepted.
    if (password != password.trimmed()) {
        return QStringLiteral(
            "The new password cannot begin or end with a blank / لا يمكن أن تبدأ كلمة المرور "
            "الجديدة أو تنتهي بمسافة");
    }
    if (password != repeated) {
        return QStringLiteral(
            "The new passwords do not match / كلمتا المرور الجديدتان غير متطابقتين");
    }
    return std::nullopt;
}

}  // namespace config_rules
