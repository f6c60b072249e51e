#include "support.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/paths.h"

namespace bench {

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
    std::fflush(stdout);
}

QString useTemporaryDocuments() {
    static QTemporaryDir dir;
    const QString docs = QDir(dir.path()).filePath(QStringLiteral("Documents"));
    QDir().mkpath(docs);
    paths::setDocumentsDirForTesting(docs);
    return docs;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto start = Clock::now();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (msSince(start) > timeoutMs) return false;
    }
    return true;
}

}  // namespace bench
