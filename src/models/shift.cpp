/*
 * Converts a shift to and from a row. Reading throws RecordError at the first required column that
 * is null, absent or of another kind; end_time, ending_cash and notes may be null, as they are for
 * a shift still open.
 */
#include "shift.h"

#include "record_fields.h"

using namespace fields;

Shift Shift::fromMap(const Row& row) {
    Shift s;
    s.id = optInt(row, u"id");
    s.user_id = reqInt(row, u"user_id");
    s.username = reqText(row, u"username");
    s.start_time = reqDateTime(row, u"start_time");
    s.end_time = optDateTime(row, u"end_time");
    s.starting_cash = reqReal(row, u"starting_cash");
    s.ending_cash = optReal(row, u"ending_cash");
    s.status = reqText(row, u"status");
    s.notes = optText(row, u"notes");
    return s;
}

Row Shift::toMap() const {
    Row r;
    // An unset id is left out of the row instead of being written as null; fromMap reads both as
    // unset.
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("user_id"), user_id);
    r.set(QStringLiteral("username"), username);
    r.set(QStringLiteral("start_time"), of(start_time));
    r.set(QStringLiteral("end_time"), of(end_time));
    r.set(QStringLiteral("starting_cash"), starting_cash);
    r.set(QStringLiteral("ending_cash"), of(ending_cash));
    r.set(QStringLiteral("status"), status);
    r.set(QStringLiteral("notes"), of(notes));
    return r;
}
