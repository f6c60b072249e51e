// Parties and money accounts: customers, suppliers, the accounts with their postings,
// transfers, supplier payments and credit customers' instalments.
#include "database_helper.h"
#include "finite_amounts.h"
#include "models/record_fields.h"
#include "postings.h"
#include "schema.h"

namespace {

// Reads and writes customers, suppliers, accounts and the payments that move money between them,
// through the store that database() returns. Plain reads and one-row writes go straight to it,
// while operations with several steps run inside one transaction, so a throw part way keeps none
// of their rows. Payments check the amount, take one time stamp, insert their own row and then
// post the movement to the account with that row's id. A transfer has no row of its own and
// consists of two postings.
const QString kCustomers = QStringLiteral("customers");
const QString kSuppliers = QStringLiteral("suppliers");
const QString kAccounts = QStringLiteral("accounts");
const QString kPostings = QStringLiteral("account_transactions");
const QString kSupplierPayments = QStringLiteral("supplier_payments");
const QString kLedger = QStringLiteral("customer_ledger");

const QString kById = QStringLiteral("id = ?");

// Rows written in one transaction share their time stamp; the id keeps them in writing order.
const QString kNewestFirst = QStringLiteral("created_at DESC, id DESC");
// The exact reverse of kNewestFirst, with the id again deciding between equal time stamps.
const QString kOldestFirst = QStringLiteral("created_at ASC, id ASC");

// Returns the whole history, with no limit. The column name is joined into the SQL text and only
// the id is bound, so callers must pass a fixed column name, never user input.
Rows historyOf(Store& db, const QString& table, const QString& column, qint64 id,
               const QString& order) {
    return db.query(table,
                    {.where = column + QStringLiteral(" = ?"), .args = {id}, .orderBy = order});
}

// A supplier is known by its name: a name another supplier holds (letter case and spacing
// aside) is refused naming that supplier, and a blank one is no name.
void requireFreeSupplierName(Store& tx, const QString& name, std::optional<qint64> except) {
    // Folds the name for comparison only: "  Al   Noor " and "al noor" both become "al noor". What
    // gets stored is the name as the caller gave it.
    const QString wanted = name.simplified().toCaseFolded();
    if (wanted.isEmpty()) throw AppError(QStringLiteral("Name is required / الاسم مطلوب"));
    // The folded comparison is done here, row by row, so the check reads every supplier. It reads
    // through the caller's transaction, the same one that then writes the name.
    for (const Row& r :
         tx.query(kSuppliers, {.columns = {QStringLiteral("id"), QStringLiteral("name")}})) {
        // On an update the supplier's own row is skipped, otherwise saving it under an unchanged
        // name would be refused. With nullopt, as on insert, every row is compared.
        if (except && fields::reqInt(r, u"id") == *except) continue;
        const QString held = fields::textOr(r, u"name", QString());
        if (held.simplified().toCaseFolded() == wanted) {
            // Both names go in through a single arg call, which replaces in one pass: a name that
            // itself contains "%2" stays as typed, where chained calls would expand it.
            throw AppError(
                QStringLiteral("The name \"%1\" already belongs to the supplier \"%2\" / "
                               "الاسم \"%1\" مستخدم للمورد \"%2\"")
                    .arg(name.trimmed(), held));
        }
    }
}

// Holds the contact columns only, so an update built from it leaves the supplier's balance as
// stored, even when the caller's Supplier object is out of date.
Row profileOf(const Supplier& supplier) {
    return Row{{QStringLiteral("name"), supplier.name},
               {QStringLiteral("phone"), fields::of(supplier.phone)},
               {QStringLiteral("email"), fields::of(supplier.email)},
               {QStringLiteral("address"), fields::of(supplier.address)}};
}

}  // namespace

QList<Customer> DatabaseHelper::getCustomers() {
    return fields::recordsOf<Customer>(
        database()->query(kCustomers, {.orderBy = QStringLiteral("name ASC")}));
}

qint64 DatabaseHelper::insertCustomer(const Customer& customer) {
    return database()->insert(kCustomers, customer.toMap());
}

int DatabaseHelper::updateCustomer(const Customer& customer) {
    return database()->update(kCustomers, customer.toMap(), kById, {fields::of(customer.id)});
}

// Writes just these two columns, so the caller needs no full Customer and cannot overwrite other
// fields with old values.
int DatabaseHelper::updateCustomerCreditTerms(qint64 customerId, double creditLimit,
                                              const QString& group) {
    return database()->update(kCustomers,
                              Row{{QStringLiteral("credit_limit"), creditLimit},
                                  {QStringLiteral("customer_group"), group}},
                              kById, {customerId});
}

// Derives each balance from the ledger: sales add, payments subtract, other types count as 0.
// Sales of 100 and 50 with a payment of 30 give 120. A customer without ledger rows is missing
// from the result, so callers must read absence as nothing owed.
QHash<qint64, double> DatabaseHelper::getCustomerOutstandingBalances() {
    const Rows rows = database()->rawQuery(
        QStringLiteral("SELECT customer_id, SUM(CASE WHEN type = ? THEN amount "
                       "WHEN type = ? THEN -amount ELSE 0 END) AS balance "
                       "FROM customer_ledger GROUP BY customer_id"),
        {QStringLiteral("sale"), QStringLiteral("payment")});
    QHash<qint64, double> balances;
    balances.reserve(rows.size());
    for (const Row& r : rows) {
        balances.insert(fields::reqInt(r, u"customer_id"), fields::realOr(r, u"balance", 0.0));
    }
    return balances;
}

QList<Supplier> DatabaseHelper::getSuppliers() {
    return fields::recordsOf<Supplier>(
        database()->query(kSuppliers, {.orderBy = QStringLiteral("name ASC")}));
}

// Does not check the name; insertSupplierChecked is the variant that refuses a blank or taken one.
qint64 DatabaseHelper::insertSupplier(const Supplier& supplier) {
    return database()->insert(kSuppliers, supplier.toMap());
}

int DatabaseHelper::updateSupplier(const Supplier& supplier) {
    return database()->update(kSuppliers, supplier.toMap(), kById, {fields::of(supplier.id)});
}

int DatabaseHelper::updateSupplierProfile(const Supplier& supplier) {
    return database()->update(kSuppliers, profileOf(supplier), kById, {fields::of(supplier.id)});
}

// The check throws before the insert is reached, so a refused name writes nothing.
qint64 DatabaseHelper::insertSupplierChecked(const Supplier& supplier) {
    return database()->transaction([&](Store& tx) {
        requireFreeSupplierName(tx, supplier.name, std::nullopt);
        return tx.insert(kSuppliers, supplier.toMap());
    });
}

int DatabaseHelper::updateSupplierProfileChecked(const Supplier& supplier) {
    return database()->transaction([&](Store& tx) {
        requireFreeSupplierName(tx, supplier.name, supplier.id);
        return tx.update(kSuppliers, profileOf(supplier), kById, {fields::of(supplier.id)});
    });
}

int DatabaseHelper::deleteSupplier(qint64 id) {
    // Its payments go with it; its purchases and expenses keep no supplier.
    return schema::removeWithReferences(*database(), kSuppliers, kById, {id});
}

// Sets no order, so callers must not rely on the sequence of the accounts.
QList<Account> DatabaseHelper::getAccounts() {
    return fields::recordsOf<Account>(database()->query(kAccounts));
}

Rows DatabaseHelper::getAccountTransactions(qint64 accountId) {
    return historyOf(*database(), kPostings, QStringLiteral("account_id"), accountId, kNewestFirst);
}

// Captures the two columns kNewestFirst sorts by. Pass the last row of one page to get the page
// that follows it.
PostingCursor PostingCursor::after(const Row& posting) {
    return {fields::reqText(posting, u"created_at"), fields::reqInt(posting, u"id")};
}

// Continues from a row instead of counting an offset, so postings added meanwhile do not shift
// later pages. With ids 7 and 6 at 10:00 and 5 at 09:00, the cursor of 7 leaves 6 and then 5.
// Without a cursor the newest page is returned.
Rows DatabaseHelper::getAccountTransactionsPage(qint64 accountId, int limit,
                                                const std::optional<PostingCursor>& after) {
    QueryOptions q{.where = QStringLiteral("account_id = ?"),
                   .args = {accountId},
                   .orderBy = kNewestFirst,
                   .limit = limit};
    if (after) {
        // "created_at <= ?" bounds the index range; the rest steps past rows of the same time.
        q.where += QStringLiteral(" AND created_at <= ? AND (created_at < ? OR id < ?)");
        // The order must match the placeholders: the account id is already first, then the time
        // twice, then the id.
        q.args << after->createdAt << after->createdAt << after->id;
    }
    return database()->query(kPostings, q);
}

// Writes the outgoing posting, then the incoming one, and returns the id of the outgoing. Neither
// carries a reference id; the note of each names the opposite account.
qint64 DatabaseHelper::transferFunds(qint64 fromAccountId, const QString& notes, qint64 toAccountId,
                                     double amount) {
    finite_amounts::require(amount, QStringLiteral("Amount"));
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) {
        const qint64 outId = postings::post(
            tx, fromAccountId, postings::kCashOut, amount, std::nullopt, QStringLiteral("transfer"),
            QStringLiteral("Transfer to account ID #%1: ").arg(toAccountId) + notes, now);
        postings::post(
            tx, toAccountId, postings::kCashIn, amount, std::nullopt, QStringLiteral("transfer"),
            QStringLiteral("Transfer from account ID #%1: ").arg(fromAccountId) + notes, now);
        return outId;
    });
}

qint64 DatabaseHelper::recordSupplierPayment(qint64 accountId, const QString& notes,
                                             const QString& paymentMethod, qint64 supplierId,
                                             double amount) {
    finite_amounts::require(amount, QStringLiteral("Amount"));
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) {
        // Inserted first because the posting below needs its id as reference.
        const qint64 paymentId =
            tx.insert(kSupplierPayments, Row{{QStringLiteral("supplier_id"), supplierId},
                                             {QStringLiteral("amount"), amount},
                                             {QStringLiteral("payment_method"), paymentMethod},
                                             {QStringLiteral("account_id"), accountId},
                                             {QStringLiteral("notes"), notes},
                                             {QStringLiteral("created_at"), now.toIso()}});
        // A payment to nobody would take the money and lower no balance.
        if (tx.rawUpdate(QStringLiteral("UPDATE suppliers SET balance = balance - ? WHERE id = ?"),
                         {amount, supplierId}) == 0) {
            // Leaving by a throw also undoes the payment row inserted above.
            throw AppError(QStringLiteral("Supplier #%1 not found").arg(supplierId));
        }
        postings::post(tx, accountId, postings::kCashOut, amount, paymentId,
                       QStringLiteral("supplier_payment"),
                       QStringLiteral("Payment to Supplier. Notes: ") + notes, now);
        return paymentId;
    });
}

Rows DatabaseHelper::getSupplierPayments(qint64 supplierId) {
    return historyOf(*database(), kSupplierPayments, QStringLiteral("supplier_id"), supplierId,
                     kNewestFirst);
}

Rows DatabaseHelper::getCustomerLedger(qint64 customerId) {
    return historyOf(*database(), kLedger, QStringLiteral("customer_id"), customerId, kOldestFirst);
}

// Changes no stored customer balance: the new ledger row alone lowers what
// getCustomerOutstandingBalances computes.
qint64 DatabaseHelper::recordLedgerPayment(qint64 accountId, qint64 customerId,
                                           const QString& notes, double amount) {
    finite_amounts::require(amount, QStringLiteral("Amount"));
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) {
        // The amount is stored as given, without a minus; the type "payment" makes the balance
        // query subtract it. Any other spelling would count as 0 there.
        const qint64 ledgerId =
            tx.insert(kLedger, Row{{QStringLiteral("customer_id"), customerId},
                                   {QStringLiteral("type"), QStringLiteral("payment")},
                                   {QStringLiteral("amount"), amount},
                                   {QStringLiteral("notes"), notes},
                                   {QStringLiteral("created_at"), now.toIso()}});
        postings::post(tx, accountId, postings::kCashIn, amount, ledgerId,
                       QStringLiteral("ledger_payment"), QStringLiteral("Ledger Payment: ") + notes,
                       now);
        return ledgerId;
    });
}
