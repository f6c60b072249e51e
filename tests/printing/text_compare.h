#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <initializer_list>

// Joins lines into a document text (every line ended by "\n").
inline QString doc(std::initializer_list<QString> lines) {
    QString s;
    for (const QString& l : lines) s += l + u'\n';
    return s;
}

inline QString spaces(int n) {
    return QString(n, u' ');
}

// `text` with `left` spaces before and `right` after.
inline QString padded(int left, const QString& text, int right) {
    return spaces(left) + text + spaces(right);
}

// Compares two documents line by line, naming the first line that differs.
inline ::testing::AssertionResult sameText(const QString& actual, const QString& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    const QStringList a = actual.split(u'\n');
    const QStringList e = expected.split(u'\n');
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
        const QString al = i < a.size() ? a[i] : QStringLiteral("<missing>");
        const QString el = i < e.size() ? e[i] : QStringLiteral("<missing>");
        if (al != el) {
            return ::testing::AssertionFailure()
                   << "line " << i + 1 << " differs\n  actual:   [" << al.toStdString() << "] ("
                   << al.size() << ")\n  expected: [" << el.toStdString() << "] (" << el.size()
                   << ")";
        }
    }
    return ::testing::AssertionFailure() << "texts differ";
}
