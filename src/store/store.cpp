#include "store.h"

#include <algorithm>

QString quoteIdentifier(const QString& name) {
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString placeholders(qsizetype n) {
    QString s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i) {
        if (i) s += u',';
        s += u'?';
    }
    return s;
}

Rows selectIn(Store& db, const QString& table, const QString& column, const QList<qint64>& ids) {
    return rawQueryIn(db, QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3)").arg(table, column),
                      ids);
}

Rows rawQueryIn(Store& db, const QString& sql, const QList<qint64>& ids) {
    constexpr qsizetype kBatch = 500;
    Rows out;
    for (qsizetype from = 0; from < ids.size(); from += kBatch) {
        const qsizetype n = std::min(kBatch, ids.size() - from);
        Args args;
        args.reserve(n);
        for (qsizetype i = 0; i < n; ++i) args << ids[from + i];
        out += db.rawQuery(sql.arg(placeholders(n)), args);
    }
    return out;
}
