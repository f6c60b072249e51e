#pragma once

#include <QString>
#include <chrono>
#include <functional>

struct sqlite3;

// Small timing helpers shared by the benchmark programs.
namespace bench {

// Median wall time of `fn` over `runs` runs, in milliseconds.
double medianMs(int runs, const std::function<void()>& fn);
// Prints "metric <name> <value> <unit>".
void metric(const char* name, double value, const char* unit);
// A fresh temporary documents folder for the store of one benchmark.
QString useTemporaryDocuments();

// Bare SQLite beside the store, for the hand-written side of a comparison: prints the
// connection's error after `what` and ends the program.
[[noreturn]] void die(sqlite3* db, const char* what);
// The file opened for reading and writing on a connection of its own.
sqlite3* openRaw(const QString& path);

}  // namespace bench
