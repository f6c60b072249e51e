#pragma once

#include <QList>

#include "models/user.h"

// PIN uniqueness of users. A sign-in by PIN alone takes the first user whose PIN matches, so a
// PIN shared by two users would always sign in the one with the lower id. Each test of a
// protected PIN costs a hash: call these off the UI thread.
namespace pins {

// 4 to 6 digits (0 to 9), what the sign-in keypad takes.
bool isValidFormat(const QString& pin);

// Throws AppError when two users of the list have the same PIN.
void ensureDistinct(const QList<User>& users);
// Throws AppError when a stored user other than `user` has `user`'s PIN. A PIN left as it is
// stored for that same user (an edit that kept it) is not tested.
void ensureUnused(const User& user, const QList<User>& stored);

}  // namespace pins

// What a supervisor PIN check found for one entry.
enum class SupervisorCheck { Accepted, NotSupervisor, NoMatch };

// Tests `pin` against the stored users (the first in id order whose PIN matches decides:
// "Super Admin" and "Manager" are accepted, other roles refused) and, when no user has it,
// against the configured super_admin_pin. A configuration that cannot be read counts as no
// match. Blocking: runs off the UI thread.
SupervisorCheck checkSupervisorPin(const QString& pin);

// Throws AppError unless `pin` passes checkSupervisorPin, with the refusal the PIN dialog
// shows ("Invalid PIN / ...", "Access Denied: ..."). Blocking, like the check.
void requireSupervisorPin(const QString& pin);
