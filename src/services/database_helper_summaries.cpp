// The report summaries: what the report reads of whole days sum, kept per day, per sold item
// and day or month, and per order. Every write of an order moves them in its own
// transaction, by what it adds and what it takes out; the rebuild computes them afresh from
// the stored orders with the same expressions. The SQL keeps to what both stores speak.
#include <QDebug>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>

#include "database_helper.h"
#include "models/record_fields.h"
#include "report_line_sql.h"
#include "schema.h"

namespace {

// Bumped whenever what a summary holds changes: a store with another version is rebuilt.
constexpr int kSummaryVersion = 1;

// Gate for the whole file: while it is false, the add and remove operations at the end return
// without touching the tables. It turns true only after the tables have been checked or rebuilt,
// so no sale is added to sums that do not stand for the stored orders.
std::atomic<bool> g_ready{false};
// Makes reportSummariesReady() answer false without stopping the upkeep, since the order writes
// look at g_ready alone.
std::atomic<bool> g_fromLines{false};

// The SQL below spells both statuses out as literals ('Completed' in kSold and in the removal
// query, 'Cancelled' in the rebuild), so a change here has to be made there too.
const QString kCompleted = QStringLiteral("Completed");
const QString kCancelled = QStringLiteral("Cancelled");

// ---- What one order contributes ---------------------------------------------------------------

struct LineFigures {
    qint64 itemId = 0;
    QString name;
    double quantity = 0.0;
    // One piece per unit unless the line says otherwise; a null packing counts as 1 here and in
    // the rebuild's COALESCE, not as 0.
    double pcs = 1.0;
    double price = 0.0;
    double cost = 0.0;
    // A percentage of the line's gross when `percentage` is set, otherwise an amount for the whole
    // line, not per unit.
    double discount = 0.0;
    bool percentage = false;
    double addons = 0.0;
};

struct OrderFigures {
    // Day and month keys are cut from this text by position, and it is also compared as text with
    // last_at, so it has to match the stored created_at character for character.
    QString createdAt;  // as stored
    QString status;
    std::optional<QString> method;
    double total = 0.0;
    double tax = 0.0;
    // The order's own, voucher and promo discounts in one sum; the discounts of the lines are kept
    // apart from it.
    double globalDiscount = 0.0;
    double cash = 0.0;
    double card = 0.0;
    QList<LineFigures> lines;
};

// The report reads' expressions (database_helper_reports.cpp), term for term, so that a sum
// kept here equals the one they compute over the lines.
double grossOf(const LineFigures& l) {
    // Add-ons are priced per unit: price 10 with add-ons of 2 and quantity 3 gives 36.
    return (l.price + l.addons) * l.quantity;
}
double lineDiscountOf(const LineFigures& l) {
    // With a gross of 36, a discount of 10 takes off 3.6 as a percentage and 10 as an amount.
    return l.percentage ? grossOf(l) * (l.discount / 100.0) : l.discount;
}
double lineTotalOf(const LineFigures& l) {
    return grossOf(l) - lineDiscountOf(l);
}
double lineProfitOf(const LineFigures& l) {
    // The cost covers the item alone, per unit: a gross of 36 less 3.6 discount is 32.4, and with
    // a cost of 4 for each of 3 units the profit is 20.4.
    return lineTotalOf(l) - l.cost * l.quantity;
}
// The part of an order's profit that counts as cash. A split order of 100 with 60 in cash gives
// 0.6. A split order without a positive total gives 0, which avoids the division by zero, and so
// does an order without a method.
double cashShareOf(const OrderFigures& o) {
    if (o.method == u"Cash") return 1.0;
    if (o.method == u"Split" && o.total > 0) return o.cash / o.total;
    return 0.0;
}
double bankShareOf(const OrderFigures& o) {
    if (o.method == u"Card") return 1.0;
    if (o.method == u"Split" && o.total > 0) return o.card / o.total;
    return 0.0;
}
// The money itself rather than a share. A cash order counts its total, whatever its cash amount
// says; a split order counts its stored cash amount, even where its total is 0 and cashShareOf
// gives 0.
double cashInOf(const OrderFigures& o) {
    if (o.method == u"Cash") return o.total;
    if (o.method == u"Split") return o.cash;
    return 0.0;
}
double bankInOf(const OrderFigures& o) {
    if (o.method == u"Card") return o.total;
    if (o.method == u"Split") return o.card;
    return 0.0;
}

// The figures of an order held in memory, for adding it without reading it back. Its later removal
// takes the figures from storedFigures instead, so both must give the same numbers for the same
// order; a difference would stay behind in the sums.
OrderFigures figuresOf(const Order& o) {
    OrderFigures f;
    f.createdAt = o.created_at.toIso();
    f.status = o.status;
    f.method = o.payment_method;
    f.total = o.total;
    f.tax = o.tax;
    f.globalDiscount = o.discount + o.voucher_discount + o.promo_discount;
    f.cash = o.cash_amount;
    f.card = o.card_amount;
    f.lines.reserve(o.items.size());
    for (const OrderItem& l : o.items) {
        LineFigures x;
        x.itemId = l.item_id;
        x.name = l.item_name;
        x.quantity = l.quantity;
        x.pcs = l.pcs_in_packing;
        x.price = l.price;
        x.cost = l.cost;
        x.discount = l.discount;
        x.percentage = l.discount_type == u"percentage";
        x.addons = l.addonsTotal();
        f.lines << std::move(x);
    }
    return f;
}

// The stored order as the report reads see it (null amounts count as 0); none when gone.
std::optional<OrderFigures> storedFigures(Store& tx, qint64 id) {
    // Read inside the caller's transaction, so the figures are those of the order at that point of
    // the write: the old ones before it, the new ones after.
    const Rows orders = tx.rawQuery(
        QStringLiteral("SELECT status, payment_method, total, tax, discount, voucher_discount, "
                       "promo_discount, cash_amount, card_amount, created_at FROM orders "
                       "WHERE id = ?"),
        {id});
    if (orders.isEmpty()) return std::nullopt;
    const Row& r = orders.front();
    OrderFigures f;
    f.createdAt = fields::textOr(r, u"created_at", QString());
    f.status = fields::textOr(r, u"status", QString());
    f.method = fields::optText(r, u"payment_method");
    f.total = fields::realOr(r, u"total", 0.0);
    f.tax = fields::realOr(r, u"tax", 0.0);
    f.globalDiscount = fields::realOr(r, u"discount", 0.0) +
                       fields::realOr(r, u"voucher_discount", 0.0) +
                       fields::realOr(r, u"promo_discount", 0.0);
    f.cash = fields::realOr(r, u"cash_amount", 0.0);
    f.card = fields::realOr(r, u"card_amount", 0.0);
    // The add-ons are summed per line before the join, so a line with several add-ons still comes
    // back once, and the left join keeps lines that have none. The id is bound twice: first for
    // the add-on sum, then for the lines.
    tx.scan(QStringLiteral(
                "SELECT oi.item_id, oi.item_name, oi.quantity, oi.pcs_in_packing, oi.price, "
                "oi.cost, oi.discount, oi.discount_type, a.addons_total FROM order_items oi "
                "LEFT JOIN (SELECT x.order_item_id, SUM(x.price) AS addons_total FROM "
                "order_items xi CROSS JOIN order_item_addons x WHERE x.order_item_id = xi.id "
                "AND xi.order_id = ? GROUP BY x.order_item_id) a ON a.order_item_id = oi.id "
                "WHERE oi.order_id = ? ORDER BY oi.id"),
            {id, id}, [&](const ResultRow& l) {
                LineFigures x;
                x.itemId = fields::intOr(l, u"item_id", 0);
                x.name = fields::textOr(l, u"item_name", QString());
                x.quantity = fields::realOr(l, u"quantity", 0.0);
                x.pcs = fields::realOr(l, u"pcs_in_packing", 1.0);
                x.price = fields::realOr(l, u"price", 0.0);
                x.cost = fields::realOr(l, u"cost", 0.0);
                x.discount = fields::realOr(l, u"discount", 0.0);
                x.percentage = fields::textOr(l, u"discount_type", QString()) == u"percentage";
                x.addons = fields::realOr(l, u"addons_total", 0.0);
                f.lines << std::move(x);
            });
    return f;
}

// ---- Keeping the tables -----------------------------------------------------------------------

// One item's lines of an order, in the figures of the item tables.
struct ItemFigures {
    // Id and name together are the key: lines that carry the same id under two names are kept as
    // two items.
    qint64 itemId = 0;
    QString name;
    // This count and qtyAll take in lines of any status, heldPieces leaves out cancelled orders,
    // and the figures from soldLines on take completed orders only. The line count also tells
    // removeItem when a row is empty.
    qint64 lines = 0;
    double qtyAll = 0.0;
    double heldPieces = 0.0;
    qint64 soldLines = 0;
    double soldQty = 0.0;
    double soldPieces = 0.0;
    double sales = 0.0;
    double cost = 0.0;
    double cashProfit = 0.0;
    double bankProfit = 0.0;
};

// "2024-03-15T10:20:00" gives "2024-03-15". The rebuild cuts the same ten characters with
// SUBSTRING; the two must agree, or a later sale would open a second row for a day that already
// has one. Keys in this form sort as text in date order.
QString dayKeyOf(const QString& stamp) {
    return stamp.left(10);
}
QString monthKeyOf(const QString& stamp) {
    return stamp.left(7);
}

// The order of these ten columns is a contract: itemValues binds its values in it, and the SELECT
// lists of the rebuild and of the month fold follow it. itemUpdate splits the text at ", ", so the
// separator must stay exactly that.
const QString kItemColumns = QStringLiteral(
    "line_count, qty_all, held_pieces, sold_lines, sold_qty, sold_pieces, sales, cost, "
    "cash_profit, bank_profit");

// Builds an update that adds to the row instead of replacing it, so a removal can use it with
// negated values. The placeholders run in this order: the ten figures, the stamp twice when asked
// for, then key, item id and name.
QString itemUpdate(const QString& table, const QString& key, bool withStamp) {
    QString sql = QStringLiteral("UPDATE %1 SET ").arg(table);
    QStringList sets;
    for (const QString& c : kItemColumns.split(QStringLiteral(", "))) {
        sets << QStringLiteral("%1 = %1 + ?").arg(c);
    }
    if (withStamp) {
        // The null test is needed because a comparison with null is not true in SQL: without it, a
        // row that has had no completed sale would never get its first stamp.
        sets << QStringLiteral(
            "last_at = CASE WHEN last_at IS NULL OR last_at < ? THEN ? ELSE last_at END");
    }
    return sql + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE %1 = ? AND item_id = ? AND item_name = ?").arg(key);
}

// Fourteen placeholders: three keys, ten figures and last_at. The keys come first here but last in
// the update, so the arguments are put together differently for each.
QString itemInsert(const QString& table, const QString& key) {
    return QStringLiteral(
               "INSERT INTO %1 (%2, item_id, item_name, %3, last_at) VALUES (?, ?, ?, "
               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .arg(table, key, kItemColumns);
}

// What addItem and removeItem need to know of one table, so that the same code keeps both the day
// rows and the month rows.
struct ItemTable {
    QString table;
    QString key;
    QString update;
    QString updateWithStamp;
    QString insert;
};

// The statements are put together on the first call and kept, as they would otherwise be built
// anew for each item of an order.
const ItemTable& itemDays() {
    static const ItemTable t{
        QStringLiteral("report_item_days"), QStringLiteral("day_key"),
        itemUpdate(QStringLiteral("report_item_days"), QStringLiteral("day_key"), false),
        itemUpdate(QStringLiteral("report_item_days"), QStringLiteral("day_key"), true),
        itemInsert(QStringLiteral("report_item_days"), QStringLiteral("day_key"))};
    return t;
}

const ItemTable& itemMonths() {
    static const ItemTable t{
        QStringLiteral("report_item_months"), QStringLiteral("month_key"),
        itemUpdate(QStringLiteral("report_item_months"), QStringLiteral("month_key"), false),
        itemUpdate(QStringLiteral("report_item_months"), QStringLiteral("month_key"), true),
        itemInsert(QStringLiteral("report_item_months"), QStringLiteral("month_key"))};
    return t;
}

Args itemValues(const ItemFigures& f, double sign) {
    // The counts are multiplied as integers so that they are bound as integers; the amounts use
    // the double.
    const qint64 s = sign < 0 ? -1 : 1;
    return {s * f.lines,         sign * f.qtyAll,     sign * f.heldPieces, s * f.soldLines,
            sign * f.soldQty,    sign * f.soldPieces, sign * f.sales,      sign * f.cost,
            sign * f.cashProfit, sign * f.bankProfit};
}

// Adds an item's figures to its row of `t` (made when missing); `stamp` is the order's when
// it is completed, which becomes the row's newest stamp when newer.
void addItem(Store& tx, const ItemTable& t, const QString& key, const ItemFigures& f,
             const std::optional<QString>& stamp) {
    const Args keys{key, f.itemId, f.name};
    Args args = itemValues(f, 1.0);
    if (stamp) args << *stamp << *stamp;
    // Update first, insert only when no row was changed. Without a stamp the plain update is used,
    // which leaves last_at as it stands; a new row then starts with a null last_at.
    if (tx.rawUpdate(stamp ? t.updateWithStamp : t.update, args + keys) > 0) return;
    tx.rawUpdate(t.insert, keys + itemValues(f, 1.0) + Args{stamp ? QVariant(*stamp) : QVariant()});
}

// Takes an item's figures out of its row of `t`: a row left without lines goes, and a row
// whose newest stamp was the order's takes the newest of what is left (`newest`, given the
// row's key and item, answers it).
void removeItem(Store& tx, const ItemTable& t, const QString& key, const ItemFigures& f,
                const std::optional<QString>& stamp, const QString& newestSql,
                const Args& newestArgs) {
    // Three steps in a fixed order: subtract, drop the row if no lines are left, and only then
    // look for a new last_at, which changes nothing when the row has just gone.
    const Args keys{key, f.itemId, f.name};
    tx.rawUpdate(t.update, itemValues(f, -1.0) + keys);
    tx.rawUpdate(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND item_id = ? AND item_name = ? AND "
                                "line_count <= 0")
                     .arg(t.table, t.key),
                 keys);
    if (stamp) {
        // The test on last_at leaves the row alone when the order was not its newest sale. The
        // subquery's arguments come first because its placeholders stand in the SET part, ahead of
        // the keys. If it finds no completed sale, last_at becomes null.
        tx.rawUpdate(QStringLiteral("UPDATE %1 SET last_at = (%3) WHERE %2 = ? AND item_id = ? AND "
                                    "item_name = ? AND last_at = ?")
                         .arg(t.table, t.key, newestSql),
                     newestArgs + keys + Args{*stamp});
    }
}

QList<ItemFigures> itemsOf(const OrderFigures& o) {
    const bool completed = o.status == kCompleted;
    const bool holds = o.status != kCancelled;
    const double cashShare = cashShareOf(o), bankShare = bankShareOf(o);
    QList<ItemFigures> out;
    for (const LineFigures& l : o.lines) {
        ItemFigures* f = nullptr;
        for (ItemFigures& have : out) {
            if (have.itemId == l.itemId && have.name == l.name) {
                f = &have;
                break;
            }
        }
        if (!f) {
            out.append(ItemFigures{l.itemId, l.name});
            // Points into the list and is valid only until the next append, so it is looked up
            // again for each line.
            f = &out.back();
        }
        const double pieces = l.quantity * l.pcs;
        ++f->lines;
        f->qtyAll += l.quantity;
        if (holds) f->heldPieces += pieces;
        // Lines of an order that is not completed stop here: they have been counted and may hold
        // stock pieces, but bring no sales, cost or profit.
        if (!completed) continue;
        const double profit = lineProfitOf(l);
        ++f->soldLines;
        f->soldQty += l.quantity;
        f->soldPieces += pieces;
        f->sales += lineTotalOf(l);
        f->cost += l.cost * l.quantity;
        // Profit is divided by how the order was paid: a profit of 20 in an order paid 60 of 100
        // in cash gives 12 here, and 8 to the bank with 40 on the card.
        f->cashProfit += profit * cashShare;
        f->bankProfit += profit * bankShare;
    }
    return out;
}

// The twelve figures of one order for its day row, in the column order shared by kDayUpdate and
// kDayInsert. An order that is not completed moves order_count alone; its other figures are 0.
Args dayValues(const OrderFigures& o, double sign) {
    const bool completed = o.status == kCompleted;
    const qint64 s = sign < 0 ? -1 : 1;
    double itemDiscount = 0.0, cogs = 0.0, profit = 0.0, cashProfit = 0.0, bankProfit = 0.0;
    if (completed) {
        const double cashShare = cashShareOf(o), bankShare = bankShareOf(o);
        for (const LineFigures& l : o.lines) {
            const double p = lineProfitOf(l);
            itemDiscount += lineDiscountOf(l);
            cogs += l.cost * l.quantity;
            profit += p;
            cashProfit += p * cashShare;
            bankProfit += p * bankShare;
        }
    }
    // Zero for an order that is not completed, which blanks the order's own amounts. The line sums
    // need no such factor, since they are left at 0 above.
    const double c = completed ? sign : 0.0;
    return {s,
            completed ? s : qint64(0),
            c * o.total,
            c * o.tax,
            c * o.globalDiscount,
            c * cashInOf(o),
            c * bankInOf(o),
            sign * itemDiscount,
            sign * cogs,
            sign * profit,
            sign * cashProfit,
            sign * bankProfit};
}

const QString kDayUpdate = QStringLiteral(
    "UPDATE report_days SET order_count = order_count + ?, completed_count = completed_count + "
    "?, sales = sales + ?, tax = tax + ?, discount = discount + ?, cash_in = cash_in + ?, "
    "bank_in = bank_in + ?, item_discount = item_discount + ?, cogs = cogs + ?, profit = "
    "profit + ?, cash_profit = cash_profit + ?, bank_profit = bank_profit + ? WHERE day_key = ?");
// The day key stands last, as in the update, so that apply can pass the same arguments to both
// statements.
const QString kDayInsert = QStringLiteral(
    "INSERT INTO report_days (order_count, completed_count, sales, tax, discount, cash_in, "
    "bank_in, item_discount, cogs, profit, cash_profit, bank_profit, day_key) VALUES (?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Keeps stamps that are not dates away from the fold: "2024-13", an empty text and a shorter key
// all fail.
bool isMonthKey(const QString& key) {
    return key.size() == 7 && QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate).isValid();
}

// "2023-12" gives "2024-01". The key must have passed isMonthKey; from anything else the result is
// empty.
QString monthAfter(const QString& key) {
    return QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate)
        .addMonths(1)
        .toString(Qt::ISODate)
        .left(7);
}

// Month bounds work on day keys because a text sorts before a longer one that starts with it: from
// "2024-01" to "2024-03" takes all of January and February and nothing of March. It only inserts,
// so the months in the range must not have rows yet. It is built from kItemColumns at start-up and
// has to stay below it.
const QString kMonthsFromDays =
    QStringLiteral("INSERT INTO report_item_months (month_key, item_id, item_name, ") +
    kItemColumns +
    QStringLiteral(
        ", last_at) SELECT SUBSTRING(day_key, 1, 7), item_id, item_name, "
        "SUM(line_count), SUM(qty_all), SUM(held_pieces), SUM(sold_lines), "
        "SUM(sold_qty), SUM(sold_pieces), SUM(sales), SUM(cost), SUM(cash_profit), "
        "SUM(bank_profit), MAX(last_at) FROM report_item_days WHERE day_key >= ? AND "
        "day_key < ? GROUP BY SUBSTRING(day_key, 1, 7), item_id, item_name");

// The month before which the item rows are folded into months ("" when none is).
QString foldedUntil(Store& tx) {
    // The state has no row until the first rebuild writes one, which reads as no fold.
    const Rows rows = tx.rawQuery(QStringLiteral("SELECT folded_until FROM report_summary_state"));
    return rows.isEmpty() ? QString() : fields::textOr(rows.front(), u"folded_until", QString());
}

// The month of the newest order, when it is a month ("" otherwise).
QString newestMonth(Store& db) {
    const Rows rows = db.rawQuery(QStringLiteral("SELECT MAX(created_at) AS newest FROM orders"));
    const QString month =
        rows.isEmpty() ? QString() : monthKeyOf(fields::textOr(rows.front(), u"newest", QString()));
    return isMonthKey(month) ? month : QString();
}

// Folds the day rows of every month before the newest order's into month rows: the months
// from the fold on have none yet. A year's reads then take twelve rows per item, while a sale
// moves only its day rows.
void foldFinishedMonths(Store& tx) {
    const QString from = foldedUntil(tx);
    const QString to = newestMonth(tx);
    // The fold moves only forward, so a month that has its rows is not inserted again. An empty
    // `from` sorts before any month and takes in all earlier day rows.
    if (to.isEmpty() || to <= from) return;
    tx.rawUpdate(kMonthsFromDays, {from, to});
    // Moved in the same transaction as the insert: with a fold at "2024-01" and the newest order
    // in March, January and February get rows and the fold becomes "2024-03". The day rows stay,
    // as later removals read them.
    tx.rawUpdate(QStringLiteral("UPDATE report_summary_state SET folded_until = ?"), {to});
}

// Moves all summaries by one order. Changing a stored order takes two calls: a removal while its
// old rows still stand, and an add after the write. Adding it twice would count it twice in the
// day and item sums.
void apply(Store& tx, qint64 id, const OrderFigures& o, bool add) {
    const QString day = dayKeyOf(o.createdAt);
    const QString month = monthKeyOf(o.createdAt);
    const double sign = add ? 1.0 : -1.0;
    // Only the folded months have month rows; the sales of later months keep their day rows
    // alone until an open folds them. A store's first sale starts the fold at its month.
    QString folded = foldedUntil(tx);
    // The state has an empty fold after a rebuild without orders. Starting at this sale's month
    // gives later folds a point to go on from.
    if (add && folded.isEmpty() && isMonthKey(month)) {
        tx.rawUpdate(QStringLiteral("UPDATE report_summary_state SET folded_until = ?"), {month});
        folded = month;
    }
    // With the fold at "2024-05", an order dated in March moves March's month row as well, while
    // one dated in May or later moves day rows alone. A removal goes by the present fold, which is
    // right because folding copied the order's figures from the day rows.
    const bool keepMonth = isMonthKey(month) && month < folded;

    const Args dayArgs = dayValues(o, sign) + Args{day};
    if (add) {
        // The update reports how many rows it changed; 0 means this is the first order of the day.
        if (tx.rawUpdate(kDayUpdate, dayArgs) == 0) tx.rawUpdate(kDayInsert, dayArgs);
    } else {
        tx.rawUpdate(kDayUpdate, dayArgs);
        // Dropping the row with its last order also drops what rounding may have left in its sums.
        tx.rawUpdate(
            QStringLiteral("DELETE FROM report_days WHERE day_key = ? AND order_count <= 0"),
            {day});
    }

    const std::optional<QString> stamp =
        o.status == kCompleted ? std::optional(o.createdAt) : std::nullopt;
    for (const ItemFigures& f : itemsOf(o)) {
        const std::optional<QString> sold = f.soldLines > 0 ? stamp : std::nullopt;
        if (add) {
            addItem(tx, itemDays(), day, f, sold);
            if (keepMonth) addItem(tx, itemMonths(), month, f, sold);
            continue;
        }
        // The newest completed stamp of the day without this order, then of the month from
        // its day rows.
        const QDate d = QDate::fromString(day, Qt::ISODate);
        // A day that is no valid date has no next day, so its text with '~' added serves as the
        // upper bound; in plain character-code order that sorts after digits and letters.
        const QString nextDay = d.isValid() ? d.addDays(1).toString(Qt::ISODate) : day + u'~';
        // The order is still stored while it is taken out, hence the test on its id: without it
        // the query would find the very stamp that is leaving.
        removeItem(tx, itemDays(), day, f, sold,
                   QStringLiteral("SELECT MAX(o.created_at) FROM orders o CROSS JOIN order_items "
                                  "oi WHERE o.status = 'Completed' AND o.created_at >= ? AND "
                                  "o.created_at < ? AND o.id <> ? AND oi.order_id = o.id AND "
                                  "oi.item_id = ? AND oi.item_name = ?"),
                   {day, nextDay, id, f.itemId, f.name});
        if (!keepMonth) continue;
        // This must follow the day row's removal, because the month's newest stamp is read from
        // the day rows, which have to be free of this order by then.
        removeItem(tx, itemMonths(), month, f, sold,
                   QStringLiteral("SELECT MAX(last_at) FROM report_item_days WHERE day_key >= ? "
                                  "AND day_key < ? AND item_id = ? AND item_name = ?"),
                   {month, monthAfter(month), f.itemId, f.name});
    }

    // Unlike the day figures, these sums are kept for an order of any status. There is one row per
    // order, and standingOf relies on that when it compares the counts.
    if (add) {
        double gross = 0.0, discount = 0.0;
        for (const LineFigures& l : o.lines) {
            gross += grossOf(l);
            discount += lineDiscountOf(l);
        }
        tx.rawUpdate(QStringLiteral("INSERT INTO report_order_sums (order_id, gross, "
                                    "item_discount) VALUES (?, ?, ?)"),
                     {id, gross, discount});
    } else {
        tx.rawUpdate(QStringLiteral("DELETE FROM report_order_sums WHERE order_id = ?"), {id});
    }
}

// ---- Rebuilding ---------------------------------------------------------------------------------

// The report reads' line amounts (their add-ons summed as "a" by kAddons below).
using report_line_sql::kBankShare;
using report_line_sql::kCashShare;
using report_line_sql::kLineDiscount;
using report_line_sql::kLineGross;
using report_line_sql::kLineProfit;
using report_line_sql::kLineTotal;
// Goes after a FROM that names order_items "oi"; the line expressions read its sum as
// a.addons_total. Grouping before the join keeps a line with several add-ons from being counted
// once for each.
const QString kAddons = QStringLiteral(
    " LEFT JOIN (SELECT order_item_id, SUM(price) AS addons_total FROM order_item_addons GROUP "
    "BY order_item_id) a ON a.order_item_id = oi.id");
const QString kSold = QStringLiteral("o.status = 'Completed'");

// Sums a value over completed orders while the others stay in the group as 0, so one query can
// count all orders and add up only the sold ones.
QString whenSold(const QString& value) {
    return QStringLiteral("SUM(CASE WHEN ") + kSold + QStringLiteral(" THEN ") + value +
           QStringLiteral(" ELSE 0 END)");
}

// Computes everything from the stored orders, in an order that matters: item days first, then the
// months summed from them, then days, order sums and the state row. It runs in the caller's
// transaction, so a failure leaves the former summaries in place. What it writes must match what
// apply would have built up order by order.
void rebuild(Store& tx) {
    QString previousFold;
    try {
        // Read before the tables are emptied, so that the fold is not lost with them.
        previousFold = foldedUntil(tx);
    } catch (const StoreError&) {
        // Tables of another shape are made again below.
    }
    if (!isMonthKey(previousFold)) previousFold.clear();
    // The inserts below add plain rows, so starting from empty tables is what lets a rebuild be
    // repeated without doubling the sums.
    for (const QString& t : schema::summaryTables()) tx.execute(QStringLiteral("DELETE FROM ") + t);

    // The counterpart of itemsOf, with the same split between any status, not cancelled and
    // completed. The CASE for last_at has no ELSE: orders that are not completed give null, which
    // MAX passes over, so an item with no completed sale gets a null stamp.
    tx.execute(QStringLiteral("INSERT INTO report_item_days (day_key, item_id, item_name, ") +
               kItemColumns +
               QStringLiteral(", last_at) SELECT SUBSTRING(o.created_at, 1, 10), oi.item_id, "
                              "oi.item_name, COUNT(*), SUM(oi.quantity), SUM(CASE WHEN "
                              "o.status <> 'Cancelled' THEN oi.quantity * "
                              "COALESCE(oi.pcs_in_packing, 1) ELSE 0 END), ") +
               whenSold(QStringLiteral("1")) + QStringLiteral(", ") +
               whenSold(QStringLiteral("oi.quantity")) + QStringLiteral(", ") +
               whenSold(QStringLiteral("oi.quantity * COALESCE(oi.pcs_in_packing, 1)")) +
               QStringLiteral(", ") + whenSold(kLineTotal) + QStringLiteral(", ") +
               whenSold(QStringLiteral("oi.cost * oi.quantity")) + QStringLiteral(", ") +
               whenSold(kLineProfit + u'*' + kCashShare) + QStringLiteral(", ") +
               whenSold(kLineProfit + u'*' + kBankShare) + QStringLiteral(", MAX(CASE WHEN ") +
               kSold +
               QStringLiteral(" THEN o.created_at END) FROM orders o CROSS JOIN order_items oi") +
               kAddons +
               QStringLiteral(" WHERE oi.order_id = o.id GROUP BY SUBSTRING(o.created_at, 1, 10), "
                              "oi.item_id, oi.item_name"));

    // Every month before the newest order's is folded; a fold that stood further on stays
    // where it was.
    const QString folded = std::max(previousFold, newestMonth(tx));
    // The empty lower bound lies before any month, so all day rows before the fold are summed.
    // With no fold the upper bound is empty too and nothing is inserted.
    tx.rawUpdate(kMonthsFromDays, {QString(), folded});

    // The line figures of a day from its lines, each order's profit summed first as the
    // date-wise read does.
    tx.execute(
        QStringLiteral(
            "INSERT INTO report_days (day_key, order_count, completed_count, sales, tax, "
            "discount, cash_in, bank_in, item_discount, cogs, profit, cash_profit, bank_profit) "
            "SELECT d.day_key, d.n, d.completed, d.sales, d.tax, d.discount, d.cash_in, "
            "d.bank_in, COALESCE(l.item_discount, 0), COALESCE(l.cogs, 0), COALESCE(l.profit, 0), "
            "COALESCE(l.cash_profit, 0), "
            "COALESCE(l.bank_profit, 0) FROM (SELECT SUBSTRING(o.created_at, 1, 10) AS day_key, "
            "COUNT(*) AS n, ") +
        whenSold(QStringLiteral("1")) + QStringLiteral(" AS completed, ") +
        whenSold(QStringLiteral("o.total")) + QStringLiteral(" AS sales, ") +
        whenSold(QStringLiteral("o.tax")) + QStringLiteral(" AS tax, ") +
        whenSold(QStringLiteral("(COALESCE(o.discount, 0) + COALESCE(o.voucher_discount, 0) + "
                                "COALESCE(o.promo_discount, 0))")) +
        QStringLiteral(" AS discount, ") +
        whenSold(QStringLiteral("(CASE WHEN o.payment_method = 'Cash' THEN o.total WHEN "
                                "o.payment_method = 'Split' THEN COALESCE(o.cash_amount, 0) ELSE 0 "
                                "END)")) +
        QStringLiteral(" AS cash_in, ") +
        whenSold(QStringLiteral("(CASE WHEN o.payment_method = 'Card' THEN o.total WHEN "
                                "o.payment_method = 'Split' THEN COALESCE(o.card_amount, 0) ELSE 0 "
                                "END)")) +
        QStringLiteral(
            " AS bank_in FROM orders o GROUP BY SUBSTRING(o.created_at, 1, 10)) d LEFT JOIN "
            "(SELECT SUBSTRING(t.created_at, 1, 10) AS day_key, SUM(t.item_discount) AS "
            "item_discount, SUM(t.cogs) AS cogs, "
            "SUM(t.profit) AS profit, SUM(t.profit * t.cash_share) AS cash_profit, "
            "SUM(t.profit * t.bank_share) AS bank_profit FROM (SELECT o.created_at, o.id, ") +
        kCashShare + QStringLiteral(" AS cash_share, ") + kBankShare +
        QStringLiteral(" AS bank_share, SUM(") + kLineDiscount +
        QStringLiteral(") AS item_discount, SUM(oi.cost * oi.quantity) AS cogs, SUM(") +
        kLineProfit + QStringLiteral(") AS profit FROM orders o CROSS JOIN order_items oi") +
        kAddons + QStringLiteral(" WHERE oi.order_id = o.id AND ") + kSold +
        QStringLiteral(" GROUP BY o.created_at, o.id, o.payment_method, o.total, o.cash_amount, "
                       "o.card_amount) t GROUP BY SUBSTRING(t.created_at, 1, 10)) l ON "
                       "l.day_key = d.day_key"));

    // The left join gives an order without lines its row of zeros. Were it left out, the row count
    // would differ from the order count and each open would rebuild again.
    tx.execute(QStringLiteral("INSERT INTO report_order_sums (order_id, gross, item_discount) "
                              "SELECT o.id, COALESCE(SUM(") +
               kLineGross + QStringLiteral("), 0), COALESCE(SUM(") + kLineDiscount +
               QStringLiteral("), 0) FROM orders o LEFT JOIN order_items oi ON oi.order_id = "
                              "o.id") +
               kAddons + QStringLiteral(" GROUP BY o.id"));

    // The version goes in with the data it describes, in one transaction, so a rebuild that breaks
    // off cannot leave a state row that vouches for it.
    tx.rawUpdate(
        QStringLiteral("INSERT INTO report_summary_state (version, folded_until) VALUES (?, ?)"),
        {kSummaryVersion, folded});
}

// Whether the summaries stand for the stored orders: this version made them, and they hold
// every order (their count and newest id). Writes around the order operations that add or
// remove orders (a migration, an older program) show there; edits around them do not.
struct Standing {
    bool upToDate = false;
    // Used only for the log message of a rebuild.
    qint64 orders = 0;
    QString folded;  // the fold, and the month of the newest order ("" when not a month)
    QString newestMonth;
};

// Checks all tables with a single row of subqueries. If one of the tables is missing, the whole
// query fails, and the caller takes that as the sign to create them.
Standing standingOf(Store& db) {
    const Rows rows = db.rawQuery(QStringLiteral(
        "SELECT (SELECT MAX(version) FROM report_summary_state) AS version, "
        "(SELECT COUNT(*) FROM orders) AS orders_n, (SELECT MAX(id) FROM orders) AS orders_max, "
        "(SELECT COUNT(*) FROM report_order_sums) AS sums_n, "
        "(SELECT MAX(order_id) FROM report_order_sums) AS sums_max, "
        "(SELECT SUM(order_count) FROM report_days) AS days_n, "
        "(SELECT MAX(folded_until) FROM report_summary_state) AS folded, "
        "(SELECT MAX(created_at) FROM orders) AS newest, "
        // Only to fail when a table is missing (one end of their keys' index).
        "(SELECT MAX(day_key) FROM report_item_days) AS item_days, "
        "(SELECT MAX(month_key) FROM report_item_months) AS item_months"));
    if (rows.isEmpty()) return {};
    const Row& r = rows.front();
    // Nulls count as 0 throughout, so a store without orders matches its empty summaries. With 12
    // orders summed and one deleted elsewhere, 12 against 11 shows it; when one is deleted and
    // another added, the counts agree but the newest ids differ.
    const qint64 orders = fields::intOr(r, u"orders_n", 0);
    const QString newest = monthKeyOf(fields::textOr(r, u"newest", QString()));
    return {
        fields::intOr(r, u"version", 0) == kSummaryVersion &&
            fields::intOr(r, u"sums_n", 0) == orders && fields::intOr(r, u"days_n", 0) == orders &&
            fields::intOr(r, u"sums_max", 0) == fields::intOr(r, u"orders_max", 0),
        orders, fields::textOr(r, u"folded", QString()), isMonthKey(newest) ? newest : QString()};
}

}  // namespace

bool DatabaseHelper::reportSummariesReady() {
    return g_ready && !g_fromLines;
}

void DatabaseHelper::readReportsFromLinesForTesting(bool fromLines) {
    g_fromLines = fromLines;
}

// Creates the tables before the transaction, then opens the gate only once the rebuild has been
// committed. An exception passes to the caller and leaves g_ready as it was.
void DatabaseHelper::rebuildReportSummaries() {
    auto db = database();
    _createSummaryTables(*db, useSqlServer());
    db->transaction([](Store& tx) { rebuild(tx); });
    g_ready = true;
}

// Works in the transaction of the caller, so the rebuilt sums stand or fall with the caller's own
// changes.
void DatabaseHelper::_rebuildReportSummaries(Store& tx) {
    if (g_ready) rebuild(tx);
}

void DatabaseHelper::_createSummaryTables(Store& db, bool sqlServer) {
    if (sqlServer) {
        _createSqlServerSummaryTables(db);
        return;
    }
    for (const QStringList& table : schema::summaryCreateStatements(false)) {
        for (const QString& sql : table) db.execute(sql);
    }
}

void DatabaseHelper::_prepareReportSummaries(Store& db, bool sqlServer) {
    // Closed first, so that a failure further down leaves the summaries out of use instead of
    // trusting an earlier store's state.
    g_ready = false;
    try {
        // One read when they are there (every open); the tables are made when it fails.
        Standing standing;
        // Only the first read may fail for want of tables; a failure after they have been made
        // goes to the outer handler.
        try {
            standing = standingOf(db);
        } catch (const StoreError&) {
            _createSummaryTables(db, sqlServer);
            standing = standingOf(db);
            // The comparison alone could pass here: if just an item table was missing, the
            // version, counts and ids of the others would still agree, and the new table would
            // stay empty.
            standing.upToDate = false;  // a table made now holds nothing yet
        }
        if (!standing.upToDate) {
            QElapsedTimer timer;
            timer.start();
            // The rebuild folds the months as well, which is why the separate fold below is kept
            // for summaries that were already up to date.
            db.transaction([](Store& tx) { rebuild(tx); });
            // A new store gets its (empty) summaries without a word.
            if (standing.orders > 0) {
                qDebug().noquote()
                    << QStringLiteral("Report summaries rebuilt for %1 orders in %2 ms")
                           .arg(standing.orders)
                           .arg(timer.elapsed());
            }
        }
        // A month that has ended since the last open gets its month rows.
        if (standing.upToDate && standing.newestMonth > standing.folded) {
            // Newest month "2024-04" against a fold at "2024-03" gives March its rows. An empty
            // newest month is not greater than any fold, so nothing is done then.
            db.transaction([](Store& tx) { foldFinishedMonths(tx); });
        }
        g_ready = true;
    } catch (const std::exception& e) {
        // The error ends here and the open goes on: with g_ready still false, order writes skip
        // the summaries and reportSummariesReady() answers false.
        qWarning().noquote() << "Report summaries could not be prepared: " +
                                    QString::fromUtf8(e.what());
    }
}

// Call it in the transaction that stores the order. The id is passed on its own, and the order
// object's own id is not consulted.
void DatabaseHelper::_summariesAddOrder(Store& tx, qint64 id, const Order& order) {
    if (!g_ready) return;
    apply(tx, id, figuresOf(order), true);
}

// For an order already written: it reads the rows back, so it has to come after all of the order's
// lines and add-ons are stored. An order that is not there changes nothing.
void DatabaseHelper::_summariesAddStored(Store& tx, qint64 id) {
    if (!g_ready) return;
    if (const auto f = storedFigures(tx, id)) apply(tx, id, *f, true);
}

// Has to run before the order's rows are changed or deleted, since the amounts to subtract are
// read from them; afterwards it would take out the new figures, or none at all.
void DatabaseHelper::_summariesRemoveStored(Store& tx, qint64 id) {
    if (!g_ready) return;
    if (const auto f = storedFigures(tx, id)) apply(tx, id, *f, false);
}
