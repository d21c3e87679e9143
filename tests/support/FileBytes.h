#pragma once
// Files as bytes in tests, with no decoding: what a program wrote, and what a test puts in
// its way.
#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file; "<missing>" when it cannot be read, so that a missing file never passes
// for an empty one.
inline QByteArray fileBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// The file holds exactly these bytes.
inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
