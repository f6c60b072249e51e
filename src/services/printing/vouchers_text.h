#pragma once

#include <QList>
#include <QString>

#include "models/date_time.h"
#include "models/supplier.h"

// The two vouchers of the receipt printer: the loyalty discount voucher (38 columns, with a
// Code 39 barcode of its code) and the supplier payment voucher (30-column separators).
namespace vouchers_text {

QString generateLoyaltyVoucherText(const QString& code, const QString& customerName, double value,
                                   double points, const DateTime& printedAt);

// The supplier's name is looked up in `suppliers` ("Unknown" when the id is not there).
QString generateSupplierVoucherText(qint64 supplierId, qint64 voucherNumber,
                                    const QString& paymentMethod, const QString& notes,
                                    double amount, const QList<Supplier>& suppliers,
                                    const DateTime& printedAt);

}  // namespace vouchers_text
