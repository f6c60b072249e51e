// Rings up sales in a loop on the store of a given documents folder and prints the id of each
// stored sale once its transaction has returned. The crash test kills it at a random moment.
//
// Usage: db_sales_crash_child <documents folder> <seed>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

#include "platform/paths.h"
#include "services/database_helper.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <documents folder> <seed>\n", argv[0]);
        return 2;
    }
    paths::setDocumentsDirForTesting(QString::fromLocal8Bit(argv[1]));
    QRandomGenerator rng(static_cast<quint32>(QByteArray(argv[2]).toUInt()));
    try {
        DatabaseHelper::loadDbConfig();
        DatabaseHelper& h = DatabaseHelper::instance();
        static const char* const kMethods[] = {"Cash", "Card", "Split", "Credit"};
        QElapsedTimer alive;
        alive.start();
        // Ends on its own should nobody kill it.
        while (alive.elapsed() < 60000) {
            const DateTime now = DateTime::now();
            Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 0, 0, 0, now, now);
            const int lines = 1 + static_cast<int>(rng.bounded(4));
            double total = 0;
            for (int i = 0; i < lines; ++i) {
                const qint64 item = 1 + rng.bounded(11);
                // Items 9 to 11 are weighed; some lines sell a packing of 6.
                const double qty = item >= 9 ? 0.25 * (1 + rng.bounded(8)) : 1 + rng.bounded(3);
                OrderItem l(item, QStringLiteral("Item %1").arg(item), 2.5 * (1 + rng.bounded(8)),
                            1.0, qty);
                if (item < 9 && rng.bounded(4) == 0) l.pcs_in_packing = 6;
                total += l.price * l.quantity;
                o.items << l;
            }
            o.total = total;
            o.subtotal = total / 1.05;
            o.tax = total - o.subtotal;
            const QString method = QLatin1String(kMethods[rng.bounded(4)]);
            o.payment_method = method;
            if (method == u"Cash") o.cash_amount = total;
            if (method == u"Card") o.card_amount = total;
            if (method == u"Split") {
                o.cash_amount = 2.5 * rng.bounded(static_cast<int>(total / 2.5) + 1);
                o.card_amount = total - o.cash_amount;
            }
            if (method == u"Card" || method == u"Split") o.bank_ref = QStringLiteral("R");
            if (method == u"Credit") o.customer_id = 1 + rng.bounded(3);
            const qint64 id = h.insertOrder(o);
            std::printf("%lld\n", static_cast<long long>(id));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "crash child: %s\n", e.what());
        return 1;
    }
    return 0;
}
