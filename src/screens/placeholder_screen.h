#pragma once

#include <QWidget>

class QLabel;

// Stands for a section whose screen is not there yet: the section's title, centred.
class PlaceholderScreen : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderScreen(const QString& title, QWidget* parent = nullptr);
    QString title() const;
    void setTitle(const QString& title);

private:
    QLabel* _title;
};
