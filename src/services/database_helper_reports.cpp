// The reads of the reports centre: each tab's figures as SQL aggregates over a half-open
// period, so that a year of sales is never read as records. Over whole days the aggregates
// come from the report summaries (database_helper_summaries.cpp), otherwise from the lines;
// tabs that list records read their rows in place. The SQL keeps to what both stores speak
// (GROUP BY, SUM(CASE), COALESCE, SUBSTRING, ROW_NUMBER, UNION ALL, scalar subqueries).
#include <QHash>
#include <algorithm>

#include "database_helper.h"
#include "models/record_fields.h"
#include "report_line_sql.h"

using namespace reports;

namespace {

// A line's add-ons, summed per line by one grouped subquery joined to the line as "a". The
// subquery reads only the add-ons of the lines the query reads: those of the completed orders
// of the period (two arguments, from and to), or those of one item's lines (one argument).
//
// "a CROSS JOIN b WHERE <join condition>" is an inner join to both stores; SQLite also takes
// the tables in the order written. The reads use it where the order matters: without
// statistics SQLite would otherwise walk a whole table in the order of an index that only
// spares it a sort, looking up each row's partner at random.
const QString kAddonsOfPeriod = QStringLiteral(
    " LEFT JOIN (SELECT x.order_item_id, SUM(x.price) AS addons_total FROM order_item_addons x "
    "CROSS JOIN order_items xi CROSS JOIN orders xo WHERE xi.id = x.order_item_id AND xo.id = "
    "xi.order_id AND xo.status = 'Completed' AND xo.created_at >= ? AND xo.created_at < ? "
    "GROUP BY x.order_item_id) a ON a.order_item_id = oi.id");
// Its single placeholder comes before those of the WHERE that follows the join, so the item id
// must be bound first and then again for the outer filter. Price is summed over a line's add-on
// rows, giving one total per line; joining the add-ons directly would repeat the line once per
// add-on.
const QString kAddonsOfItem = QStringLiteral(
    " LEFT JOIN (SELECT x.order_item_id, SUM(x.price) AS addons_total FROM order_items xi "
    "CROSS JOIN order_item_addons x WHERE x.order_item_id = xi.id AND xi.item_id = ? "
    "GROUP BY x.order_item_id) a ON a.order_item_id = oi.id");
using report_line_sql::kBankShare;
using report_line_sql::kCashShare;
using report_line_sql::kLineDiscount;
using report_line_sql::kLineGross;
using report_line_sql::kLineProfit;
using report_line_sql::kLineTotal;
// The money an order brought in as cash, and through the bank.
const QString kCashIn = QStringLiteral(
    "(CASE WHEN o.payment_method = 'Cash' THEN o.total WHEN o.payment_method = 'Split' THEN "
    "COALESCE(o.cash_amount, 0) ELSE 0 END)");
// Mirrors kCashIn. A split order of 100 with 60 in cash and 40 by card adds 60 there and 40 here.
// A missing payment method, or one that is neither 'Cash', 'Card' nor 'Split', adds 0 to both, so
// cash plus bank can be less than the sales total.
const QString kBankIn = QStringLiteral(
    "(CASE WHEN o.payment_method = 'Card' THEN o.total WHEN o.payment_method = 'Split' THEN "
    "COALESCE(o.card_amount, 0) ELSE 0 END)");
// Each part has its own COALESCE because NULL plus a number is NULL in SQL: a discount of 10, no
// voucher and a promo of 5 give 15, where a bare sum would give NULL. It is not wrapped in SUM, so
// a grouped query must list all three columns in its GROUP BY.
const QString kGlobalDiscount = QStringLiteral(
    "(COALESCE(o.discount, 0) + COALESCE(o.voucher_discount, 0) + "
    "COALESCE(o.promo_discount, 0))");
// The completed orders of the period, as "o"; two arguments (from, to).
const QString kCompletedIn =
    QStringLiteral("o.status = 'Completed' AND o.created_at >= ? AND o.created_at < ?");
// The id settles orders that share a stamp, so the order is the same on every read. It ends
// without a delimiter, so a caller can append a further sort column, as the product sales do with
// the line id.
const QString kNewestFirst = QStringLiteral(" ORDER BY o.created_at DESC, o.id DESC");

// Placeholders are positional, so a query that filters by the period in several places takes this
// pair once per place, in the order the places appear in the SQL text. That is what sums such as p
// + p + p are for.
Args periodArgs(const DateTime& from, const DateTime& to) {
    return {from.toIso(), to.toIso()};
}

// ---- The summaries ------------------------------------------------------------------------------

// A moment at the start of a day: a period between two of them is whole days, which the
// summaries answer.
bool atMidnight(const DateTime& t) {
    // A null moment is refused first. Otherwise the start of the moment's own date must equal the
    // moment itself: 5 March 00:00 passes, while 5 March 00:01 does not.
    return !t.isNull() && DateTime::fromDate(t.date()) == t;
}

// `openStore`: the helper reads the open store, whose summaries these are; a helper made by
// over() for another store (a migration's target, read back) reads its lines.
bool fromSummaries(bool openStore, const DateTime& from, const DateTime& to) {
    // All four conditions must hold, or the caller reads the lines. An empty period (from equal to
    // to) passes too, which the balance sheet uses to ask about a single moment.
    return openStore && DatabaseHelper::reportSummariesReady() && atMidnight(from) &&
           atMidnight(to);
}

// ISO dates sort as text in calendar order, so the SQL can compare day keys with >= and <.
QString dayKey(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// The first seven characters of the ISO date, so 5 March 2024 gives "2024-03". Zero-padded months
// keep text order equal to calendar order.
QString monthKey(const QDate& d) {
    return d.toString(Qt::ISODate).left(7);
}

// The first day of the first month whose item rows are not folded into months (the
// summaries' fold); invalid when none is folded.
QDate foldOf(Store& db) {
    const Rows rows = db.rawQuery(QStringLiteral("SELECT folded_until FROM report_summary_state"));
    const QString key =
        rows.isEmpty() ? QString() : fields::textOr(rows.front(), u"folded_until", QString());
    // A stored month such as "2024-03" has seven characters and becomes 2024-03-01. No state row,
    // or a key of another length, gives an invalid date, which itemSpan takes to mean that month
    // rows must not be used.
    return key.size() == 7 ? QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate) : QDate();
}

// The rows of the item summaries that cover the days from `first` to before `end` (no end:
// every day from `first` on), as the derived table "s" of `columns`: month rows for the
// whole months inside that are folded (before `fold`), day rows for the other days.
struct Span {
    // The arguments follow the placeholders of `sql` from left to right. A query that adds
    // placeholders before or after the derived table must add their arguments on the same side.
    QString sql;
    Args args;
};

// Example: first 15 January, end 10 April, fold 1 April. Month rows cover February and March; day
// rows cover 15 January to before 1 February and 1 April to before 10 April. With the fold at 1
// March, only February comes from month rows and the second stretch of days starts on 1 March. The
// three ranges never overlap, so no day is counted twice.
Span itemSpan(const QString& columns, const QDate& first, const std::optional<QDate>& end,
              const QDate& fold) {
    // The first whole month: `first` itself when it is the 1st, otherwise the 1st of the next
    // month. For 15 January, going back 14 days gives 1 January and adding a month gives 1
    // February. Going back first avoids month arithmetic on a day such as the 31st.
    const QDate monthStart = first.day() == 1 ? first : first.addDays(1 - first.day()).addMonths(1);
    // The end is exclusive, so its own month is not whole and the months stop at its 1st. An open
    // end has no such limit, and the months run up to the fold.
    QDate monthsEnd = end ? end->addDays(1 - end->day()) : fold;
    // Tested before the comparison below, because an invalid QDate sorts before any valid one and
    // cannot serve as a limit there. An invalid monthsEnd sends the span to the days-only branch.
    if (!fold.isValid()) {
        monthsEnd = QDate();
    } else if (monthsEnd > fold) {
        // Months from the fold on have no month rows yet, so reading them from the months table
        // would lose their sales. Their days are read instead.
        monthsEnd = fold;
    }
    // Both halves of the UNION ALL select the same column list, so the two tables must share the
    // requested names.
    const QString months = QStringLiteral("SELECT %1 FROM report_item_months WHERE ").arg(columns);
    const QString days = QStringLiteral("SELECT %1 FROM report_item_days WHERE ").arg(columns);
    Span s;
    QString body;
    // False when no whole folded month lies inside. For 5 to 20 March, monthStart is 1 April and
    // monthsEnd 1 March; without this test the day range from `first` to monthStart would run past
    // the 20th to the end of March.
    if (monthsEnd.isValid() && monthStart < monthsEnd) {
        body = months + QStringLiteral("month_key >= ? AND month_key < ? UNION ALL ") + days +
               QStringLiteral("(day_key >= ? AND day_key < ?) OR (day_key >= ?");
        // In the order of the placeholders: the two month bounds, the days before the first whole
        // month, then the start of the days after the last one. When `first` is the 1st of a month
        // the leading day range is empty, as its two bounds are equal.
        s.args = {monthKey(monthStart), monthKey(monthsEnd), dayKey(first), dayKey(monthStart),
                  dayKey(monthsEnd)};
        // The upper bound goes inside the parenthesis still open after "day_key >= ?", so it
        // limits the trailing days and leaves the leading ones alone. When the end is itself the
        // 1st of a folded month, this range is empty.
        if (end) {
            body += QStringLiteral(" AND day_key < ?");
            s.args << dayKey(*end);
        }
        body += u')';
    } else {
        // A single range of days, used when nothing is folded or the span holds no whole folded
        // month. Without an end it runs on to the newest day row.
        body = days + QStringLiteral("day_key >= ?");
        s.args = {dayKey(first)};
        if (end) {
            body += QStringLiteral(" AND day_key < ?");
            s.args << dayKey(*end);
        }
    }
    // The alias is part of the text: callers write s.column and append their GROUP BY straight
    // after it.
    s.sql = QStringLiteral("(") + body + QStringLiteral(") s");
    return s;
}

// The day rows of [from, to), both at midnight.
const QString kDaysIn = QStringLiteral(" FROM report_days WHERE day_key >= ? AND day_key < ?");

// The time of day is dropped, so both moments must be midnights. A `to` of 1 February 00:00
// becomes day_key < "2024-02-01" and leaves 31 January as the last day read.
Args dayArgs(const DateTime& from, const DateTime& to) {
    return {dayKey(from.date()), dayKey(to.date())};
}

// Reads the first row only, which suits aggregates without GROUP BY. SQL gives NULL for a SUM over
// no rows, hence the fallback of 0.0.
double sumOf(const Rows& rows, QStringView column) {
    return rows.isEmpty() ? 0.0 : fields::realOr(rows.front(), column, 0.0);
}

// A template because two row types reach it: the rows streamed by scan in getCompletedInvoices and
// the stored rows of the first page. Both reads must select the same eleven column names.
template <class R>
InvoiceRow invoiceOf(const R& r) {
    InvoiceRow row;
    row.id = fields::reqInt(r, u"id");
    row.createdAt = fields::reqDateTime(r, u"created_at");
    row.orderType = fields::textOr(r, u"order_type", QString());
    row.tableNumber = fields::optText(r, u"table_number");
    row.customerId = fields::optInt(r, u"customer_id");
    row.customerName = fields::optText(r, u"customer_name");
    row.paymentMethod = fields::optText(r, u"payment_method");
    row.subtotal = fields::realOr(r, u"subtotal", 0.0);
    row.discount = fields::realOr(r, u"discount", 0.0);
    // Total and tax are read as required values, while the subtotal and discount above have a
    // fallback of 0.
    row.total = fields::reqReal(r, u"total");
    row.tax = fields::reqReal(r, u"tax");
    return row;
}

// Ends in WHERE, so a condition must follow directly. The names invoiceOf reads are the column
// names without the "o." prefix.
const QString kInvoiceColumns = QStringLiteral(
    "SELECT o.id, o.created_at, o.order_type, o.table_number, o.customer_id, o.customer_name, "
    "o.payment_method, o.subtotal, o.discount, o.total, o.tax FROM orders o WHERE ");

// Item id -> the pieces of one kind of movement, after and within the period.
struct Moves {
    // Pieces moved from the period's end on, up to now. They are what lies between today's stock
    // and the closing stock.
    double after = 0.0;
    // For sales this counts every order that holds stock, including those not yet completed, since
    // they too have lowered the stock.
    double within = 0.0;
    double soldWithin = 0.0;  // sales only: pieces of completed orders within
};

// Adds to what `out` already holds, so one kind of movement can be gathered from several queries.
// The sales summaries use this: one read brings within_qty and sold_qty, the next after_qty, and a
// column a query does not select counts as 0.0.
void collectMoves(const Rows& rows, QHash<qint64, Moves>& out) {
    for (const Row& r : rows) {
        const auto id = fields::optInt(r, u"item_id");
        // A movement without an item id cannot be matched to an item of the ledger, so it is left
        // out.
        if (!id) continue;
        Moves& m = out[*id];
        m.after += fields::realOr(r, u"after_qty", 0.0);
        m.within += fields::realOr(r, u"within_qty", 0.0);
        m.soldWithin += fields::realOr(r, u"sold_qty", 0.0);
    }
}

}  // namespace

// Both reads name their results n, sales, cash and card, so the code below need not know which one
// ran. `card` carries the whole bank side, made up of card orders and the card part of split ones.
SalesCollections DatabaseHelper::getSalesCollections(const DateTime& from, const DateTime& to) {
    const Rows rows =
        fromSummaries(!_store, from, to)
            ? reportStore()->rawQuery(
                  QStringLiteral("SELECT SUM(completed_count) AS n, SUM(sales) AS sales, "
                                 "SUM(cash_in) AS cash, SUM(bank_in) AS card") +
                      kDaysIn,
                  dayArgs(from, to))
            : reportStore()->rawQuery(
                  QStringLiteral("SELECT COUNT(*) AS n, SUM(o.total) AS sales, SUM(") + kCashIn +
                      QStringLiteral(") AS cash, SUM(") + kBankIn +
                      QStringLiteral(") AS card FROM orders o WHERE ") + kCompletedIn,
                  periodArgs(from, to));
    SalesCollections c;
    if (rows.isEmpty()) return c;
    c.invoiceCount = static_cast<int>(fields::intOr(rows.front(), u"n", 0));
    c.totalSales = fields::realOr(rows.front(), u"sales", 0.0);
    c.cash = fields::realOr(rows.front(), u"cash", 0.0);
    c.card = fields::realOr(rows.front(), u"card", 0.0);
    return c;
}

// Groups by the name written on the line, not by item id, so items sold under the same name share
// a row and an item renamed between sales gets one row per name.
ItemWiseReport DatabaseHelper::getItemWiseReport(const DateTime& from, const DateTime& to) {
    auto db = reportStore();
    const Args p = periodArgs(from, to);
    Rows rows;
    if (fromSummaries(!_store, from, to)) {
        // Month rows and day rows can both hold part of a name's figures, so the outer query sums
        // them again and takes the latest last_at over both.
        const Span span = itemSpan(QStringLiteral("item_name, sold_lines, sold_qty, sales, cost, "
                                                  "cash_profit, bank_profit, last_at"),
                                   from.date(), to.date(), foldOf(*db));
        // The item summaries also carry pieces held by orders that are not completed, so a name
        // can have rows without a single sold line. HAVING drops such names, as the status filter
        // does when the lines are read.
        rows = db->rawQuery(
            QStringLiteral("SELECT s.item_name AS name, SUM(s.sold_qty) AS qty, SUM(s.sales) AS "
                           "sales, SUM(s.cost) AS cost, SUM(s.cash_profit) AS cash_profit, "
                           "SUM(s.bank_profit) AS bank_profit, MAX(s.last_at) AS last_at FROM ") +
                span.sql + QStringLiteral(" GROUP BY s.item_name HAVING SUM(s.sold_lines) > 0"),
            span.args);
    } else {
        // The first period pair binds the add-ons subquery, the second the WHERE, since the join
        // comes first in the text. The subquery filters by period on its own so that it does not
        // group the add-ons of all orders ever made.
        rows = db->rawQuery(
            QStringLiteral("SELECT oi.item_name AS name, SUM(oi.quantity) AS qty, SUM(") +
                kLineTotal +
                QStringLiteral(") AS sales, SUM(oi.cost * oi.quantity) AS cost, SUM(") +
                kLineProfit + u'*' + kCashShare + QStringLiteral(") AS cash_profit, SUM(") +
                kLineProfit + u'*' + kBankShare +
                QStringLiteral(") AS bank_profit, MAX(o.created_at) AS last_at "
                               "FROM orders o JOIN order_items oi ON oi.order_id = o.id") +
                kAddonsOfPeriod + QStringLiteral(" WHERE ") + kCompletedIn +
                QStringLiteral(" GROUP BY oi.item_name"),
            p + p);
    }

    // Names in the order they are first met, newest order first and lines in order: by the
    // stamp of each name's newest line, and where names share that stamp, by the place of
    // their lines among the orders stamped then (read only for such stamps).
    struct Ranked {
        // The stamp as stored text. It is compared as text below and reused as the exact key of
        // the IN query, so it must not be reformatted.
        QString lastAt;
        qsizetype tieRank = 0;
        // Points into `rows`, which must stay unchanged and alive until the report is built.
        const Row* row = nullptr;
    };
    QList<Ranked> ranked;
    ranked.reserve(rows.size());
    // How many names have their newest line at a given stamp. A count above 1 marks a stamp that
    // cannot order its names alone, typically because one order sold several items.
    QHash<QString, int> namesAt;
    for (const Row& r : rows) {
        ranked.append({fields::reqText(r, u"last_at"), 0, &r});
        ++namesAt[ranked.back().lastAt];
    }
    QStringList tied;
    for (auto it = namesAt.begin(); it != namesAt.end(); ++it) {
        if (it.value() > 1) tied << it.key();
    }
    if (!tied.isEmpty()) {
        QHash<QString, qsizetype> place;  // stamp + name -> position of its first line
        // Limits the placeholders in one statement: 1200 tied stamps are read as 500, 500 and 200.
        // A stamp falls in one batch with all its lines, and places are compared only between
        // names of the same stamp, so batching does not affect the order.
        constexpr qsizetype kBatch = 500;
        for (qsizetype i = 0; i < tied.size(); i += kBatch) {
            const qsizetype n = std::min(kBatch, tied.size() - i);
            const Args stamps(tied.begin() + i, tied.begin() + i + n);
            // No period filter is needed, because the stamps were taken from lines inside the
            // period. The status filter must stay, or a cancelled order with the same stamp could
            // set the order of the names.
            const Rows lines = db->rawQuery(
                QStringLiteral("SELECT o.created_at, oi.item_name FROM orders o JOIN order_items "
                               "oi ON oi.order_id = o.id WHERE o.status = 'Completed' AND "
                               "o.created_at IN (") +
                    placeholders(n) +
                    QStringLiteral(") ORDER BY o.created_at DESC, o.id DESC, oi.id"),
                stamps);
            for (const Row& l : lines) {
                // The control character keeps stamp and name apart in one key. The lookup below
                // must build the key in exactly the same way.
                const QString key = fields::reqText(l, u"created_at") + QChar(0x1F) +
                                    fields::reqText(l, u"item_name");
                // The first line of a name decides its place, and the current size serves as the
                // next number: lines A, B, A give A place 0 and B place 1.
                if (!place.contains(key)) place.insert(key, place.size());
            }
        }
        for (Ranked& r : ranked) {
            // A name alone at its stamp keeps rank 0, which the comparison never looks at.
            if (namesAt.value(r.lastAt) > 1) {
                r.tieRank = place.value(r.lastAt + QChar(0x1F) + fields::reqText(*r.row, u"name"));
            }
        }
    }
    // std::sort does not keep equal elements in their order, so ties need a rank of their own.
    // Stamps compare in descending order, ranks in ascending order.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.lastAt != b.lastAt ? a.lastAt > b.lastAt : a.tieRank < b.tieRank;
    });

    ItemWiseReport report;
    report.rows.reserve(rows.size());
    for (const Ranked& rank : ranked) {
        const Row& r = *rank.row;
        // Profit is not part of the row; it goes only into the report's two totals. The totals are
        // taken from `row` before it is moved into the list.
        ItemSalesRow row{fields::reqText(r, u"name"), fields::realOr(r, u"qty", 0.0),
                         fields::realOr(r, u"sales", 0.0), fields::realOr(r, u"cost", 0.0)};
        report.totalQty += row.soldQty;
        report.totalSales += row.sales;
        report.totalCost += row.cost;
        report.cashProfit += fields::realOr(r, u"cash_profit", 0.0);
        report.bankProfit += fields::realOr(r, u"bank_profit", 0.0);
        report.rows << std::move(row);
    }
    return report;
}

// Serves the invoice tab without a customer and the customer ledger with one. It reads the orders
// table in both cases, as the summaries hold no single invoices.
QList<InvoiceRow> DatabaseHelper::getCompletedInvoices(const DateTime& from, const DateTime& to,
                                                       std::optional<qint64> customerId) {
    QString sql = kInvoiceColumns + kCompletedIn;
    Args args = periodArgs(from, to);
    // The condition must be added before the ORDER BY, and its argument after the period's two, to
    // match the order of the placeholders.
    if (customerId) {
        sql += QStringLiteral(" AND o.customer_id = ?");
        args << *customerId;
    }
    QList<InvoiceRow> out;
    reportStore()->scan(sql + kNewestFirst, args, [&](const ResultRow& r) { out << invoiceOf(r); });
    return out;
}

CustomerLedgerReport DatabaseHelper::getCustomerLedgerReport(qint64 customerId,
                                                             const DateTime& from,
                                                             const DateTime& to) {
    CustomerLedgerReport report;
    report.customerId = customerId;
    report.rows = getCompletedInvoices(from, to, customerId);
    // The rows are completed orders only, so open and cancelled orders do not count as spent.
    for (const InvoiceRow& r : report.rows) report.totalSpent += r.total;
    return report;
}

InvoiceWiseReport DatabaseHelper::getInvoiceWiseReport(const DateTime& from, const DateTime& to) {
    // The list and the figures come from two separate reads; the figures may come from the
    // summaries while the list is read from the orders.
    return {getCompletedInvoices(from, to, std::nullopt), getSalesCollections(from, to)};
}

VatReport DatabaseHelper::getVatReport(const DateTime& from, const DateTime& to) {
    auto db = reportStore();
    const Args p = periodArgs(from, to);
    VatReport report;
    // Scalar subqueries put both sums beside the sales without joining the tables, which would
    // multiply the amounts. Their four placeholders stand in the select list and so come before
    // those of the FROM part in both variants.
    const QString others = QStringLiteral(
        "(SELECT SUM(total_amount) FROM purchases WHERE created_at >= ? AND created_at < ?) "
        "AS purchases, "
        "(SELECT SUM(amount) FROM expenses WHERE created_at >= ? AND created_at < ?) "
        "AS expenses");
    // An aggregate without GROUP BY returns one row even when nothing was sold, so purchases and
    // expenses are still reported for a period without sales.
    const Rows sums =
        fromSummaries(!_store, from, to)
            ? db->rawQuery(QStringLiteral("SELECT SUM(sales) AS sales, SUM(tax) AS tax, ") +
                               others + kDaysIn,
                           p + p + dayArgs(from, to))
            : db->rawQuery(QStringLiteral("SELECT SUM(o.total) AS sales, SUM(o.tax) AS tax, ") +
                               others + QStringLiteral(" FROM orders o WHERE ") + kCompletedIn,
                           p + p + p);
    report.totalSales = sumOf(sums, u"sales");
    report.outputVat = sumOf(sums, u"tax");
    report.grossPurchasesExpenses = sumOf(sums, u"purchases") + sumOf(sums, u"expenses");

    // One list of every sale, purchase and expense, newest first, read in place.
    db->scan(QStringLiteral(
                 "SELECT 0 AS kind, o.id, '' AS title, o.created_at, o.total AS amount, o.tax "
                 "FROM orders o WHERE ") +
                 kCompletedIn +
                 QStringLiteral(
                     " UNION ALL SELECT 1 AS kind, id, '' AS title, created_at, total_amount AS "
                     "amount, 0 AS tax FROM purchases WHERE created_at >= ? AND created_at < ? "
                     "UNION ALL SELECT 2 AS kind, id, title, created_at, amount, 0 AS tax "
                     "FROM expenses WHERE created_at >= ? AND created_at < ? "
                     "ORDER BY created_at DESC, kind, id DESC"),
             p + p + p, [&](const ResultRow& r) {
                 VatTransaction t;
                 const qint64 kind = fields::reqInt(r, u"kind");
                 t.kind = kind == 0   ? VatTransaction::Kind::Sale
                          : kind == 1 ? VatTransaction::Kind::Purchase
                                      : VatTransaction::Kind::Expense;
                 t.id = fields::reqInt(r, u"id");
                 t.title = fields::textOr(r, u"title", QString());
                 t.date = fields::reqDateTime(r, u"created_at");
                 t.total = fields::reqReal(r, u"amount");
                 if (t.kind == VatTransaction::Kind::Sale) {
                     t.vat = fields::reqReal(r, u"tax");
                     t.taxable = t.total - t.vat;
                 } else {
                     // The union selects a constant 0 as tax for purchases and expenses, so their
                     // VAT is worked out from the gross total. A sale uses the tax stored with the
                     // order.
                     t.vat = inputVatOf(t.total);
                     t.taxable = t.total - t.vat;
                 }
                 report.rows << std::move(t);
             });
    return report;
}

ExpensesReport DatabaseHelper::getExpensesReport(const DateTime& from, const DateTime& to) {
    // Numbers the expenses newest first and sorts the categories by their smallest number, so the
    // category used last comes first. For expenses in categories 2, 5, 2 from newest to oldest,
    // the numbers are 1, 2, 3; category 2 has minimum 1 and category 5 has 2.
    const Rows rows = reportStore()->rawQuery(
        QStringLiteral("SELECT category_id, COUNT(*) AS n, SUM(amount) AS total FROM "
                       "(SELECT category_id, amount, ROW_NUMBER() OVER (ORDER BY created_at "
                       "DESC, id DESC) AS rn FROM expenses WHERE created_at >= ? AND "
                       "created_at < ?) t GROUP BY category_id ORDER BY MIN(rn)"),
        periodArgs(from, to));
    ExpensesReport report;
    for (const Row& r : rows) {
        // GROUP BY puts expenses without a category into one group, for which the id falls back to
        // 0.
        ExpenseCategoryRow row{fields::intOr(r, u"category_id", 0),
                               fields::realOr(r, u"total", 0.0)};
        report.expenseCount += static_cast<int>(fields::intOr(r, u"n", 0));
        report.total += row.amount;
        report.rows << row;
    }
    return report;
}

InventoryReport DatabaseHelper::getInventoryReport(const DateTime& from, const DateTime& to) {
    auto db = reportStore();
    const QString f = from.toIso();
    const QString t = to.toIso();
    // One pass over each table from the period's start on: what moved after the period and
    // what moved within it. Stock is rolled back through every order that holds stock (all
    // but cancelled ones, which never lowered it); only completed sales count as sold.
    QHash<qint64, Moves> bought, wasted, sold;
    // The WHERE has no upper bound, because movements after the period are needed to work back
    // from today's stock. Quantities are turned into pieces: 3 packings of 12 count as 36, and a
    // missing packing size counts as 1. The arguments are the end twice for the CASEs, then the
    // start.
    collectMoves(
        db->rawQuery(
            QStringLiteral(
                "SELECT pi.item_id, "
                "SUM(CASE WHEN p.created_at >= ? THEN pi.quantity * COALESCE(pi.pcs_in_packing, "
                "1) ELSE 0 END) AS after_qty, "
                "SUM(CASE WHEN p.created_at < ? THEN pi.quantity * COALESCE(pi.pcs_in_packing, "
                "1) ELSE 0 END) AS within_qty "
                "FROM purchases p CROSS JOIN purchase_items pi "
                "WHERE pi.purchase_id = p.id AND p.created_at >= ? GROUP BY pi.item_id"),
            {t, t, f}),
        bought);
    // Wastage quantities are used as they are, with no packing factor.
    collectMoves(
        db->rawQuery(QStringLiteral("SELECT item_id, "
                                    "SUM(CASE WHEN created_at >= ? THEN quantity ELSE 0 END) "
                                    "AS after_qty, "
                                    "SUM(CASE WHEN created_at < ? THEN quantity ELSE 0 END) "
                                    "AS within_qty "
                                    "FROM wastage_logs WHERE created_at >= ? GROUP BY item_id"),
                     {t, t, f}),
        wasted);
    if (fromSummaries(!_store, from, to)) {
        const QDate fold = foldOf(*db);
        const Span within = itemSpan(QStringLiteral("item_id, held_pieces, sold_pieces"),
                                     from.date(), to.date(), fold);
        // Fills the movements within the period. Held pieces later roll the stock back, while sold
        // pieces are the quantity shown as sold.
        collectMoves(db->rawQuery(QStringLiteral("SELECT s.item_id, SUM(s.held_pieces) AS "
                                                 "within_qty, SUM(s.sold_pieces) AS sold_qty "
                                                 "FROM ") +
                                      within.sql + QStringLiteral(" GROUP BY s.item_id"),
                                  within.args),
                     sold);
        // From the period's end with no upper limit, so that every later day is undone. Its rows
        // add to the same hash entries as the read above and leave the within figures as they are.
        const Span after =
            itemSpan(QStringLiteral("item_id, held_pieces"), to.date(), std::nullopt, fold);
        collectMoves(db->rawQuery(QStringLiteral("SELECT s.item_id, SUM(s.held_pieces) AS "
                                                 "after_qty FROM ") +
                                      after.sql + QStringLiteral(" GROUP BY s.item_id"),
                                  after.args),
                     sold);
    } else {
        // The same three figures from the lines in one pass. Starting from the orders lets the
        // date bound limit which lines are looked up. An open order counts in after_qty or
        // within_qty but not in sold_qty.
        collectMoves(
            db->rawQuery(
                QStringLiteral(
                    "SELECT oi.item_id, "
                    "SUM(CASE WHEN o.created_at >= ? THEN oi.quantity * "
                    "COALESCE(oi.pcs_in_packing, 1) ELSE 0 END) AS after_qty, "
                    "SUM(CASE WHEN o.created_at < ? THEN oi.quantity * "
                    "COALESCE(oi.pcs_in_packing, 1) ELSE 0 END) AS within_qty, "
                    "SUM(CASE WHEN o.created_at < ? AND o.status = 'Completed' THEN oi.quantity * "
                    "COALESCE(oi.pcs_in_packing, 1) ELSE 0 END) AS sold_qty "
                    "FROM orders o CROSS JOIN order_items oi WHERE oi.order_id = o.id AND "
                    "o.created_at >= ? AND o.status <> 'Cancelled' GROUP BY oi.item_id"),
                {t, t, t, f}),
            sold);
    }

    InventoryReport report;
    // All items are listed, including those that never moved, since a missing hash entry gives
    // zeros. Movements of an id that is no longer in this table do not appear in the report.
    const Rows items = db->rawQuery(QStringLiteral(
        "SELECT id, name, unit, cost, stock, low_stock_alert FROM items ORDER BY id"));
    report.rows.reserve(items.size());
    for (const Row& r : items) {
        InventoryReportRow row;
        row.itemId = fields::reqInt(r, u"id");
        row.name = fields::reqText(r, u"name");
        row.unit = fields::textOr(r, u"unit", QStringLiteral("Pcs"));
        row.cost = fields::realOr(r, u"cost", 0.0);
        const double stock = fields::realOr(r, u"stock", 0.0);
        const Moves b = bought.value(row.itemId);
        const Moves w = wasted.value(row.itemId);
        const Moves s = sold.value(row.itemId);
        // Undoes what happened after the period: with stock 50 now and 20 bought, 5 sold and 1
        // wasted since, the closing stock is 50 - 20 + 5 + 1 = 36.
        row.closingStock = stock - b.after + s.after + w.after;
        // The same step over the period itself: with 10 bought, 12 held by orders and 2 wasted,
        // the opening stock is 36 - 10 + 12 + 2 = 40.
        row.openingStock = row.closingStock - b.within + s.within + w.within;
        row.purchasedQty = b.within;
        // Completed sales only. If 9 of the 12 held pieces belong to completed orders, this is 9,
        // and opening plus purchased less sold and wasted exceeds closing by the 3 pieces of open
        // orders.
        row.soldQty = s.soldWithin;
        row.wastageQty = w.within;
        // Valued at the item's present cost, whatever it was during the period, so changing a cost
        // also changes the reports of past periods.
        row.valuation = row.closingStock * row.cost;
        report.inventoryValue += row.valuation;
        report.wastageLoss += row.wastageQty * row.cost;

        const double alert = fields::realOr(r, u"low_stock_alert", 0.0);
        // Compares today's stock, not the closing stock, so the list is the same for any period
        // chosen. The limit is inclusive, and an item without an alert level is listed once its
        // stock is 0 or less. The name is copied here, before the row is moved away.
        if (stock <= alert) report.lowStock.append({row.itemId, row.name, alert, stock, row.unit});
        report.rows << std::move(row);
    }

    // Purchases without a supplier are left out here, though their pieces are counted in the
    // movements above.
    for (const Row& r : db->rawQuery(
             QStringLiteral("SELECT supplier_id, SUM(total_amount) AS total FROM purchases "
                            "WHERE created_at >= ? AND created_at < ? AND supplier_id IS NOT "
                            "NULL GROUP BY supplier_id"),
             {f, t})) {
        report.supplierPurchases.insert(fields::reqInt(r, u"supplier_id"),
                                        fields::realOr(r, u"total", 0.0));
    }
    return report;
}

// Money figures come from one query and stock values from the inventory ledger over the same
// period. The parts are handed over separately; no profit is worked out here.
ProfitLossReport DatabaseHelper::getProfitLossReport(const DateTime& from, const DateTime& to) {
    const Args p = periodArgs(from, to);
    const QString expenses = QStringLiteral(
        "(SELECT SUM(amount) FROM expenses WHERE created_at >= ? AND created_at < ?) AS expenses");
    // In the line variant the cost of goods is a subquery of its own, because joining lines to
    // orders would repeat the order total: an order of 100 with three lines would add 300 to the
    // sales. The period is bound three times there: for the cost, the expenses and the orders.
    const Rows sums =
        fromSummaries(!_store, from, to)
            ? reportStore()->rawQuery(
                  QStringLiteral("SELECT SUM(sales) AS sales, SUM(tax) AS tax, SUM(cogs) AS "
                                 "cogs, ") +
                      expenses + kDaysIn,
                  p + dayArgs(from, to))
            : reportStore()->rawQuery(
                  QStringLiteral(
                      "SELECT SUM(o.total) AS sales, SUM(o.tax) AS tax, "
                      "(SELECT SUM(l.cost * l.quantity) FROM order_items l JOIN orders lo ON "
                      "lo.id = l.order_id WHERE lo.status = 'Completed' AND lo.created_at >= ? "
                      "AND lo.created_at < ?) AS cogs, ") +
                      expenses + QStringLiteral(" FROM orders o WHERE ") + kCompletedIn,
                  p + p + p);
    ProfitLossReport report;
    report.grossSales = sumOf(sums, u"sales");
    report.vatCollected = sumOf(sums, u"tax");
    report.costOfGoodsSold = sumOf(sums, u"cogs");
    report.grossExpenses = sumOf(sums, u"expenses");
    const InventoryReport ledger = getInventoryReport(from, to);
    for (const InventoryReportRow& r : ledger.rows) {
        // All four values use the item's present cost, while the cost of goods above uses the cost
        // kept on the sold lines. The two need not agree after a cost has changed.
        report.openingInventory += r.openingStock * r.cost;
        report.purchasesValue += r.purchasedQty * r.cost;
        report.closingInventory += r.closingStock * r.cost;
        report.wastageValue += r.wastageQty * r.cost;
    }
    return report;
}

BalanceSheetData DatabaseHelper::getBalanceSheet(const DateTime& asOf) {
    const QString t = asOf.toIso();
    // Sales before a midnight are the summaries' days before it.
    const QString outputVat =
        fromSummaries(!_store, asOf, asOf)
            ? QStringLiteral("(SELECT SUM(tax) FROM report_days WHERE day_key < ?) AS output_vat")
            : QStringLiteral(
                  "(SELECT SUM(tax) FROM orders WHERE status = 'Completed' AND "
                  "created_at < ?) AS output_vat");
    // Must make the same choice as the subquery above, because day_key is compared with a plain
    // date and created_at with a full stamp. Its placeholder is the last in the statement, hence
    // its place at the end of the arguments.
    const QString vatBound = fromSummaries(!_store, asOf, asOf) ? dayKey(asOf.date()) : t;
    // Current balances, less what was stored from the as-of moment on; sums up to it.
    const Rows rows = reportStore()->rawQuery(
        QStringLiteral(
            "SELECT (SELECT SUM(balance) FROM accounts) AS accounts, "
            "(SELECT SUM(CASE WHEN type = 'Cash-In' THEN -amount WHEN type = 'Cash-Out' THEN "
            "amount ELSE 0 END) FROM account_transactions WHERE created_at >= ?) AS cash_undo, "
            "(SELECT SUM(CASE WHEN type = 'sale' THEN amount WHEN type = 'payment' THEN -amount "
            "ELSE 0 END) FROM customer_ledger WHERE created_at < ?) AS receivables, "
            "(SELECT SUM(balance) FROM suppliers) AS suppliers, "
            "(SELECT SUM(due_amount) FROM purchases WHERE created_at >= ? AND due_amount > 0 "
            "AND supplier_id IS NOT NULL) AS purchase_dues, "
            "(SELECT SUM(due_amount) FROM expenses WHERE created_at >= ? AND due_amount > 0 "
            "AND supplier_id IS NOT NULL) AS expense_dues, "
            "(SELECT SUM(amount) FROM supplier_payments WHERE created_at >= ?) AS payments, "
            "(SELECT SUM(total_amount) FROM purchases WHERE created_at < ?) AS purchases, "
            "(SELECT SUM(amount) FROM expenses WHERE created_at < ?) AS expenses, ") +
            outputVat,
        {t, t, t, t, t, t, t, vatBound});
    BalanceSheetData data;
    // cash_undo already has its sign reversed: a balance of 500 with 80 paid in and 30 paid out
    // since gives 500 - 80 + 30 = 450.
    data.cashAndBank = sumOf(rows, u"accounts") + sumOf(rows, u"cash_undo");
    data.receivables = sumOf(rows, u"receivables");
    // Dues taken on since the moment are removed and payments made since are added back: 300 owed
    // now, with 120 of new dues and 50 paid since, was 230 then.
    data.payables = sumOf(rows, u"suppliers") - sumOf(rows, u"purchase_dues") -
                    sumOf(rows, u"expense_dues") + sumOf(rows, u"payments");
    // VAT on sales less the VAT contained in all purchases and expenses before the moment. It is
    // negative when the input side is the larger.
    data.vatPayable = sumOf(rows, u"output_vat") -
                      inputVatOf(sumOf(rows, u"purchases") + sumOf(rows, u"expenses"));
    // Only the closing side of the ledger enters, so the period may start at the as-of moment.
    data.inventoryValue = getInventoryReport(asOf, asOf).inventoryValue;
    return data;
}

DiscountReport DatabaseHelper::getDiscountReport(const DateTime& from, const DateTime& to) {
    const Args p = periodArgs(from, to);
    DiscountReport report;
    // Shared by both reads below, so each must supply the names global_discount, gross and
    // item_discount. It also keeps the report's totals and count, which therefore cover exactly
    // the rows listed.
    auto add = [&](const ResultRow& r) {
        DiscountRow row;
        row.id = fields::reqInt(r, u"id");
        row.createdAt = fields::reqDateTime(r, u"created_at");
        row.customerName = fields::optText(r, u"customer_name");
        row.paid = fields::reqReal(r, u"total");
        row.globalDiscount = fields::realOr(r, u"global_discount", 0.0);
        row.subtotalBeforeDiscounts = fields::realOr(r, u"gross", 0.0);
        row.itemDiscount = fields::realOr(r, u"item_discount", 0.0);
        report.globalDiscount += row.globalDiscount;
        report.itemDiscount += row.itemDiscount;
        ++report.invoiceCount;
        report.rows << std::move(row);
    };
    // Midnight bounds are not required here, unlike in fromSummaries, because the sums are kept
    // per order and the period is still applied to the order's own stamp.
    if (!_store && reportSummariesReady()) {
        // Each order's line sums are kept beside it: the orders alone are read.
        reportStore()->scan(
            QStringLiteral("SELECT o.id, o.created_at, o.customer_name, o.total, ") +
                kGlobalDiscount +
                QStringLiteral(" AS global_discount, s.gross, s.item_discount FROM orders o "
                               "LEFT JOIN report_order_sums s ON s.order_id = o.id WHERE ") +
                kCompletedIn + kNewestFirst,
            p, add);
        return report;
    }
    // Grouped by the order in the order of the (status, created_at) index, which holds the
    // id as its last column: no sort for the grouping.
    reportStore()->scan(
        QStringLiteral("SELECT o.id, o.created_at, o.customer_name, o.total, ") + kGlobalDiscount +
            QStringLiteral(" AS global_discount, SUM(") + kLineGross +
            QStringLiteral(") AS gross, SUM(") + kLineDiscount +
            QStringLiteral(") AS item_discount FROM orders o LEFT JOIN order_items oi ON "
                           "oi.order_id = o.id") +
            kAddonsOfPeriod + QStringLiteral(" WHERE ") + kCompletedIn +
            QStringLiteral(" GROUP BY o.created_at, o.id, o.customer_name, o.total, o.discount, "
                           "o.voucher_discount, o.promo_discount") +
            kNewestFirst,
        p + p, add);
    return report;
}

// Three independent lists for one item, newest first. Quantities and prices are passed on as
// stored, without the packing factor that getInventoryReport applies, so they may be in packings
// rather than pieces.
ProductMovements DatabaseHelper::getProductMovements(qint64 itemId, const DateTime& from,
                                                     const DateTime& to) {
    auto db = reportStore();
    const Args args{itemId, from.toIso(), to.toIso()};
    // The item id is bound twice: first in the add-ons subquery, then in the WHERE, followed by
    // the period. Purchases and wastage have no such subquery and use the shorter list.
    const Args salesArgs = Args{itemId} + args;
    ProductMovements m;
    m.itemId = itemId;
    // If the item is not found, `item` stays as it was constructed, and the movements stored under
    // the id are still listed.
    if (const auto row = db->first(QStringLiteral("items"),
                                   {.where = QStringLiteral("id = ?"), .args = {itemId}})) {
        m.item = Item::fromMap(*row);
    }
    // One entry per line, so an item entered twice in an order appears twice, with the line id
    // fixing their order. Naming order_items first lets SQLite start from the item's lines and
    // look up the order of each.
    for (const Row& r : db->rawQuery(
             QStringLiteral("SELECT o.id, o.created_at, o.customer_name, oi.quantity, oi.price, "
                            "oi.cost, ") +
                 kLineTotal +
                 QStringLiteral(" AS line_total FROM order_items oi CROSS JOIN orders o") +
                 kAddonsOfItem +
                 QStringLiteral(" WHERE o.id = oi.order_id AND oi.item_id = ? AND ") +
                 kCompletedIn + kNewestFirst + QStringLiteral(", oi.id"),
             salesArgs)) {
        m.sales.append({fields::reqInt(r, u"id"), fields::reqDateTime(r, u"created_at"),
                        fields::optText(r, u"customer_name"), fields::reqReal(r, u"quantity"),
                        fields::reqReal(r, u"price"), fields::reqReal(r, u"cost"),
                        fields::realOr(r, u"line_total", 0.0)});
    }
    for (const Row& r : db->rawQuery(
             QStringLiteral("SELECT p.id, p.created_at, p.supplier_name, pi.quantity, "
                            "pi.unit_cost FROM purchase_items pi CROSS JOIN purchases p WHERE "
                            "p.id = pi.purchase_id AND pi.item_id = ? AND p.created_at >= ? AND "
                            "p.created_at < ? ORDER BY p.created_at DESC, p.id DESC, pi.id"),
             args)) {
        m.purchases.append({fields::reqInt(r, u"id"), fields::reqDateTime(r, u"created_at"),
                            fields::optText(r, u"supplier_name"), fields::reqReal(r, u"quantity"),
                            fields::reqReal(r, u"unit_cost")});
    }
    for (const Row& r : db->rawQuery(
             QStringLiteral("SELECT id, created_at, quantity FROM wastage_logs WHERE item_id = ? "
                            "AND created_at >= ? AND created_at < ? "
                            "ORDER BY created_at DESC, id DESC"),
             args)) {
        m.wastage.append({fields::reqInt(r, u"id"), fields::reqDateTime(r, u"created_at"),
                          fields::reqReal(r, u"quantity")});
    }
    return m;
}

// Orders and ledger are each summed per customer before they are joined. Joined directly, 3 orders
// and 4 ledger entries would make 12 rows and inflate both sums. The left joins keep customers
// without orders or entries, with zeros.
CustomerSummaryReport DatabaseHelper::getCustomerSummaryReport(const DateTime& from,
                                                               const DateTime& to) {
    const Rows rows = reportStore()->rawQuery(
        QStringLiteral(
            "SELECT c.id, c.name, c.phone, c.customer_group, c.credit_limit, s.n, s.spent, "
            "b.balance FROM customers c "
            "LEFT JOIN (SELECT o.customer_id, COUNT(*) AS n, SUM(o.total) AS spent FROM orders o "
            "WHERE ") +
            kCompletedIn +
            QStringLiteral(
                " AND o.customer_id IS NOT NULL GROUP BY o.customer_id) s ON s.customer_id = "
                "c.id "
                "LEFT JOIN (SELECT customer_id, SUM(CASE WHEN type = 'sale' THEN amount WHEN "
                "type = 'payment' THEN -amount ELSE 0 END) AS balance FROM customer_ledger "
                "GROUP BY customer_id) b ON b.customer_id = c.id ORDER BY c.name, c.id"),
        periodArgs(from, to));
    CustomerSummaryReport report;
    report.rows.reserve(rows.size());
    for (const Row& r : rows) {
        // The number of orders and the amount spent belong to the period, but the balance covers
        // the whole ledger, so it is today's debt whatever period is chosen. A missing group is
        // shown as "Retail" and a missing credit limit as 5000.
        report.rows.append({fields::reqInt(r, u"id"), fields::reqText(r, u"name"),
                            fields::optText(r, u"phone"),
                            fields::textOr(r, u"customer_group", QStringLiteral("Retail")),
                            fields::realOr(r, u"credit_limit", 5000.0),
                            static_cast<int>(fields::intOr(r, u"n", 0)),
                            fields::realOr(r, u"spent", 0.0), fields::realOr(r, u"balance", 0.0)});
    }
    return report;
}

PurchaseReport DatabaseHelper::getPurchaseReport(const DateTime& from, const DateTime& to) {
    PurchaseReport report;
    auto db = reportStore();
    report.purchases = _purchasesWithLines(
        *db, db->query(QStringLiteral("purchases"),
                       {.where = QStringLiteral("created_at >= ? AND "
                                                "created_at < ?"),
                        .args = periodArgs(from, to),
                        .orderBy = QStringLiteral("created_at DESC, id DESC")}));
    // The totals add up the amounts stored on the purchases themselves, not their lines.
    for (const Purchase& p : report.purchases) {
        report.totalCost += p.total_amount;
        report.totalPaid += p.amount_paid;
        report.totalDue += p.due_amount;
    }
    return report;
}

// Both days are included, unlike the half-open periods of the other reports. Figures from several
// reads meet in byDay, keyed by the ISO day, and the final loop turns them into one row per
// calendar day.
DateWiseReport DatabaseHelper::getDateWiseReport(const QDate& first, const QDate& last) {
    DateWiseReport report;
    if (first > last) return report;
    auto db = reportStore();
    // The day after `last` becomes the exclusive end: for 5 March alone the period runs from 5
    // March 00:00 to before 6 March 00:00. Both bounds are midnights by construction, so the
    // summaries need no further test.
    const DateTime from = DateTime::fromDate(first), to = DateTime::fromDate(last.addDays(1));
    const Args p = periodArgs(from, to);
    // The first ten characters of an ISO stamp are its date, so they give the same key as
    // toString(Qt::ISODate) in the last loop. A different format would leave those rows unmatched
    // and their days at zero.
    const QString day = QStringLiteral("SUBSTRING(o.created_at, 1, 10)");

    QHash<QString, DateWiseRow> byDay;
    if (!_store && reportSummariesReady()) {
        for (const Row& r : db->rawQuery(
                 QStringLiteral("SELECT day_key, sales, tax, discount, cash_in, bank_in, profit, "
                                "cash_profit, bank_profit") +
                     kDaysIn + QStringLiteral(" AND completed_count > 0"),
                 dayArgs(from, to))) {
            DateWiseRow& row = byDay[fields::reqText(r, u"day_key")];
            row.totalSales = fields::realOr(r, u"sales", 0.0);
            row.vat = fields::realOr(r, u"tax", 0.0);
            row.discount = fields::realOr(r, u"discount", 0.0);
            row.cashSales = fields::realOr(r, u"cash_in", 0.0);
            row.bankSales = fields::realOr(r, u"bank_in", 0.0);
            row.grossProfit = fields::realOr(r, u"profit", 0.0);
            row.cashProfit = fields::realOr(r, u"cash_profit", 0.0);
            row.bankProfit = fields::realOr(r, u"bank_profit", 0.0);
        }
    } else {
        // Order amounts are summed without joining the lines, since an order total would otherwise
        // count once per line. The profits follow in a second query and are written into the same
        // rows.
        for (const Row& r : db->rawQuery(
                 QStringLiteral("SELECT ") + day +
                     QStringLiteral(" AS day, SUM(o.total) AS sales, SUM(o.tax) AS vat, SUM(") +
                     kGlobalDiscount + QStringLiteral(") AS discount, SUM(") + kCashIn +
                     QStringLiteral(") AS cash_sales, SUM(") + kBankIn +
                     QStringLiteral(") AS bank_sales FROM orders o WHERE ") + kCompletedIn +
                     QStringLiteral(" GROUP BY ") + day,
                 p)) {
            DateWiseRow& row = byDay[fields::reqText(r, u"day")];
            row.totalSales = fields::realOr(r, u"sales", 0.0);
            row.vat = fields::realOr(r, u"vat", 0.0);
            row.discount = fields::realOr(r, u"discount", 0.0);
            row.cashSales = fields::realOr(r, u"cash_sales", 0.0);
            row.bankSales = fields::realOr(r, u"bank_sales", 0.0);
        }
        // Each order's profit first (grouped in index order), then the orders by day: the
        // day's sort then handles orders, not lines.
        for (const Row& r : db->rawQuery(
                 QStringLiteral(
                     "SELECT SUBSTRING(t.created_at, 1, 10) AS day, SUM(t.profit) AS "
                     "profit, SUM(t.profit * t.cash_share) AS cash_profit, SUM(t.profit * "
                     "t.bank_share) AS bank_profit FROM (SELECT o.created_at, o.id, ") +
                     kCashShare + QStringLiteral(" AS cash_share, ") + kBankShare +
                     QStringLiteral(" AS bank_share, SUM(") + kLineProfit +
                     QStringLiteral(") AS profit FROM orders o JOIN order_items oi ON "
                                    "oi.order_id = o.id") +
                     kAddonsOfPeriod + QStringLiteral(" WHERE ") + kCompletedIn +
                     QStringLiteral(" GROUP BY o.created_at, o.id, o.payment_method, o.total, "
                                    "o.cash_amount, o.card_amount) t GROUP BY "
                                    "SUBSTRING(t.created_at, 1, 10)"),
                 p + p)) {
            DateWiseRow& row = byDay[fields::reqText(r, u"day")];
            row.grossProfit = fields::realOr(r, u"profit", 0.0);
            row.cashProfit = fields::realOr(r, u"cash_profit", 0.0);
            row.bankProfit = fields::realOr(r, u"bank_profit", 0.0);
        }
    }
    // Takes what was paid, not the full amount of the expense that getProfitLossReport uses. A day
    // with expenses but no sales gets its entry here.
    for (const Row& r : db->rawQuery(
             QStringLiteral("SELECT SUBSTRING(created_at, 1, 10) AS day, SUM(amount_paid) AS "
                            "paid FROM expenses WHERE created_at >= ? AND created_at < ? "
                            "GROUP BY SUBSTRING(created_at, 1, 10)"),
             p)) {
        byDay[fields::reqText(r, u"day")].expenses = fields::realOr(r, u"paid", 0.0);
    }

    // Every calendar day, newest first; stepping by date keeps a day that is 23 or 25 hours
    // long across a change of clocks.
    for (QDate d = last; d >= first; d = d.addDays(-1)) {
        // A day without an entry yields a default row. The day is set here for all of them, as
        // none of the reads above fills it in.
        DateWiseRow row = byDay.value(d.toString(Qt::ISODate));
        row.day = d;
        report.rows << row;
    }
    return report;
}

// ---- First pages
// ----------------------------------------------------------------------------------

namespace {

// The newest `rows` completed orders of [from, to) with `columns`, as the store pages them.
Rows newestCompleted(Store& db, const DateTime& from, const DateTime& to,
                     const QStringList& columns, int rows) {
    // Reads the orders table alone, so the column names carry no "o." prefix. The sort must match
    // kNewestFirst, or a first page would show other orders than the top of the full list.
    return db.query(QStringLiteral("orders"),
                    {.where = QStringLiteral("status = 'Completed' AND created_at >= ? AND "
                                             "created_at < ?"),
                     .args = periodArgs(from, to),
                     .orderBy = QStringLiteral("created_at DESC, id DESC"),
                     .limit = rows,
                     .columns = columns});
}

}  // namespace

// No value means that the summaries cannot answer for this period, which is different from an
// empty report. The figures cover the whole period even though the rows stop at `rows`.
std::optional<InvoiceWiseReport> DatabaseHelper::getInvoiceWiseFirstPage(const DateTime& from,
                                                                         const DateTime& to,
                                                                         int rows) {
    if (!fromSummaries(!_store, from, to)) return std::nullopt;
    InvoiceWiseReport report;
    report.collections = getSalesCollections(from, to);
    for (const Row& r : newestCompleted(
             *reportStore(), from, to,
             {QStringLiteral("id"), QStringLiteral("created_at"), QStringLiteral("order_type"),
              QStringLiteral("table_number"), QStringLiteral("customer_id"),
              QStringLiteral("customer_name"), QStringLiteral("payment_method"),
              QStringLiteral("subtotal"), QStringLiteral("discount"), QStringLiteral("total"),
              QStringLiteral("tax")},
             rows)) {
        report.rows << invoiceOf(r);
    }
    // Compares the page with the period's order count: 50 rows of 320 invoices are not complete,
    // 12 of 12 are. A period without invoices is complete with no rows.
    report.complete = report.rows.size() >= report.collections.invoiceCount;
    return report;
}

std::optional<DiscountReport> DatabaseHelper::getDiscountFirstPage(const DateTime& from,
                                                                   const DateTime& to, int rows) {
    if (!fromSummaries(!_store, from, to)) return std::nullopt;
    auto db = reportStore();
    DiscountReport report;
    const Rows sums = db->rawQuery(QStringLiteral("SELECT SUM(completed_count) AS n, SUM(discount) "
                                                  "AS global_discount, SUM(item_discount) AS "
                                                  "item_discount") +
                                       kDaysIn,
                                   dayArgs(from, to));
    // Count and totals come from the day rows and cover the whole period. They must not be added
    // up from the page below, which may hold only part of the orders.
    report.invoiceCount =
        static_cast<int>(sums.isEmpty() ? 0 : fields::intOr(sums.front(), u"n", 0));
    report.globalDiscount = sumOf(sums, u"global_discount");
    report.itemDiscount = sumOf(sums, u"item_discount");
    const Rows orders = newestCompleted(
        *db, from, to,
        {QStringLiteral("id"), QStringLiteral("created_at"), QStringLiteral("customer_name"),
         QStringLiteral("total"), QStringLiteral("discount"), QStringLiteral("voucher_discount"),
         QStringLiteral("promo_discount")},
        rows);
    QList<qint64> ids;
    for (const Row& r : orders) ids << fields::reqInt(r, u"id");
    QHash<qint64, std::pair<double, double>> lineSums;
    // Fetches the line sums for the orders on the page only, so the cost depends on the page size
    // and not on the length of the period.
    for (const Row& r : rawQueryIn(*db,
                                   QStringLiteral("SELECT order_id, gross, item_discount FROM "
                                                  "report_order_sums WHERE order_id IN (%1)"),
                                   ids)) {
        lineSums.insert(fields::reqInt(r, u"order_id"), {fields::realOr(r, u"gross", 0.0),
                                                         fields::realOr(r, u"item_discount", 0.0)});
    }
    for (const Row& r : orders) {
        DiscountRow row;
        row.id = fields::reqInt(r, u"id");
        row.createdAt = fields::reqDateTime(r, u"created_at");
        row.customerName = fields::optText(r, u"customer_name");
        row.paid = fields::reqReal(r, u"total");
        // The same sum as kGlobalDiscount, made here because the page reads the three columns
        // separately. The two must stay in step.
        row.globalDiscount = fields::realOr(r, u"discount", 0.0) +
                             fields::realOr(r, u"voucher_discount", 0.0) +
                             fields::realOr(r, u"promo_discount", 0.0);
        // An order without stored sums gets a pair of zeros, matching the left join of the full
        // report.
        const auto line = lineSums.value(row.id);
        row.subtotalBeforeDiscounts = line.first;
        row.itemDiscount = line.second;
        report.rows << std::move(row);
    }
    report.complete = report.rows.size() >= report.invoiceCount;
    return report;
}

std::optional<VatReport> DatabaseHelper::getVatFirstPage(const DateTime& from, const DateTime& to,
                                                         int rows) {
    if (!fromSummaries(!_store, from, to)) return std::nullopt;
    auto db = reportStore();
    VatReport report;
    const Args p = periodArgs(from, to);
    // The purchases and expenses subqueries come first in the text, so their stamps are bound
    // before the two day keys.
    const Rows sums = db->rawQuery(
        QStringLiteral("SELECT SUM(sales) AS sales, SUM(tax) AS tax, (SELECT SUM(total_amount) "
                       "FROM purchases WHERE created_at >= ? AND created_at < ?) AS purchases, "
                       "(SELECT SUM(amount) FROM expenses WHERE created_at >= ? AND created_at < "
                       "?) AS expenses") +
            kDaysIn,
        p + p + dayArgs(from, to));
    report.totalSales = sumOf(sums, u"sales");
    report.outputVat = sumOf(sums, u"tax");
    report.grossPurchasesExpenses = sumOf(sums, u"purchases") + sumOf(sums, u"expenses");

    // The newest of each kind, merged as the full read orders them.
    const QueryOptions newest{.where = QStringLiteral("created_at >= ? AND created_at < ?"),
                              .args = p,
                              .orderBy = QStringLiteral("created_at DESC, id DESC"),
                              .limit = rows};
    // Copies of the shared options that differ only in their columns, so filter, order and limit
    // stay the same for both kinds.
    QueryOptions purchases = newest;
    purchases.columns = {QStringLiteral("id"), QStringLiteral("created_at"),
                         QStringLiteral("total_amount")};
    QueryOptions expenses = newest;
    expenses.columns = {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("created_at"),
                        QStringLiteral("amount")};
    const Rows sales = newestCompleted(*db, from, to,
                                       {QStringLiteral("id"), QStringLiteral("created_at"),
                                        QStringLiteral("total"), QStringLiteral("tax")},
                                       rows);
    const Rows bought = db->query(QStringLiteral("purchases"), purchases);
    const Rows spent = db->query(QStringLiteral("expenses"), expenses);
    QList<std::pair<QString, VatTransaction>> all;  // with the stamp as stored, for the order
    for (const Row& r : sales) {
        VatTransaction t;
        t.kind = VatTransaction::Kind::Sale;
        t.id = fields::reqInt(r, u"id");
        t.date = fields::reqDateTime(r, u"created_at");
        t.total = fields::reqReal(r, u"total");
        t.vat = fields::reqReal(r, u"tax");
        t.taxable = t.total - t.vat;
        all.append({fields::reqText(r, u"created_at"), t});
    }
    for (const Row& r : bought) {
        VatTransaction t;
        t.kind = VatTransaction::Kind::Purchase;
        t.id = fields::reqInt(r, u"id");
        t.date = fields::reqDateTime(r, u"created_at");
        t.total = fields::reqReal(r, u"total_amount");
        t.vat = inputVatOf(t.total);
        t.taxable = t.total - t.vat;
        all.append({fields::reqText(r, u"created_at"), t});
    }
    for (const Row& r : spent) {
        VatTransaction t;
        t.kind = VatTransaction::Kind::Expense;
        t.id = fields::reqInt(r, u"id");
        t.title = fields::textOr(r, u"title", QString());
        t.date = fields::reqDateTime(r, u"created_at");
        t.total = fields::reqReal(r, u"amount");
        t.vat = inputVatOf(t.total);
        t.taxable = t.total - t.vat;
        all.append({fields::reqText(r, u"created_at"), t});
    }
    // Follows the full read's ORDER BY: stamp descending as text, kind ascending, id descending.
    // The kind comparison relies on the enum listing Sale, Purchase and Expense in that order.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        if (a.second.kind != b.second.kind) return a.second.kind < b.second.kind;
        return a.second.id > b.second.id;
    });
    for (qsizetype i = 0; i < all.size() && i < rows; ++i) report.rows << all[i].second;
    // Every row is here when no kind filled its page and all of them fit on one.
    report.complete =
        sales.size() < rows && bought.size() < rows && spent.size() < rows && all.size() <= rows;
    return report;
}
