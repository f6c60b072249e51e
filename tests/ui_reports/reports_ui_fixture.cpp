#include "reports_ui_fixture.h"

ReportsUiTest::~ReportsUiTest() {
    // A test that failed while holding the worker must not leave the state waiting for it.
    for (const auto& gate : gates) gate->release();
}

void ReportsUiTest::setDrawer(double balance) {
    db()->rawUpdate("UPDATE accounts SET balance = ? WHERE is_default = 1", {balance});
    await(s.refreshData());
}

std::shared_ptr<QSemaphore> ReportsUiTest::holdStoreWorker() {
    auto gate = std::make_shared<QSemaphore>(0);
    s.onStoreWorker([gate] { gate->acquire(); });
    gates << gate;
    return gate;
}

std::shared_ptr<QSemaphore> ReportsUiTest::holdReportsWorker() {
    auto gate = std::make_shared<QSemaphore>(0);
    s.onReportsWorker([gate] { gate->acquire(); });
    gates << gate;
    return gate;
}
