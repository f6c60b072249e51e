/*
 * Sends clicks and keys to widgets through QTest. The click by name looks up a visible widget and
 * hands it to the click by pointer, which typePin also uses.
 */
#include "ui_input.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QtTest/QTest>

#include "widgets/pin_pad.h"

namespace ui {

void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QTest::qWait(0);
}

void click(QObject* root, const QString& name) {
    QWidget* w = visible<QWidget>(root, name);
    ASSERT_NE(w, nullptr) << "no visible " << name.toStdString();
    click(w);
}

void type(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->selectAll();
    // Deletes the selection, so an empty text still clears the field.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void typePin(PinPad* pad, const QString& digits) {
    ASSERT_NE(pad, nullptr);
    for (QChar c : digits) {
        // "3749" presses pinKey3, pinKey7, pinKey4 and pinKey9 in turn; a character without a key
        // ends the typing there.
        auto* key = pad->findChild<QPushButton*>(QStringLiteral("pinKey") + c);
        ASSERT_NE(key, nullptr);
        click(key);
    }
}

}  // namespace ui
