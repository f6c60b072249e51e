// SQL Server mode on the SQLite-backed TDS test server, each answer 1 ms late as on a shop's
// network: requests per stored sale (3 lines, one add-on, cash, loyalty on), time per sale,
// and round trips of a connect to a database that already has its schema.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <vector>

#include "platform/paths.h"
#include "services/database_helper.h"
#include "sqlite_tds_server.h"
#include "support.h"

namespace {

// Runs the real database helper against an in-process test server and reads the costs off the
// server's own records: its wire log for connects, its request log for sales. Setup comes first
// and in a fixed order: the server starts, a configuration pointing at it is written and loaded,
// then the first connect fills the catalogue. Only then is the answer delay switched on, so the
// measured connects and sales pay for it and the setup does not. The connection left by the last
// measured connect serves the sales loop.
constexpr int kLines = 3;

struct Catalogue {
    qint64 customer = 0;
    std::vector<qint64> items;
};

// Inserts the rows the sales refer to and keeps their ids. The stock of 100000 per item far
// exceeds the 105 units that the warm-up and measured sales take from it.
Catalogue prepare(Store& db) {
    Catalogue c;
    c.customer = db.insert("customers", Row{{"name", "Loyal Customer"},
                                            {"created_at", DateTime::now().toIso()},
                                            {"loyalty_points", 0.0}});
    const qint64 category =
        db.insert("categories", Row{{"name", "Bench"}, {"icon", "box"}, {"color", "#888888"}});
    for (int k = 0; k < kLines; ++k) {
        c.items.push_back(db.insert("items", Row{{"category_id", category},
                                                 {"name", QStringLiteral("Item %1").arg(k)},
                                                 {"price", 2.5},
                                                 {"cost", 1.5},
                                                 {"stock", 100000.0}}));
    }
    return c;
}

Order sale(const Catalogue& c) {
    const DateTime now = DateTime::now();
    // Must agree with the lines built below: 3 * 2.5 + 0.5 = 8.00, which splits into about 7.62
    // net and 0.38 tax at 5 percent.
    const double total = kLines * 2.5 + 0.5;
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), total / 1.05,
            total - total / 1.05, total, now, now);
    o.customer_id = c.customer;
    o.customer_name = QStringLiteral("Loyal Customer");
    o.payment_method = QStringLiteral("Cash");
    o.cash_amount = total;
    // Indexing c.items is in range because prepare() fills it with the same kLines.
    for (int k = 0; k < kLines; ++k) {
        OrderItem line(c.items[k], QStringLiteral("Item %1").arg(k), 2.5, 1.5, 1);
        if (k == 0) line.addons << Addon(QStringLiteral("Extra"), 0.5);
        o.items << line;
    }
    return o;
}

// Round trips of one connection: each turn from the client's bytes to the server's answer.
int roundTrips(const std::vector<tdsfixture::WireChunk>& wire, int connection) {
    int trips = 0;
    bool clientSpoke = false;
    for (const auto& chunk : wire) {
        if (chunk.connection != connection) continue;
        if (chunk.fromClient) {
            clientSpoke = true;
        } else if (clientSpoke) {
            // Counts only the first server chunk after client bytes. For client, client, server,
            // server, client, server the result is 2, so a message split over several chunks is
            // not counted twice.
            ++trips;
            clientSpoke = false;
        }
    }
    return trips;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString docs = bench::useTemporaryDocuments();
    tdsfixture::SqliteTdsServer server(QDir(docs).filePath("server.db").toStdString());
    // Has to be set before the first TLS connect, so that the client accepts the test server's
    // certificate.
    qputenv("SSL_CERT_FILE", QByteArray::fromStdString(server.caFile()));

    nlohmann::ordered_json config = DatabaseHelper::defaultDbConfig();
    config["provider"] = "sql_server";
    config["sql_server"]["connection_string"] =
        QStringLiteral("server=127.0.0.1,%1;database=velka_pos;user id=sa;password=Bench-1")
            .arg(server.port())
            .toStdString();
    QDir().mkpath(paths::appDir());
    // The file must be written before loadDbConfig() reads it, and both must precede the first
    // database() call.
    DatabaseHelper::writeDbConfig(config);
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();

    // The first connect makes the schema; the measured ones find it complete.
    const Catalogue catalogue = prepare(*h.database());
    AppConfig appConfig = h.getAppConfig();
    appConfig.loyalty_enabled = true;
    h.updateAppConfig(appConfig);
    const double pointsPerAed = appConfig.points_per_aed;
    server.setAnswerDelay(std::chrono::milliseconds(1));

    std::vector<double> connectTrips;
    for (int i = 0; i < 5; ++i) {
        DatabaseHelper::closeAndReset();
        // Read before reconnecting, the count of connections so far is also the zero-based number
        // of the next one, which roundTrips() filters on.
        const int before = server.server().connections();
        h.database();
        connectTrips.push_back(roundTrips(server.server().wire(), before));
    }

    const int warmup = 5, runs = 100;
    std::vector<double> ms, requests;
    for (int i = 0; i < warmup + runs; ++i) {
        // The order is built, and the request count taken, outside the timed span.
        Order o = sale(catalogue);
        const std::size_t sent = server.server().requests().size();
        const auto a = bench::Clock::now();
        h.storeCheckout(o, std::nullopt, pointsPerAed, std::nullopt);
        const double took = bench::msSince(a);
        // Warm-up sales are stored like the others, but neither their time nor their requests are
        // kept.
        if (i < warmup) continue;
        ms.push_back(took);
        requests.push_back(static_cast<double>(server.server().requests().size() - sent));
    }
    const auto all = server.server().requests();
    std::printf("requests of the last sale:\n");
    // The last sale's request count gives the offset from the end of the log, so this must run
    // before anything else sends requests.
    for (auto it = all.end() - static_cast<std::ptrdiff_t>(requests.back()); it != all.end(); ++it)
        std::printf("  %s\n", QString::fromStdU16String(it->sql).left(100).toUtf8().constData());
    std::printf(
        "sale (%d lines, one add-on, cash, loyalty): median %.3f ms, worst %.3f ms over "
        "%d runs, 1 ms per answer\n",
        kLines, bench::median(ms), bench::worst(ms), runs);
    DatabaseHelper::closeAndReset();

    // The highest count is reported rather than the median, so a single sale needing an extra
    // request shows up.
    bench::metric("sqlserver_round_trips_per_sale", bench::worst(requests), "count");
    bench::metric("sqlserver_sale_ms", bench::median(ms), "ms");
    bench::metric("sqlserver_connect_round_trips", bench::median(connectTrips), "count");
    return 0;
}
