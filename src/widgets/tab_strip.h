#pragma once

#include <QList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

// A tab bar that shows every tab it holds: the tabs wrap into as many rows as the width needs,
// so each is one click away and the chosen one is always in sight (a bar that scrolls its tabs
// takes several clicks to reach the last and scrolls the chosen one out of view).
class TabStrip : public QWidget {
    Q_OBJECT

public:
    explicit TabStrip(QWidget* parent = nullptr);

    // "&" is shown as itself.
    int addTab(const QString& text);
    int count() const { return static_cast<int>(_tabs.size()); }
    int currentIndex() const { return _current; }
    void setCurrentIndex(int index);
    QString tabText(int index) const;
    QPushButton* tabButton(int index) const;
    // Where the tab lies in the strip.
    QRect tabRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays the tabs out at `width`; gives the height they take. Places them when `place`.
    int _layOut(int width, bool place) const;

    QList<QPushButton*> _tabs;
    QButtonGroup* _group;
    int _current = -1;
};
