#pragma once

#include <QPointer>
#include <QStackedWidget>

class QLabel;
class QToolButton;

// A screen's own page with pages opened over it (the sales screen's "Edit Items" and "Close
// Day"): each opened page has a title bar with a back arrow. A page is left by its back arrow,
// by Esc anywhere inside it, and by choosing the screen's section again in the main navigation
// (which calls leaveAll), so a page put here never traps the user and needs nothing of its own
// to be left.
class InnerPages : public QStackedWidget {
    Q_OBJECT

public:
    explicit InnerPages(QWidget* base, QWidget* parent = nullptr);

    // Shows `content` under `title` over the base; a page open before is left first. The
    // page (title bar and content) is returned; it is deleted when it is left.
    QWidget* open(const QString& title, QWidget* content);
    // Back to the base; nothing happens while no page is open.
    void leave();
    // The open page, or nullptr.
    QWidget* page() const { return _page; }

    // Leaves the open pages of every InnerPages within `screen` (itself included).
    static void leaveAll(QWidget* screen);

signals:
    // A page was left and the base shows again.
    void left();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _mirrorBackArrow();

    QWidget* _base;
    QPointer<QWidget> _page;
    QPointer<QToolButton> _back;
};
