#pragma once

#include <QString>
#include <QStringView>

// A text in the interface's two languages, kept as a pair where a list or a dialog holds its
// texts. Which one is shown is decided here for every layer: the screens reach it through
// Kit::pick and BilingualLabel. A text that shows both languages at once ("Cancel / إلغاء")
// is one literal, not a pair; the short texts of the Localization table go by their key.
struct BilingualText {
    // The languages that show the Arabic text: "ar" for nearly every text; any language but
    // "en" for the two navigation labels that are chosen that way.
    enum class ArabicFor { Ar, AllButEn };

    QString en;
    QString ar;

    QString in(QStringView language, ArabicFor arabicFor = ArabicFor::Ar) const {
        const bool arabic = arabicFor == ArabicFor::Ar ? language == u"ar" : language != u"en";
        return arabic ? ar : en;
    }
};
