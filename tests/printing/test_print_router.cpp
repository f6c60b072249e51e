/*
 * Checks how routePrinterAddress tells a network printer from an installed one: the address is
 * trimmed, and exactly four dot-separated groups of one to three ASCII digits mean the network.
 */
#include <gtest/gtest.h>

#include "services/printing/print_router.h"

TEST(PrintRouting, AddressKinds) {
    struct Case {
        const char* address;
        PrinterTarget::Kind kind;
        const char* trimmed;
    } cases[] = {
        {"", PrinterTarget::None, ""},
        {"   ", PrinterTarget::None, ""},
        {" \t\n", PrinterTarget::None, ""},
        {" 192.168.1.50 ", PrinterTarget::Network, "192.168.1.50"},
        {"192.168.1.300", PrinterTarget::Network, "192.168.1.300"},  // groups are not range-checked
        {"1.2.3.4\n", PrinterTarget::Network, "1.2.3.4"},
        {"192.168.1.50:9100", PrinterTarget::Installed, "192.168.1.50:9100"},
        {"Kitchen Printer 2", PrinterTarget::Installed, "Kitchen Printer 2"},
        {"1.2.3", PrinterTarget::Installed, "1.2.3"},
        {"1.2.3.4.5", PrinterTarget::Installed, "1.2.3.4.5"},
        {"1234.1.1.1", PrinterTarget::Installed, "1234.1.1.1"},
        {"1.2.3.4\nx", PrinterTarget::Installed, "1.2.3.4\nx"},
        {"١٩٢.١.١.١", PrinterTarget::Installed, "١٩٢.١.١.١"},  // only ASCII digits
    };
    for (const Case& c : cases) {
        const PrinterTarget t = routePrinterAddress(QString::fromUtf8(c.address));
        EXPECT_EQ(t.kind, c.kind) << c.address;
        EXPECT_EQ(t.address, QString::fromUtf8(c.trimmed)) << c.address;
    }
}
