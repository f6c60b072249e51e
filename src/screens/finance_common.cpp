/*
 * Holds the money rules and captions shared by screens that pay from an account. Amounts are
 * compared in cents, so tiny floating-point differences do not decide whether a payment is
 * accepted or questioned. The overdraft check and the write are joined by futures:
 * askBeforeOverdraft yields the answer and whenConfirmed starts the write from it. The remaining
 * functions turn accounts, payment modes, notes and times into display text.
 */
#include "finance_common.h"

#include <QRegularExpression>

#include "models/money.h"
#include "services/printing/string_formatter.h"
#include "state/future_utils.h"
#include "widgets/confirm_dialog.h"
#include "widgets/form_fields.h"

namespace finance {

// Both ends count as valid: for a total of 50.00, paying 0 or 50.00 passes and 50.01 does not.
bool paidWithinTotal(double paid, double total) {
    const qint64 p = Money::toCents(paid);
    return p >= 0 && p <= Money::toCents(total);
}

const QString kMandatoryFields =
    QStringLiteral("Please fill all mandatory fields / الرجاء ملء جميع الخانات");
const QString kPaidRange = QStringLiteral(
    "Amount paid must be between 0 and the total / المبلغ المدفوع يجب أن يكون بين صفر والإجمالي");

// Keeps three cases apart: an empty field means nothing paid and gives 0.0, a number in range is
// returned as entered, and an unreadable or out-of-range one gives nullopt. Callers must test for
// presence, since 0.0 is a valid result.
std::optional<double> paidWithin(const NumberField* paid, double total) {
    if (paid->trimmed().isEmpty()) return 0.0;
    const std::optional<double> value = paid->value();
    if (!value || !paidWithinTotal(*value, total)) return std::nullopt;
    return value;
}

QString because(const QString& message, const QString& reason) {
    return message + u'\n' + reason;
}

const QString kChooseSupplier =
    QStringLiteral("Choose the supplier from the list / اختر المورد من القائمة");
const QString kChooseAccount =
    QStringLiteral("Choose the account from the list / اختر الحساب من القائمة");

QString numberAboveZero(const QString& en, const QString& ar) {
    return en + QStringLiteral(": enter a number above 0 / ") + ar +
           QStringLiteral(": أدخل رقماً أكبر من صفر");
}

// Answers true at once when there is nothing to ask: no matching account, an amount of zero or
// less, or a balance that covers it. With a balance of 100, paying 100 passes silently, while 130
// raises the question and names -30 as what is left.
QFuture<bool> askBeforeOverdraft(QWidget* owner, const QList<Account>& accounts,
                                 std::optional<qint64> accountId, double amount) {
    const std::optional<Account> account = findById(accounts, accountId);
    if (!account || Money::toCents(amount) <= 0 ||
        Money::toCents(amount) <= Money::toCents(account->balance)) {
        return QtFuture::makeReadyFuture(true);
    }
    using SF = StringFormatter;
    const QString holds = SF::money(account->balance);
    const QString paid = SF::money(amount);
    const QString after = SF::money(account->balance - amount);
    return ConfirmDialog::askFirst(
        owner, QStringLiteral("Not enough in the account / الرصيد غير كافٍ"),
        QStringLiteral("%1 holds %2: paying %3 out of it leaves %4. Go on? / الحساب %1 فيه %2: "
                       "دفع %3 منه يترك %4. هل تريد المتابعة؟")
            .arg(account->name, holds, paid, after),
        QStringLiteral("Pay Anyway / ادفع رغم ذلك"), QStringLiteral("Cancel / إلغاء"));
}

// The order of the tests matters: result() would block on an unfinished future and has no value to
// give on a canceled one. Pending, canceled and refused answers all go to continueWhen.
QFuture<void> whenConfirmed(QFuture<bool> ask, QObject* context,
                            std::function<QFuture<void>()> write) {
    // Asked nothing: the write starts at once, as a press without the question would.
    if (ask.isFinished() && !ask.isCanceled() && ask.result()) return write();
    return continueWhen(ask, context, std::move(write));
}

// Only the captions vary with the form; the values "Cash", "Card" and "Bank" stay the same, so a
// mode saved from one form can be selected in another. "Credit" is offered for PurchaseForm alone.
QList<std::pair<QString, QVariant>> paymentModeEntries(ModeTexts texts) {
    const bool bilingual = texts != ModeTexts::Plain;
    QList<std::pair<QString, QVariant>> out = {
        {bilingual ? QStringLiteral("Cash / نقداً") : QStringLiteral("Cash"),
         QStringLiteral("Cash")},
        {bilingual ? QStringLiteral("Card / بطاقة") : QStringLiteral("Card"),
         QStringLiteral("Card")},
        {texts == ModeTexts::PurchaseForm ? QStringLiteral("Bank Transfer / تحويل بنكي")
         : bilingual                      ? QStringLiteral("Bank / تحويل بنكي")
                                          : QStringLiteral("Bank"),
         QStringLiteral("Bank")}};
    if (texts == ModeTexts::PurchaseForm)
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

// The caller picks the caption through the function pointer. An account without an id gets the
// value 0.
QList<std::pair<QString, QVariant>> accountEntries(const QList<Account>& accounts,
                                                   QString (*text)(const Account&)) {
    QList<std::pair<QString, QVariant>> out;
    out.reserve(accounts.size());
    for (const Account& a : accounts) out.append({text(a), QVariant(qlonglong(a.id.value_or(0)))});
    return out;
}

// Copies the text between matches and swaps each match for the account's name. In "Paid from
// account ID #7, ok" the match covers positions 10 to 23: the first ten characters are copied, the
// name is added, and the tail follows from 23. An id with no account keeps its original wording.
QString withAccountNames(const QString& notes, const QList<Account>& accounts) {
    static const QRegularExpression kAccountId(QStringLiteral("account ID #(\\d+)"));
    QString out;
    qsizetype from = 0;
    for (auto it = kAccountId.globalMatch(notes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<Account> a = findById(accounts, m.captured(1).toLongLong());
        out += QStringView(notes).mid(from, m.capturedStart() - from);
        out += a ? a->name : m.captured();
        from = m.capturedEnd();
    }
    out += QStringView(notes).mid(from);
    return out;
}

QString dateTimeText(const DateTime& t) {
    return t.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Text that does not parse as a time is returned unchanged, so the reader still sees what was
// stored.
QString dateTimeText(const QString& iso) {
    const auto t = DateTime::parse(iso);
    return t ? dateTimeText(*t) : iso;
}

}  // namespace finance
