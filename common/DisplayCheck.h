#pragma once
// A window program started where no window can open (an ssh session without X forwarding, a
// service, a container): the window system's library would abort the process. This says so
// in one line, with what works without a display, before anything tries.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace DisplayCheck {
// Why no window can open, e.g. "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
// empty when one can, or may (a platform that needs no display: offscreen, vnc, eglfs...).
// `arguments` without the program's name; a "-platform NAME" among them wins over
// QT_QPA_PLATFORM, as with the application object.
QString missingDisplay(const QStringList &arguments, const QProcessEnvironment &environment);

// When no window can open: "<program>: <reason>; no window can open. Without a display:
// <withoutDisplay>." on standard error, and 2 (the exit status). 0 otherwise.
int refuseWithoutDisplay(int argc, char **argv, const QString &program, const QString &withoutDisplay);
} // namespace DisplayCheck
