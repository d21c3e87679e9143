#pragma once
// The suite's own programs as a test starts them: the display they may use, their settings
// in the test's folder rather than the user's, run to their end or ended by a signal.
#include <QByteArray>
#include <QLatin1String>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace TestPrograms {

enum class TDisplay {
    Inherited,  // the suite's own environment, as it stands
    None,       // no DISPLAY nor WAYLAND_DISPLAY; the suite's platform (offscreen under CTest) stays
    NoPlatform, // nor QT_QPA_PLATFORM: what a shell on a box without a desktop has
    Offscreen,  // Qt's offscreen platform whatever the suite has
};

// The suite's environment with the display as asked and, when `config` is given, the
// program's settings (XDG_CONFIG_HOME) in that folder.
inline QProcessEnvironment environment(TDisplay display, const QString &config = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display != TDisplay::Inherited) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    if (display == TDisplay::NoPlatform)
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (display == TDisplay::Offscreen)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!config.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    return env;
}

struct TRun {
    int status = -1; // the exit code; -1 when the program did not end in time, -2 when it crashed
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end and gathers what it wrote.
inline TRun run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                const QString &workingFolder = QString(), int timeoutMs = 30000) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    TRun r;
    if (!process.waitForFinished(timeoutMs))
        return r;
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

#ifndef Q_OS_WIN
// Sends the signal and waits for the end: the exit code, -1 when the program is still running
// after `timeoutMs`, -2 when the signal (or a fault) ended it.
inline int endWith(QProcess &process, int signal = SIGTERM, int timeoutMs = 10000) {
    ::kill(pid_t(process.processId()), signal);
    if (!process.waitForFinished(timeoutMs))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}
#endif

} // namespace TestPrograms
