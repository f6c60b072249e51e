// Restores backups on the store of a given documents folder; the restore tests kill it.
//
// Usage: store_fault_child <documents folder> restore <file> [<step>]
//          one restore; with a step, the process kills itself at that step of the restore
//        store_fault_child <documents folder> restore-loop <file> <file>
//          restores the two files in turn until killed, printing "restored" after each
#include <csignal>
#include <cstdio>

#include <QCoreApplication>

#include "platform/paths.h"
#include "services/database_helper.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: %s <documents folder> restore|restore-loop <file>...\n",
                     argv[0]);
        return 2;
    }
    paths::setDocumentsDirForTesting(args[1]);
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    if (args[2] == u"restore") {
        if (args.size() > 4) {
            const QByteArray step = args[4].toUtf8();
            DatabaseHelper::setRestoreStepHookForTesting([step](const char* at) {
                if (step == at) std::raise(SIGKILL);
            });
        }
        const bool ok = h.restoreDatabase(args[3]);
        std::printf("%s\n", ok ? "restored" : "refused");
        return ok ? 0 : 1;
    }
    if (args[2] == u"restore-loop" && args.size() > 4) {
        for (int n = 0;; ++n) {
            if (!h.restoreDatabase(args[3 + n % 2])) return 1;
            std::printf("restored\n");
            std::fflush(stdout);
        }
    }
    return 2;
}
