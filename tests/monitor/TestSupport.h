#pragma once
// Shared by the monitor's suites: a step run without root's rights, file contents, and the
// settings store in a temporary folder.
#include "FileBytes.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// The user and group "nobody".
constexpr unsigned NobodyId = 65534;

// Permission bits do not bind root: a test that needs a refusal runs that step as "nobody".
// (Windows has no such switch; the suites that need it leave those cases out there.)
class TUnprivileged {
public:
    TUnprivileged() {
#ifndef Q_OS_WIN
        if (geteuid() == 0)
            FSwitched = seteuid(NobodyId) == 0;
#endif
    }
    ~TUnprivileged() {
#ifndef Q_OS_WIN
        if (FSwitched && seteuid(0) != 0)
            qFatal("cannot return to the test's own user");
#endif
    }
    TUnprivileged(const TUnprivileged &) = delete;
    TUnprivileged &operator=(const TUnprivileged &) = delete;

private:
    bool FSwitched = false;
};

// The monitor's settings (HKEY_CURRENT_USER\Software\Ostwyn\Cardwyn) as the store holds them.
#ifndef Q_OS_WIN
// The program started next runs as "nobody" when `unprivileged` and the test runs as root,
// so that it meets the refusals of permission bits; otherwise as the test's own user.
inline void startAsNobodyUnderRoot(QProcess &process, bool unprivileged) {
    if (unprivileged && geteuid() == 0)
        process.setChildProcessModifier([] {
            if (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
                ::_exit(99);
        });
    else
        process.setChildProcessModifier({});
}
#endif

inline std::unique_ptr<QSettings> monitorSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Ostwyn"), QStringLiteral("Cardwyn"));
}

inline void clearMonitorSettings() {
    auto settings = monitorSettings();
    settings->clear();
    settings->sync();
    QFile::remove(settings->fileName());
}
