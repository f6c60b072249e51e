#pragma once

#include <QString>
#include <QtGlobal>

// Money is kept as a double (the stored REAL of every amount); this is where it meets whole
// cents and text. Cents are what two amounts are compared by, and what a difference is
// stored as; the text forms are the ones every screen, printout and report shows.
namespace Money {

// Whole cents of `amount`: amount x 100 rounded to the nearest integer, a half going away
// from zero (0.125 -> 13, -0.125 -> -13). The product is rounded as a double, as stored
// figures always were: 1.005 x 100 is 100.49999999999999, so 100, and 2.675 x 100 is 267.5,
// so 268 (while twoDecimals reads the exact 2.67499... as "2.67"). NaN is 0; what lies beyond
// the range of qint64 is its nearest end.
qint64 toCents(double amount);
double fromCents(qint64 cents);
// The amount at whole cents (toCents, then back; beyond the range of qint64 cents, the amount
// itself, which is whole cents already). Never -0.
double roundedToCents(double amount);

// Two decimals of the exact value, an exact half going away from zero (0.125 -> "0.13",
// while 2.675, stored as 2.67499..., gives "2.67"). What rounds to zero has no sign ("0.00",
// never "-0.00"). NaN and the infinities read "NaN", "Infinity" and "-Infinity".
QString twoDecimals(double amount);
// twoDecimals and " AED".
QString aed(double amount);

}  // namespace Money
