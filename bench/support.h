#pragma once

#include <QString>
#include <chrono>
#include <functional>

// Small timing helpers shared by the benchmark programs.
namespace bench {

// Median wall time of `fn` over `runs` runs, in milliseconds.
double medianMs(int runs, const std::function<void()>& fn);
// Prints "metric <name> <value> <unit>".
void metric(const char* name, double value, const char* unit);
// A fresh temporary documents folder for the store of one benchmark.
QString useTemporaryDocuments();

}  // namespace bench
