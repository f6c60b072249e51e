/*
 * Turns a customer's ledger rows into a statement with a running balance. runningBalances does the
 * arithmetic for both ledgerBalance and the printed rows, and isSale decides the sign there as
 * well as the tag in rowLine, so the two stay in step. Rows are taken in the order given and are
 * not sorted here.
 */
#include "statement_text.h"

#include <cmath>

#include "models/record_fields.h"
#include "string_formatter.h"
#include "text_document.h"

namespace statement_text {

namespace {

using SF = StringFormatter;

// The match is exact, and the fallback is empty text, so a row without a type counts as a payment.
bool isSale(const Row& row) {
    return fields::textOr(row, u"type", QString()) == u"sale";
}

double amountOf(const Row& row) {
    return fields::realOr(row, u"amount", 0.0);
}

// Characters 5 to 9 of created_at are the month and day: "2024-03-15" gives "03-15". Notes are cut
// to 12 characters, but wide amounts are not cut. Figures are rounded to whole units for display
// only: two sales of 12.5 print as 13 and 13, with balances 13 and 25.
QString rowLine(const Row& row, double balance) {
    const QString created = fields::textOr(row, u"created_at", QString());
    const QString notes = fields::textOr(row, u"notes", QString());
    const QString gap(3, u' ');
    return created.mid(5, 5).leftJustified(5, u' ', true) + gap +
           (isSale(row) ? QStringLiteral("SALE ") : QStringLiteral("PAY  ")) + gap +
           notes.leftJustified(12, u' ', true) + gap +
           SF::fixed(amountOf(row), 0).rightJustified(5, u' ') + QStringLiteral("  ") +
           SF::fixed(balance, 0).rightJustified(5, u' ');
}

}  // namespace

QList<double> runningBalances(const Rows& ledger) {
    QList<double> out;
    out.reserve(ledger.size());
    qint64 cents = 0;
    for (const Row& r : ledger) {
        // A sale of 100 and payments of 50.05 and 49.95 run 10000, 4995, 0 cents, so no binary
        // fraction builds up.
        const qint64 amount = std::llround(amountOf(r) * 100.0);
        cents += isSale(r) ? amount : -amount;
        out << static_cast<double>(cents) / 100.0;
    }
    return out;
}

double ledgerBalance(const Rows& ledger) {
    const QList<double> balances = runningBalances(ledger);
    // back() needs a non-empty list, hence the test first.
    return balances.isEmpty() ? 0.0 : balances.back();
}

QString generateStatementText(const Customer& customer, const Rows& ledger, double outstanding,
                              const DateTime& printedAt) {
    TextDocument d;
    d.line(SF::equalsSeparator(kStatementWidth));
    d.line(QStringLiteral("           CUSTOMER LEDGER STATEMENT            "));
    d.line(SF::equalsSeparator(kStatementWidth));
    d.line(QStringLiteral("Customer: ") + customer.name);
    d.line(QStringLiteral("Phone: ") + customer.phone.value_or(QStringLiteral("N/A")));
    d.line(QStringLiteral("Date: ") +
           printedAt.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Printed as passed in, not taken from the ledger, so it matches the last balance only if the
    // caller supplies matching figures.
    d.line(QStringLiteral("Outstanding Balance: ") + SF::money(outstanding));
    d.line(SF::hyphenSeparator(kStatementWidth));
    d.line(QStringLiteral("Date        Type    Ref/Notes      Amt      Bal "));
    d.line(SF::hyphenSeparator(kStatementWidth));
    const QList<double> balances = runningBalances(ledger);
    // Relies on runningBalances returning exactly one entry for each row.
    for (qsizetype i = 0; i < ledger.size(); ++i) d.line(rowLine(ledger[i], balances[i]));
    d.line(SF::equalsSeparator(kStatementWidth));
    return d.text();
}

}  // namespace statement_text
