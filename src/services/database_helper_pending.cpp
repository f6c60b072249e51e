// The deliveries still waiting to be settled, read from the store whatever their age.
#include "database_helper.h"

QList<Order> DatabaseHelper::getPendingDeliveryOrders() {
    auto db = database();
    return _ordersOf(
        *db, QStringLiteral("SELECT * FROM orders WHERE status = ? ORDER BY created_at DESC"),
        {QStringLiteral("Pending Delivery")});
}
