// The row steps of a table's copy: each source row becomes a target row the application's
// records read, or is left out with a warning that names it.
#include <QRegularExpression>
#include <cmath>

#include "migration_table_run.h"
#include "migration_values.h"
#include "platform/password_hash.h"
#include "services/database_helper.h"

using namespace migration_values;
using migration_rows::TargetRow;

namespace {

// Accepts 4 to 6 ASCII digits. The expression is static, so it is compiled once and not for each
// user.
bool isPin(const QString& pin) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,6}$"));
    return digits.match(pin).hasMatch();
}

// An infinite or NaN number, or, for a column of whole numbers, a text that reads as one.
bool notFinite(const QVariant& v, bool integerColumn) {
    // Floating values are tested for every column; text is tested only where the column holds
    // whole numbers.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        return !std::isfinite(v.toDouble());
    }
    if (integerColumn && v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        const double d = text.toDouble();
        return !text.isEmpty() && !std::isfinite(d);
    }
    return false;
}

}  // namespace

// Takes one source row through all steps. The order matters: the sale step needs the mapped total,
// the value step must see references already rewritten, and the insert moves the values out. A
// step that returns false has already counted the row in leftOut, so for rows that do not throw,
// read equals written plus leftOut.
void MigrationService::rowStep(TableRun& run, MappingStats& stats, const Row& source) {
    run.rowKey = run.sourceKeyColumn.value(source);
    ++stats.read;
    // The sums are taken from the raw source values, before a conversion or default can change
    // them. They include rows that are later left out, and a value that is no number adds 0.
    for (int i = 0; i < run.sumSources.size(); ++i) {
        const QVariant v = run.sumSources[i].value(source);
        if (!v.isNull()) stats.sourceSums[i] += decimalOf(v).value_or(0);
    }
    // The row buffer is shared by all rows of the table. mapStep sets only the slots it has a
    // source for, so without this a value of the previous row would remain.
    run.row.clear();
    mapStep(run, source);
    saleStep(run, source);
    if (!referenceStep(run, stats)) return;
    bool defaulted = false;
    if (!valueStep(run, stats, defaulted)) return;
    orphanCheck(run);
    insertStep(run, stats, defaulted);
}

QString MigrationService::rowName(const TableRun& run) {
    // A warning names the row by the source's key.
    return QStringLiteral("row [") + run.sourceKey + QStringLiteral(" = ") +
           target_values::shortValue(run.rowKey) + u']';
}

// Fills the target row in three passes: mapped fields, then the mapping's defaults where a slot is
// still null, then a pass over the target's columns that makes the values fit their types.
void MigrationService::mapStep(TableRun& run, const Row& source) {
    TargetRow& target = run.row;
    const LogFn logFn = [this, &run](LogLevel l, const QString& msg) {
        // A conversion's warning repeats per row with the same wording for the same value.
        if (l == LogLevel::warning) {
            warn(QStringLiteral("transform|") + run.targetLower + u'|' + msg, msg);
        } else {
            log(l, msg);
        }
    };
    for (TableRun::Field& f : run.fields) {
        // An exact name only: a field names its source column as the source reports it.
        const int pos = f.source.find(source);
        if (pos < 0 || source.nameAt(pos) != f.source.name()) continue;
        QVariant v = source.valueAt(pos);
        // Null is never converted; it stays null so that the defaults below can fill it.
        if (!v.isNull() && !f.conversion.isEmpty()) {
            // A sale's two dates share one text: a conversion that succeeded is reused.
            const bool date =
                f.conversion == u"StringToIsoDateTime" && v.typeId() == QMetaType::QString;
            if (date && !run.lastDateText.isNull() && v.toString() == run.lastDateText) {
                v = run.lastDateResult;
            } else {
                const QString text = v.toString();
                // A conversion reports trouble only through the log function, so the warning
                // counter is noted before the call and compared after it.
                const qint64 warned = _warningsRaised;
                v = _transformValue(v, f.conversion, run.slotNames[f.slot], logFn);
                // Only a conversion without a warning is remembered. A bad date is converted again
                // on each row, so each occurrence is counted.
                if (date && _warningsRaised == warned) {
                    run.lastDateText = text;
                    run.lastDateResult = v.toString();
                }
            }
        }
        target.set(f.slot, std::move(v));
    }
    // A default also replaces a null that came from a mapped source column, not just a slot that
    // no field filled.
    for (const auto& [slot, value] : run.defaults) {
        if (target.get(slot).isNull()) target.set(slot, value);
    }
    // Column i and slot i are the same position here, as in columnDefaults and valueStep.
    for (int i = 0; i < run.columns.size(); ++i) {
        const TableRun::Column& c = run.columns[i];
        const QVariant& v = target.get(i);  // read before the slot is set again
        if (c.own) {
            // Values of this system's columns are made readable after the references.
            if (v.isNull() && !c.nullable && !c.identity) {
                // Only the null is handled at this point, with the column's own default before the
                // general fallback; wrong values wait for valueStep.
                target.set(i, run.columnDefaults[i] ? *run.columnDefaults[i]
                                                    : target_values::fallback(*c.own));
            }
            continue;
        }
        // A finite double is kept as it is; other values go through decimalOf, and one it cannot
        // read becomes 0.0 with a warning. A null falls through to the not-null branch below.
        if (c.decimal && !v.isNull()) {
            if (v.typeId() == QMetaType::Double && std::isfinite(v.toDouble())) continue;
            if (const std::optional<double> d = decimalOf(v)) {
                target.set(i, *d);
            } else {
                warn(QStringLiteral("sanitize|") + run.targetLower + u'|' + c.name + u'|' +
                         textOf(v),
                     QStringLiteral("Sanitize warning: Failed to convert \"") + textOf(v) +
                         QStringLiteral("\" to double for column \"") + c.name +
                         QStringLiteral("\". Defaulting to 0.0."));
                target.set(i, 0.0);
            }
        } else if (c.date && !v.isNull()) {
            // A date that isoToUtc cannot read is left as the source had it, without a warning.
            if (const std::optional<QString> iso = isoToUtc(textOf(v))) target.set(i, *iso);
        } else if (v.isNull() && !c.nullable && !c.identity) {
            // Null decimals and dates arrive here too. An identity column keeps its null, and
            // insertStep then takes the key from the insert's answer.
            target.set(i, run.columnDefaults[i] ? *run.columnDefaults[i]
                                                : _deduceSanitizedDefaultValue(c.type));
        } else if (!v.isNull() && notFinite(v, c.integer)) {
            // Infinite and NaN numbers are written nowhere (SQLite reads "1e309" into an
            // INTEGER column as infinity).
            const QVariant d = c.nullable ? QVariant() : _deduceSanitizedDefaultValue(c.type);
            warn(QStringLiteral("finite|") + run.targetLower + u'|' + c.name,
                 QStringLiteral("Sanitize warning: \"") + textOf(v) +
                     QStringLiteral("\" is not a finite number for column \"") + c.name +
                     QStringLiteral("\". Defaulting to ") +
                     (d.isNull() ? QStringLiteral("null") : textOf(d)) + u'.');
            target.set(i, d);
        }
    }
}

// Acts on orders, order_items and users; rows of other tables pass unchanged. It runs after
// mapStep because it overwrites mapped values and reads the mapped total, status and PIN.
void MigrationService::saleStep(TableRun& run, const Row& source) {
    TargetRow& target = run.row;
    // The slots the steps of this system's tables write, found once per table.
    if (run.named.isEmpty()) {
        for (const char* n : {"total", "payment_method", "cash_amount", "card_amount", "order_type",
                              "status", "item_name", "pin", "username", "role"}) {
            // A column the target does not have is recorded as -1. insertStep reads the "role"
            // entry from this same table, so this must run for users even when the PIN is null.
            run.named.insert(QLatin1String(n), run.byName.value(QString::fromLatin1(n), -1));
        }
    }
    auto slot = [&](const char* name) { return run.named.value(QLatin1String(name)); };
    if (run.targetLower == u"orders") {
        // A missing or unreadable part counts as 0, so the sale is then not treated as split.
        const double cash = decimalOf(run.cashSplit.value(source)).value_or(0);
        const double card = decimalOf(run.bankSplit.value(source)).value_or(0);
        const QVariant total = target.get(slot("total"));
        const int method = slot("payment_method"), cashAmount = slot("cash_amount"),
                  cardAmount = slot("card_amount");
        // Cash 30 and card 20 give "Split" with 30 and 20. If either part is not above 0, the
        // whole total goes to one side according to the account's method.
        if (cash > 0 && card > 0) {
            target.set(method, QStringLiteral("Split"));
            target.set(cashAmount, cash);
            target.set(cardAmount, card);
        } else {
            const QVariant modeValue = run.modeAccount.value(source);
            QString name = QStringLiteral("Cash");
            // Whole-number keys use the integer table and do not fall back to the other one. A
            // null or unknown account leaves the method at "Cash".
            if (const std::optional<qint64> id = MigrationKey::integerOf(modeValue)) {
                name = _accountMethodsById.value(*id, name);
            } else if (const std::optional<MigrationKey> mode = MigrationKey::from(modeValue)) {
                name = _accountMethods.value(*mode, name);
            }
            // The total goes to one amount and 0.0 to the other: a total of 50 with a method other
            // than "Cash" gives cash 0.0 and card 50.
            const bool isCash = name == u"Cash";
            target.set(method, name);
            target.set(cashAmount, isCash ? total : QVariant(0.0));
            target.set(cardAmount, isCash ? QVariant(0.0) : total);
        }
        const QVariant delivery = run.deliveryAccount.value(source);
        // This throws instead of leaving the row out, and nothing in the row steps catches it, so
        // the failure goes on to the caller of rowStep.
        if (!delivery.isNull() && !isNumber(delivery)) {
            throw AppError(QStringLiteral("DeliveryAccountID \"") + textOf(delivery) +
                           QStringLiteral("\" is not a number"));
        }
        // Null, zero and negative account numbers all mean "Takeaway".
        target.set(slot("order_type"), !delivery.isNull() && delivery.toDouble() > 0
                                           ? QStringLiteral("Delivery")
                                           : QStringLiteral("Takeaway"));
        const int status = slot("status");
        // Only the letter case of this one status is made uniform, so "COMPLETED" becomes
        // "Completed"; other statuses stay as mapped.
        if (textOf(target.get(status)).compare(u"completed", Qt::CaseInsensitive) == 0) {
            target.set(status, QStringLiteral("Completed"));
        }
    } else if (run.targetLower == u"order_items") {
        // The line takes its product's name as its item name. A product not in the lookup leaves
        // the mapped name in place.
        const QVariant pid = run.productId.value(source);
        if (const std::optional<qint64> id = MigrationKey::integerOf(pid)) {
            const auto name = _productNamesById.constFind(*id);
            if (name != _productNamesById.cend()) target.set(slot("item_name"), name.value());
        } else if (const std::optional<MigrationKey> key = MigrationKey::from(pid)) {
            const auto name = _productNames.constFind(*key);
            if (name != _productNames.cend()) target.set(slot("item_name"), name.value());
        }
    } else if (run.targetLower == u"users" && !target.get(slot("pin")).isNull()) {
        // A PIN is stored as one typed in the user dialog; sign-in takes 4 to 6 digits.
        const QString pin = textOf(target.get(slot("pin")));
        // A PIN that is already a hash is stored unchanged, and it cannot be checked for its form
        // or for sharing.
        if (!password_hash::isHash(pin)) {
            const QString user = textOf(target.get(slot("username")));
            // The user is still written in both warning cases. The warnings go straight to log()
            // so that each user is named, and the PIN itself is not printed.
            if (!isPin(pin)) {
                log(LogLevel::warning,
                    QStringLiteral("PIN warning: user \"") + user +
                        QStringLiteral("\" has a PIN that is not 4 to 6 digits and cannot be "
                                       "typed at sign-in."));
            } else if (const auto owner = _pinOwners.constFind(pin); owner != _pinOwners.cend()) {
                // The first user with a PIN stays its recorded owner, so a third user sharing it
                // is paired with the first, not the second.
                log(LogLevel::warning, QStringLiteral("PIN warning: users \"") + owner.value() +
                                           QStringLiteral("\" and \"") + user +
                                           QStringLiteral("\" share a PIN; sign-in finds only "
                                                          "one of them."));
            } else {
                _pinOwners.insert(pin, user);
            }
            // Must come after the checks above, which compare PINs in plain form.
            target.set(slot("pin"), DatabaseHelper::protectPin(pin));
        }
    }
}

// Handles each non-null reference by the first case that fits: the parent's new key, null or 0 for
// an undeclared reference, the fallback category, null where the column allows it, or the row left
// out. A row left out never enters the key maps, so rows that refer to it meet the same choice in
// their own table.
bool MigrationService::referenceStep(TableRun& run, MappingStats& stats) {
    TargetRow& target = run.row;
    // Reference step: rewrite each reference to the parent's new key, or repair or skip.
    // A reference rewritten to a key of this run needs no orphan check.
    std::vector<char>& kept = run.rewritten;
    // One mark per reference, reset for each row; orphanCheck skips the references marked 1.
    kept.assign(static_cast<size_t>(run.references.size()), 0);
    for (int i = 0; i < run.references.size(); ++i) {
        const Reference& r = run.references[i];
        const int s = run.referenceSlots[i];
        const QVariant v = target.get(s);
        if (v.isNull()) continue;
        // A missing map is treated like a key that is not found: the reference goes on to the
        // repairs below.
        if (const KeyMap* map = run.referenceMapOf[i]) {
            const QVariant hit = map->value(v);
            if (!hit.isNull()) {
                target.set(s, hit);
                kept[i] = 1;
                continue;
            }
        }
        if (!r.declared) {
            // Nothing enforces this reference; the row stays, without a parent.
            const bool nullable = run.nullable(s);
            target.set(s, nullable ? QVariant() : QVariant(qint64{0}));
            kept[i] = 1;
            warn(QStringLiteral("orphan keep|") + run.targetLower + u'|' + r.column,
                 QStringLiteral("Orphan Keep: Table ") + run.target +
                     QStringLiteral(" row kept. Reference [") + r.column + QStringLiteral(" = ") +
                     textOf(v) + QStringLiteral("] points to non-existent parent in ") +
                     r.refTable + QStringLiteral("; stored as ") +
                     (nullable ? QStringLiteral("null") : QStringLiteral("0")) + u'.');
            continue;
        }
        // Comes after the undeclared case, so only a declared category reference gets the
        // fallback. The row is lost only if no fallback category can be found or made.
        if (r.refTable.toLower() == u"categories") {
            if (const std::optional<qint64> fallback = getOrCreateFallbackCategory()) {
                target.set(s, *fallback);
                continue;
            }
            warn(QStringLiteral("orphan category|") + run.targetLower,
                 QStringLiteral("Orphan Skip: Row skipped because category reference (") +
                     textOf(v) + QStringLiteral(") is invalid."));
            ++stats.leftOut;
            return false;
        }
        // The link is dropped without a warning, unlike the other repairs that need one.
        if (run.nullable(s)) {
            target.set(s, QVariant());
            continue;
        }
        warn(QStringLiteral("orphan skip|") + run.targetLower + u'|' + r.column,
             QStringLiteral("Orphan Skip: Table ") + run.target +
                 QStringLiteral(" row skipped. Non-nullable foreign key [") + r.column +
                 QStringLiteral(" = ") + textOf(v) +
                 QStringLiteral("] points to non-existent parent in ") + r.refTable + u'.');
        ++stats.leftOut;
        return false;
    }

    return true;
}

// Goes over this system's columns and leaves a value alone, converts it, replaces it with a
// default, or gives up the row. `defaulted` is set only when an unreadable value was replaced, not
// when a null was filled, and the row counts once however many values were replaced.
bool MigrationService::valueStep(TableRun& run, MappingStats& stats, bool& defaulted) {
    TargetRow& target = run.row;
    // This system's columns get only what their readers take: a value that cannot be made
    // one becomes the column's default, unless it is a key or a required reference, whose
    // row is then left out.
    for (int i = 0; i < run.columns.size(); ++i) {
        const TableRun::Column& c = run.columns[i];
        if (!c.own || c.identity) continue;
        const QVariant& v = target.get(i);  // read before the slot is set again
        if (v.isNull()) {
            // Nulls can appear after mapStep, for instance when saleStep copies a null total into
            // an amount, so required columns are filled once more.
            if (!c.nullable) target.set(i, target_values::fallback(*c.own));
            continue;
        }
        // Most values are of their kind already.
        const int type = v.typeId();
        // A double must also be finite to pass. DateTime has no shortcut here, because a text of
        // the right type may still need rewriting.
        if ((c.own->kind == target_values::Kind::Integer && type == QMetaType::LongLong) ||
            (c.own->kind == target_values::Kind::Text && type == QMetaType::QString) ||
            (c.own->kind == target_values::Kind::Real && type == QMetaType::Double &&
             std::isfinite(v.toDouble()))) {
            continue;
        }
        std::optional<QVariant> ok;
        // Neighbouring dates often repeat, so the last readable text and its result are reused; a
        // text that failed is not kept and is tried again.
        if (c.own->kind == target_values::Kind::DateTime && v.typeId() == QMetaType::QString &&
            !run.lastOwnDateText.isNull() && v.toString() == run.lastOwnDateText) {
            ok = run.lastOwnDate;
        } else {
            ok = target_values::readable(v, c.own->kind);
            if (c.own->kind == target_values::Kind::DateTime && ok &&
                v.typeId() == QMetaType::QString) {
                run.lastOwnDateText = v.toString();
                run.lastOwnDate = *ok;
            }
        }
        if (ok) {
            // A date is always written back, since its text can change while its type stays the
            // same. Other kinds are written only when the type changed.
            if (c.own->kind == target_values::Kind::DateTime || ok->typeId() != v.typeId()) {
                target.set(i, *ok);
            }
            continue;
        }
        // Built before the slot is set, because `v` refers to the slot itself and would show the
        // new value afterwards.
        const QString what = QStringLiteral("Column [") + c.name + QStringLiteral(" = ") +
                             target_values::shortValue(v) + QStringLiteral("] is not ") +
                             target_values::kindText(c.own->kind);
        // A made-up key or parent would tie the row to the wrong record, so the row is left out
        // instead.
        if (c.key || (c.reference && !c.nullable)) {
            warn(QStringLiteral("value skip|") + run.targetLower + u'|' + c.name,
                 QStringLiteral("Value Skip: Table ") + run.target + u' ' + rowName(run) +
                     QStringLiteral(" skipped. ") + what + QStringLiteral(" and the ") +
                     (c.key ? QStringLiteral("key") : QStringLiteral("required reference")) +
                     QStringLiteral(" takes no default."));
            ++stats.leftOut;
            return false;
        }
        QVariant d;
        // The column's own default must pass the same test as a value; if it does not, the general
        // fallback for the column is used.
        if (run.columnDefaults[i]) {
            d = target_values::readable(*run.columnDefaults[i], c.own->kind).value_or(QVariant());
        }
        if (d.isNull()) d = target_values::fallback(*c.own);
        warn(QStringLiteral("value default|") + run.targetLower + u'|' + c.name,
             QStringLiteral("Value Default: Table ") + run.target + u' ' + rowName(run) +
                 QStringLiteral(" kept. ") + what + QStringLiteral("; stored as ") +
                 (d.isNull() ? QStringLiteral("null") : target_values::shortValue(d)) + u'.');
        target.set(i, d);
        defaulted = true;
    }

    return true;
}

// Changes nothing in the row. It runs after valueStep so that it tests the references as they will
// be stored.
void MigrationService::orphanCheck(TableRun& run) {
    const TargetRow& target = run.row;
    // Orphan check: a reference to a key this run did not write is reported, the row kept.
    for (int i = 0; i < run.references.size(); ++i) {
        const Reference& r = run.references[i];
        const QVariant v = target.get(run.referenceSlots[i]);
        if (v.isNull() || run.rewritten[i]) continue;
        const KeySet* set = run.referenceSetOf[i];
        // Without a set of written keys for the parent column there is nothing to compare with, so
        // no warning is given.
        if (!set || set->contains(v)) continue;
        QStringList pk;
        // Names the row by its target key. A key that the target has yet to assign shows as
        // "null".
        for (int k : run.keySlots) {
            const QVariant kv = target.get(k);
            pk << run.slotNames[k] + QStringLiteral(": ") +
                      (kv.isNull() ? QStringLiteral("null") : textOf(kv));
        }
        // The value is part of the kind, so each missing parent key is reported once per table and
        // column, and its repeats are only counted.
        warn(QStringLiteral("orphaned|") + run.targetLower + u'|' + r.column + u'|' + textOf(v),
             QStringLiteral("Orphaned Record Warning: Table ") + run.target +
                 QStringLiteral(" row with PK (") + pk.join(QStringLiteral(", ")) +
                 QStringLiteral(") has foreign key [") + r.column + QStringLiteral(" = ") +
                 textOf(v) + QStringLiteral("] pointing to non-existent primary key in [") +
                 r.refTable + QStringLiteral("]."));
    }
}

// Writes the row and records its keys for the tables copied later. A row that fails on a unique
// column returns before the recording, so references to it find no parent.
void MigrationService::insertStep(TableRun& run, MappingStats& stats, bool defaulted) {
    TargetRow& target = run.row;
    // What is read after the insert is taken first: the values move into the insert.
    QVarLengthArray<QVariant, 2> keyValues;
    for (const int k : std::as_const(run.keySlots)) keyValues << target.get(k);
    // The role has to be read before takeRow empties the row; it is counted only once the insert
    // has succeeded.
    const bool superAdmin =
        run.targetLower == u"users" &&
        textOf(target.get(run.named.value(QLatin1String("role")))) == u"Super Admin";
    QVariant answer;
    try {
        target.takeRow(run.slotNames, run.written, run.writtenOrder);
        answer = _target->insertRecord(run.target, run.written);
    } catch (const std::exception& e) {
        // Only a unique clash costs a single row; other failures pass to the caller.
        if (!_target->isUniqueViolation(e)) throw;
        // One row that clashes with another on a unique column stays out; the table goes on.
        warn(QStringLiteral("unique skip|") + run.targetLower,
             QStringLiteral("Unique Skip: Table ") + run.target + u' ' + rowName(run) +
                 QStringLiteral(" skipped. It clashes with a row already in ") + run.target +
                 QStringLiteral(": ") + errorText(e) + u'.');
        ++stats.leftOut;
        return;
    }
    ++stats.written;
    if (defaulted) ++stats.defaulted;
    if (run.targetLower == u"users") {
        ++_usersWritten;
        if (superAdmin) _superAdminWritten = true;
    }
    for (int i = 0; i < run.keySlots.size(); ++i) {
        QVariant keyValue = keyValues[i];
        // Where the row carried no key, the insert's answer is taken as the key the target
        // assigned.
        if (keyValue.isNull()) keyValue = answer;
        if (keyValue.isNull()) continue;
        // Either pointer may be null, and that record is then not kept.
        if (KeySet* set = run.keySetOf[i]) set->insert(keyValue);
        if (!run.rowKey.isNull()) {
            // Maps the source's key to the stored one: if source row 17 was written as 5,
            // referenceStep later turns a reference to 17 into 5. This is why parents must be
            // copied before their children.
            if (KeyMap* map = run.keyMapOf[i]) map->insert(run.rowKey, keyValue);
        }
    }
}

// Finds a category named "uncategorized" in any letter case, or inserts one, and remembers its id
// for the rest of the run. Only success is remembered, so after a failure the next row with a lost
// category tries again.
std::optional<qint64> MigrationService::getOrCreateFallbackCategory() {
    if (_fallbackCategory) return _fallbackCategory;
    try {
        QString table;
        for (const QString& t : _target->getTables()) {
            if (t.toLower() == u"categories") {
                table = t;
                break;
            }
        }
        // A target without a categories table gives no fallback and no warning here; the caller
        // reports the row it leaves out.
        if (table.isEmpty()) return std::nullopt;
        std::optional<qint64> found;
        PageCursor cursor;
        for (Rows page;
             !found && !(page = _target->fetchPage(table, {}, kBatchSize, cursor)).isEmpty();) {
            for (const Row& r : page) {
                if (textOf(valueOf(r, "name")).toLower() == u"uncategorized") {
                    const QVariant id = valueOf(r, "id");
                    // Only an integer id can be used as the fallback. The break leaves just this
                    // page, so after an id of another type the search goes on with the next page.
                    if (id.typeId() == QMetaType::LongLong || id.typeId() == QMetaType::Int) {
                        found = id.toLongLong();
                    }
                    break;
                }
            }
        }
        if (!found) {
            Row row{{"name", QStringLiteral("Uncategorized")}};
            // The icon and colour are set only if the table has such columns, under the target's
            // own spelling of their names.
            for (const ColumnMetadata& c : _target->getColumns(table)) {
                if (c.name.toLower() == u"icon") row.set(c.name, QStringLiteral("category"));
                if (c.name.toLower() == u"color") row.set(c.name, QStringLiteral("#4F46E5"));
            }
            const QVariant answer = _target->insertRecord(table, row);
            // The key is returned as a whole number, so another type cannot serve. The throw is
            // caught below and becomes a warning.
            if (answer.typeId() != QMetaType::LongLong && answer.typeId() != QMetaType::Int) {
                throw AppError(QStringLiteral("the new category's key \"%1\" is not an integer")
                                   .arg(textOf(answer)));
            }
            found = answer.toLongLong();
        }
        _fallbackCategory = found;
    } catch (const MigrationCancelled&) {
        throw;
    } catch (const std::exception& e) {
        // The failure does not end the run: the result stays empty, and the caller leaves out the
        // row that needed the category.
        log(LogLevel::warning,
            QStringLiteral("Failed to create fallback category: ") + errorText(e));
    }
    return _fallbackCategory;
}
