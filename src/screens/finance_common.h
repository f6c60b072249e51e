#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

#include "models/account.h"
#include "models/date_time.h"

class NumberField;
class QObject;
class QWidget;

// Small pieces shared by the purchase, supplier, expense, account and credit screens.
namespace finance {

// Money is compared as the cents it is shown in (Money::toCents), so that "Full" (the total in
// two decimals) always passes and 0.1 + 0.2 is not above 0.3.
// 0 to `total`, in cents.
bool paidWithinTotal(double paid, double total);

// The refusals the purchase and expense forms share.
extern const QString kMandatoryFields;  // "Please fill all mandatory fields / ..."
extern const QString kPaidRange;        // the amount paid outside 0 to the total
// The amount paid as typed in `paid`: empty is 0; other text must read as a number from 0 to
// `total` (in cents), else nullopt.
std::optional<double> paidWithin(const NumberField* paid, double total);

// What a refusal adds to a general message ("Please fill all mandatory fields"), on a line of
// its own: the field to fill, in both languages.
QString because(const QString& message, const QString& reason);
extern const QString kChooseSupplier;  // typed but not picked counts as not chosen
extern const QString kChooseAccount;
// "<caption>: enter a number above 0 / <caption>: أدخل رقماً أكبر من صفر".
QString numberAboveZero(const QString& en, const QString& ar);

// Paying `amount` out of the account `accountId` (as the last reload has it) when that takes
// it below 0: asks first (the Parts allow the overdraft) and answers whether to go on; true at
// once when the account holds enough.
QFuture<bool> askBeforeOverdraft(QWidget* owner, const QList<Account>& accounts,
                                 std::optional<qint64> accountId, double amount);
// Runs `write` once the answer of `ask` is yes; a no leaves everything as it was.
QFuture<void> whenConfirmed(QFuture<bool> ask, QObject* context,
                            std::function<QFuture<void>()> write);

// The payment modes as drop-down entries worth "Cash", "Card", "Bank" (and "Credit"): shown
// bilingual on the forms ("Cash / نقداً"; "Bank Transfer / تحويل بنكي" on the purchase form,
// "Bank / تحويل بنكي" elsewhere), plain ("Cash") in the edit dialogs.
enum class ModeTexts { Plain, Bilingual, PurchaseForm };
QList<std::pair<QString, QVariant>> paymentModeEntries(ModeTexts texts);

// "name (balance in plain number form AED)", as the paying-account pickers show an account.
QString accountOption(const Account& account);
// The accounts as drop-down entries shown by `text`, each worth its id (qlonglong).
QList<std::pair<QString, QVariant>> accountEntries(const QList<Account>& accounts,
                                                   QString (*text)(const Account&));
QString accountName(const Account& account);

// A posting's notes with "account ID #2" replaced by that account's name.
QString withAccountNames(const QString& notes, const QList<Account>& accounts);

QString dateTimeText(const DateTime& t);  // "yyyy-MM-dd HH:mm"
// A stored created_at text as "yyyy-MM-dd HH:mm" (the text itself when it does not parse).
QString dateTimeText(const QString& iso);

// The record with `id` in `list`, or nullopt.
template <class T>
std::optional<T> findById(const QList<T>& list, std::optional<qint64> id) {
    if (!id) return std::nullopt;
    for (const T& r : list) {
        if (r.id == id) return r;
    }
    return std::nullopt;
}

}  // namespace finance
