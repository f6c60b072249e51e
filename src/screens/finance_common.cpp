#include "finance_common.h"

#include <cmath>

#include "services/printing/string_formatter.h"
#include "widgets/form_fields.h"

namespace finance {

qint64 cents(double amount) {
    return std::llround(amount * 100.0);
}

bool paidWithinTotal(double paid, double total) {
    const qint64 p = cents(paid);
    return p >= 0 && p <= cents(total);
}

const QString kMandatoryFields =
    QStringLiteral("Please fill all mandatory fields / الرجاء ملء جميع الخانات");
const QString kPaidRange = QStringLiteral(
    "Amount paid must be between 0 and the total / المبلغ المدفوع يجب أن يكون بين صفر والإجمالي");

std::optional<double> paidWithin(const NumberField* paid, double total) {
    if (paid->trimmed().isEmpty()) return 0.0;
    const std::optional<double> value = paid->value();
    if (!value || !paidWithinTotal(*value, total)) return std::nullopt;
    return value;
}

QList<std::pair<QString, QVariant>> paymentModeEntries(bool bilingual, bool withCredit) {
    QList<std::pair<QString, QVariant>> out = {
        {bilingual ? QStringLiteral("Cash / نقداً") : QStringLiteral("Cash"),
         QStringLiteral("Cash")},
        {bilingual ? QStringLiteral("Card / بطاقة") : QStringLiteral("Card"),
         QStringLiteral("Card")},
        {bilingual ? QStringLiteral("Bank / تحويل بنكي") : QStringLiteral("Bank"),
         QStringLiteral("Bank")}};
    if (withCredit)
        out.append({QStringLiteral("Credit (On Account) / آجل"), QStringLiteral("Credit")});
    return out;
}

QString accountOption(const Account& account) {
    return account.name + QStringLiteral(" (") + StringFormatter::plainNumber(account.balance) +
           QStringLiteral(" AED)");
}

QString accountName(const Account& account) {
    return account.name;
}

QList<std::pair<QString, QVariant>> accountEntries(const QList<Account>& accounts,
                                                   QString (*text)(const Account&)) {
    QList<std::pair<QString, QVariant>> out;
    out.reserve(accounts.size());
    for (const Account& a : accounts) out.append({text(a), QVariant(qlonglong(a.id.value_or(0)))});
    return out;
}

QString leftToRight(const QString& text) {
    // Left-to-right embedding ... pop directional formatting (the text layout of this Qt
    // version does not honour the isolates).
    return QChar(0x202A) + text + QChar(0x202C);
}

QString dateTimeText(const DateTime& t) {
    return t.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString dateTimeText(const QString& iso) {
    const auto t = DateTime::parse(iso);
    return t ? dateTimeText(*t) : iso;
}

}  // namespace finance
