#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <vector>

struct sqlite3;

// Small timing helpers shared by the benchmark programs.
namespace bench {

// Median wall time of `fn` over `runs` runs, in milliseconds.
double medianMs(int runs, const std::function<void()>& fn);
// Prints "metric <name> <value> <unit>".
void metric(const char* name, double value, const char* unit);
// A fresh temporary documents folder for the store of one benchmark.
QString useTemporaryDocuments();
// A SQLite source in the foreign schema: 5,000 products, `sales` sales over one year in time
// order and 200,000 lines spread evenly over them, each count divided by `scale`.
void generateForeignSource(const QString& path, int scale = 1, int sales = 50000);
// Runs `sql` on `db`; a failure ends the program.
void exec(sqlite3* db, const char* sql);

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start);
// Median and largest of a set of figures.
double median(std::vector<double> values);
double worst(const std::vector<double>& values);
// Runs the event loop until `done` holds; false after `timeoutMs`.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 30000);
// The most memory the process has held so far (its peak resident set), in MiB.
double peakMemoryMiB();

}  // namespace bench
