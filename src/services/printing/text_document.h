#pragma once

#include <QString>

#include "string_formatter.h"

// A printed document being built: lines in order, each ended by "\n" (the last one too).
class TextDocument {
public:
    void line(const QString& text) { _text += text + u'\n'; }
    // Centred in the 38 columns.
    void centred(const QString& text) { line(StringFormatter::centerText(text)); }
    void blank() { _text += u'\n'; }
    const QString& text() const { return _text; }

private:
    QString _text;
};
