#pragma once
// The monitor in a suite's own process keeps its settings in the test's folder, never the
// user's, under the name an installed Cardwyn has.
#include "RegistryVariables.h"

#include <QSettings>
#include <QString>

inline void keepMonitorSettingsIn(const QString &folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    RegistryVariables::initialise(QStringLiteral("/opt/monitor/Cardwyn"));
}
