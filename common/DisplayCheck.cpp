/*
 * Judges from the arguments and environment alone whether a window could open, without contacting
 * a display. platforms lists the candidate names, missingDisplay accepts the first that has its
 * display or needs none, and refuseWithoutDisplay turns a refusal into a message and an exit
 * status. A set DISPLAY therefore counts even if nothing answers there.
 */
#include "DisplayCheck.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace DisplayCheck {

namespace {
// The platform names the application object would try, in order.
QStringList platforms(const QStringList &arguments, const QProcessEnvironment &environment) {
    QString chosen = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // The last platform option wins over earlier ones and the environment. A bare -platform at the
    // very end has no value and is ignored.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if ((a == QLatin1String("-platform") || a == QLatin1String("--platform")) && i + 1 < arguments.size())
            chosen = arguments[i + 1];
        else if (a.startsWith(QLatin1String("-platform=")) || a.startsWith(QLatin1String("--platform=")))
            chosen = a.mid(a.indexOf(QLatin1Char('=')) + 1);
    }
    QStringList names;
    for (const QString &entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << entry.section(QLatin1Char(':'), 0, 0).trimmed(); // "xcb:option" -> "xcb"
    if (names.isEmpty())
        names << QStringLiteral("xcb"); // this Qt's own choice on Linux and the BSDs
    return names;
}

bool waylandReachable(const QProcessEnvironment &environment) {
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return true;
    // Without WAYLAND_DISPLAY a client tries "wayland-0" in its runtime folder.
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // The empty check comes first because QDir takes an empty path as the current folder, where a
    // file named wayland-0 would prove nothing.
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("wayland-0")));
}
} // namespace

QString missingDisplay(const QStringList &arguments, const QProcessEnvironment &environment) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(arguments);
    Q_UNUSED(environment);
    return QString(); // the desktop is always there
#else
    // One usable entry is enough: for "wayland;xcb" with only DISPLAY set and no wayland-0 socket,
    // wayland is passed over and xcb accepted.
    for (const QString &name : platforms(arguments, environment)) {
        if (name == QLatin1String("xcb")) {
            if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
                return QString();
        } else if (name.startsWith(QLatin1String("wayland"))) {
            // The prefix match also covers variants such as wayland-egl.
            if (waylandReachable(environment))
                return QString();
        } else {
            return QString(); // offscreen, minimal, vnc, eglfs, linuxfb...: no display asked for
        }
    }
    return QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
#endif
}

int refuseWithoutDisplay(int argc, char **argv, const QString &program, const QString &withoutDisplay) {
    QStringList arguments;
    // Starts at 1 to leave out the program's name. argv is only read, so an application object can
    // still parse the same arguments afterwards.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString reason = missingDisplay(arguments, QProcessEnvironment::systemEnvironment());
    if (reason.isEmpty())
        return 0;
    const QString line = QStringLiteral("%1: %2; no window can open. Without a display: %3.\n")
                             .arg(program, reason, withoutDisplay);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return 2;
}

} // namespace DisplayCheck
