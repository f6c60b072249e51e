/*
 * Feeds the widget benchmarks with key strokes delivered to a widget and with a numbered catalogue
 * whose names, barcodes and SKUs follow from the item number alone.
 */
#include "ui_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "store/store.h"

namespace bench {

void sendKey(QWidget* w, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent runs the handlers before it returns and takes no ownership, so the event can live
    // on the stack.
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

QString catalogueName(int i) {
    return QStringLiteral("Product %1 %2")
        .arg(i, 6, 10, QChar(u'0'))
        .arg(i % 3 ? QStringLiteral("Classic") : QStringLiteral("Family Pack"));
}

// Thirteen digits while i has at most ten: 7 gives 6290000000007.
QString catalogueBarcode(int i) {
    return QStringLiteral("629%1").arg(i, 10, 10, QChar(u'0'));
}

void insertCatalogue(Store& tx, int count, int categories) {
    const QString sql = QStringLiteral(
        "INSERT INTO items (category_id, name, price, cost, is_available, barcode, stock, unit, "
        "sku, low_stock_alert, is_weighted) VALUES (?, ?, ?, ?, 1, ?, 100, 'Pcs', ?, 0, 0)");
    for (int i = 1; i <= count; ++i) {
        // categories must not be zero; with 10 of them, item 10 wraps to category 1.
        tx.execute(sql, {1 + i % categories, catalogueName(i), 2.0 + i % 97, 1.0 + i % 53,
                         catalogueBarcode(i), QStringLiteral("SKU-%1").arg(i, 6, 10, QChar(u'0'))});
    }
}

}  // namespace bench
