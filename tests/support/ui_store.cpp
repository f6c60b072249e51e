/*
 * Opens a store for a test, either by signing in or by completing the sign-up, and then reloads it
 * or counts its rows. Both ways wait for the state's init() before their next step. The folder is
 * declared before the state, so it is created first.
 */
#include "ui_store.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "support/await.h"

namespace ui {

const QString UiStore::kOwnerPin = QStringLiteral("3749");

UiStore::UiStore() : state(std::make_unique<AppState>()) {}

UiStore::~UiStore() {
    // The state ends its jobs before the folder goes.
    state.reset();
}

void UiStore::openSeeded(qint64 userId, const QString& pin) {
    await(state->init());
    EXPECT_TRUE(await(state->loginUser(userId, pin)));
}

void UiStore::signUp(const Printers& printers) {
    await(state->init());
    await(state->completeSignup(
        QStringLiteral("Velka Mart"), QStringLiteral("Al Barsha, Dubai"),
        QStringLiteral("+971 4 000 0000"), QStringLiteral("100200300400003"), 5.0, true,
        printers.kitchen, printers.receipt, printers.label,
        {User(QStringLiteral("Owner"), QStringLiteral("482915"), QStringLiteral("Super Admin"))}));
    // A timeout is not a failure here: after 20 seconds the call returns even if the pre-fetch
    // still runs.
    static_cast<void>(QTest::qWaitFor([&] { return !state->isPreFetching; }, 20000));
}

void UiStore::reload() {
    await(state->refreshData());
    static_cast<void>(QTest::qWaitFor([&] { return !state->isPreFetching; }, 20000));
    QTest::qWait(0);
}

int UiStore::count(const QString& table, const QString& where, const Args& args) {
    // Only the table name is quoted; the condition is inserted as SQL text, with its values passed
    // in args.
    QString sql = "SELECT COUNT(*) AS n FROM " + quoteIdentifier(table);
    if (!where.isEmpty()) sql += " WHERE " + where;
    // COUNT(*) without GROUP BY yields one row even for an empty table, so front() has something
    // to read.
    return db()->rawQuery(sql, args).front().value(u"n").toInt();
}

}  // namespace ui
