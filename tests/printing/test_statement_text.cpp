/*
 * Checks the customer ledger statement: its full text for several ledgers, and the running
 * balances behind its last column. The layout test passes the result of ledgerBalance on to
 * generateStatementText as the outstanding balance, so a fault in either shows up in the text. The
 * expected document is put together from the fixed heading, the rows of the case and a closing
 * rule. In these ledgers a sale raises the balance, while a payment or a refund lowers it.
 */
#include <gtest/gtest.h>

#include "printing/text_compare.h"
#include "services/printing/statement_text.h"

namespace {

const QString kEq(48, u'=');
const QString kHy(48, u'-');
const DateTime kPrinted(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)));

Row ledgerRow(const QString& createdAt, const QString& type, double amount,
              std::optional<QString> notes) {
    // Absent notes go in as a null QVariant, not as an empty string, so the cases cover both;
    // either one must print as a blank column.
    return Row{{"created_at", createdAt},
               {"type", type},
               {"amount", amount},
               {"notes", notes ? QVariant(*notes) : QVariant()}};
}

Customer customer(const QString& name, std::optional<QString> phone) {
    Customer c(name, kPrinted);
    c.phone = phone;
    return c;
}

// The ten heading lines of a statement.
QStringList heading(const QString& name, const QString& phone, const QString& outstanding) {
    return {kEq,
            "           CUSTOMER LEDGER STATEMENT            ",
            kEq,
            "Customer: " + name,
            "Phone: " + phone,
            "Date: 2025-03-14 09:30:05",
            "Outstanding Balance: " + outstanding + " AED",
            kHy,
            "Date        Type    Ref/Notes      Amt      Bal ",
            kHy};
}

// Does the work of doc for a list put together at run time, which an initializer_list parameter
// can't take.
QString docOf(QStringList lines) {
    QString s;
    for (const QString& l : lines) s += l + u'\n';
    return s;
}

}  // namespace

TEST(StatementText, LaysOutEachLedgerCharacterForCharacter) {
    const struct {
        const char* name;
        std::optional<QString> phone;
        Rows ledger;
        // Rows show month and day, and both payment and refund appear as PAY. Notes are cut to 12
        // characters, so "Cash paid now" loses its last letter. Amounts are rounded for display
        // alone: after a sale of 12.5 the balance reads 13, and a refund of 0.5 then gives 12.5 -
        // 0.5 = 12.
        QStringList rows;
        // Printed with two decimals, unlike the whole numbers in the rows.
        QString outstanding;
    } cases[] = {
        {"no rows, no phone", std::nullopt, {}, {}, "0.00"},
        {"notes of 12 and 13 characters, absent notes",
         QString("050 123 4567"),
         {ledgerRow("2025-03-01T10:00:00.000", "sale", 100, QString("Order #12345")),
          ledgerRow("2025-03-02T11:00:00.000", "payment", 40, QString("Cash paid now")),
          ledgerRow("2025-03-03T12:00:00.000", "sale", 5, std::nullopt)},
         {"03-01   SALE    Order #12345     100    100",
          "03-02   PAY     Cash paid no      40     60",
          "03-03   SALE                       5     65"},
         "65.00"},
        {"an amount of 123456 pushes the balance right, nothing cut",
         QString("1"),
         {ledgerRow("2025-12-31T23:59:59.000", "sale", 123456, QString("big"))},
         {"12-31   SALE    big            123456  123456"},
         "123456.00"},
        {"overpaying turns the balance negative",
         QString("1"),
         {ledgerRow("2025-01-05T09:00:00.000", "sale", 100, QString("Order #1")),
          ledgerRow("2025-01-06T09:00:00.000", "payment", 250, QString("Installment"))},
         {"01-05   SALE    Order #1         100    100",
          "01-06   PAY     Installment      250   -150"},
         "-150.00"},
        {"halves round away from zero",
         QString("1"),
         {ledgerRow("2025-02-01T08:00:00.000", "sale", 12.5, QString("")),
          ledgerRow("2025-02-02T08:00:00.000", "refund", 0.5, QString("x"))},
         {"02-01   SALE                      13     13",
          "02-02   PAY     x                  1     12"},
         "12.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double balance = statement_text::ledgerBalance(c.ledger);
        // A customer without a phone number gets N/A in the heading.
        QStringList lines = heading("Fatima Noor", c.phone.value_or("N/A"), c.outstanding) + c.rows;
        lines << kEq;
        EXPECT_TRUE(sameText(statement_text::generateStatementText(customer("Fatima Noor", c.phone),
                                                                   c.ledger, balance, kPrinted),
                             docOf(lines)));
    }
}

TEST(StatementText, RunningBalanceIsKeptInCents) {
    // 0.1 + 0.2 - 0.3 is not 0 in doubles; the ledger of a settled customer must read 0.
    const Rows ledger = {ledgerRow("2025-01-01T00:00:00", "sale", 0.1, {}),
                         ledgerRow("2025-01-01T00:00:01", "sale", 0.2, {}),
                         ledgerRow("2025-01-01T00:00:02", "payment", 0.3, {})};
    // Exact comparison is intended: plain addition would give 0.30000000000000004 as the second
    // balance, which is not equal to 0.3, so each step has to be brought back to cents.
    EXPECT_EQ(statement_text::runningBalances(ledger), (QList<double>{0.1, 0.3, 0.0}));
    // -0.0 compares equal to 0.0, so the line above can't notice a negative zero; the sign needs
    // its own check.
    EXPECT_FALSE(std::signbit(statement_text::ledgerBalance(ledger)));
    EXPECT_EQ(statement_text::ledgerBalance({}), 0.0);
}
