#include "support.h"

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

}  // namespace bench
