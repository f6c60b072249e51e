#pragma once

#include <QMetaType>
#include <QString>

// How one print job ended: what the till tells the cashier once the job is over.
struct PrintOutcome {
    // What was being printed, for the line shown on a failure.
    enum class Job { Document, Receipt, KitchenTicket, Label, CashDrawer };
    enum class Status {
        Sent,       // handed to the printer in full
        NoPrinter,  // no printer configured for the job: nothing was tried
        Failed,
    };

    Job job = Job::Document;
    Status status = Status::NoPrinter;
    // The trimmed printer address or installed printer name.
    QString printer;
    // Failed: the error as it was logged.
    QString error;
    // Failed: the printer could not be reached at all (refused, silent, unknown host).
    bool unreachable = false;

    bool sent() const { return status == Status::Sent; }
    bool failed() const { return status == Status::Failed; }

    // The message-bar line of a failed job, English then Arabic; empty otherwise.
    QString message() const;
};

Q_DECLARE_METATYPE(PrintOutcome)
