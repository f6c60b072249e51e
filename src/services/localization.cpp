/*
 * Looks up short interface texts by language code and text key, and tells which way a language is
 * written. The texts sit in a nested hash, language first and then key, which is built on the
 * first lookup and only read after that. A lookup has no failure result: whatever is not found
 * comes back as the key itself, so callers cannot tell a missing text from a text equal to its
 * key. The direction is decided from the code alone without consulting the table, so adding
 * another right-to-left language means changing both places.
 */
#include "localization.h"

#include <QHash>

namespace {

using Table = QHash<QString, QString>;

// Both levels are matched exactly, so "AR" or "Cash" finds nothing. The two languages carry the
// same set of keys; add a new text to both, because a key absent from one language is not looked
// up in the other.
const QHash<QString, Table>& tables() {
    // A function-local static is built once, on the first call, and C++ makes concurrent first
    // calls wait until it is complete. Being const, it can then be read from several threads
    // without a lock. The Arabic literals need the compiler to read this source as UTF-8. If a key
    // were listed twice within one language, the later entry would win.
    static const QHash<QString, Table> all{
        {QStringLiteral("en"),
         {
             {QStringLiteral("orders"), QStringLiteral("Invoice History")},
             {QStringLiteral("suppliers"), QStringLiteral("Suppliers Ledger")},
             {QStringLiteral("expenses"), QStringLiteral("Expenses Log")},
             {QStringLiteral("accounts"), QStringLiteral("Accounts & Cash Flow")},
             {QStringLiteral("settings"), QStringLiteral("System Settings")},
             {QStringLiteral("logout"), QStringLiteral("Log Out")},
             {QStringLiteral("login_title"), QStringLiteral("TILLORA-RETAIL")},
             {QStringLiteral("enter_pin"), QStringLiteral("Enter Passcode PIN to Login")},
             {QStringLiteral("invalid_pin"), QStringLiteral("Invalid PIN code. Please try again.")},
             {QStringLiteral("language"), QStringLiteral("Language / اللغة")},
             {QStringLiteral("select_addons"), QStringLiteral("Customize Add-ons")},
             {QStringLiteral("payment_method"), QStringLiteral("Payment Method")},
             {QStringLiteral("cash"), QStringLiteral("Cash")},
             {QStringLiteral("card"), QStringLiteral("Card")},
             {QStringLiteral("split"), QStringLiteral("Split Payment")},
             {QStringLiteral("cashbox_open"), QStringLiteral("Printless Open Cash Drawer")},
             {QStringLiteral("add_expense"), QStringLiteral("Add Expense")},
             {QStringLiteral("trn"), QStringLiteral("TRN")},
             {QStringLiteral("vat_inclusive"), QStringLiteral("VAT Inclusive Pricing")},
             {QStringLiteral("vat_exclusive"), QStringLiteral("VAT Exclusive Pricing")},
             {QStringLiteral("vat_pct"), QStringLiteral("VAT Percentage (%)")},
             {QStringLiteral("company_name"), QStringLiteral("Restaurant Name")},
             {QStringLiteral("company_address"), QStringLiteral("Shop Address")},
             {QStringLiteral("company_phone"), QStringLiteral("Shop Phone Number")},
             {QStringLiteral("receipt_printer"), QStringLiteral("Receipt Printer Address")},
             {QStringLiteral("kot_printer"), QStringLiteral("KOT Printer Address")},
             {QStringLiteral("x_report"), QStringLiteral("Print X Report")},
             {QStringLiteral("item_report"), QStringLiteral("Print Item Sales Report")},
             {QStringLiteral("expected"), QStringLiteral("Expected Cash")},
             {QStringLiteral("actual"), QStringLiteral("Actual Cash Count")},
             {QStringLiteral("difference"), QStringLiteral("Difference / Variance")},
             {QStringLiteral("close_day"), QStringLiteral("Close Day (Z Report)")},
             {QStringLiteral("confirm_close"),
              QStringLiteral("Are you sure you want to close the business day? Today's "
                             "session will seal, print Z Report, reset current cash "
                             "registers, and redirect to login.")},
         }},
        {QStringLiteral("ar"),
         {
             {QStringLiteral("orders"), QStringLiteral("سجل الفواتير")},
             {QStringLiteral("suppliers"), QStringLiteral("دفتر الموردين")},
             {QStringLiteral("expenses"), QStringLiteral("سجل المصروفات")},
             {QStringLiteral("accounts"), QStringLiteral("الحسابات والتدفق النقدي")},
             {QStringLiteral("settings"), QStringLiteral("إعدادات النظام")},
             {QStringLiteral("logout"), QStringLiteral("تسجيل الخروج")},
             {QStringLiteral("login_title"), QStringLiteral("TILLORA-RETAIL")},
             {QStringLiteral("enter_pin"), QStringLiteral("أدخل الرمز السري لتسجيل الدخول")},
             {QStringLiteral("invalid_pin"),
              QStringLiteral("الرمز السري غير صحيح. يرجى المحاولة مرة أخرى.")},
             {QStringLiteral("language"), QStringLiteral("Language / اللغة")},
             {QStringLiteral("select_addons"), QStringLiteral("تخصيص الإضافات")},
             {QStringLiteral("payment_method"), QStringLiteral("طريقة الدفع")},
             {QStringLiteral("cash"), QStringLiteral("نقدي")},
             {QStringLiteral("card"), QStringLiteral("بطاقة")},
             {QStringLiteral("split"), QStringLiteral("دفع مجزأ")},
             {QStringLiteral("cashbox_open"), QStringLiteral("فتح درج النقود بدون طباعة")},
             {QStringLiteral("add_expense"), QStringLiteral("إضافة مصروف")},
             {QStringLiteral("trn"), QStringLiteral("الرقم الضريبي")},
             {QStringLiteral("vat_inclusive"), QStringLiteral("الأسعار شاملة الضريبة")},
             {QStringLiteral("vat_exclusive"), QStringLiteral("الأسعار غير شاملة الضريبة")},
             {QStringLiteral("vat_pct"), QStringLiteral("نسبة الضريبة (%)")},
             {QStringLiteral("company_name"), QStringLiteral("اسم المطعم")},
             {QStringLiteral("company_address"), QStringLiteral("عنوان المحل")},
             {QStringLiteral("company_phone"), QStringLiteral("رقم هاتف المحل")},
             {QStringLiteral("receipt_printer"), QStringLiteral("عنوان طابعة الفواتير")},
             {QStringLiteral("kot_printer"), QStringLiteral("عنوان طابعة المطبخ KOT")},
             {QStringLiteral("x_report"), QStringLiteral("طباعة تقرير X")},
             {QStringLiteral("item_report"), QStringLiteral("طباعة تقرير الأصناف اليومي")},
             {QStringLiteral("expected"), QStringLiteral("النقد المتوقع")},
             {QStringLiteral("actual"), QStringLiteral("النقد الفعلي بالدرج")},
             {QStringLiteral("difference"), QStringLiteral("الفارق / العجز")},
             {QStringLiteral("close_day"), QStringLiteral("إغلاق اليوم (تقرير Z)")},
             {QStringLiteral("confirm_close"),
              QStringLiteral("هل أنت متأكد من رغبتك في إغلاق اليوم المالي؟ سيتم تثبيت مبيعات "
                             "اليوم، طباعة تقرير Z، تصفير المبيعات الجارية بالدرج، والعودة لصفحة "
                             "تسجيل الدخول.")},
         }},
    };
    // The reference stays valid until the statics are destroyed at program exit, so callers can
    // hold iterators into the table without copying it.
    return all;
}

}  // namespace

// For example, ("cash", "ar") gives the Arabic word for cash, ("cash", "fr") stops at the missing
// language and gives "cash", and ("tip", "en") finds the language but not the key and gives "tip".
QString Localization::translate(const QString& key, const QString& languageCode) {
    const auto& all = tables();
    // An iterator tells an unknown language apart from a known one and avoids copying the inner
    // table.
    const auto lang = all.constFind(languageCode);
    if (lang == all.constEnd()) return key;
    // The second argument is the default for a missing key, which makes this fallback the same as
    // the one for an unknown language.
    return lang->value(key, key);
}

Qt::LayoutDirection Localization::getDirection(const QString& languageCode) {
    // The comparison is exact: "AR", "ar-EG" and an empty code all give left-to-right, just as
    // translate finds no table for them.
    return languageCode == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
}
