/*
 * Gives the benchmarks their timing, reporting and test data. A benchmark first points the
 * documents directory at a temporary one, then times its work with medianMs, or with msSince and
 * median when it takes its own samples, and prints each result through metric. Interface
 * benchmarks wait with spinUntil, which keeps the Qt event loop running on the calling thread. The
 * generated SQLite source has fixed contents for given arguments, so runs can be compared.
 */
#include "support.h"

#include <sqlite3.h>
#if defined(__unix__)
#include <sys/resource.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/paths.h"

namespace bench {

// Ends the whole process on an SQL error, so callers need no check and no benchmark goes on with
// half-built data.
void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
        std::exit(1);
    }
}

// Writes tables with foreign names and a fixed row pattern to a new file; CREATE TABLE fails, and
// the process exits, if they already exist. scale divides products, sales and lines alike, so
// 50,000 sales at scale 10 give 500 products, 5,000 sales and 20,000 lines, still 4 per sale.
// Neither scale nor sales may be zero.
void generateForeignSource(const QString& path, int scale, int sales) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const QString sql = QStringLiteral(R"(
BEGIN;
CREATE TABLE TblCategory (id INTEGER PRIMARY KEY, Name TEXT);
CREATE TABLE TblProducts (id INTEGER PRIMARY KEY, Category INTEGER, Name TEXT, Price REAL,
                          Cost REAL, Stock REAL, Unit TEXT, Code TEXT, IsWt INTEGER);
CREATE TABLE TblAccounts (id INTEGER PRIMARY KEY, Name TEXT, Contact TEXT, Trn TEXT,
                          Address TEXT, ALimit REAL, AType TEXT);
CREATE TABLE TblTransactions (tid INTEGER PRIMARY KEY, AccountID INTEGER, Comments TEXT,
                              Total REAL, Discount REAL, Tax REAL, CDate TEXT, TType TEXT,
                              CashSplit REAL, BankSplit REAL, ModeAccountID INTEGER,
                              DeliveryAccountID INTEGER);
CREATE TABLE TblTransactionsDetails (tdid INTEGER PRIMARY KEY, TID INTEGER, PID INTEGER,
                                     Comments TEXT, TPrice REAL, TCost REAL, TQty REAL,
                                     TDiscount REAL, TType TEXT);
CREATE TABLE TblUsers (id INTEGER PRIMARY KEY, TName TEXT, TPass TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
  INSERT INTO TblCategory SELECT i, 'Category ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < PRODUCTS)
  INSERT INTO TblProducts SELECT i, 1 + i % 40, 'Product ' || i, 1 + (i % 97) * 0.25,
    0.5 + (i % 97) * 0.2, 100, 'Pcs', printf('629%07d', i), i % 17 = 0 FROM n;
INSERT INTO TblAccounts VALUES (1, 'Main Cash', NULL, NULL, NULL, NULL, 'CASH'),
                               (2, 'Bank', NULL, NULL, NULL, NULL, 'BANK');
WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 502)
  INSERT INTO TblAccounts SELECT i, 'Customer ' || i, '050' || i, NULL, 'Ajman', 5000,
    'CUSTOMER' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < SALES)
  INSERT INTO TblTransactions SELECT i, CASE WHEN i % 5 = 0 THEN 3 + i % 500 END, NULL,
    40.0, 0, 1.9, datetime('2024-01-01 08:00:00', '+' || (i * 31536000 / SALES) || ' seconds'),
    'SALE', CASE WHEN i % 7 = 0 THEN 25 ELSE 0 END,
    CASE WHEN i % 7 = 0 THEN 15 ELSE 0 END, 1 + i % 2, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < LINES)
  INSERT INTO TblTransactionsDetails SELECT i, 1 + (i - 1) / PER_SALE, 1 + i % PRODUCTS, NULL, 10.0,
    6.0, 1, 0, 'SALE' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5)
  INSERT INTO TblUsers SELECT i, 'user' || i, printf('%04d', 1000 + i) FROM n;
COMMIT;)")
                            .replace("PRODUCTS", QString::number(5000 / scale))
                            .replace("SALES", QString::number(sales / scale))
                            .replace("PER_SALE", QString::number(std::max(1, 200000 / sales)))
                            .replace("LINES", QString::number(200000 / scale));
    exec(db, sql.toUtf8().constData());
    sqlite3_close(db);
}

// Runs fn the given number of times, at least once, and sorts the times. An odd count gives the
// true middle, the 11th of 21; an even one gives the upper of the two middle values, the 21st of
// 40.
double medianMs(int runs, const std::function<void()>& fn) {
    std::vector<double> t;
    t.reserve(static_cast<size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto a = std::chrono::steady_clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a)
                        .count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void metric(const char* name, double value, const char* unit) {
    std::printf("metric %s %.4f %s\n", name, value, unit);
    // Flushed at once, so the line gets out even if the process later ends abnormally.
    std::fflush(stdout);
}

QString useTemporaryDocuments() {
    // Static, so the directory lasts until the program exits and repeated calls return the same
    // path.
    static QTemporaryDir dir;
    const QString docs = QDir(dir.path()).filePath(QStringLiteral("Documents"));
    QDir().mkpath(docs);
    paths::setDocumentsDirForTesting(docs);
    return docs;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy because it sorts, leaving the caller's samples in order. The list must not be
// empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values) {
    // An empty list would dereference the end iterator, so at least one value is required.
    return *std::max_element(values.begin(), values.end());
}

// Tests the condition before handling any events, so one that already holds returns true at once.
// The time limit is checked after each round of events, so a slow handler can overrun it.
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto start = Clock::now();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (msSince(start) > timeoutMs) return false;
    }
    return true;
}

double peakMemoryMiB() {
#if defined(__unix__)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // This is the highest resident size the process has had so far, not its present use: 204,800
    // becomes 200 MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
#else
    return 0.0;
#endif
}

}  // namespace bench
