/*
 * Checks the lookup of interface texts by key and language, the layout direction for a language,
 * and the choice between the two halves of a BilingualText. The lookup answers an unknown key or
 * language with the key itself, and the tests use that both as a rule to keep and as the sign of a
 * missing translation. Language codes are compared exactly, so a different case or an added region
 * does not count as a match.
 */
#include <gtest/gtest.h>

#include "models/bilingual_text.h"
#include "models/qt_printers.h"
#include "services/localization.h"

namespace {

// The keys that must have a text in both languages. A key missing from this list is not covered by
// the completeness test, so a new one has to be added here as well.
const char* const kKeys[] = {
    "orders",
    "suppliers",
    "expenses",
    "accounts",
    "settings",
    "logout",
    "login_title",
    "enter_pin",
    "invalid_pin",
    "language",
    "select_addons",
    "payment_method",
    "cash",
    "card",
    "split",
    "cashbox_open",
    "add_expense",
    "trn",
    "vat_inclusive",
    "vat_exclusive",
    "vat_pct",
    "company_name",
    "company_address",
    "company_phone",
    "receipt_printer",
    "kot_printer",
    "x_report",
    "item_report",
    "expected",
    "actual",
    "difference",
    "close_day",
    "confirm_close",
};

// Latin-1 is enough since keys and language codes are plain ASCII; the translated texts are not
// passed through here.
QString tr(const char* key, const char* lang) {
    return Localization::translate(QString::fromLatin1(key), QString::fromLatin1(lang));
}

}  // namespace

// Pins exact wording, including texts that do not follow from their key, such as orders giving
// "Invoice History". Changing such a text means changing it here too.
TEST(Localization, KnownEnglishTexts) {
    struct Case {
        const char* key;
        QString text;
    };
    const Case cases[] = {
        {"logout", QStringLiteral("Log Out")},
        {"orders", QStringLiteral("Invoice History")},
        {"accounts", QStringLiteral("Accounts & Cash Flow")},
        {"login_title", QStringLiteral("TILLORA-RETAIL")},
        {"language", QStringLiteral("Language / اللغة")},
        {"invalid_pin", QStringLiteral("Invalid PIN code. Please try again.")},
        {"close_day", QStringLiteral("Close Day (Z Report)")},
        {"confirm_close",
         QStringLiteral("Are you sure you want to close the business day? Today's session will "
                        "seal, print Z Report, reset current cash registers, and redirect to "
                        "login.")},
    };
    for (const Case& c : cases) EXPECT_EQ(tr(c.key, "en"), c.text) << c.key;
}

// The texts are compared letter by letter, so punctuation and the Latin X and Z inside the Arabic
// count as well.
TEST(Localization, CloseOfDayArabicTexts) {
    const std::pair<const char*, QString> cases[] = {
        {"expected", QStringLiteral("النقد المتوقع")},
        {"actual", QStringLiteral("النقد الفعلي بالدرج")},
        {"difference", QStringLiteral("الفارق / العجز")},
        {"x_report", QStringLiteral("طباعة تقرير X")},
        {"item_report", QStringLiteral("طباعة تقرير الأصناف اليومي")},
        {"close_day", QStringLiteral("إغلاق اليوم (تقرير Z)")},
        {"confirm_close",
         QStringLiteral("هل أنت متأكد من رغبتك في إغلاق اليوم المالي؟ سيتم تثبيت مبيعات اليوم، "
                        "طباعة تقرير Z، تصفير المبيعات الجارية بالدرج، والعودة لصفحة تسجيل "
                        "الدخول.")},
    };
    for (const auto& [key, text] : cases) EXPECT_EQ(tr(key, "ar"), text) << key;
}

// Because a missing entry comes back as its own key, a text equal to the key counts as
// untranslated. An entry of nothing but spaces is caught by the trimmed check.
TEST(Localization, EveryKeyHasATextInBothLanguages) {
    for (const char* key : kKeys) {
        const QString en = tr(key, "en");
        const QString ar = tr(key, "ar");
        EXPECT_NE(en, QString::fromLatin1(key)) << key;
        EXPECT_NE(ar, QString::fromLatin1(key)) << key;
        EXPECT_FALSE(en.trimmed().isEmpty()) << key;
        EXPECT_FALSE(ar.trimmed().isEmpty()) << key;
    }
    // The Arabic table is Arabic, not a copy of the English one.
    EXPECT_NE(tr("logout", "ar"), tr("logout", "en"));
    EXPECT_TRUE(tr("cash", "ar").contains(QChar(0x0646)));  // noon
}

// There is no fallback to English: "fr", an empty code and even "EN" all give back "logout". An
// empty key comes back empty.
TEST(Localization, MissingLanguageOrKeyGivesTheKey) {
    EXPECT_EQ(tr("logout", "fr"), QStringLiteral("logout"));
    EXPECT_EQ(tr("logout", ""), QStringLiteral("logout"));
    EXPECT_EQ(tr("logout", "EN"), QStringLiteral("logout"));
    EXPECT_EQ(tr("no_such_key", "en"), QStringLiteral("no_such_key"));
    EXPECT_EQ(tr("no_such_key", "ar"), QStringLiteral("no_such_key"));
    EXPECT_EQ(tr("", "en"), QStringLiteral(""));
}

// Neither "AR" nor "ar-AE" turns the layout round, so a caller has to pass the bare lower-case
// code.
TEST(Localization, DirectionIsRightToLeftOnlyForExactlyAr) {
    EXPECT_EQ(Localization::getDirection(QStringLiteral("ar")), Qt::RightToLeft);
    EXPECT_EQ(Localization::getDirection(QStringLiteral("en")), Qt::LeftToRight);
    EXPECT_EQ(Localization::getDirection(QStringLiteral("AR")), Qt::LeftToRight);
    EXPECT_EQ(Localization::getDirection(QStringLiteral("")), Qt::LeftToRight);
    EXPECT_EQ(Localization::getDirection(QStringLiteral("ar-AE")), Qt::LeftToRight);
}

// The two rules differ only for codes that are neither "ar" nor "en": with Ar, "fr" or an empty
// code gives English, with AllButEn it gives Arabic.
TEST(BilingualText, TheLanguageChoosesTheText) {
    const BilingualText pair{QStringLiteral("Pending Deliveries"), QStringLiteral("توصيل الطلبات")};
    using For = BilingualText::ArabicFor;
    const struct {
        const char* language;
        For arabicFor;
        bool arabic;
    } cases[] = {
        {"ar", For::Ar, true},        {"en", For::Ar, false},      {"", For::Ar, false},
        {"fr", For::Ar, false},       {"AR", For::Ar, false},      {"ar", For::AllButEn, true},
        {"en", For::AllButEn, false}, {"fr", For::AllButEn, true}, {"", For::AllButEn, true},
    };
    for (const auto& c : cases) {
        // Printing the rule as a number tells apart the cases that share a language when one
        // fails.
        EXPECT_EQ(pair.in(QString::fromLatin1(c.language), c.arabicFor),
                  c.arabic ? pair.ar : pair.en)
            << c.language << " " << static_cast<int>(c.arabicFor);
    }
}
