#pragma once

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "models/app_error.h"
#include "models/models.h"
#include "services/reports/report_data.h"
#include "store/store.h"

class SqliteStore;

// A packing found by the store search of the pickers, with the name of its item.
struct PackingMatch {
    ProductPacking packing;
    QString itemName;

    bool operator==(const PackingMatch&) const = default;
};

// The rows that the schema deletes with an item.
struct ItemDependents {
    int packings = 0;
    int tiers = 0;
    int promotions = 0;
    int purchaseLines = 0;
    int wastageEntries = 0;

    bool operator==(const ItemDependents&) const = default;
};

// What the store search of the pickers found: items first, then packings.
struct CatalogueMatches {
    QList<Item> items;
    QList<PackingMatch> packings;
};

// Where and as whom SQL Server mode connects, resolved from the provider file's "sql_server"
// section and its connection string.
struct SqlServerSettings {
    QString host = QStringLiteral("localhost");
    int port = 1433;
    QString user = QStringLiteral("sa");
    QString password;
    QString database = QStringLiteral("velka_pos");
    // An instance named in the host text ("host\INSTANCE"). Names are never looked up: the
    // connection goes to the port, which the text must then give ("host\INSTANCE,port").
    QString instance;
    bool portGiven = false;  // the port came from the host text or the "port" key
    bool trustServerCertificate = false;

    bool operator==(const SqlServerSettings&) const = default;
};

// A backup file as its restore would bring it back (DatabaseHelper::describeBackupFile).
struct BackupFileInfo {
    QString fileName;
    // When it was taken: the time in a backup's name, else when the file was last written.
    QDateTime takenAt;
    bool takenAtFromName = false;
    // Sales of the store in use made after takenAt: what the restore would lose.
    qint64 laterSales = 0;
};

// Where a page of an account's postings ended: the next page starts after this posting.
struct PostingCursor {
    QString createdAt;
    qint64 id = 0;

    // The cursor after `posting`, a row of the previous page (its last one).
    static PostingCursor after(const Row& posting);
};

// The one object through which the system reaches its data. Every operation first takes
// the open store from database() and speaks to it; the business operations that change
// stock or money run in one transaction each.
//
// Operations are synchronous and may be called from any thread; the store serialises them.
// Work of more than a few statements should not run on the UI thread (see AppState).
class DatabaseHelper {
public:
    static DatabaseHelper& instance();

    // ---- Store selection and opening --------------------------------------------------
    // Reads the provider file (writing the defaults when it is missing). Never fails: any
    // problem selects the local SQLite store and is logged.
    static void loadDbConfig();
    // Writes `config` as the provider file (compact JSON, secrets protected). Used by the
    // settings screen when a provider is chosen.
    static void writeDbConfig(const nlohmann::ordered_json& config);
    // The default content of the provider file.
    static nlohmann::ordered_json defaultDbConfig();
    // The open store, opening it on first use; overlapping first calls share one open. A
    // helper made by over() answers its own store.
    std::shared_ptr<Store> database();
    // A helper whose operations all speak to `store` instead of the store the provider file
    // names: the migration reads the store it wrote back through the application's own reads.
    static std::unique_ptr<DatabaseHelper> over(std::shared_ptr<Store> store);
    // Closes what is open; the next database() opens the store that the config names.
    static void closeAndReset();

    static bool useSqlServer();
    // The pieces of a connection string: split at ";", a piece without "=" skipped, the key
    // (before the first "=") trimmed and lower-cased, the value (after it) trimmed. A later
    // piece replaces an earlier one of the same key, which keeps its first place.
    static QList<std::pair<QString, QString>> _parseConnectionString(const QString& text);
    // The settings SQL Server mode connects with: the connection string's keys take
    // precedence over the section's members. Fails with "SQL Server configuration is
    // missing!" when the config has no "sql_server" object.
    static SqlServerSettings _sqlServerSettings(const nlohmann::ordered_json& config);
    // Time-outs of the SQL Server connection (tests only; zero keeps the client's defaults).
    static void setSqlServerTimeoutsForTesting(std::chrono::milliseconds connect,
                                               std::chrono::milliseconds query);
    // Moves to the store that `config` (a whole provider file) names: the store is opened and
    // must answer a read of its configuration table before `config` is written as the provider
    // file. Any failure is thrown and leaves the provider file and the store as they were (the
    // store in use is opened again on its next use). A local store that does not exist yet is
    // not created here: the start-up that follows makes it and runs the first-run set-up.
    static void switchStore(const nlohmann::ordered_json& config);
    static std::optional<nlohmann::ordered_json> dbConfig();
    // Forgets the provider state (tests only).
    static void resetForTesting();

    // ---- Protected PINs ----------------------------------------------------------------
    static QString protectPin(const QString& pin);
    // The super administrator PIN of a new configuration row (the seed's and the
    // migration's); stored through protectPin like every PIN.
    static QString defaultSuperAdminPin();
    static bool pinMatches(const QString& entered, const QString& stored);

    // ---- Backup, restore and factory reset ---------------------------------------------
    std::optional<QString> backupDatabase(bool force = false);
    static bool isWritable(const QString& folder);
    bool restoreDatabase(const QString& path);
    // restoreDatabase that says why: a refused file or a failed swap throws AppError with the
    // reason (logged as restoreDatabase logs it). The store replaced is kept as a backup in
    // the backup folder; the result is that backup's path (none when there was no store).
    std::optional<QString> restoreDatabaseFrom(const QString& path);
    BackupFileInfo describeBackupFile(const QString& path);
    // Takes a backup of the local store first (SQL Server mode has none) and throws, with
    // nothing reset, when it fails; then empties the business tables in one transaction. The
    // result is the backup's path.
    std::optional<QString> factoryResetTransactions();

    // ---- Users, configuration, shifts and day closing ---------------------------------
    AppConfig getAppConfig();
    int updateAppConfig(const AppConfig& config);
    QList<User> getAllUsers();
    qint64 insertUser(const User& user);
    int updateUser(const User& user);
    int deleteUser(qint64 id);
    std::optional<User> verifyUserPin(const QString& pin);
    std::optional<User> verifyUserPinAndId(qint64 userId, const QString& pin);
    std::optional<Shift> getActiveShift();
    QList<Shift> getShiftsHistory();
    qint64 insertShift(const Shift& shift);
    int updateShift(const Shift& shift);
    // Closes the shift `id` only while it is still "Open" in the store (a second close, or one
    // after the close of day, changes nothing); answers the rows changed.
    int closeOpenShift(qint64 id, const DateTime& end, double endingCash,
                       const QString& notes = {});
    // The shift's figures from the store, in one statement: completed sales stamped strictly
    // after its start ("Cash" totals and the cash part of "Split" as cash, "Card" totals and
    // the card part of "Split" as card; other methods neither) and the amounts paid of the
    // expenses stamped after it.
    ShiftMetrics getShiftMetrics(const Shift& shift);
    // The close of day, in one transaction: the closing, every open shift closed, and the
    // cash drawer (the first default account) emptied by postings: the count's shortfall
    // ("Cash-Out") or surplus ("Cash-In") first, then the counted cash handed over ("Cash-Out"
    // of actual_cash), both "eod_reset" postings of the closing. The stored closing's
    // expected_cash is the drawer's balance then, its difference counted less that, in cents.
    // Without a default account the closing is stored as given and no balance changes.
    DailyClosing storeDailyClosing(const DailyClosing& closing);
    qint64 insertDailyClosing(const DailyClosing& closing);  // storeDailyClosing's id
    std::optional<DailyClosing> getDailyClosingForDate(const QString& date);

    // ---- Catalogue and wastage ---------------------------------------------------------
    QList<Item> getItems();
    Rows getItemsMaps(int limit, int offset);
    // Both searches look for `text` up to its first NUL and at most kSearchTextLimit
    // characters of it (see boundedSearchText).
    Rows searchItemsMaps(const QString& text, std::optional<qint64> categoryId);
    // Makes the index behind searchItemsMaps now, when the next search would have to (the
    // first search of a start reads the whole catalogue to make it).
    void prepareCatalogueSearch();
    QMap<qint64, double> getCategorySalesStats();
    QList<Category> getCategories();
    QList<Addon> getAddons();
    QList<ProductPacking> getItemPackings();
    qint64 insertItem(const Item& item);
    int updateItem(const Item& item);
    int deleteItem(qint64 id);
    qint64 insertCategory(const Category& category);
    int updateCategory(const Category& category);
    int deleteCategory(qint64 id);
    qint64 insertAddon(const Addon& addon);
    int updateAddon(const Addon& addon);
    int deleteAddon(qint64 id);
    qint64 insertItemPacking(const ProductPacking& packing);
    int deleteItemPacking(qint64 id);
    // Empties the catalogue in one transaction (see _clearMenuData).
    void clearMenuData();
    // The catalogue import of a workbook's bytes, in one transaction: the workbook is decoded
    // (on another thread, while the store is read) and checked whole before anything is
    // written; then the catalogue is emptied when asked and every row stored
    // (importCatalogueRows). Gives the rows imported. A workbook without a row to import
    // changes nothing; any failure leaves the store as it was.
    int importCatalogue(const QByteArray& workbook, bool clearFirst);
    // Deletes every item, category and add-on through `tx`; packings, quantity tiers,
    // promotions, purchase lines and wastage entries of the items go with them (the schema's
    // cascades), and so do customer-group rules limited to a category, which the schema would
    // otherwise widen to every category.
    static void _clearMenuData(Store& tx);
    qint64 insertWastageLog(const WastageLog& log);
    QList<WastageLog> getWastageLogs();

    // Checked writes of the catalogue screens. Each runs in one transaction and refuses with
    // an AppError whose message the screen shows: a barcode that another item or packing
    // holds (naming the holder), a record deleted meanwhile, a category still in use, a
    // wastage above the stock stored at that moment, a blank category name or one that
    // another category holds (compared trimmed and without case, naming the holder).
    qint64 insertItemChecked(const Item& item);
    qint64 insertCategoryChecked(const Category& category);
    // Why a new item cannot be made, or none: it needs a price above 0, wherever it is made
    // (the item editor, the till's quick-add, the purchase form's new item, the import).
    static std::optional<QString> newItemRefusal(const Item& item);
    // Writes only `columns` (names of `items`; "id" is never written).
    int updateItemColumns(qint64 id, const Row& columns);
    int updateCategoryColumns(qint64 id, const Row& columns);
    int updateAddonColumns(qint64 id, const Row& columns);
    qint64 insertItemPackingChecked(const ProductPacking& packing);
    // Deletes the category and, with it, the customer-group rules limited to it (the schema
    // would otherwise null their category, which means every category).
    void deleteCategoryWithRules(qint64 id);
    qint64 insertWastageLogChecked(const WastageLog& log);
    // What goes with an item when it is deleted (the schema's cascades).
    ItemDependents countItemDependents(qint64 id);
    // The items that belong to the category `id`.
    int countCategoryItems(qint64 id);
    // Indexed lookups of a scanned code over the whole store; an empty code finds nothing.
    std::optional<Item> findItemByBarcode(const QString& barcode);
    std::optional<ProductPacking> findPackingByBarcode(const QString& barcode);
    // The first item in storage order whose barcode or sku is one of `codes` (empty codes
    // never match); the lookup of weighing-scale labels.
    std::optional<Item> findItemByCode(const QStringList& codes);
    QList<Item> getItemsByIds(const QList<qint64>& ids);
    // The store search behind the pickers, over the whole catalogue rather than the loaded
    // pages: items of any availability whose name, SKU or barcode contains `text`, then (when
    // `withPackings`) packings whose name or barcode contains it or whose item's name or SKU
    // does. Matching ignores the case of Latin letters; "%" and "_" match only themselves.
    // An exact barcode or SKU comes first, the rest by name; at most `limit` of each kind. An
    // empty text lists the first `limit` by name.
    CatalogueMatches searchCatalogue(const QString& text, int limit, bool withPackings = true);
    // What a catalogue search looks for: the text before its first NUL (SQLite's LIKE and the
    // index's query syntax both end a text there, one silently, the other with an error), cut
    // to kSearchTextLimit characters. The index's work grows with the square of the text's
    // length and SQLite refuses LIKE patterns over 50,000 bytes; no name is searched for by
    // more than its first few dozen characters, so a longer text finds what its beginning does.
    static constexpr qsizetype kSearchTextLimit = 200;
    static QString boundedSearchText(const QString& text);

    // ---- Pricing rules -----------------------------------------------------------------
    Rows getTieredPricingRules();
    qint64 insertTieredPricingRule(const Row& rule);
    int deleteTieredPricingRule(qint64 id);
    Rows getCustomerGroupPricingRules();
    qint64 insertCustomerGroupPricingRule(const Row& rule);
    int updateCustomerGroupPricingRule(const Row& rule);
    int deleteCustomerGroupPricingRule(qint64 id);
    Rows getPromotions();
    qint64 insertPromotion(const Row& rule);
    int updatePromotion(const Row& rule);
    int deletePromotion(qint64 id);

    // ---- Sales -------------------------------------------------------------------------
    QList<Order> getOrders(const DateTime& start, const DateTime& end);
    std::optional<Order> getOrderById(qint64 id);
    qint64 insertOrder(const Order& order);
    void updateOrder(qint64 id, const Order& order);
    int updateOrderStatus(qint64 id, const std::optional<QString>& bankRef,
                          const QString& paymentMethod, double cardAmount, double cashAmount);
    int deleteOrder(qint64 id);
    std::optional<Row> getVoucher(const QString& code);
    qint64 insertVoucher(const QString& code, double amount);
    int useVoucher(const QString& code);
    // Turns `points` of the customer into a voucher of `amount`, in one transaction: the
    // points are taken only while the customer still holds them (else "Invalid points
    // amount!" and nothing changes), and the voucher is stored under a code from `drawCode`;
    // a code that is already stored is drawn again, a few times. Returns the stored code.
    QString redeemLoyaltyPoints(qint64 customerId, double points, double amount,
                                const std::function<QString()>& drawCode);
    // Every "Pending Delivery" order whatever its date, newest first, with lines and add-ons.
    QList<Order> getPendingDeliveryOrders();
    // A checkout in one transaction: the sale (insertOrder, or updateOrder of
    // `editedOrderId` with the order's voucher and promotion discount written too), the
    // loyalty points of its customer when `pointsPerAed` is given, and
    // the voucher it spends, refused when it is unknown or already used. An edited invoice
    // that was "Completed" stays "Completed"; `order.status` holds what was stored. A "Credit"
    // sale that would take its customer's outstanding balance (without the edited invoice's
    // own ledger rows) above the credit limit is refused: "Credit limit exceeded! Checkout
    // blocked." Returns the order id.
    qint64 storeCheckout(Order& order, std::optional<qint64> editedOrderId,
                         std::optional<double> pointsPerAed,
                         const std::optional<QString>& voucherCode);

    // ---- Purchases and expenses --------------------------------------------------------
    QList<Purchase> getPurchases(const DateTime& start, const DateTime& end);
    QList<Expense> getExpenses(const DateTime& start, const DateTime& end);
    qint64 insertMaterialPurchase(const Purchase& purchase, const Rows& lines);
    void updateMaterialPurchase(const Purchase& purchase);
    void deleteMaterialPurchase(qint64 id);
    qint64 insertExpense(const Expense& expense);
    void updateExpense(const Expense& expense);
    int deleteExpense(qint64 id);

    // ---- Accounts, payments and parties ------------------------------------------------
    QList<Customer> getCustomers();
    qint64 insertCustomer(const Customer& customer);
    int updateCustomer(const Customer& customer);
    // Writes the customer's credit limit and group only, so that points earned since the
    // record was read are kept. Answers the rows changed (0 for an unknown id).
    int updateCustomerCreditTerms(qint64 customerId, double creditLimit, const QString& group);
    // What every customer with ledger rows owes, in one grouped read: "sale" amounts less
    // "payment" amounts (other types ignored). Customers without rows are absent (they owe 0).
    QHash<qint64, double> getCustomerOutstandingBalances();
    QList<Supplier> getSuppliers();
    qint64 insertSupplier(const Supplier& supplier);
    int updateSupplier(const Supplier& supplier);
    // Writes name, phone, email and address only: the balance moves through purchases,
    // expenses and payments, never from a copy held by a screen. Answers the rows changed.
    int updateSupplierProfile(const Supplier& supplier);
    // The two writes of the supplier screens, each one transaction: a blank name, or a name
    // another supplier holds (letter case and spacing aside), is refused naming that supplier.
    qint64 insertSupplierChecked(const Supplier& supplier);
    int updateSupplierProfileChecked(const Supplier& supplier);
    int deleteSupplier(qint64 id);
    QList<Account> getAccounts();
    Rows getAccountTransactions(qint64 accountId);
    // One page of the account's postings, newest first (created_at, then id): the first
    // `limit` rows, or those following `after`. Postings written meanwhile do not shift it.
    Rows getAccountTransactionsPage(qint64 accountId, int limit,
                                    const std::optional<PostingCursor>& after = std::nullopt);
    qint64 transferFunds(qint64 fromAccountId, const QString& notes, qint64 toAccountId,
                         double amount);
    qint64 recordSupplierPayment(qint64 accountId, const QString& notes,
                                 const QString& paymentMethod, qint64 supplierId, double amount);
    Rows getSupplierPayments(qint64 supplierId);
    Rows getCustomerLedger(qint64 customerId);
    qint64 recordLedgerPayment(qint64 accountId, qint64 customerId, const QString& notes,
                               double amount);

    // ---- Reports: each tab's figures over a half-open period [from, to) ----------------
    // SQL aggregates where the figure is one; lean rows where the tab lists records. See
    // reports/report_data.h for what each counts.
    reports::SalesCollections getSalesCollections(const DateTime& from, const DateTime& to);
    reports::ItemWiseReport getItemWiseReport(const DateTime& from, const DateTime& to);
    // Completed orders of the period (of one customer when given), newest first.
    QList<reports::InvoiceRow> getCompletedInvoices(const DateTime& from, const DateTime& to,
                                                    std::optional<qint64> customerId);
    reports::CustomerLedgerReport getCustomerLedgerReport(qint64 customerId, const DateTime& from,
                                                          const DateTime& to);
    reports::InvoiceWiseReport getInvoiceWiseReport(const DateTime& from, const DateTime& to);
    reports::VatReport getVatReport(const DateTime& from, const DateTime& to);
    reports::ExpensesReport getExpensesReport(const DateTime& from, const DateTime& to);
    reports::InventoryReport getInventoryReport(const DateTime& from, const DateTime& to);
    reports::ProfitLossReport getProfitLossReport(const DateTime& from, const DateTime& to);
    // The position just before `asOf`: what was stored from `asOf` on is undone.
    reports::BalanceSheetData getBalanceSheet(const DateTime& asOf);
    reports::DiscountReport getDiscountReport(const DateTime& from, const DateTime& to);
    reports::ProductMovements getProductMovements(qint64 itemId, const DateTime& from,
                                                  const DateTime& to);
    reports::CustomerSummaryReport getCustomerSummaryReport(const DateTime& from,
                                                            const DateTime& to);
    reports::PurchaseReport getPurchaseReport(const DateTime& from, const DateTime& to);
    // Every calendar day from `first` to `last`, newest first; none when first > last.
    reports::DateWiseReport getDateWiseReport(const QDate& first, const QDate& last);
    // The first page of the tabs that list records: the whole figures, the newest `rows`
    // records only (complete when that is all of them). None where the summaries cannot give
    // the figures (then the full read serves at once).
    std::optional<reports::InvoiceWiseReport> getInvoiceWiseFirstPage(const DateTime& from,
                                                                      const DateTime& to, int rows);
    std::optional<reports::DiscountReport> getDiscountFirstPage(const DateTime& from,
                                                                const DateTime& to, int rows);
    std::optional<reports::VatReport> getVatFirstPage(const DateTime& from, const DateTime& to,
                                                      int rows);

    // ---- Report summaries (database_helper_summaries.cpp) ------------------------------
    // The totals per day, per sold item and day or month, and per order that the report
    // reads of whole days take instead of the lines (schema::summaryTables). Every write of
    // an order keeps them in its own transaction; a store whose summaries are absent or out
    // of date gets them rebuilt when it is opened.
    //
    // Rebuilds every summary from the stored orders in one transaction: for writes that go
    // around the order operations (a migration into the open store, a bulk copy).
    void rebuildReportSummaries();
    // Whether the open store's summaries can be read (made or checked at its open); while
    // not, the report reads take the lines and the writes leave the summaries alone.
    static bool reportSummariesReady();
    // Reads the reports from the lines even where summaries would serve (tests compare the
    // two).
    static void readReportsFromLinesForTesting(bool fromLines);

    // The store the report reads run on. Locally it is the open store, whose reads run on
    // read-only connections beside the writer; in SQL Server mode a connection of the
    // reports' own, with a longer time-out per query than the till's, so that a long read
    // neither waits for the till nor holds it up, and its time-out never closes the till's
    // connection.
    std::shared_ptr<Store> reportStore();
    static constexpr std::chrono::seconds kReportQueryTimeout{120};
    // The reports' query time-out in SQL Server mode (tests only; zero: kReportQueryTimeout).
    static void setReportQueryTimeoutForTesting(std::chrono::milliseconds timeout);

    // ---- Schema (run by the open) -------------------------------------------------------
    static void _createDB(Store& db);
    // The repair on every open; a failure is logged and does not fail the open.
    static void _onOpenDB(Store& db);
    // The same repair, failing on its first error (a restored file is proven with it).
    static void _repairDB(Store& db);
    // The first-run seed: the configuration row, sample users, books, catalogue and parties.
    static void _seedDatabase(Store& db);

    // ---- Schema of SQL Server mode (run on every new connection) ------------------------
    // Creates the tables the database lacks and adds the columns an older one lacks (one
    // transaction, nothing sent when nothing is missing); a new `accounts` or
    // `expense_categories` gets the seed's rows; then the configuration row with id 1.
    static void _createSqlServerDB(Store& db);
    // The tables and columns part of the above, without seed rows; answers the tables made.
    static QStringList _createSqlServerTables(Store& db);
    // Inserts the configuration row with id 1 when the table has no such row.
    static void _ensureSqlServerConfigRow(Store& db);
    // The CREATE TABLE statement of one table of the schema on SQL Server.
    static QString _sqlServerCreateStatement(const QString& table);
    // Creates the summary tables a SQL Server database lacks.
    static void _createSqlServerSummaryTables(Store& db);

    // ---- Report summaries on a transaction handle ----------------------------------------
    // Creates the tables when missing and rebuilds the summaries when they are absent or out
    // of date (another version, orders written around them); marks them ready, or not when
    // that fails (logged).
    static void _prepareReportSummaries(Store& db, bool sqlServer);
    static void _createSummaryTables(Store& db, bool sqlServer);
    // Rebuilds them inside a bulk write that went around the order operations (the factory
    // reset); nothing while they are not kept.
    static void _rebuildReportSummaries(Store& tx);
    // The new order `order`, stored as `id`, added to the summaries (its record holds what
    // was written).
    static void _summariesAddOrder(Store& tx, qint64 id, const Order& order);
    // The stored order `id` as the store holds it now, added to or taken out of the
    // summaries: around an edit, a settlement or a deletion.
    static void _summariesAddStored(Store& tx, qint64 id);
    static void _summariesRemoveStored(Store& tx, qint64 id);

    // Called at each step of a restore with the step's name ("staged", "saved", "swapped",
    // "reopened"); tests make a step fail or end the process there. Null: none.
    static void setRestoreStepHookForTesting(std::function<void(const char* step)> hook);

private:
    DatabaseHelper() = default;
    std::shared_ptr<Store> _store;  // set by over()
    std::shared_ptr<SqliteStore> _initDB();
    void _initSqlServer();

    static void _purgeAndReseed(Store& db);
    // Parts of the seed that SQL Server mode also writes into a new database.
    static Row _seedConfigRow();
    static void _seedAccounts(Store& db);
    static void _seedExpenseCategories(Store& db);
    static void _safeDelete(Store& db, const QString& table);
    // The orders a SELECT of `orders` rows gives, in its order, each with its lines and
    // their add-ons.
    static QList<Order> _ordersOf(Store& db, const QString& sql, const Args& args);
    // The purchases of `purchaseRows`, in that order, each with its lines (read in batches).
    static QList<Purchase> _purchasesWithLines(Store& db, const Rows& purchaseRows);
    // The writes of insertOrder and updateOrder on a transaction handle, so that the
    // checkout can run them inside its own transaction without reaching for the store again.
    static qint64 _insertOrder(Store& tx, const Order& order, const DateTime& now);
    static void _updateOrder(Store& tx, qint64 id, const Order& order, const DateTime& now);
};

// The operation groups named after their area; they are the shared instance itself.
using DBHelpersForPricingRules = DatabaseHelper;
using DBHelpersForFloorsAndShifts = DatabaseHelper;
