/*
 * Declares a wrapping layout whose height depends on the width it is given, which it tells Qt
 * through hasHeightForWidth and heightForWidth.
 */
#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets out in reading order and wraps onto further lines when the width is short.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = 8, int vSpacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    // value() gives null for an index out of range, as Qt expects from itemAt.
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int _doLayout(const QRect& rect, bool apply) const;

    // Owned here and deleted by the destructor; takeAt passes the ownership to its caller.
    QList<QLayoutItem*> _items;
    int _hSpacing;
    int _vSpacing;
};
