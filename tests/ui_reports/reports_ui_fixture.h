#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QSemaphore>
#include <QWidget>
#include <memory>

#include "printing_transport/print_fixture.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/temp_env.h"
#include "ui_shell/shell_helpers.h"

// A seeded store in a temporary folder, a state over it signed in as the super administrator,
// documents printed to the PowerShell stand-in, and a window to put a screen in.
class ReportsUiTest : public ::testing::Test {
protected:
    ReportsUiTest();
    ~ReportsUiTest() override;

    DatabaseHelper& h() { return DatabaseHelper::instance(); }
    std::shared_ptr<Store> db() { return h().database(); }
    // Puts `screen` into the window, shown.
    void place(QWidget* screen);
    Item item(const QString& barcode);
    // A sale of `lines` stored as it stands, at `created`; reloads the state's lists.
    qint64 sale(const QString& status, const DateTime& created,
                const std::optional<QString>& method, const QList<OrderItem>& lines,
                double discount = 0.0);
    int count(const QString& table);
    void setDrawer(double balance);
    // The visible dialog named `name`, waited for; null when none comes.
    QDialog* dialog(const QString& name);
    bool gone(const QString& dialogName);
    // Keeps the state's store worker busy until the semaphore is released, so that reads
    // started meanwhile wait in line.
    std::shared_ptr<QSemaphore> holdStoreWorker();
    // The same for the reports' worker, on which the report reads run.
    std::shared_ptr<QSemaphore> holdReportsWorker();

    TempEnv env;
    WorkDir dir;
    std::shared_ptr<StandInPowerShell> ps;
    AppState s;
    std::unique_ptr<QWidget> window;
    QList<std::shared_ptr<QSemaphore>> gates;
};
