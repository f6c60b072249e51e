// Whole cents and the text of amounts.

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>
#include <limits>

#include "models/money.h"
#include "qt_printers.h"
#include "services/printing/string_formatter.h"

TEST(Money, CentsRoundTheProductHalfAwayFromZero) {
    const struct {
        double amount;
        qint64 cents;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.125, 13},  // 12.5 exactly
        {-0.125, -13},
        {0.375, 38},
        {1.005, 100},  // 100.49999999999999
        {0.285, 28},   // 28.499999999999996
        {2.675, 268},  // 267.5 once multiplied, though its text reads "2.67"
        {19.99, 1999},
        {-19.99, -1999},
        {0.004, 0},
        {-0.004, 0},
        {-0.005, -1},  // -0.5 exactly: away from zero
        {0.005, 1},
        {7.5, 750},
        {100 - 50.05 - 49.95, 0},  // a balance paid off in parts
        {12345678901.23, 1234567890123},
        {90071992547409.91, 9007199254740991},  // 2^53 - 1 cents
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, std::numeric_limits<qint64>::max()},
        {-1e300, std::numeric_limits<qint64>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<qint64>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<qint64>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::toCents(c.amount), c.cents) << c.amount;
    }
    EXPECT_DOUBLE_EQ(Money::fromCents(1999), 19.99);
    EXPECT_DOUBLE_EQ(Money::roundedToCents(2.675), 2.68);
    EXPECT_DOUBLE_EQ(Money::roundedToCents(-10.005), -10.01);
    EXPECT_DOUBLE_EQ(Money::roundedToCents(1e-9), 0.0);
    // Past the cents a qint64 holds, an amount keeps its size (an absurd count shows as typed).
    EXPECT_DOUBLE_EQ(Money::roundedToCents(1e17), 1e17);
    EXPECT_DOUBLE_EQ(Money::roundedToCents(-3e18), -3e18);
}

TEST(Money, CentsAreWhatTheQtRoundingOfTheProductGave) {
    // The checkout and the stored-sale writes compared amounts by qRound64(x * 100): the
    // helper gives the same cents for every amount a shop may hold, halves included.
    QRandomGenerator random(20240527);
    for (int i = 0; i < 200000; ++i) {
        const double whole = static_cast<double>(random.bounded(2000000)) - 1000000.0;
        const double fraction = random.bounded(8000) / 8000.0;
        const double amount = whole + fraction;
        ASSERT_EQ(Money::toCents(amount), qRound64(amount * 100.0)) << amount;
        const double cents = static_cast<double>(random.bounded(100000000)) / 100.0;
        ASSERT_EQ(Money::toCents(cents), qRound64(cents * 100.0)) << cents;
    }
}

TEST(Money, TwoDecimalsAndAed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double amount;
        const char* text;
    } cases[] = {
        {0.0, "0.00"},
        {-0.0, "0.00"},
        {7.5, "7.50"},
        {0.125, "0.13"},  // an exact half goes away from zero
        {-0.125, "-0.13"},
        {0.375, "0.38"},
        {2.5, "2.50"},
        {1.005, "1.00"},  // stored just below the half
        {2.675, "2.67"},
        {-2.675, "-2.67"},
        {-0.004, "0.00"},  // a remainder never reads "-0.00"
        {-0.0049, "0.00"},
        {-0.005, "-0.01"},
        {100 - 50.05 - 49.95, "0.00"},
        {-1e-12, "0.00"},
        {1234567.891, "1234567.89"},
        {-1234567.895, "-1234567.90"},
        {1e15 + 0.125, "1000000000000000.13"},
        {123456789012345678.0, "123456789012345680.00"},
        {nan, "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::twoDecimals(c.amount), QString::fromLatin1(c.text)) << c.amount;
    }
    EXPECT_EQ(Money::aed(7.5), QStringLiteral("7.50 AED"));
    EXPECT_EQ(Money::aed(-0.001), QStringLiteral("0.00 AED"));
    EXPECT_EQ(Money::aed(-12.345), QStringLiteral("-12.35 AED"));
}

TEST(Money, TextIsTheReceiptFormattersAndTheTillsOwn) {
    // The same digits as the printed documents (StringFormatter::twoDecimals) and as the
    // till's amounts (QString::number with a remainder shown as 0.00), for amounts of every
    // kind: eighths, cents, and arbitrary doubles.
    QRandomGenerator random(77);
    auto unsignedZero = [](QString s) { return s == u"-0.00" ? QStringLiteral("0.00") : s; };
    auto till = [](double a) {
        if (std::abs(a) < 0.005) a = 0.0;
        return QString::number(a, 'f', 2);
    };
    for (int i = 0; i < 200000; ++i) {
        double amount = 0;
        switch (i % 3) {
            case 0:
                amount = (static_cast<double>(random.bounded(16000000)) - 8000000.0) / 8.0;
                break;
            case 1:
                amount = (static_cast<double>(random.bounded(200000000)) - 100000000.0) / 100.0;
                break;
            default:
                amount = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(12));
                break;
        }
        const QString text = Money::twoDecimals(amount);
        ASSERT_EQ(text, unsignedZero(StringFormatter::twoDecimals(amount))) << amount;
        ASSERT_EQ(text, till(amount)) << amount;
    }
}
