#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

#include "support/db_support.h"
#include "support/seeded_ui_test.h"
#include "widgets/app_typeahead.h"

// The seeded, signed-in store with its printer stand-in and window, and the money figures
// the finance screens move.
class FinanceUiTest : public SeededUiTest {
protected:
    qint64 supplierId(const QString& name);
    double supplierBalance(const QString& name);
    // Every account holds the seed's opening balance plus its Cash-In rows less its Cash-Out
    // rows (the seed writes no postings).
    void expectBooksBalance();
};
