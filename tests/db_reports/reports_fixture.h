#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <memory>
#include <optional>

#include "models/qt_printers.h"
#include "services/database_helper.h"
#include "support/db_support.h"
#include "support/temp_env.h"

// A local date-time from ISO text ("2025-03-01T10:00:00.000"); fails the test when unreadable.
DateTime at(const char* iso);
// The whole days `first` .. `last` ("2025-03-01").
reports::ReportPeriod days(const char* first, const char* last);

// A sale line of `quantity` at `price` (cost `cost`), of `pcs` pieces per unit sold.
OrderItem line(qint64 itemId, const QString& name, double price, double cost, double quantity,
               double pcs = 1.0);
OrderItem& withAddon(OrderItem& l, double price);
OrderItem& withDiscount(OrderItem& l, double discount, const QString& type);

// An order of `lines` stamped `createdAt`. Without a total, the total is the lines' itemTotal;
// tax is the VAT contained in the total at 5 %. Cash and Card carry the total as their part.
Order order(const QString& status, const std::optional<QString>& method, const DateTime& createdAt,
            QList<OrderItem> lines = {}, std::optional<double> total = std::nullopt);

// A store with the seeded accounts and categories and nothing else: no items, customers,
// suppliers, sales, purchases, expenses, wastage, postings or ledger rows.
class ReportsTest : public ::testing::Test {
public:
    ReportsTest();

    qint64 addItem(const QString& name, double cost, double stock, const QString& unit = "Pcs",
                   double lowStockAlert = 0.0);
    qint64 addCustomer(const QString& name, std::optional<QString> phone = std::nullopt);
    qint64 addSupplier(const QString& name, double balance = 0.0);
    qint64 addOrder(const Order& o);
    // A purchase of `lines` (item id, quantity, unit cost, pieces per packing) stamped
    // `createdAt`; its total is what the lines cost unless given.
    struct PurchaseLineSpec {
        qint64 itemId;
        double quantity;
        double unitCost;
        double pcs = 1.0;
    };
    qint64 addPurchase(const DateTime& createdAt, const QList<PurchaseLineSpec>& lines,
                       std::optional<qint64> supplierId = std::nullopt,
                       std::optional<double> paid = std::nullopt,
                       std::optional<double> total = std::nullopt);
    qint64 addExpense(const DateTime& createdAt, qint64 categoryId, double amount,
                      std::optional<double> paid = std::nullopt,
                      std::optional<qint64> supplierId = std::nullopt,
                      const QString& title = "Expense");
    qint64 addWastage(qint64 itemId, double quantity, const DateTime& createdAt);
    // A row written as it stands, with the given stamp.
    void addLedgerRow(qint64 customerId, const QString& type, double amount,
                      const DateTime& createdAt);
    void addPosting(qint64 accountId, const QString& type, double amount,
                    const DateTime& createdAt);
    void addSupplierPayment(qint64 supplierId, double amount, const DateTime& createdAt);

    TempEnv env;
    DatabaseHelper& h = DatabaseHelper::instance();
    std::shared_ptr<Store> db;
    qint64 categoryId = 0;
};
