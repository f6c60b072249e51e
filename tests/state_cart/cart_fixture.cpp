/*
 * Sets up the environment that the cart tests share: a recorder keeps the text of print jobs, and
 * small helpers read and write the test store directly. The constructor installs the recorder
 * before the state is initialised, and the destructor takes it out after running jobs have had
 * time to end. Documents are appended and copied out under one mutex, so a job may finish on
 * another thread while a test polls for its text.
 */
#include "cart_fixture.h"

#include <QFile>
#include <QMutexLocker>

#include "support/db_support.h"

ProcessResult PrintRecorder::run(const QString&, const QStringList& arguments, int) {
    // The document is the last argument of a print job (a text file beside the script).
    if (!arguments.isEmpty() && arguments.last().endsWith(QStringLiteral(".txt"))) {
        QFile f(arguments.last());
        if (f.open(QIODevice::ReadOnly)) {
            QMutexLocker lock(&_mutex);
            _documents << QString::fromUtf8(f.readAll());
        }
    }
    // A document that could not be opened gets the same default result, so it shows up just as a
    // missing entry.
    return {};
}

QStringList PrintRecorder::documents() const {
    QMutexLocker lock(&_mutex);
    return _documents;
}

CartTest::CartTest() {
    setProcessRunnerForTesting(printer);
    await(s.init());
}

CartTest::~CartTest() {
    // Let started print jobs end before the recorder goes.
    pumpEvents(50);
    setProcessRunnerForTesting(nullptr);
}

Item CartTest::item(const QString& barcode) {
    const auto found = h().findItemByBarcode(barcode);
    if (!found) throw std::runtime_error("no seeded item with that barcode");
    return *found;
}

qint64 CartTest::insertItem(const QString& name, double price, double cost, const QString& barcode,
                            const QString& sku, bool weighted, qint64 categoryId) {
    Item i(categoryId, name, price, cost);
    if (!barcode.isEmpty()) i.barcode = barcode;
    i.sku = sku.isNull() ? QStringLiteral("") : sku;
    i.is_weighted = weighted;
    i.stock = 100;
    return h().insertItem(i);
}

double CartTest::balance(const QString& accountName) {
    return db()
        ->first("accounts", {.where = "name = ?", .args = {accountName}})
        ->value(u"balance")
        .toDouble();
}

double CartTest::stock(qint64 itemId) {
    return db()->first("items", {.where = "id = ?", .args = {itemId}})->value(u"stock").toDouble();
}

int CartTest::count(const QString& table) {
    return rowCount(*db(), table);
}

QStringList CartTest::printedAtLeast(int n) {
    // On a timeout the documents so far are returned, and the caller's own expectation has to
    // fail.
    static_cast<void>(QTest::qWaitFor([&] { return printer->documents().size() >= n; }, 5000));
    return printer->documents();
}
