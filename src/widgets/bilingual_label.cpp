/*
 * Shows one of two stored texts, picked by Kit::pick, and picks again when the state changes or
 * the texts are replaced.
 */
#include "bilingual_label.h"

#include "state/app_state.h"

BilingualLabel::BilingualLabel(AppState& state, const QString& en, const QString& ar,
                               Kit::TextRole role, QWidget* parent)
    : QLabel(parent), _state(state), _en(en), _ar(ar) {
    Kit::setTextRole(this, role);
    Kit::alignToReadingDirection(this);
    connect(&state, &AppState::changed, this, &BilingualLabel::_update);
    _update();
}

void BilingualLabel::setTexts(const QString& en, const QString& ar) {
    _en = en;
    _ar = ar;
    _update();
}

void BilingualLabel::_update() {
    const QString text = Kit::pick(_state, _en, _ar);
    // The state may change without affecting this text, so an equal one is not set again.
    if (text != this->text()) setText(text);
}
