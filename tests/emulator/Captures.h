#pragma once
// Captures for Corvaine's suites: whole seconds of receiver output, the bytes they go out
// as, and a capture file rewritten in place as another program would.
#include "FileBytes.h"
#include "TextFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QTime>

// Whole seconds from 10:00:00: a time line, then three more lines, the satellite lines
// marked with `mark` so two captures tell apart.
inline QStringList seconds(int count, const QString &mark = QStringLiteral("Sat")) {
    QStringList lines;
    for (int s = 0; s < count; ++s)
        lines << QStringLiteral("UTC Time  : %1 05/06/24").arg(QTime(10, 0).addSecs(s).toString(u"HH:mm:ss"))
              << QStringLiteral("%1 PRN   : %2,03,00,15,25,04")
                     .arg(mark)
                     .arg(s % 32 + 1, 2, 10, QLatin1Char('0'))
              << QStringLiteral("%1 level : 5,8,0,6,9,%2").arg(mark).arg(s % 10)
              << QStringLiteral("Fix, Mode : 3D , Fine");
    return lines;
}

// The lines as they go out: each followed by CR LF.
inline QByteArray crlf(const QStringList &lines) {
    return TestFiles::encodeLines(lines);
}

// The lines written as the capture file "capture.txt" in `folder`; its path.
inline QString writeCapture(const QString &folder, const QStringList &lines) {
    const QString path = QDir(folder).filePath(QStringLiteral("capture.txt"));
    writeFile(path, crlf(lines));
    return path;
}

// Writes the file in place (the same file, truncated first), as an editor or a capture tool
// that rewrites it would; its modification time is set apart from the last one, so that a
// coarse file-system clock cannot hide the change.
inline void rewrite(const QString &path, const QByteArray &bytes, int secondsLater) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    QVERIFY(f.flush()); // before the time is set, or the write would set it again
    QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(secondsLater),
                          QFileDevice::FileModificationTime));
}
