#pragma once

#include <QSemaphore>
#include <memory>

#include "support/seeded_ui_test.h"

// The seeded, signed-in store with its printer stand-in and window, and a way to hold the
// state's store worker.
class ReportsUiTest : public SeededUiTest {
protected:
    ~ReportsUiTest() override;

    void setDrawer(double balance);
    // Keeps the state's store worker busy until the semaphore is released, so that reads
    // started meanwhile wait in line.
    std::shared_ptr<QSemaphore> holdStoreWorker();
    // The same for the reports' worker, on which the report reads run.
    std::shared_ptr<QSemaphore> holdReportsWorker();

    QList<std::shared_ptr<QSemaphore>> gates;
};
