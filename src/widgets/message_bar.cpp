/*
 * Shows a timed message across the foot of a main window. From any widget the call climbs out of
 * dialogs to that window, then reuses the bar among its children or creates one, so a new message
 * replaces the current one and restarts its time. Reading the current text takes the same path but
 * creates nothing.
 */
#include "message_bar.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "kit.h"
#include "theme.h"

namespace {

constexpr auto kName = "MessageBar";

// A dialog opened from a dialog leads step by step to the window beneath both; a dialog without a
// parent is itself the result.
QWidget* mainWindowOf(QWidget* w) {
    QWidget* win = w->window();
    while (qobject_cast<QDialog*>(win) && win->parentWidget()) win = win->parentWidget()->window();
    return win;
}

class MessageBarWidget : public QFrame {
public:
    explicit MessageBarWidget(QWidget* window) : QFrame(window), _label(new QLabel(this)) {
        setObjectName(QString::fromLatin1(kName));
        Kit::setSurface(this, Kit::Surface::MessageBar);
        // The bar lies over the foot of the screen (the till's pay and cancel buttons among
        // them) and has nothing to press: clicks go through to what is below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        _label->setWordWrap(true);
        Kit::setTextRole(_label, Kit::TextRole::Large);
        layout->addWidget(_label);
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, &QWidget::hide);
        // The bar is in no layout of the window, so it has to watch for resizes to keep its place.
        window->installEventFilter(this);
        hide();
    }

    void showText(const QString& text, const QColor& background, int durationMs) {
        Theme::setBackground(this, background);
        _text = text;
        // The message reads in the window's direction, whichever language it starts with;
        // the style keeps its Latin and numeric runs in their own order.
        const QChar mark = parentWidget()->isRightToLeft() ? QChar(0x200F) : QChar(0x200E);
        _label->setText(mark + text);
        _place();
        show();
        raise();
        _timer.start(durationMs);
    }

    // Tests isHidden, not isVisible, so a message in a window not yet on screen still counts.
    QString text() const { return isHidden() ? QString() : _text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) _place();
        return QFrame::eventFilter(watched, event);
    }

private:
    void _place() {
        QWidget* win = parentWidget();
        const int margin = 16;
        const int width = win->width() - 2 * margin;
        // The 32 is the layout's side margins, 16 each: a window 1000 wide gives a bar of 968 and
        // a label of 936. The width is fixed first because the wrapped text's height depends on
        // it.
        _label->setFixedWidth(qMax(0, width - 32));
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalSizeHint().height();
        setGeometry(margin, win->height() - margin - height, width, height);
    }

    QLabel* _label;
    QString _text;
    QTimer _timer;
};

MessageBarWidget* barOf(QWidget* window, bool create) {
    for (QObject* child : window->children()) {
        // The class has no Q_OBJECT, so qobject_cast cannot tell it apart.
        if (auto* bar = dynamic_cast<MessageBarWidget*>(child)) return bar;
    }
    return create ? new MessageBarWidget(window) : nullptr;
}

}  // namespace

void MessageBar::show(QWidget* anyWidgetInWindow, const QString& text, const QColor& background,
                      int durationMs) {
    if (!anyWidgetInWindow) return;
    barOf(mainWindowOf(anyWidgetInWindow), true)->showText(text, background, durationMs);
}

QString MessageBar::currentText(QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow) return {};
    MessageBarWidget* bar = barOf(mainWindowOf(anyWidgetInWindow), false);
    return bar ? bar->text() : QString();
}
