#pragma once

#include <QString>
#include <Qt>

// The built-in table of short texts in English and Arabic, and the text direction of a
// language. Holds no state.
class Localization {
public:
    // The text of `key` in `languageCode`; the key itself when the language or the key has
    // no entry.
    static QString translate(const QString& key, const QString& languageCode);
    // Right-to-left exactly for "ar".
    static Qt::LayoutDirection getDirection(const QString& languageCode);
};
