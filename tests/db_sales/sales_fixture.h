#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "models/qt_printers.h"
#include "services/database_helper.h"
#include "support/db_support.h"
#include "support/temp_env.h"

inline void PrintTo(const Order& o, std::ostream* os) {
    *os << rowToDebugString(o.toMap()).toStdString();
    for (const OrderItem& l : o.items) {
        *os << "\n  " << rowToDebugString(l.toMap()).toStdString();
        for (const Addon& a : l.addons) *os << " + " << rowToDebugString(a.toMap()).toStdString();
    }
}

// A seeded store in a temporary folder with readers for the figures the sale operations move.
class SalesTest : public ::testing::Test {
protected:
    SalesTest();

    qint64 itemId(const QString& barcode);
    double stock(qint64 itemId);
    double balance(qint64 accountId);
    // The postings of an order, oldest first: "account|type|amount|reference type|notes".
    QStringList postingsOf(qint64 orderId);
    // The ledger rows naming an order, oldest first: "customer|type|amount|notes".
    QStringList ledgerOf(qint64 orderId);
    int count(const QString& table);
    // Every row of every table (sqlite_sequence included), for "nothing changed" checks.
    QStringList snapshot();

    TempEnv env;
    DatabaseHelper& h = DatabaseHelper::instance();
    std::shared_ptr<Store> db;
};

OrderItem saleLine(qint64 itemId, double quantity, double price, double pcsInPacking = 1.0);
// A takeaway order at `total` (VAT 5 % inclusive) paid by `method` (empty: none); Cash and
// Card carry the total as their part.
Order saleOrder(const QString& method, double total, QList<OrderItem> lines = {},
                const QString& status = QStringLiteral("Completed"));
