#pragma once

#include <QLabel>

#include "kit.h"

class AppState;

// A label whose text follows the configured language: the Arabic text when it is "ar", else
// the English one, updated on every change of the state. For the texts that hold both
// languages in one string ("Cancel / إلغاء") a plain Kit::label serves.
class BilingualLabel : public QLabel {
public:
    BilingualLabel(AppState& state, const QString& en, const QString& ar,
                   Kit::TextRole role = Kit::TextRole::Plain, QWidget* parent = nullptr);
    void setTexts(const QString& en, const QString& ar);

private:
    void _update();

    AppState& _state;
    QString _en;
    QString _ar;
};
