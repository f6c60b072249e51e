/*
 * Lets a child process write sales to a SQLite file, kills it at a random moment, reopens the file
 * and checks that its tables still agree with each other. The figures in the seed are read once,
 * before the first child runs, and the list of reported sale ids grows over the ten rounds on the
 * same file, so each round checks the earlier sales again. The parent closes its own database
 * before a child starts and opens it again only once that child is dead.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <cmath>

#include "models/qt_printers.h"
#include "services/database_helper.h"
#include "support/db_support.h"
#include "support/temp_env.h"

namespace {

// Stock per item and balance per account before any child ran. The checks add the movements of
// whole tables to these figures, so they must be read before the first sale and not refreshed
// between rounds.
struct Seed {
    QHash<qint64, double> stock;
    QHash<qint64, double> balance;
};

// What a store that lost power (or its process) in the middle of a sale must still be: whole.
// Returns the problems found, at most a few of them.
QStringList problemsOf(Store& db, const QList<qint64>& reported, const Seed& seed) {
    QStringList problems;
    // Keeps the first ten findings and drops the rest: an empty list still means nothing was
    // found, while ten may stand for more.
    auto problem = [&](const QString& p) {
        if (problems.size() < 10) problems << p;
    };
    // SQLite answers with the single row "ok" for a sound file and with one row per finding
    // otherwise; the first is enough to fail.
    const QString integrity = db.rawQuery("PRAGMA integrity_check").front().valueAt(0).toString();
    if (integrity != u"ok") problem("integrity_check: " + integrity);

    QHash<qint64, Row> orders;
    for (const Row& r : db.rawQuery("SELECT id, payment_method, total, cash_amount, card_amount, "
                                    "customer_id FROM orders"))
        orders.insert(r.value(u"id").toLongLong(), r);
    // Only this direction is an error. An order that was never reported may be there, since the
    // kill can fall between the commit and the printing of its id, but it must pass the checks
    // below like the others.
    for (qint64 id : reported) {
        if (!orders.contains(id)) problem(QStringLiteral("reported sale #%1 missing").arg(id));
    }

    QHash<qint64, std::pair<int, double>> lines;
    for (const Row& r : db.rawQuery("SELECT order_id, COUNT(*) AS n, SUM(price * quantity) AS s "
                                    "FROM order_items GROUP BY order_id"))
        lines.insert(r.value(u"order_id").toLongLong(),
                     {r.value(u"n").toInt(), r.value(u"s").toDouble()});

    // Each posting becomes the text "account:amount", and ORDER BY id fixes the order in which a
    // sale's postings are compared. Both sides format amounts with QString::number, so they round
    // alike.
    QHash<qint64, QStringList> posted;
    for (const Row& r : db.rawQuery("SELECT reference_id, account_id, amount FROM "
                                    "account_transactions WHERE reference_type = 'order' "
                                    "ORDER BY id"))
        posted[r.value(u"reference_id").toLongLong()] << QStringLiteral("%1:%2").arg(
            r.value(u"account_id").toString(), QString::number(r.value(u"amount").toDouble()));
    QHash<qint64, QStringList> owed;
    for (const Row& r : db.rawQuery("SELECT order_id, customer_id, amount FROM customer_ledger "
                                    "WHERE order_id IS NOT NULL"))
        owed[r.value(u"order_id").toLongLong()] << QStringLiteral("%1:%2").arg(
            r.value(u"customer_id").toString(), QString::number(r.value(u"amount").toDouble()));

    for (auto it = orders.cbegin(); it != orders.cend(); ++it) {
        const qint64 id = it.key();
        const Row& o = it.value();
        const double total = o.value(u"total").toDouble();
        // An order without lines is absent from the map and gets a count of 0, which the next test
        // reports.
        const auto l = lines.value(id, {0, 0.0});
        if (l.first == 0 || std::abs(l.second - total) > 1e-6)
            problem(QStringLiteral("sale #%1 has %2 lines worth %3 of %4")
                        .arg(id)
                        .arg(l.first)
                        .arg(l.second)
                        .arg(total));
        const QString method = o.value(u"payment_method").toString();
        // What the sale should have posted. A Split sale of 50 with 20 in cash and 30 by card
        // expects "1:20" then "3:30"; a part of zero expects no posting. A Credit sale expects no
        // money, only its total owed by the customer.
        QStringList money, ledger;
        const QString amount = QString::number(total);
        if (method == u"Cash") money << "1:" + amount;
        if (method == u"Card") money << "3:" + amount;
        if (method == u"Split") {
            const double cash = o.value(u"cash_amount").toDouble();
            const double card = o.value(u"card_amount").toDouble();
            if (cash > 0) money << "1:" + QString::number(cash);
            if (card > 0) money << "3:" + QString::number(card);
        }
        if (method == u"Credit") ledger << o.value(u"customer_id").toString() + ":" + amount;
        // Whole lists are compared, so a missing, a doubled and a surplus posting all show up, as
        // does one in the wrong order.
        if (posted.value(id) != money)
            problem(QStringLiteral("sale #%1 (%2) posted [%3]")
                        .arg(id)
                        .arg(method, posted.value(id).join(u',')));
        if (owed.value(id) != ledger)
            problem(QStringLiteral("sale #%1 (%2) owed [%3]")
                        .arg(id)
                        .arg(method, owed.value(id).join(u',')));
    }
    // The loop above starts from the orders and can't see rows whose order is gone; this one and
    // the next two look from the other side.
    for (auto it = posted.cbegin(); it != posted.cend(); ++it) {
        if (!orders.contains(it.key()))
            problem(QStringLiteral("postings of missing sale #%1").arg(it.key()));
    }
    for (auto it = owed.cbegin(); it != owed.cend(); ++it) {
        if (!orders.contains(it.key()))
            problem(QStringLiteral("ledger rows of missing sale #%1").arg(it.key()));
    }
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (!orders.contains(it.key()))
            problem(QStringLiteral("lines of missing sale #%1").arg(it.key()));
    }

    // The left join keeps accounts without postings, whose sum is null and becomes 0. Any type
    // other than Cash-In counts as money out: from 100, a Cash-In of 30 and another posting of 10
    // must leave 120.
    for (const Row& r : db.rawQuery(
             "SELECT a.id, a.balance, COALESCE(SUM(CASE t.type WHEN 'Cash-In' THEN t.amount ELSE "
             "-t.amount END), 0) AS moved FROM accounts a LEFT JOIN account_transactions t ON "
             "t.account_id = a.id GROUP BY a.id")) {
        const qint64 id = r.value(u"id").toLongLong();
        const double expected = seed.balance.value(id) + r.value(u"moved").toDouble();
        if (std::abs(r.value(u"balance").toDouble() - expected) > 1e-6)
            problem(QStringLiteral("account %1 holds %2, its postings say %3")
                        .arg(id)
                        .arg(r.value(u"balance").toDouble())
                        .arg(expected));
    }
    // Stock is counted in pieces and lines in packings: a line of 2 with 12 pieces in each takes
    // 24 off the stock.
    for (const Row& r : db.rawQuery(
             "SELECT i.id, i.stock, COALESCE(SUM(l.quantity * l.pcs_in_packing), 0) AS "
             "sold FROM items i LEFT JOIN order_items l ON l.item_id = i.id GROUP BY i.id")) {
        const qint64 id = r.value(u"id").toLongLong();
        const double expected = seed.stock.value(id) - r.value(u"sold").toDouble();
        if (std::abs(r.value(u"stock").toDouble() - expected) > 1e-6)
            problem(QStringLiteral("item %1 stock %2, its sold lines say %3")
                        .arg(id)
                        .arg(r.value(u"stock").toDouble())
                        .arg(expected));
    }
    return problems;
}

TEST(SalesCrash, KilledMidSaleLeavesEveryReportedSaleWholeAndNoPartOfAnother) {
    VELKA_SQLITE_ONLY("the child rings up sales on a local file");
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    Seed seed;
    {
        // The inner scope drops this handle before closeAndReset below.
        auto db = h.database();
        for (const Row& r : db->rawQuery("SELECT id, stock FROM items"))
            seed.stock.insert(r.value(u"id").toLongLong(), r.value(u"stock").toDouble());
        for (const Row& r : db->rawQuery("SELECT id, balance FROM accounts"))
            seed.balance.insert(r.value(u"id").toLongLong(), r.value(u"balance").toDouble());
    }
    DatabaseHelper::closeAndReset();

    const quint32 start = crashSeed(20250611u);
    SCOPED_TRACE(testing::Message() << "VELKA_CRASH_SEED=" << start);
    // The same start value gives the same kill delays and the same child arguments, though not the
    // same timing; the trace above puts it in the failure message.
    QRandomGenerator rng(start);
    QList<qint64> reported;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QProcess child;
        child.start(QStringLiteral(VELKA_SALES_CRASH_CHILD),
                    {env.documents(), QString::number(start + static_cast<quint32>(round))});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Once it is ringing up sales, kill it at a random moment.
        ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
        // From 1 to 399 milliseconds, as the upper bound is excluded.
        QThread::msleep(rng.bounded(1, 400));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        // A child that ended by itself was not interrupted, and the round would prove nothing
        // about a crash.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
            << child.readAllStandardError().toStdString();

        int added = 0;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            bool ok = false;
            // Text that isn't a number, such as the empty piece after the last newline, is
            // skipped.
            const qint64 id = line.toLongLong(&ok);
            if (ok) {
                reported << id;
                ++added;
            }
        }
        // Without a newly reported sale the round would only repeat the checks of earlier ones.
        EXPECT_GT(added, 0);

        auto db = h.database();
        // Compared with an empty list, rather than tested for emptiness, so that a failure prints
        // the problems themselves.
        EXPECT_EQ(problemsOf(*db, reported, seed), QStringList());
        db.reset();
        DatabaseHelper::closeAndReset();
    }
}

}  // namespace
