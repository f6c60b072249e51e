#pragma once

#include <QString>
#include <QStringList>

// Prepares a SQLite target file before a run, while no engine holds it open: a clean copy
// beside it, or the file itself emptied. Each step either completes or throws with nothing
// written into the original file (the copy reads it; the wipe empties in one transaction).
class MigrationTargetPreparation {
public:
    // The copy's path: the folder, the base name, "_migrated", then the extension
    // ("/shop/pos.db" -> "/shop/pos_migrated.db"; "/shop/pos" -> "/shop/pos_migrated").
    static QString cleanCopyPath(const QString& path);
    // Copies the file (when it exists) over its clean-copy path with SQLite's online backup,
    // empties every table of the copy (app_config too) and answers the copy's path.
    static QString prepareCleanCopy(const QString& path);
    // Empties every table of the file but app_config (any letter case).
    static void wipe(const QString& path);
    // Deletes the rows of every table but `keep` (compared regardless of case) and their
    // sqlite_sequence entries, in one transaction, then VACUUM; creates a missing file.
    static void emptyDatabase(const QString& path, const QStringList& keep = {});
};
