// Opening an existing store (configure + repair on open) and the cost of the PIN hash.
#include <QCoreApplication>
#include <cstdio>

#include "services/database_helper.h"
#include "support.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper::instance().database();  // create and seed once
    DatabaseHelper::closeAndReset();

    const double openMs = bench::medianMs(21, [] {
        DatabaseHelper::instance().database();
        DatabaseHelper::closeAndReset();
    });
    std::printf("open and repair an existing store: %.3f ms (median of 21)\n", openMs);

    const QString stored = DatabaseHelper::protectPin(QStringLiteral("3749"));
    const double protectMs =
        bench::medianMs(11, [] { DatabaseHelper::protectPin(QStringLiteral("1234")); });
    const double matchMs =
        bench::medianMs(11, [&] { DatabaseHelper::pinMatches(QStringLiteral("3749"), stored); });
    std::printf("protectPin: %.3f ms, pinMatches: %.3f ms (median of 11)\n", protectMs, matchMs);

    bench::metric("open_repair_ms", openMs, "ms");
    bench::metric("pin_match_ms", matchMs, "ms");
    return 0;
}
