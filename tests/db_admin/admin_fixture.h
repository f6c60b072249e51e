#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "models/qt_printers.h"
#include "services/database_helper.h"
#include "support/db_support.h"
#include "support/temp_env.h"

// A seeded store in a temporary folder.
class AdminTest : public ::testing::Test {
protected:
    AdminTest();

    // The store as it is now (reopened after a restore).
    std::shared_ptr<Store> db() { return h.database(); }
    int count(const QString& table);
    double balance(qint64 accountId);
    // The rows of one table in rowid order, as debug text.
    QStringList rowsOf(const QString& table);
    // Every row of every table (sqlite_sequence included), for "nothing changed" checks.
    QStringList snapshot();

    TempEnv env;
    DatabaseHelper& h = DatabaseHelper::instance();
};

QByteArray fileBytes(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
