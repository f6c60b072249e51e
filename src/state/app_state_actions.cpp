// The write actions of the catalogue, pricing rules, parties, purchases, expenses, wastage,
// accounts and customer credit; and the numbering of new item barcodes.
#include <QDebug>
#include <QSet>
#include <limits>
#include <type_traits>

#include "app_state.h"
#include "app_state_detail.h"
#include "services/catalogue_import.h"
#include "services/xlsx/xlsx_writer.h"

namespace {

using app_state_detail::writeThenReload;

// A barcode read as a whole number: surrounding white space, one leading sign, then decimal
// digits or "0x" and hexadecimal digits, within the signed 64-bit range.
std::optional<qint64> barcodeNumber(const QString& text) {
    // Trimming first makes a code stored with stray blanks count as the same number as one without
    // them.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    // One sign at most is taken: "-5" gives -5, while in "+-5" the second sign reaches the digit
    // loop and the whole text is refused.
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    int base = 10;
    // The prefix counts only when at least one character follows it, so a bare "0x" stays decimal
    // and fails at the x. The x must be lower case, but the digits after it may be of either case:
    // "0x1f" and "0x1F" both give 31.
    if (t.size() - i > 2 && t[i] == u'0' && t[i + 1] == u'x') {
        base = 16;
        i += 2;
    }
    // Empty text or a lone sign is not a number; without this test the loop would not run and the
    // result would be 0.
    if (i >= t.size()) return std::nullopt;
    // The magnitude may reach 2^63 for the most negative value.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return std::nullopt;
        }
        // Tested before the multiplication, because the product itself could wrap. The new value
        // stays within limit exactly when the old one is at most (limit - digit) / base, rounded
        // down. For 9223372036854775807 the last digit 7 gives the bound 922337203685477580, which
        // the value equals, so it passes; a last digit 8 lowers the bound to 922337203685477579
        // and the number is refused.
        if (value > (limit - quint64(digit)) / quint64(base)) return std::nullopt;
        value = value * quint64(base) + quint64(digit);
    }
    if (!negative) return qint64(value);
    // Reached only for negative numbers. A magnitude of 2^63 has no positive qint64 counterpart,
    // so it is answered directly; converting it and then negating would overflow.
    if (value == quint64(std::numeric_limits<qint64>::max()) + 1) {
        return std::numeric_limits<qint64>::min();
    }
    return -qint64(value);
}

// One above the highest numeric item barcode (at least 100001), stepping over the numbers
// that packings hold: the scanner looks items up first, so an item given a packing's number
// would hide that packing, and a second packing numbered in a row would collide.
QString nextBarcode(const QList<Item>& items, const QList<ProductPacking>& packings) {
    // Item codes at or below this floor, such as 42 or a negative number, leave it unchanged,
    // which is why the first number given out is 100001.
    qint64 highest = 100000;
    for (const Item& item : items) {
        if (!item.barcode || item.barcode->isEmpty()) continue;
        // Codes that are not numbers, such as "AB-12", are passed over rather than treated as
        // errors. Hexadecimal ones count by value: "0x186A5" is 100005.
        const std::optional<qint64> n = barcodeNumber(*item.barcode);
        if (n && *n > highest) highest = *n;
    }
    // Packing codes never raise the highest number; they only block single values. They are
    // compared as numbers, so a packing stored as "0100006" blocks 100006 too.
    QSet<qint64> held;
    for (const ProductPacking& p : packings) {
        if (const std::optional<qint64> n = barcodeNumber(p.barcode)) held.insert(*n);
    }
    // With items 100005 and "AB-12" and packings 100006 and 100007, next starts at 100005, steps
    // over both packings and ends at 100008. Gaps below the highest item number are not filled.
    qint64 next = highest;
    do {
        // Checked before each increment, since signed overflow is undefined behaviour. One item
        // that carries the largest 64-bit number is enough to end the numbering.
        if (next == std::numeric_limits<qint64>::max()) {
            // A wrapped number would collide with codes already given out.
            throw AppError(QStringLiteral("No barcode number is left above %1").arg(highest));
        }
        ++next;
    } while (held.contains(next));
    return QString::number(next);
}

// Reads both lists afresh on each call. The number is not reserved, so an insert that uses it
// belongs in the same store worker job.
QString nextBarcode(DatabaseHelper& db) {
    return nextBarcode(db.getItems(), db.getItemPackings());
}

}  // namespace

// ---- Catalogue ----------------------------------------------------------------------------

QFuture<void> AppState::addMenuItem(const Item& item) {
    // Checked before anything is queued. The refusal comes back as a failed future instead of a
    // thrown exception, so a caller handles it where it handles failures of the write.
    if (const std::optional<QString> refusal = newItemRefusal(item)) {
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(AppError(*refusal)));
    }
    return writeThenReload(this, [given = item] {
        DatabaseHelper& db = DatabaseHelper::instance();
        // A capture is const inside a lambda that is not mutable, so the barcode is filled in on a
        // local copy.
        Item item = given;
        // Numbered on the store worker right before the insert, so two adds in a row do not
        // both take the same number.
        if (!item.barcode || item.barcode->trimmed().isEmpty()) item.barcode = nextBarcode(db);
        db.insertItemChecked(item);
    });
}

QFuture<void> AppState::editMenuItemColumns(qint64 id, const Row& columns) {
    // The id and the columns are captured by value because the job may run after this method has
    // returned and the caller's Row is gone. The other writes here copy their arguments for the
    // same reason.
    return writeThenReload(
        this, [id, columns] { DatabaseHelper::instance().updateItemColumns(id, columns); });
}

QFuture<void> AppState::editMenuCategoryColumns(qint64 id, const Row& columns) {
    return writeThenReload(
        this, [id, columns] { DatabaseHelper::instance().updateCategoryColumns(id, columns); });
}

QFuture<void> AppState::editMenuAddonColumns(qint64 id, const Row& columns) {
    return writeThenReload(
        this, [id, columns] { DatabaseHelper::instance().updateAddonColumns(id, columns); });
}

QFuture<void> AppState::editMenuItem(const Item& item) {
    // Hands over the whole item, where editMenuItemColumns hands over just the columns it was
    // given. A caller that holds only part of an item should use the column form.
    return writeThenReload(this, [item] { DatabaseHelper::instance().updateItem(item); });
}

QFuture<void> AppState::deleteMenuItem(qint64 id) {
    return writeThenReload(this, [id] { DatabaseHelper::instance().deleteItem(id); });
}

QFuture<void> AppState::addMenuCategory(const Category& category) {
    return writeThenReload(
        this, [category] { DatabaseHelper::instance().insertCategoryChecked(category); });
}

QFuture<void> AppState::editMenuCategory(const Category& category) {
    return writeThenReload(this, [category] {
        // Goes through the column update with the full map of the category. A category without an
        // id is passed as id 0, which avoids reading an empty optional.
        DatabaseHelper::instance().updateCategoryColumns(category.id.value_or(0), category.toMap());
    });
}

QFuture<void> AppState::deleteMenuCategory(qint64 id) {
    return writeThenReload(this, [id] { DatabaseHelper::instance().deleteCategoryWithRules(id); });
}

QFuture<void> AppState::addMenuAddon(const Addon& addon) {
    return writeThenReload(this, [addon] { DatabaseHelper::instance().insertAddon(addon); });
}

QFuture<void> AppState::editMenuAddon(const Addon& addon) {
    return writeThenReload(this, [addon] { DatabaseHelper::instance().updateAddon(addon); });
}

QFuture<void> AppState::deleteMenuAddon(qint64 id) {
    return writeThenReload(this, [id] { DatabaseHelper::instance().deleteAddon(id); });
}

QFuture<void> AppState::addProductPacking(const ProductPacking& packing) {
    return writeThenReload(this, [given = packing] {
        DatabaseHelper& db = DatabaseHelper::instance();
        // Same pattern as in addMenuItem: the capture is const, so the number goes into a copy.
        ProductPacking packing = given;
        // Numbered right before the insert, like a new item.
        if (packing.barcode.trimmed().isEmpty()) packing.barcode = nextBarcode(db);
        // Must follow the numbering in the same job. The next packing then finds this code among
        // the held ones: with 100005 as the highest item, the first packing gets 100006 and the
        // second 100007.
        db.insertItemPackingChecked(packing);
    });
}

QFuture<void> AppState::deleteProductPacking(qint64 id) {
    return writeThenReload(this, [id] { DatabaseHelper::instance().deleteItemPacking(id); });
}

QFuture<QString> AppState::generateNextBarcode() {
    // Only a preview: nothing is stored, so two calls with no insert between them return the same
    // number. It reads without changing anything and therefore starts no reload.
    return onStoreWorker([] { return nextBarcode(DatabaseHelper::instance()); });
}

// ---- Pricing rules --------------------------------------------------------------------------
// The NoNotify saves leave the reload to the pricing-rules screen, which starts it itself
// once its dialog has closed.

QFuture<void> AppState::addTieredPricingRule(const TieredPriceRule& rule) {
    // The rule is turned into a row here, before the job is queued, so the lambda carries only
    // plain column values.
    const Row row = rule.toMap();
    return writeThenReload(
        this, [row] { DBHelpersForPricingRules::instance().insertTieredPricingRule(row); });
}

QFuture<void> AppState::deleteTieredPricingRule(qint64 id) {
    return writeThenReload(
        this, [id] { DBHelpersForPricingRules::instance().deleteTieredPricingRule(id); });
}

QFuture<void> AppState::savePromoCampaignRuleNoNotify(const PromoCampaignRule& rule) {
    // The role is checked before the job is queued, against the user signed in at this moment. A
    // refused call returns a failed future and never reaches the store.
    if (!_mayChangePricingRules()) return _refusedPricingRuleWrite();
    const Row row = rule.toMap();
    // Since no reload follows, the lists held in this object stay as they were after the future
    // finishes, until the caller refreshes them.
    return onStoreWorker([row] { DBHelpersForPricingRules::instance().insertPromotion(row); });
}

QFuture<void> AppState::updatePromoCampaignRuleNoNotify(const PromoCampaignRule& rule) {
    if (!_mayChangePricingRules()) return _refusedPricingRuleWrite();
    const Row row = rule.toMap();
    return onStoreWorker([row] { DBHelpersForPricingRules::instance().updatePromotion(row); });
}

QFuture<void> AppState::deletePromoCampaignRule(qint64 id) {
    if (!_mayChangePricingRules()) return _refusedPricingRuleWrite();
    // Unlike the two saves above, the delete starts the reload itself, so its caller must not be
    // expected to do so.
    return writeThenReload(this,
                           [id] { DBHelpersForPricingRules::instance().deletePromotion(id); });
}

QFuture<void> AppState::saveCustomerGroupPricingRuleNoNotify(const CustomerGroupPriceRule& rule) {
    // The customer group rules follow the same pattern as the promotions: role check first, then a
    // save without a reload or a delete with one.
    if (!_mayChangePricingRules()) return _refusedPricingRuleWrite();
    const Row row = rule.toMap();
    return onStoreWorker(
        [row] { DBHelpersForPricingRules::instance().insertCustomerGroupPricingRule(row); });
}

QFuture<void> AppState::updateCustomerGroupPricingRuleNoNotify(const CustomerGroupPriceRule& rule) {
    if (!_mayChangePricingRules()) return _refusedPricingRuleWrite();
    const Row row = rule.toMap();
    return onStoreWorker(
        [row] { DBHelpersForPricingRules::instance().updateCustomerGroupPricingRule(row); });
}

QFuture<void> AppState::deleteCustomerGroupPricingRule(qint64 id) {
    if (!_mayChangePricingRules()) return _refusedPricingRuleWrite();
    return writeThenReload(
        this, [id] { DBHelpersForPricingRules::instance().deleteCustomerGroupPricingRule(id); });
}

// ---- Suppliers, purchases, expenses, wastage and accounts -----------------------------------

QFuture<qint64> AppState::addSupplier(const Supplier& supplier) {
    // The lambda has to return the insert's result, because that value is what the caller receives
    // through the future once the write is done.
    return writeThenReload(
        this, [supplier] { return DatabaseHelper::instance().insertSupplierChecked(supplier); });
}

QFuture<void> AppState::editSupplier(const Supplier& supplier) {
    return writeThenReload(
        this, [supplier] { DatabaseHelper::instance().updateSupplierProfileChecked(supplier); });
}

QFuture<void> AppState::deleteSupplier(qint64 id) {
    return writeThenReload(this, [id] { DatabaseHelper::instance().deleteSupplier(id); });
}

QFuture<void> AppState::makeSupplierPayment(qint64 accountId, const QString& notes,
                                            const QString& paymentMethod, qint64 supplierId,
                                            double amount) {
    // Does not use writeThenReload because the voucher needs the payment id and has to be started
    // between the write and the reload. If recording throws, the continuation is skipped, so
    // neither a voucher nor a reload follows. The [=] capture copies the strings behind the
    // reference parameters, so they outlive this call.
    return onStoreWorker([=] {
               return DatabaseHelper::instance().recordSupplierPayment(
                   accountId, notes, paymentMethod, supplierId, amount);
           })
        .then(this,
              [=, this](qint64 paymentId) {
                  // The voucher prints on its own; a printer problem does not undo the payment.
                  simulatePrintSupplierVoucher(supplierId, paymentId, paymentMethod, notes, amount);
                  // Returns a future from inside a continuation; unwrap() flattens the two, so the
                  // caller's future finishes only when the refresh has finished, not when it has
                  // started.
                  return refreshData();
              })
        .unwrap();
}

QFuture<void> AppState::recordMaterialPurchase(const Purchase& purchase, const Rows& lines) {
    return writeThenReload(this, [purchase, lines] {
        DatabaseHelper::instance().insertMaterialPurchase(purchase, lines);
    });
}

QFuture<void> AppState::editMaterialPurchase(const Purchase& purchase) {
    return writeThenReload(
        this, [purchase] { DatabaseHelper::instance().updateMaterialPurchase(purchase); });
}

QFuture<void> AppState::deleteMaterialPurchase(qint64 id) {
    return writeThenReload(this, [id] { DatabaseHelper::instance().deleteMaterialPurchase(id); });
}

QFuture<void> AppState::addExpense(const Expense& expense) {
    return writeThenReload(this, [expense] { DatabaseHelper::instance().insertExpense(expense); });
}

QFuture<void> AppState::editExpense(const Expense& expense) {
    return writeThenReload(this, [expense] { DatabaseHelper::instance().updateExpense(expense); });
}

QFuture<void> AppState::deleteExpense(qint64 id) {
    return writeThenReload(this, [id] { DatabaseHelper::instance().deleteExpense(id); });
}

QFuture<void> AppState::quickAddExpense(qint64 accountId, qint64 categoryId, const QString& notes,
                                        const QString& paymentMethod,
                                        std::optional<qint64> supplierId, double amount,
                                        double amountPaid, const QString& title) {
    // The expense is dated when this method is called, not when the worker gets to the insert.
    Expense expense(categoryId, title, amount, paymentMethod, accountId, DateTime::now());
    expense.supplier_id = supplierId;
    expense.amount_paid = amountPaid;
    // Never negative: 100 with 30 paid leaves 70 due, and 100 with 120 paid leaves 0, while
    // amount_paid still keeps the 120.
    expense.due_amount = std::max(0.0, amount - amountPaid);
    expense.notes = notes;
    return writeThenReload(this, [expense] { DatabaseHelper::instance().insertExpense(expense); });
}

QFuture<void> AppState::logWastage(const WastageLog& log) {
    return writeThenReload(this, [log] { DatabaseHelper::instance().insertWastageLog(log); });
}

QFuture<void> AppState::logWastageChecked(const WastageLog& log) {
    return writeThenReload(this,
                           [log] { DatabaseHelper::instance().insertWastageLogChecked(log); });
}

QFuture<void> AppState::transferFunds(qint64 fromAccountId, const QString& notes,
                                      qint64 toAccountId, double amount) {
    return writeThenReload(this, [=] {
        // The two account ids have the same type, with the notes between them, so swapping them
        // would compile and send the money the other way.
        DatabaseHelper::instance().transferFunds(fromAccountId, notes, toAccountId, amount);
    });
}

// ---- Customer credit ------------------------------------------------------------------------

QFuture<void> AppState::makeLedgerPayment(qint64 customerId, qint64 accountId, const QString& notes,
                                          double amount) {
    return writeThenReload(this, [=] {
        // The helper takes the account before the customer, the reverse of this method's own
        // parameters. Both are qint64, so the compiler would not notice a mix-up.
        DatabaseHelper::instance().recordLedgerPayment(accountId, customerId, notes, amount);
    });
}

QFuture<void> AppState::updateCustomerLoyaltyPoints(const Customer& customer) {
    // The whole customer goes to updateCustomer, not just the points, so the other fields of the
    // argument should be current as well.
    return writeThenReload(this,
                           [customer] { DatabaseHelper::instance().updateCustomer(customer); });
}

QFuture<void> AppState::updateCustomerCreditTerms(qint64 customerId, double creditLimit,
                                                  const QString& group) {
    return writeThenReload(this, [=] {
        DatabaseHelper::instance().updateCustomerCreditTerms(customerId, creditLimit, group);
    });
}

QFuture<QHash<qint64, double>> AppState::getCustomerOutstandingBalances() {
    return onStoreWorker(
        [] { return DatabaseHelper::instance().getCustomerOutstandingBalances(); });
}

QFuture<CatalogueMatches> AppState::searchCatalogue(const QString& text, int limit,
                                                    bool withPackings) {
    // A read, so it goes straight to the store worker without a reload; the same holds for the
    // other lookups in this section.
    return onStoreWorker(
        [=] { return DatabaseHelper::instance().searchCatalogue(text, limit, withPackings); });
}

QFuture<Rows> AppState::getCustomerLedgerStatement(qint64 customerId) {
    return onStoreWorker(
        [customerId] { return DatabaseHelper::instance().getCustomerLedger(customerId); });
}

QFuture<double> AppState::getCustomerOutstandingBalance(qint64 customerId) {
    return onStoreWorker([customerId] {
        try {
            double balance = 0.0;
            // Sales add and payments subtract, while rows of another type are ignored. Sales of
            // 120 and 30 with a payment of 50 give 100; a negative result means more was paid than
            // bought.
            for (const Row& r : DatabaseHelper::instance().getCustomerLedger(customerId)) {
                const QString type = r.value(u"type").toString();
                if (type == u"sale") {
                    balance += r.value(u"amount").toDouble();
                } else if (type == u"payment") {
                    balance -= r.value(u"amount").toDouble();
                }
            }
            return balance;
        } catch (const std::exception& e) {
            // A failed read is logged and answered with 0.0 instead of a failed future, so the
            // caller sees the same value as for a settled account.
            qWarning().noquote() << "Error getting outstanding balance: " +
                                        QString::fromUtf8(e.what());
            return 0.0;
        }
    });
}

QFuture<int> AppState::importMenuExcel(const QByteArray& bytes, bool clearFirst) {
    // Uses the dbHelper member, hence the captured this: the object must outlive the job. Copying
    // the QByteArray is cheap, as the copies share their data.
    return writeThenReload(
        this, [this, bytes, clearFirst] { return dbHelper.importCatalogue(bytes, clearFirst); });
}

QFuture<QByteArray> AppState::getSampleMenuExcel() const {
    // Passes the function itself, uncalled, and captures nothing of this object, so the work does
    // not depend on its state.
    return encodeXlsxInBackground(&writeSampleMenu);
}
