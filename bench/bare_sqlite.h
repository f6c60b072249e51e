#pragma once

#include <sqlite3.h>

#include <QString>
#include <cstdio>
#include <cstdlib>

// Bare SQLite beside the store, for the hand-written side of a comparison.
namespace bench {

// Prints the connection's error after `what` and ends the program.
[[noreturn]] inline void die(sqlite3* db, const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
}

// The file opened for reading and writing on a connection of its own.
inline sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        die(db, "open");
    return db;
}

}  // namespace bench
