#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` unchanged through a temporary file beside it, which takes the
// file's place only once every byte is on disk: a failed write leaves what stood at `path`
// before (or nothing) and no partial file. Answers the error, empty on success. May run on
// any thread.
QString writeFileReplacing(const QString& path, const QByteArray& bytes);
