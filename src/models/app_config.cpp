/*
 * Converts the configuration record to and from its row. Both directions use the same column
 * names, and booleans go out through flag() and come back through flagOr(). Nearly every column is
 * read with a fallback, while the PIN is read as required. A new setting needs its field, a read
 * in fromMap and a write in toMap; without the write, its value is lost when the record is saved
 * and read again.
 */
#include "app_config.h"

#include "record_fields.h"

using namespace fields;

AppConfig AppConfig::fromMap(const Row& row) {
    // A default-built record supplies the fallbacks, so the defaults are written once, as the
    // member initialisers in the header. Changing one there also changes what fromMap falls back
    // to.
    const AppConfig d;
    AppConfig c;
    c.id = optInt(row, u"id");
    // There is no sensible default for the PIN, so it is the one column read through a req
    // function.
    c.super_admin_pin = reqText(row, u"super_admin_pin");
    c.restaurant_name = textOr(row, u"restaurant_name", d.restaurant_name);
    c.restaurant_address = textOr(row, u"restaurant_address", d.restaurant_address);
    c.restaurant_phone = textOr(row, u"restaurant_phone", d.restaurant_phone);
    c.trn = textOr(row, u"trn", d.trn);
    c.vat_percentage = realOr(row, u"vat_percentage", d.vat_percentage);
    c.is_vat_inclusive = flagOr(row, u"is_vat_inclusive", d.is_vat_inclusive);
    c.kot_printer_address = textOr(row, u"kot_printer_address", d.kot_printer_address);
    c.receipt_printer_address = textOr(row, u"receipt_printer_address", d.receipt_printer_address);
    c.language = textOr(row, u"language", d.language);
    c.is_backup_enabled = flagOr(row, u"is_backup_enabled", d.is_backup_enabled);
    c.backup_directory = textOr(row, u"backup_directory", d.backup_directory);
    // Stays optional instead of taking a fallback text, because having no logo is a valid state.
    c.restaurant_logo = optText(row, u"restaurant_logo");
    c.loyalty_enabled = flagOr(row, u"loyalty_enabled", d.loyalty_enabled);
    c.points_per_aed = realOr(row, u"points_per_aed", d.points_per_aed);
    c.points_per_voucher_aed = realOr(row, u"points_per_voucher_aed", d.points_per_voucher_aed);
    c.barcode_printer_address = textOr(row, u"barcode_printer_address", d.barcode_printer_address);
    c.barcode_sticker_width = realOr(row, u"barcode_sticker_width", d.barcode_sticker_width);
    c.barcode_sticker_height = realOr(row, u"barcode_sticker_height", d.barcode_sticker_height);
    c.scale_barcode_length = intOr(row, u"scale_barcode_length", d.scale_barcode_length);
    c.print_receipt_barcode = flagOr(row, u"print_receipt_barcode", d.print_receipt_barcode);
    return c;
}

Row AppConfig::toMap() const {
    Row r;
    // Room for the id and the 21 settings below; raise it when a column is added.
    r.reserve(22);
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("super_admin_pin"), super_admin_pin);
    r.set(QStringLiteral("restaurant_name"), restaurant_name);
    r.set(QStringLiteral("restaurant_address"), restaurant_address);
    r.set(QStringLiteral("restaurant_phone"), restaurant_phone);
    r.set(QStringLiteral("trn"), trn);
    r.set(QStringLiteral("vat_percentage"), vat_percentage);
    r.set(QStringLiteral("is_vat_inclusive"), flag(is_vat_inclusive));
    r.set(QStringLiteral("kot_printer_address"), kot_printer_address);
    r.set(QStringLiteral("receipt_printer_address"), receipt_printer_address);
    r.set(QStringLiteral("language"), language);
    r.set(QStringLiteral("is_backup_enabled"), flag(is_backup_enabled));
    r.set(QStringLiteral("backup_directory"), backup_directory);
    // The only setting here that may hold no value, hence of() instead of the plain member.
    r.set(QStringLiteral("restaurant_logo"), of(restaurant_logo));
    r.set(QStringLiteral("loyalty_enabled"), flag(loyalty_enabled));
    r.set(QStringLiteral("points_per_aed"), points_per_aed);
    r.set(QStringLiteral("points_per_voucher_aed"), points_per_voucher_aed);
    r.set(QStringLiteral("barcode_printer_address"), barcode_printer_address);
    r.set(QStringLiteral("barcode_sticker_width"), barcode_sticker_width);
    r.set(QStringLiteral("barcode_sticker_height"), barcode_sticker_height);
    r.set(QStringLiteral("scale_barcode_length"), scale_barcode_length);
    r.set(QStringLiteral("print_receipt_barcode"), flag(print_receipt_barcode));
    return r;
}
