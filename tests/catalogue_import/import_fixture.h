#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <ostream>

#include "models/qt_printers.h"
#include "services/catalogue_import.h"
#include "services/database_helper.h"
#include "services/xlsx/xlsx_writer.h"
#include "state/app_state.h"
#include "support/db_support.h"
#include "support/temp_env.h"

void PrintTo(const CatalogueRow& r, std::ostream* os);

// A workbook of one sheet whose cells are all texts ("" leaves a cell empty).
QByteArray textWorkbook(const QList<QStringList>& rows);

// A seeded store in a temporary folder, with the application state over it.
class ImportTest : public ::testing::Test {
protected:
    ImportTest();
    ~ImportTest() override;

    std::shared_ptr<Store> db() { return h.database(); }
    int count(const QString& table) { return rowCount(*db(), table); }
    // The item of that name, as stored.
    Item item(const QString& name);
    QString categoryOf(const Item& item);
    // AppState::importMenuExcel, waited for; its failure is rethrown.
    int import(const QByteArray& workbook, bool clearFirst = false);

    TempEnv env;
    DatabaseHelper& h = DatabaseHelper::instance();
    std::unique_ptr<AppState> state;
};
