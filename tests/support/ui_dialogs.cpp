/*
 * Finds the dialogs a screen opens, waits on them and closes them from a test. The waits keep the
 * event loop running, so dialogs can appear, close or delete themselves meanwhile.
 * FixedFileDialogsScope installs its own file dialogs while it lives.
 */
#include "ui_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QtTest/QTest>

#include "ui_input.h"

namespace ui {

QDialog* topDialog() {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) return modal;
    QDialog* last = nullptr;
    // With several visible dialogs the last in Qt's list wins, and that list is not in stacking
    // order.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) last = d;
    }
    return last;
}

QDialog* waitForDialog(QObject* root, const QString& name, int timeoutMs) {
    QDialog* found = nullptr;
    // The wait's result can be dropped: found holds the latest lookup, so it is null after a
    // timeout.
    static_cast<void>(QTest::qWaitFor(
        [&] { return (found = visible<QDialog>(root, name)) != nullptr; }, timeoutMs));
    // Let the dialog lay itself out before it is clicked.
    if (found) QTest::qWait(10);
    return found;
}

bool waitClosed(QObject* root, const QString& name, int timeoutMs) {
    return QTest::qWaitFor([&] { return visible<QDialog>(root, name) == nullptr; }, timeoutMs);
}

namespace {

void answer(QDialog* dialog, int result) {
    ASSERT_NE(dialog, nullptr) << "no dialog to answer";
    // A dialog may delete itself once closed.
    QPointer<QDialog> d(dialog);
    d->done(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d || !d->isVisible(); }, 10000));
}

}  // namespace

void accept(QDialog* dialog) {
    answer(dialog, QDialog::Accepted);
}

void reject(QDialog* dialog) {
    answer(dialog, QDialog::Rejected);
}

FixedFileDialogsScope::FixedFileDialogsScope() : dialogs(std::make_shared<FixedFileDialogs>()) {
    setFileDialogs(dialogs);
}

FixedFileDialogsScope::~FixedFileDialogsScope() {
    setFileDialogs(nullptr);
}

}  // namespace ui
