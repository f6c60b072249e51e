#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <type_traits>

#include "models/models.h"
#include "services/charged_cart.h"
#include "services/database_helper.h"
#include "services/installation_passwords.h"
#include "services/pricing_engine.h"
#include "services/printing/print_service.h"

// What parseScaleBarcode reads from a scanned text.
struct ScaleBarcodeResult {
    QString code;
    double quantity = 0.0;
    bool isScale = false;
};

// What a scanned code stands for in the whole store (AppState::lookupBarcode).
struct BarcodeMatch {
    // No item: the code matches nothing (the packing's item may be gone too).
    std::optional<Item> item;
    // Set when the code is a packing's barcode.
    std::optional<ProductPacking> packing;
    // The scale quantity of a weighing-scale label, else 1.
    double quantity = 1.0;
    bool isScale = false;
};

// The provider file as the store was chosen from it (AppState::readProviderSettings).
struct ProviderSnapshot {
    bool sqlServer = false;
    std::optional<nlohmann::ordered_json> config;
};

// What a confirmed checkout came to (AppState::checkoutCart).
// The cart's money as the sale will store it: its charged lines and order-level discounts
// (chargeCart) and the subtotal, VAT and total of their net amount.
struct CartFigures {
    ChargedCart charged;
    double subtotal = 0.0;
    double tax = 0.0;
    double total = 0.0;
};

struct CheckoutOutcome {
    qint64 invoiceNumber = 0;
    // Empty unless a step after storing the sale failed (preparing a print); the sale stays
    // stored then.
    QString laterFailure;
    // The reload of the cached lists that follows the sale: it ends once they are installed,
    // and fails (the sale stays stored) when they could not be read.
    QFuture<void> reloaded;
};

// The single application-wide observable state. Screens read its fields on the UI thread and
// call its actions; every change ends with changed() (the notification screens rebuild on).
//
// Threading: every field is read and written on the UI thread only. Store work runs on one
// worker thread (so actions reach the store in the order they were started) and continues on
// the UI thread; actions therefore return futures. Never block the UI thread on one of them:
// screens continue with onFinished (future_utils.h), which drops the result when the screen
// is gone; QFuture::then(widget, ...) asserts in Qt 6.4 when the widget dies first.
class AppState : public QObject {
    Q_OBJECT

public:
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    // ---- Fields (declaration order of the state) ---------------------------------------
    DatabaseHelper& dbHelper;
    std::optional<AppConfig> config;
    bool isInitialized = false;
    bool needsSignup = false;
    bool isQuickService = true;
    std::optional<User> currentUser;
    QList<Category> categories;
    QList<Item> items;
    QList<ProductPacking> itemPackings;
    QList<Addon> addons;
    QList<Supplier> suppliers;
    QList<Account> accounts;
    QList<Customer> customers;
    QList<Order> orders;
    QList<Expense> expenses;
    QList<Purchase> purchases;
    QList<User> users;
    QList<WastageLog> wastageLogs;
    std::optional<Shift> activeShift;
    QList<Shift> shiftsHistory;
    QList<TieredPriceRule> tieredPricingRules;
    QList<CustomerGroupPriceRule> customerGroupPricingRules;
    QList<PromoCampaignRule> promotions;
    bool isPreFetching = false;
    bool isSearching = false;
    QList<Item> searchResults;
    int visibleItemCount = 50;
    QList<OrderItem> cart;
    std::optional<Customer> selectedCustomer;
    std::optional<QString> tableNumber;
    QString orderType = QStringLiteral("Takeaway");
    double cartDiscount = 0.0;
    std::optional<QString> voucherCode;
    double voucherAmount = 0.0;
    std::optional<Order> editingOrder;
    int navigationIndex = 0;
    // Why the last init failed (the store could not be opened or read); none once an init
    // has succeeded. The window shows it instead of the screens that need the store.
    std::optional<QString> initError;
    // Bumped each time refreshData installs freshly read lists (not by catalogue pages), so
    // that a screen reading the store itself knows when the data it shows may have changed.
    quint64 reloadCount = 0;

    // Emits changed().
    void notifyListeners();
    // The configured language, "en" while no configuration is loaded.
    QString language() const { return config ? config->language : QStringLiteral("en"); }

    // ---- Lifecycle and cached lists ------------------------------------------------------
    // Never fails: problems are logged and the state is still marked initialised.
    QFuture<void> init();
    // Reloads every cached list off the UI thread and notifies; a failed read fails the
    // future and changes no list.
    QFuture<void> refreshData();
    QFuture<void> performSearch(const QString& query, std::optional<qint64> categoryId);
    void showMoreItems();
    // Changes with every reload of the catalogue; between two changes `items` only grows at
    // its end (the pre-fetch pages), so a screen may filter just the new rows.
    quint64 catalogueGeneration() const { return _catalogueGeneration; }

    // ---- Sign-in, configuration and day actions -----------------------------------------
    // Refuses a VAT percentage outside 0 to 100 before anything is stored. The two
    // installation passwords, when given, replace the installed defaults (left empty, those
    // stay); each must be fit to be one (config_rules::newPasswordProblem), and one the
    // installation has already set is refused (it changes only with the one in force).
    QFuture<void> completeSignup(const QString& shopName, const QString& address,
                                 const QString& phone, const QString& trn, double vatPercentage,
                                 bool vatInclusive, const QString& kotPrinterAddress,
                                 const QString& receiptPrinterAddress,
                                 const QString& barcodePrinterAddress, const QList<User>& newUsers,
                                 const QString& supervisorPassword = {},
                                 const QString& maintenancePassword = {});
    QFuture<bool> loginUser(qint64 userId, const QString& pin);
    void logout();
    // Takes every setting from `values` but id, super_admin_pin and language; a logo of
    // nullopt keeps the stored logo. The configuration in memory changes only once stored.
    // Refused, with nothing stored: a number out of its range (config_rules::rangeProblem); a
    // change of the tax, printer, label, loyalty or backup settings by anyone but a signed-in
    // "Super Admin" or "Manager"; a new shop address or phone (where one was stored) without
    // the supervisor password.
    QFuture<void> updateConfig(const AppConfig& values, const QString& supervisorPassword = {});
    QFuture<void> toggleLanguage();
    void setNavigationIndex(int index);
    QFuture<void> startShift(double startingCash);
    // Closes the open shift only while it is still "Open" in the store; a shift closed
    // meanwhile (a second press, the close of day) fails with "This shift is already closed"
    // after the lists were reloaded.
    QFuture<void> closeShift(double endingCash, const QString& notes = {});
    // Stores the day's closing, prints the Z report and signs out. A second close of the same
    // day covers only what happened after the previous one (its Z report says since when).
    // The drawer's shortfall or surplus is booked against the drawer's balance at the close
    // (DatabaseHelper::insertDailyClosing). Refused while a close runs, and for a count that
    // closeDayCountRefusal refuses.
    QFuture<void> performCloseDay(const QString& notes, double expectedCash, double countedCash);
    // Why the close of day cannot take this counted cash, or none: it must be a number of 0
    // or more whose cents a double holds exactly (below 90,071,992,547,409.92).
    static std::optional<QString> closeDayCountRefusal(double countedCash);
    // Today's latest closing, as last read from the store (loadLastClosing) or stored by
    // performCloseDay; none before a day's first close.
    std::optional<DailyClosing> lastClosing;
    QFuture<void> loadLastClosing();
    // When the business day still to be closed began: today's latest closing, else today at
    // 00:00. What the close of day counts is stamped after it and before tomorrow.
    DateTime openDayStart() const;
    bool inOpenDay(const DateTime& createdAt) const;
    // Needs the maintenance password (surrounding blanks ignored) and a supervisor PIN
    // (checkSupervisorPin), tested before anything is touched. A backup of the local store is
    // taken first and the reset refused when it fails; the future gives the backup's path
    // (none in SQL Server mode, which has no local file).
    QFuture<std::optional<QString>> factoryReset(const QString& maintenancePassword,
                                                 const QString& supervisorPin);
    // Needs a supervisor PIN (checkSupervisorPin). A refused PIN or file fails the future with
    // the reason, the store unchanged; a restored one gives the backup the replaced store was
    // kept as (none when there was no store). After a restore the signed-in user is read
    // again from the restored store: one that is not there (same id and name) or has another
    // role is signed out.
    QFuture<std::optional<QString>> restoreDatabase(const QString& path,
                                                    const QString& supervisorPin);
    // What the restore of `path` would bring back and lose, for its confirmation.
    QFuture<BackupFileInfo> describeBackup(const QString& path);
    // A backup of the local store now, into the backups folder, whether or not the automatic
    // backups are on (DatabaseHelper::backupDatabase); its path, none when none could be taken
    // (the reason is logged). Nothing is read again: no list changes.
    QFuture<std::optional<QString>> takeBackup();
    // Where the backups are: the configured backup folder when it is a folder, else
    // "backups" in the application folder (created when missing). The restore dialog opens
    // there.
    QString backupsFolder() const;
    // The folder dialog titled "Select Backup Directory": PowerShell's on Windows, the file
    // dialogs' folder choice elsewhere. The trimmed path; empty when cancelled; none when no
    // dialog could be shown.
    QFuture<std::optional<QString>> pickDirectory();
    QFuture<std::optional<QString>> _pickDirectoryWithPowerShell();

    // ---- Administration ------------------------------------------------------------------
    // Moves the whole program to the store `config` (a provider file) names: that store must
    // answer before the provider file is written (DatabaseHelper::switchStore); then the store
    // is closed, the file read again and init run on it, and the signed-in user read again as
    // after a restore. A store that does not answer fails the future and changes nothing; so
    // does an init that could not read the new store.
    // Needs the maintenance password, compared exactly and tested before anything else (no
    // store is read for it, so a server that is down cannot lock the shop out of the switch).
    QFuture<void> switchDatabaseProvider(const nlohmann::ordered_json& config,
                                         const QString& maintenancePassword);
    // The provider file as loaded (DatabaseHelper::useSqlServer and dbConfig). Read off the UI
    // thread: both wait while the store is being opened, a SQL Server connect included.
    QFuture<ProviderSnapshot> readProviderSettings();
    // Whether `kind` is still the installed default (off the UI thread).
    QFuture<bool> isInstalledDefaultPassword(installation_passwords::Kind kind);
    // Whether `typed` is the installation password of `kind` (off the UI thread, on threads
    // that never wait for the store).
    QFuture<bool> verifyInstallationPassword(installation_passwords::Kind kind,
                                             const QString& typed);
    // A signed-in "Super Admin" replaces a password of the installation: `current` must be
    // the password in force, `next` typed twice alike, not empty, without surrounding blanks
    // (the factory reset trims what it is given).
    QFuture<void> changeInstallationPassword(installation_passwords::Kind kind,
                                             const QString& current, const QString& next,
                                             const QString& repeated);

    // ---- Write actions -------------------------------------------------------------------
    // Numbers a blank barcode; refuses a barcode another item or packing holds, and an item
    // newItemRefusal refuses.
    QFuture<void> addMenuItem(const Item& item);
    // Why a new item cannot be made (a price of 0 or less), or none; the screens that make
    // items ask before anything else.
    static std::optional<QString> newItemRefusal(const Item& item) {
        return DatabaseHelper::newItemRefusal(item);
    }
    QFuture<void> editMenuItem(const Item& item);
    // Writes only the given columns (what an editor changed), so that what sales, purchases
    // and wastage did to the other columns since the record was loaded stays.
    QFuture<void> editMenuItemColumns(qint64 id, const Row& columns);
    QFuture<void> editMenuCategoryColumns(qint64 id, const Row& columns);
    QFuture<void> editMenuAddonColumns(qint64 id, const Row& columns);
    QFuture<void> deleteMenuItem(qint64 id);
    QFuture<void> addMenuCategory(const Category& category);
    QFuture<void> editMenuCategory(const Category& category);
    // Refuses a category that items still use; deletes the customer-group rules limited to it.
    QFuture<void> deleteMenuCategory(qint64 id);
    QFuture<void> addMenuAddon(const Addon& addon);
    QFuture<void> editMenuAddon(const Addon& addon);
    QFuture<void> deleteMenuAddon(qint64 id);
    // Numbers a blank barcode; refuses a barcode another item or packing holds.
    QFuture<void> addProductPacking(const ProductPacking& packing);
    QFuture<void> deleteProductPacking(qint64 id);
    QFuture<void> addTieredPricingRule(const TieredPriceRule& rule);
    QFuture<void> deleteTieredPricingRule(qint64 id);
    // The pricing-rule writes of the pricing-rules screen are the "Super Admin"'s and the
    // "Manager"'s; anyone else is refused before the store is touched.
    QFuture<void> savePromoCampaignRuleNoNotify(const PromoCampaignRule& rule);
    QFuture<void> updatePromoCampaignRuleNoNotify(const PromoCampaignRule& rule);
    QFuture<void> deletePromoCampaignRule(qint64 id);
    QFuture<void> saveCustomerGroupPricingRuleNoNotify(const CustomerGroupPriceRule& rule);
    QFuture<void> updateCustomerGroupPricingRuleNoNotify(const CustomerGroupPriceRule& rule);
    QFuture<void> deleteCustomerGroupPricingRule(qint64 id);
    QFuture<qint64> addSupplier(const Supplier& supplier);
    // Writes the profile only (name, phone, email, address); the stored balance stays.
    QFuture<void> editSupplier(const Supplier& supplier);
    QFuture<void> deleteSupplier(qint64 id);
    QFuture<void> makeSupplierPayment(qint64 accountId, const QString& notes,
                                      const QString& paymentMethod, qint64 supplierId,
                                      double amount);
    QFuture<void> recordMaterialPurchase(const Purchase& purchase, const Rows& lines);
    QFuture<void> editMaterialPurchase(const Purchase& purchase);
    QFuture<void> deleteMaterialPurchase(qint64 id);
    QFuture<void> addExpense(const Expense& expense);
    QFuture<void> editExpense(const Expense& expense);
    // Refunds what the expense paid to its account (and its supplier's due) as it goes.
    QFuture<void> deleteExpense(qint64 id);
    QFuture<void> quickAddExpense(qint64 accountId, qint64 categoryId, const QString& notes,
                                  const QString& paymentMethod, std::optional<qint64> supplierId,
                                  double amount, double amountPaid, const QString& title);
    QFuture<void> logWastage(const WastageLog& log);
    // logWastage that refuses, in the write's transaction, more than the stored stock and an
    // item deleted meanwhile.
    QFuture<void> logWastageChecked(const WastageLog& log);
    QFuture<void> transferFunds(qint64 fromAccountId, const QString& notes, qint64 toAccountId,
                                double amount);
    QFuture<void> makeLedgerPayment(qint64 customerId, qint64 accountId, const QString& notes,
                                    double amount);
    QFuture<void> updateCustomerLoyaltyPoints(const Customer& customer);
    // Writes the credit limit and the group only (points earned meanwhile stay); reloads.
    QFuture<void> updateCustomerCreditTerms(qint64 customerId, double creditLimit,
                                            const QString& group);
    QFuture<Rows> getCustomerLedgerStatement(qint64 customerId);
    QFuture<double> getCustomerOutstandingBalance(qint64 customerId);
    // Every customer's outstanding amount in one grouped read (absent ids owe 0); a failed
    // read fails the future.
    QFuture<QHash<qint64, double>> getCustomerOutstandingBalances();
    // The store search of the pickers (DatabaseHelper::searchCatalogue) off the UI thread.
    QFuture<CatalogueMatches> searchCatalogue(const QString& text, int limit,
                                              bool withPackings = true);
    // User management is the "Super Admin"'s: other users are refused. The username is stored
    // trimmed and must be new; a PIN is 4 to 6 digits, as the sign-in takes it, and no other
    // user's. On an edit an empty PIN (or the stored one) keeps the stored PIN. The last
    // "Super Admin" can neither be deleted nor given another role; editing the signed-in user
    // updates currentUser.
    QFuture<void> addUser(const User& user);
    QFuture<void> updateUser(const User& user);
    QFuture<void> deleteUser(qint64 id);
    // One above the highest numeric item barcode, skipping numbers that packings hold.
    QFuture<QString> generateNextBarcode();

    // ---- Catalogue import ----------------------------------------------------------------
    // Decodes the workbook's first sheet and stores its rows in one transaction (emptying the
    // catalogue first when asked), then reloads; the future gives the rows imported. A
    // workbook without a row to import changes nothing; any failure (an XlsxError for a bad
    // file, an AppError naming a row) fails the future and leaves the store as it was.
    QFuture<int> importMenuExcel(const QByteArray& bytes, bool clearFirst);
    // The encoded sample workbook, made off the UI thread.
    QFuture<QByteArray> getSampleMenuExcel() const;

    // ---- Cart ----------------------------------------------------------------------------
    // Refuses (false, with a log line) a quantity that is not a finite number above zero.
    bool addToCart(const Item& item, const QList<Addon>& addons = {},
                   const std::optional<ProductPacking>& packing = std::nullopt,
                   double quantity = 1.0);
    void removeFromCart(int index);
    void updateCartQty(int index, double quantity);
    void clearCart();
    void switchOrderType(const QString& type);
    ScaleBarcodeResult parseScaleBarcode(const QString& scanned) const;
    // Resolves a scanned code against the whole store, not only the loaded pages: scale
    // labels, then item barcodes, then packing barcodes.
    QFuture<BarcodeMatch> lookupBarcode(const QString& scanned);
    PricingResult pricingResult() const;
    // Each of these prices the cart anew; a screen showing several reads cartFigures once.
    CartFigures cartFigures() const;
    // What the cashier is asked to confirm before the cart is sold, one bilingual line each:
    // lines that sell at 0.00, and items sold beyond the stock the store holds (what an
    // invoice being edited took already counts as there). Warnings, not refusals: a shop may
    // sell what its records do not show yet. The stock is read from the store.
    QFuture<QStringList> saleWarnings();
    double cartSubtotal() const;
    double cartTax() const;
    double cartTotal() const;
    static bool _listEquals(const QList<Addon>& a, const QList<Addon>& b);

    // ---- Checkout and stored orders ------------------------------------------------------
    // Ends as soon as the sale is stored, and fails only when nothing was stored; the outcome
    // holds its invoice number, a later step that failed (preparing a print) in laterFailure,
    // so the cashier never rings a stored sale again, and the reload that follows.
    QFuture<CheckoutOutcome> checkoutCart(const std::optional<QString>& bankRef,
                                          const QString& paymentMethod, const QString& status,
                                          double cardAmount, double cashAmount);
    void loadOrderForEditing(const Order& order);
    QFuture<std::optional<Order>> getOrderById(qint64 id);
    QFuture<void> deleteOrder(qint64 id);
    QFuture<void> updateOrderStatus(qint64 id, const std::optional<QString>& bankRef,
                                    const QString& paymentMethod, double cardAmount,
                                    double cashAmount);
    QList<Order> pendingDeliveries() const;
    // Every order waiting for delivery, read from the store whatever its date.
    QFuture<QList<Order>> loadPendingDeliveries();
    QFuture<std::optional<Row>> checkVoucher(const QString& code);
    QFuture<void> createVoucher(const QString& code, double amount);
    // Takes `points` off the customer and stores a voucher of `amount` for them in one step
    // (refused with "Invalid points amount!" when the customer no longer holds them), then
    // reloads; the reloaded customer becomes selectedCustomer. The future gives the code.
    QFuture<QString> redeemLoyaltyPoints(const Customer& customer, double points, double amount);
    // "VCH-" and six digits, 100000 to 999999, drawn afresh each call.
    static QString generateVoucherCode();
    // The till's records made on the spot. addCustomer stores a new customer and reloads; the
    // future gives it with its id. quickAddItem adds an item as addMenuItem does, then gives it
    // as stored, read back by its barcode (after the reload only the catalogue's first page is
    // loaded, so the new item is rarely among the loaded ones).
    QFuture<Customer> addCustomer(const Customer& customer);
    QFuture<std::optional<Item>> quickAddItem(const Item& item);

    // ---- Printing ----------------------------------------------------------------------------
    // Each builds its document and hands it to the configured printer off the UI thread. The
    // futures give the job's outcome; a failed job is logged and also announced by
    // printFailed, so the window can tell the cashier whichever screen started it.
    QFuture<PrintOutcome> printText(const QString& text);
    QFuture<PrintOutcome> _sendToPhysicalPrinter(const QString& text, const QString& address);
    QString generateReceiptText(const Order& order, qint64 invoiceNumber) const;
    QFuture<PrintOutcome> simulatePrintReceipt(const Order& order, qint64 invoiceNumber);
    QFuture<PrintOutcome> simulatePrintKOT(const Order& order, qint64 orderNumber);
    QFuture<PrintOutcome> simulatePrintDeliveryReceipt(const Order& order, qint64 invoiceNumber);
    QFuture<PrintOutcome> simulateCashDrawerKick();
    QFuture<PrintOutcome> simulatePrintXReport();
    // The Z report counts the cached orders of the closing's day stamped after `since`, when
    // given (a second close of the day).
    QFuture<PrintOutcome> simulatePrintZReport(const DailyClosing& closing,
                                               const std::optional<DateTime>& since = {});
    QFuture<PrintOutcome> simulatePrintItemWiseToday();
    QFuture<PrintOutcome> simulatePrintVoucher(const QString& code, const QString& customerName,
                                               double value, double points);
    QFuture<PrintOutcome> simulatePrintSupplierVoucher(qint64 supplierId, qint64 voucherNumber,
                                                       const QString& paymentMethod,
                                                       const QString& notes, double amount);
    QFuture<QStringList> discoverUsbPrinters();
    // Labels of `item` on the label printer; an item without a barcode fails the job.
    QFuture<PrintOutcome> printBarcodeLabels(const Item& item, int copies);
    // Whether a label job would go anywhere (a label or receipt printer is set).
    bool hasLabelPrinter() const;

    // Runs `work` on the store worker. Public so that screens that read the store directly
    // (reports, ledgers, the invoice history) keep their reads off the UI thread too. An
    // exception of `work` fails the future with that very exception (an AppError stays an
    // AppError for .onFailed and result()).
    template <class F>
    auto onStoreWorker(F&& work) -> QFuture<std::invoke_result_t<std::decay_t<F>>> {
        return _runOn(_storePool, std::forward<F>(work));
    }
    // Runs a report read on the reports' own worker, never queued with the till's work; the
    // reads go to DatabaseHelper::reportStore, their own connection.
    template <class F>
    auto onReportsWorker(F&& work) -> QFuture<std::invoke_result_t<std::decay_t<F>>> {
        return _runOn(_reportsPool, std::forward<F>(work));
    }

    // The print jobs of this state (tests point its network port at a loopback listener).
    PrintService& printService() { return *_printService; }

signals:
    void changed();
    // A print job failed; `message` names the job and the printer, English then Arabic.
    void printFailed(const QString& message);

private:
    // Runs `work` on `pool`, failing the future with `work`'s own exception.
    template <class F>
    auto _runOn(QThreadPool& pool, F&& work) -> QFuture<std::invoke_result_t<std::decay_t<F>>> {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        pool.start([promise, work = std::forward<F>(work)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                } else {
                    promise->addResult(work());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }
    // The reads a scan or a search needs, on a worker of their own: never queued behind a
    // reload or a write on the store worker (the store runs them beside those).
    template <class F>
    auto _onLookupWorker(F&& work) -> QFuture<std::invoke_result_t<std::decay_t<F>>> {
        return _runOn(_lookupPool, std::forward<F>(work));
    }

    void _startBackgroundPreFetch();
    bool _mayChangePricingRules() const;
    QFuture<void> _refusedPricingRuleWrite() const;
    // Keeps the signed-in user when the store just loaded has the same user (id, name and
    // role), taking its record; signs out otherwise.
    void _keepSignedInUserIfStillThere();
    QFuture<PrintOutcome> _reported(const QFuture<PrintOutcome>& job);
    void _fetchNextPage(quint64 generation);

    QThreadPool _storePool;
    QThreadPool _lookupPool;
    QThreadPool _backgroundPool;  // work nobody waits for (the search index at start)
    QThreadPool _reportsPool;
    bool _shuttingDown = false;
    std::unique_ptr<PrintService> _printService;
    // Bumped by every reload and search so that late results of an older one are dropped.
    quint64 _catalogueGeneration = 0;
    quint64 _searchGeneration = 0;
    // The records the cart's lines were made from, by item id and line name, for pricing: an
    // item scanned from the store need not be among the loaded pages, and a size variant is
    // priced as itself.
    QHash<QPair<qint64, QString>, Item> _lineSources;
    // The catalogue records of the lines of an invoice loaded for editing.
    QHash<qint64, Item> _cartItems;
    // Puts the catalogue's price back on each line of the invoice being edited whose stored
    // (charged) price today's rules make from it, to the cent; see loadOrderForEditing.
    void _restoreListPrices();
    bool _checkoutInProgress = false;
    bool _closingDay = false;
};

// Row maps of items to records (run off the UI thread).
QList<Item> parseItems(const Rows& rows);
