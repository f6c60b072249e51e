// The deliveries still waiting to be settled, read from the store whatever their age.
#include "database_helper.h"

QList<Order> DatabaseHelper::getPendingDeliveryOrders() {
    auto db = database();
    const Rows rows =
        db->query(QStringLiteral("orders"), {.where = QStringLiteral("status = ?"),
                                             .args = {QStringLiteral("Pending Delivery")},
                                             .orderBy = QStringLiteral("created_at DESC")});
    return _ordersWithLines(*db, rows);
}
