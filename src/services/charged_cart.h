#pragma once

#include <QList>

#include "models/order_item.h"
#include "services/pricing_engine.h"

// The cart as it is charged: every line as it is stored, printed and shown (what the pricing
// engine charged for it, in whole cents) and the order-level discounts the total takes off,
// so that the lines less those discounts make the net amount to the cent.
//
// A charged line keeps its own discount and discount type as the cashier gave them; its price
// is what one unit cost after the customer-group price and the quantity tiers (for a
// "package" tier, the package's price spread over the line's units). Only a line whose own
// discount cannot make its total in cents (a clamp at 0, a percentage that falls between two
// cents) gets an "amount" discount that does; a line without a discount of its own takes a
// rounding of less than half a cent into its price instead.
struct ChargedCart {
    QList<OrderItem> lines;
    double linesTotal = 0.0;  // the lines' itemTotal, summed
    // Taken off the lines in this order, each at most what is left of them.
    double promoDiscount = 0.0;
    double voucherDiscount = 0.0;
    double cartDiscount = 0.0;
    double net = 0.0;  // linesTotal less the three; never below 0
};

// `pricing` is PricingEngine::calculate over `cart`.
ChargedCart chargeCart(const QList<OrderItem>& cart, const PricingResult& pricing,
                       double cartDiscount, double voucherAmount);

// `line` as charged at `total` (in whole cents) with `charge` of the engine.
OrderItem chargedLine(const OrderItem& line, const LineCharge& charge, double total);

// An amount rounded to whole cents, halves away from zero; never -0.
double toWholeCents(double amount);
