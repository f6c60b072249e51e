#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>

#include "models/qt_printers.h"
#include "services/database_helper.h"
#include "support/db_support.h"
#include "support/temp_env.h"

// Seeded accounts: 1 the drawer (0), 2 petty cash (500), 3 the bank (25000).
constexpr qint64 kDrawer = 1;
constexpr qint64 kPetty = 2;
constexpr qint64 kBank = 3;

// A seeded store in a temporary folder with readers for the figures that purchases,
// expenses, transfers and payments move.
class FinanceTest : public ::testing::Test {
protected:
    FinanceTest();

    qint64 itemId(const QString& barcode);
    qint64 supplierId(const QString& name);
    double stock(qint64 itemId);
    double cost(qint64 itemId);
    void setItem(qint64 itemId, double stock, double cost);
    double balance(qint64 accountId);
    double supplierBalance(qint64 supplierId);
    void setSupplierBalance(qint64 supplierId, double balance);
    // Postings of one reference, oldest first: "account|type|amount|reference type|notes".
    QStringList postingsOf(const QString& referenceType, std::optional<qint64> referenceId);
    int count(const QString& table);
    // Every row of every table (sqlite_sequence included), for "nothing changed" checks.
    QStringList snapshot();
    // Every account holds its opening balance plus its Cash-In rows less its Cash-Out rows.
    void expectBooksBalance();

    TempEnv env;
    DatabaseHelper& h = DatabaseHelper::instance();
    std::shared_ptr<Store> db;
    QHash<qint64, double> opening;  // balances of the seed, which writes no postings
    qint64 dairy = 0, city = 0;     // the seeded suppliers
};

// A purchase header: `total` with `paid` out of `account` and `due` left to `supplier`.
Purchase purchaseOf(double total, double paid, double due, qint64 account,
                    std::optional<qint64> supplier, std::optional<QString> notes = {});
// A purchase line as the purchase form hands it over.
Row purchaseLine(qint64 itemId, double quantity, double unitCost,
                 std::optional<double> pcsInPacking = {}, std::optional<qint64> packingId = {});
Expense expenseOf(const QString& title, double amount, double paid, double due, qint64 account,
                  std::optional<qint64> supplier = {});
