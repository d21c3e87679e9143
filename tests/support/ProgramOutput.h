#pragma once
// What a program under test says on standard error, gathered while waiting for a text.
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

// Adds the program's standard error to `seen` until it holds `text` (true), the program has
// ended or the time is up (false).
inline bool waitForStandardError(QProcess &program, QString &seen, const QString &text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        seen += QString::fromLocal8Bit(program.readAllStandardError());
        if (seen.contains(text))
            return true;
        if (deadline.hasExpired() || program.state() == QProcess::NotRunning)
            return false;
        program.waitForReadyRead(50);
    }
}
