#pragma once

#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>
#include <memory>

#include "platform/process_runner.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/temp_env.h"

// The message of the AppError that a future fails with, or "(no error)".
template <class T>
QString failureOf(QFuture<T> future) {
    try {
        await(std::move(future));
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// A checkout's outcome once the reload that follows it has landed too.
inline CheckoutOutcome awaitSaleAndReload(QFuture<CheckoutOutcome> checkout) {
    CheckoutOutcome outcome = await(std::move(checkout));
    await(outcome.reloaded);
    return outcome;
}

// Stands in for PowerShell: keeps the text of every document sent to an installed printer.
class PrintRecorder : public ProcessRunner {
public:
    ProcessResult run(const QString& program, const QStringList& arguments, int timeoutMs) override;
    QStringList documents() const;

private:
    mutable QMutex _mutex;
    QStringList _documents;
};

// A seeded store in a temporary folder and an initialised state over it, with the printers
// replaced by a recorder.
class CartTest : public ::testing::Test {
protected:
    CartTest();
    ~CartTest() override;

    DatabaseHelper& h() { return DatabaseHelper::instance(); }
    std::shared_ptr<Store> db() { return h().database(); }
    // Stores the configuration with `change` applied and reloads it into the state.
    template <class F>
    void configure(F&& change) {
        AppConfig c = h().getAppConfig();
        change(c);
        h().updateAppConfig(c);
        s.config = c;
    }
    Item item(const QString& barcode);  // a seeded item, read from the store
    qint64 insertItem(const QString& name, double price, double cost, const QString& barcode,
                      const QString& sku = {}, bool weighted = false, qint64 categoryId = 1);
    double balance(const QString& accountName);
    double stock(qint64 itemId);
    int count(const QString& table);
    // Waits until the printed documents hold `n` entries (printing is not awaited).
    QStringList printedAtLeast(int n);

    TempEnv env;
    std::shared_ptr<PrintRecorder> printer = std::make_shared<PrintRecorder>();
    AppState s;
};
