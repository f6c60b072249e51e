#include <QApplication>

#include "screens/shell/my_app.h"
#include "state/app_state.h"
#include "widgets/theme.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velka-pos"));
    QApplication::setOrganizationName(QStringLiteral("velka"));
    Theme::apply(app, QStringLiteral(VELKA_FONT_DIR));

    // One state for the life of the program; its start-up runs while the first frames show.
    AppState state;
    MyApp window(state);
    window.prepareWindow();
    state.init();
    return app.exec();
}
