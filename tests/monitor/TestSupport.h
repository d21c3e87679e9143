#pragma once
// Shared by the monitor's suites: a step run without root's rights, file contents, and the
// settings store in a temporary folder.
#include "FileBytes.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Permission bits do not bind root: a test that needs a refusal runs that step as "nobody".
// (Windows has no such switch; the suites that need it leave those cases out there.)
class TUnprivileged {
public:
    TUnprivileged() {
#ifndef Q_OS_WIN
        if (geteuid() == 0)
            FSwitched = seteuid(65534) == 0;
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
