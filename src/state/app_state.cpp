// Construction, start-up, the reload of the cached lists, catalogue paging and search.
#include "app_state.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "platform/paths.h"

namespace {

// What the first step of a reload reads: the catalogue's first page and its categories,
// which the sales screen shows first.
struct FirstPage {
    QList<Category> categories;
    QList<Item> items;
};

// The rest of a reload, gathered off the UI thread and installed at once.
struct Loaded {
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
};

template <class T>
QList<T> fromRows(const Rows& rows) {
    QList<T> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.append(T::fromMap(r));
    return out;
}

FirstPage loadFirstPage() {
    DatabaseHelper& db = DatabaseHelper::instance();
    FirstPage p;
    p.categories = db.getCategories();
    try {
        const QMap<qint64, double> sold = db.getCategorySalesStats();
        std::stable_sort(
            p.categories.begin(), p.categories.end(), [&](const Category& a, const Category& b) {
                return sold.value(a.id.value_or(0), 0.0) > sold.value(b.id.value_or(0), 0.0);
            });
    } catch (const std::exception&) {
        // The order of the categories is a nicety; the list as read serves.
    }
    p.items = parseItems(db.getItemsMaps(50, 0));
    return p;
}

Loaded loadTheRest() {
    DatabaseHelper& db = DatabaseHelper::instance();
    Loaded l;
    l.itemPackings = db.getItemPackings();
    l.addons = db.getAddons();
    l.suppliers = db.getSuppliers();
    l.accounts = db.getAccounts();
    l.customers = db.getCustomers();
    const DateTime now = DateTime::now();
    const DateTime from = now.addSecs(-2592000);
    const DateTime to = now.addSecs(86400);
    l.orders = db.getOrders(from, to);
    l.expenses = db.getExpenses(from, to);
    l.purchases = db.getPurchases(from, to);
    l.users = db.getAllUsers();
    l.wastageLogs = db.getWastageLogs();
    l.activeShift = db.getActiveShift();
    l.shiftsHistory = db.getShiftsHistory();
    l.tieredPricingRules = fromRows<TieredPriceRule>(db.getTieredPricingRules());
    l.customerGroupPricingRules =
        fromRows<CustomerGroupPriceRule>(db.getCustomerGroupPricingRules());
    l.promotions = fromRows<PromoCampaignRule>(db.getPromotions());
    return l;
}

const QString kSeedUsers[] = {QStringLiteral("Super Admin Owner"), QStringLiteral("Store Manager"),
                              QStringLiteral("Front Cashier"), QStringLiteral("Sales Associate")};

// The users are still the four of the first-run sample set.
bool onlySeedUsers(const QList<User>& users) {
    if (users.size() != 4) return false;
    for (const User& u : users) {
        if (std::find(std::begin(kSeedUsers), std::end(kSeedUsers), u.username) ==
            std::end(kSeedUsers)) {
            return false;
        }
    }
    return true;
}

struct InitResult {
    bool needsSignup = false;
    std::optional<AppConfig> config;
};

}  // namespace

QList<Item> parseItems(const Rows& rows) {
    return fromRows<Item>(rows);
}

AppState::AppState(QObject* parent)
    : QObject(parent),
      dbHelper(DatabaseHelper::instance()),
      _printService(std::make_unique<PrintService>()) {
    _storePool.setMaxThreadCount(1);
    _lookupPool.setMaxThreadCount(1);
    _backgroundPool.setMaxThreadCount(1);
    _reportsPool.setMaxThreadCount(1);
}

AppState::~AppState() {
    // Qt 6.4 asserts when a continuation's context object is gone by the time its future
    // finishes, so let every job still in flight finish and run its continuation here, while
    // the object is whole; nothing new is started meanwhile.
    _shuttingDown = true;
    do {
        for (QThreadPool* pool : {&_storePool, &_lookupPool, &_backgroundPool, &_reportsPool})
            pool->waitForDone();
        QCoreApplication::sendPostedEvents(this);
    } while (_storePool.activeThreadCount() > 0 || _lookupPool.activeThreadCount() > 0 ||
             _backgroundPool.activeThreadCount() > 0 || _reportsPool.activeThreadCount() > 0);
}

void AppState::notifyListeners() {
    if (!_shuttingDown) emit changed();
}

QFuture<void> AppState::init() {
    qDebug().noquote() << "[AppState.init] Starting initialization...";
    const bool wasFlagged = needsSignup;
    auto loaded = onStoreWorker([wasFlagged]() -> InitResult {
        InitResult r;
        r.needsSignup = wasFlagged;
        const QString dir = paths::appDir();
        qDebug().noquote() << "[AppState.init] Documents directory set: " + dir;
        qDebug().noquote() << "[AppState.init] Loading DB config...";
        DatabaseHelper::loadDbConfig();
        qDebug().noquote() << "[AppState.init] DB config loaded.";
        DatabaseHelper& db = DatabaseHelper::instance();
        if (DatabaseHelper::useSqlServer()) {
            qDebug().noquote() << "[AppState.init] SQL Server mode check...";
            // A failed read is a connection problem, never a first run: it goes to the
            // failure path instead of the set-up, whose completion replaces every user.
            if (db.database()->query(QStringLiteral("app_config"), {.limit = 1}).isEmpty()) {
                r.needsSignup = true;
            }
        } else {
            qDebug().noquote() << "[AppState.init] Checking SQLite file existence...";
            try {
                const bool exists = QFileInfo::exists(paths::databaseFile());
                qDebug().noquote() << QStringLiteral("[AppState.init] SQLite file exists: ") +
                                          (exists ? "true" : "false");
                if (!exists) r.needsSignup = true;
            } catch (const std::exception& e) {
                qWarning().noquote()
                    << "Failed to check database file existence: " + QString::fromUtf8(e.what());
            }
        }
        qDebug().noquote() << "[AppState.init] Querying app config...";
        r.config = db.getAppConfig();
        qDebug().noquote() << "[AppState.init] App config loaded: " + r.config->restaurant_name;
        if (!r.needsSignup) {
            // A store without users, or one whose set-up was never completed and still
            // holds only the sample users with their known PINs, goes through the set-up.
            const QList<User> users = db.getAllUsers();
            if (users.isEmpty() ||
                (!QFileInfo::exists(paths::setupMarkerFile()) && onlySeedUsers(users))) {
                r.needsSignup = true;
            }
        }
        return r;
    });

    return loaded
        .then(this,
              [this](const InitResult& r) {
                  if (r.needsSignup) needsSignup = true;
                  config = r.config;
                  qDebug().noquote() << "[AppState.init] Refreshing data...";
                  return refreshData();
              })
        .unwrap()
        .then(this,
              [this]() {
                  qDebug().noquote() << "[AppState.init] Data refresh complete.";
                  isInitialized = true;
                  initError.reset();
                  // The search index, made off the till's way: searches, scans and the
                  // store worker go on meanwhile.
                  _runOn(_backgroundPool, [] {
                      try {
                          DatabaseHelper::instance().prepareCatalogueSearch();
                      } catch (const std::exception& e) {
                          qWarning().noquote() << "Preparing the catalogue search failed: " +
                                                      QString::fromUtf8(e.what());
                      }
                  });
                  qDebug().noquote() << "[AppState.init] System initialized successfully.";
                  notifyListeners();
              })
        .onFailed(this,
                  [this](const std::exception& e) {
                      const QString reason = QString::fromUtf8(e.what());
                      qWarning().noquote() << "[AppState.init] DB initialization failed: " + reason;
                      isInitialized = true;
                      initError = reason;
                      notifyListeners();
                  })
        .onFailed(this, [this]() {
            qWarning().noquote() << "[AppState.init] DB initialization failed: unknown error";
            isInitialized = true;
            initError = QStringLiteral("unknown error");
            notifyListeners();
        });
}

QFuture<void> AppState::refreshData() {
    // The first page shows as soon as it is read; the orders, expenses, purchases and the
    // other lists follow in a second read.
    return onStoreWorker(loadFirstPage)
        .then(this,
              [this](FirstPage p) {
                  categories = std::move(p.categories);
                  items = std::move(p.items);
                  ++_catalogueGeneration;
                  visibleItemCount = 50;
                  notifyListeners();
                  return onStoreWorker(loadTheRest);
              })
        .unwrap()
        .then(this, [this](Loaded l) {
            itemPackings = std::move(l.itemPackings);
            addons = std::move(l.addons);
            suppliers = std::move(l.suppliers);
            accounts = std::move(l.accounts);
            customers = std::move(l.customers);
            orders = std::move(l.orders);
            expenses = std::move(l.expenses);
            purchases = std::move(l.purchases);
            users = std::move(l.users);
            wastageLogs = std::move(l.wastageLogs);
            activeShift = std::move(l.activeShift);
            shiftsHistory = std::move(l.shiftsHistory);
            tieredPricingRules = std::move(l.tieredPricingRules);
            customerGroupPricingRules = std::move(l.customerGroupPricingRules);
            promotions = std::move(l.promotions);
            ++reloadCount;
            isSearching = false;
            searchResults.clear();
            ++_searchGeneration;
            notifyListeners();
            _startBackgroundPreFetch();
        });
}

void AppState::_startBackgroundPreFetch() {
    if (isPreFetching) return;
    isPreFetching = true;
    _fetchNextPage(_catalogueGeneration);
}

void AppState::_fetchNextPage(quint64 generation) {
    if (_shuttingDown) {
        isPreFetching = false;
        return;
    }
    // The next page starts where the list ends, so a reload in between (which installs a
    // fresh first page) neither loses nor repeats items.
    const int offset = static_cast<int>(items.size());
    onStoreWorker(
        [offset] { return parseItems(DatabaseHelper::instance().getItemsMaps(100, offset)); })
        .then(this,
              [this, generation](const QList<Item>& page) {
                  if (generation != _catalogueGeneration) {
                      _fetchNextPage(_catalogueGeneration);  // the list was reloaded meanwhile
                      return;
                  }
                  if (page.isEmpty()) {
                      isPreFetching = false;
                      return;
                  }
                  items.append(page);
                  notifyListeners();
                  QTimer::singleShot(30, this, [this] { _fetchNextPage(_catalogueGeneration); });
              })
        .onFailed(this, [this](const std::exception& e) {
            isPreFetching = false;
            qWarning().noquote() << "Catalogue pre-fetch failed: " + QString::fromUtf8(e.what());
        });
}

QFuture<void> AppState::performSearch(const QString& query, std::optional<qint64> categoryId) {
    const QString text = query.trimmed();
    const quint64 generation = ++_searchGeneration;
    if (text.isEmpty()) {
        isSearching = false;
        searchResults.clear();
        notifyListeners();
        return QtFuture::makeReadyFuture();
    }
    isSearching = true;
    notifyListeners();
    return _onLookupWorker([text, categoryId] {
               return parseItems(DatabaseHelper::instance().searchItemsMaps(text, categoryId));
           })
        .then(this, [this, generation](const QList<Item>& found) {
            if (generation != _searchGeneration) return;  // a newer search or a reload won
            searchResults = found;
            notifyListeners();
        });
}

void AppState::showMoreItems() {
    if (visibleItemCount < items.size()) {
        visibleItemCount += 50;
        notifyListeners();
    }
}
