/*
 * Builds the cashier's bilingual failure line from the kind of job, the printer and the error. An
 * unreachable printer gets a wording of its own, without the technical error text.
 */
#include "print_outcome.h"

namespace {

struct JobTexts {
    const char16_t* english;
    const char16_t* arabic;
};

JobTexts textsOf(PrintOutcome::Job job) {
    switch (job) {
        case PrintOutcome::Job::Receipt:
            return {u"Receipt not printed", u"لم تتم طباعة الإيصال"};
        case PrintOutcome::Job::KitchenTicket:
            return {u"Kitchen ticket not printed", u"لم تتم طباعة طلب المطبخ"};
        case PrintOutcome::Job::Label:
            return {u"Label not printed", u"لم تتم طباعة الملصق"};
        case PrintOutcome::Job::CashDrawer:
            return {u"Cash drawer not opened", u"لم يتم فتح درج النقدية"};
        case PrintOutcome::Job::Document:
            // Leaves the switch so that the generic text below also serves a value outside the
            // enum.
            break;
    }
    return {u"Document not printed", u"لم تتم طباعة المستند"};
}

}  // namespace

QString PrintOutcome::message() const {
    if (!failed()) return {};
    const JobTexts t = textsOf(job);
    const QString english = QString::fromUtf16(t.english);
    const QString arabic = QString::fromUtf16(t.arabic);
    if (unreachable) {
        // All texts go in through a single arg() call, so a percent sign in a printer name is not
        // taken for a placeholder.
        return QStringLiteral("%1: printer %2 not reachable / %3: الطابعة %2 غير متصلة")
            .arg(english, printer, arabic);
    }
    return QStringLiteral("%1: %2 (%3) / %4: الطابعة %3").arg(english, error, printer, arabic);
}
