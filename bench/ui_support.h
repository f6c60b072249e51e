#pragma once

#include <QString>

class QWidget;
class Store;

// Helpers of the benchmarks that drive widgets.
namespace bench {

// A key press and release sent to `w`, as the keyboard sends them.
void sendKey(QWidget* w, int key, const QString& text);

// The benchmarks' catalogue: item i (from 1) by name, barcode and SKU.
QString catalogueName(int i);
QString catalogueBarcode(int i);
// Inserts items 1..count through `tx` with one prepared statement; item i is in category
// 1 + i % categories.
void insertCatalogue(Store& tx, int count, int categories);

}  // namespace bench
