#pragma once

#include <QString>

// Where a configured printer address leads.
struct PrinterTarget {
    enum Kind { None, Network, Installed } kind = None;
    // The trimmed address: an IPv4 address for Network, a printer name for Installed.
    QString address;
};

// Trimmed empty: no printer. Four dot-separated groups of 1-3 digits: a network printer (the
// groups are not range-checked). Any other text: the name of an installed printer.
PrinterTarget routePrinterAddress(const QString& address);
