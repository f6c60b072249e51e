/*
 * Keeps the wizard's screens on a stack, where a lower screen stays alive under the one shown:
 * connection, then mapping, then progress. A screen only signals what it wants, and the handlers
 * wired in the constructor turn that into a push, a pop or a leave. The screens work through one
 * notifier, which has to outlive them.
 */
#include "migration_tool.h"

#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "connection_screen.h"
#include "mapping_screen.h"
#include "migration_screen.h"
#include "screens/shell/desktop_hover_window_controls.h"
#include "state/app_notifier.h"
#include "widgets/kit.h"

MigrationTool* MigrationTool::open(QWidget* anyWidgetInWindow) {
    QWidget* window = anyWidgetInWindow->window();
    auto* tool = new MigrationTool(window);
    // Resizes of the window reach `eventFilter` only through this; a tool built by the constructor
    // alone does not follow its parent's size.
    window->installEventFilter(tool);
    // Placed by hand once, as the filter acts only on later resizes.
    tool->_place();
    tool->show();
    tool->raise();
    tool->connectionScreen()->setFocus(Qt::OtherFocusReason);
    return tool;
}

MigrationTool::MigrationTool(QWidget* parent)
    : QWidget(parent), _notifier(new AppNotifier(this)), _stack(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("migrationTool"));
    Kit::setSurface(this, Kit::Surface::Screen);
    // The tool is in English only, left to right also when the application runs in Arabic.
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);

    _first = new ConnectionScreen(*_notifier);
    connect(_first, &ConnectionScreen::leaveRequested, this, &MigrationTool::leave);
    // Each request builds a new mapping screen, so nothing entered in a closed one comes back.
    connect(_first, &ConnectionScreen::mappingRequested, this, [this] {
        auto* mapping = new MappingScreen(*_notifier);
        connect(mapping, &MappingScreen::backRequested, this, &MigrationTool::pop);
        connect(mapping, &MappingScreen::progressRequested, this, [this] {
            auto* progress = new MigrationScreen(*_notifier);
            connect(progress, &MigrationScreen::leaveRequested, this, &MigrationTool::leave);
            push(progress);
        });
        push(mapping);
    });
    _stack->addWidget(_first);
}

MigrationTool::~MigrationTool() {
    // The screens go first: they read the notifier until they are gone.
    while (_stack->count() > 0) delete _stack->widget(_stack->count() - 1);
}

QWidget* MigrationTool::currentScreen() const {
    return _stack->currentWidget();
}

int MigrationTool::depth() const {
    return _stack->count();
}

void MigrationTool::push(QWidget* screen) {
    _stack->addWidget(screen);
    // Adding to a stack that already has a page does not show the new one.
    _stack->setCurrentWidget(screen);
    screen->setFocus(Qt::OtherFocusReason);
}

void MigrationTool::pop() {
    if (_stack->count() <= 1) {
        leave();
        return;
    }
    QWidget* top = _stack->widget(_stack->count() - 1);
    _stack->removeWidget(top);
    // Removal from the stack neither deletes the screen nor changes its parent, so it is hidden
    // until its deletion.
    top->hide();
    top->deleteLater();  // this may run in one of its own handlers
    _stack->currentWidget()->setFocus(Qt::OtherFocusReason);
}

void MigrationTool::leave() {
    if (_leaving) return;
    // A second request changes nothing, so `left` is emitted once.
    _leaving = true;
    hide();
    _notifier->dispose();
    emit left();
    // The call can come from a signal of one of the tool's own screens, which must still exist
    // when the handler returns.
    deleteLater();
}

bool MigrationTool::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) _place();
    return QWidget::eventFilter(watched, event);
}

void MigrationTool::_place() {
    QWidget* window = parentWidget();
    if (!window) return;
    // Below the window controls' band, like the home screen.
    const int top =
        window->findChild<DesktopHoverWindowControls*>() ? DesktopHoverWindowControls::kHeight : 0;
    // Only the top edge moves: with a band of 32, a window 800 high gives a tool 768 high starting
    // at 32.
    setGeometry(window->rect().adjusted(0, top, 0, 0));
}
