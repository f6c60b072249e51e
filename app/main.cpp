#include <QApplication>
#include <QDebug>

#include "services/database_helper.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velka-pos"));
    QApplication::setOrganizationName(QStringLiteral("velka"));

    // Until the window exists, a start opens (creating and seeding on first run) the store.
    DatabaseHelper::loadDbConfig();
    try {
        auto store = DatabaseHelper::instance().database();
        qInfo().noquote() << "Store opened:" << store->path();
    } catch (const AppError& e) {
        qCritical().noquote() << "Cannot open the store:" << e.message();
        return 1;
    }
    return 0;
}
