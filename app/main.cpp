#include <QApplication>
#include <QFileInfo>

#include "screens/shell/my_app.h"
#include "state/app_state.h"
#include "widgets/qt_file_dialogs.h"
#include "widgets/theme.h"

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

    // One state for the life of the program; its start-up runs while the first frames show.
    AppState state;
    MyApp window(state);
    window.prepareWindow();
    state.init();
    return app.exec();
}
