#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>

#include "platform/paths.h"
#include "screens/shell/my_app.h"
#include "state/app_state.h"
#include "widgets/qt_file_dialogs.h"
#include "widgets/theme.h"

namespace {

// A second copy of the program on the same store would wait on the first one's writes and
// fail the cashier's sales: one copy per store, told apart by a lock file beside it.
// Returns false when another running copy holds it. A lock that cannot be made at all (a
// folder that cannot be written) is no reason not to start: the start-up then says what is
// wrong with the store.
bool lockStore(QLockFile& lock) {
    lock.setStaleLockTime(0);  // a lock is stale only when its process is gone
    if (lock.tryLock(0)) return true;
    return lock.error() != QLockFile::LockFailedError;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_LINUX
    // Without TZ, the C library reads the zone file again at every local-time conversion,
    // which dominates reading a month of orders.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
        qputenv("TZ", ":/etc/localtime");
    }
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velka-pos"));
    QApplication::setOrganizationName(QStringLiteral("velka"));
    Theme::apply(app, QStringLiteral(VELKA_FONT_DIR));
    setFileDialogs(makeQtFileDialogs());

    QLockFile storeLock(paths::databaseFile() + QStringLiteral(".lock"));
    if (!lockStore(storeLock)) {
        qWarning().noquote() << "Velka Retail POS is already running on " + paths::databaseFile();
        QMessageBox::information(nullptr, QStringLiteral("Velka Retail POS"),
                                 QStringLiteral("Velka Retail POS is already running. / "
                                                "البرنامج قيد التشغيل بالفعل."));
        return 1;
    }

    // One state for the life of the program; its start-up runs while the first frames show.
    AppState state;
    MyApp window(state);
    window.prepareWindow();
    state.init();
    return app.exec();
}
