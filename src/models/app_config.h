#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "row.h"

// The configuration of the installation: the single row of app_config. Always built
// whole; a writer copies the fields it does not change from the current record.
struct AppConfig {
    std::optional<qint64> id;
    // Supervisor fallback PIN, held in protected form.
    QString super_admin_pin;
    QString restaurant_name = QStringLiteral("My Restaurant");
    QString restaurant_address = QStringLiteral("123 Restaurant St");
    QString restaurant_phone = QStringLiteral("");
    QString trn = QStringLiteral("");
    double vat_percentage = 5.0;
    bool is_vat_inclusive = true;
    QString kot_printer_address = QStringLiteral("");
    // Also the label printer while barcode_printer_address is empty.
    QString receipt_printer_address = QStringLiteral("");
    // "en" or "ar".
    QString language = QStringLiteral("en");
    bool is_backup_enabled = false;
    // Empty: the default folder.
    QString backup_directory = QStringLiteral("");
    // Base64 of an image file; null or empty means no logo.
    std::optional<QString> restaurant_logo;
    bool loyalty_enabled = false;
    double points_per_aed = 1.0;
    double points_per_voucher_aed = 100.0;
    QString barcode_printer_address = QStringLiteral("");
    // Millimetres.
    double barcode_sticker_width = 50.0;
    double barcode_sticker_height = 30.0;
    // Leading characters of a weighing-scale barcode that hold the item's code.
    qint64 scale_barcode_length = 7;
    bool print_receipt_barcode = true;

    AppConfig() = default;
    explicit AppConfig(QString super_admin_pin) : super_admin_pin(std::move(super_admin_pin)) {}

    static AppConfig fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const AppConfig&) const = default;
};
