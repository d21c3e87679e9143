#pragma once
// Why the system refused to open a serial device, told apart where the port component only
// says "permission error": a device held by another program (another monitor, gpsd, a
// modem manager; exclusive use or the port's lock file) is not a matter of rights, and
// only a real denial of rights gets the hint to join the device's group; a device the system
// refuses to this program whatever its rights (a service's device rules) is said as such.
#include <QString>

struct TPortRefusal {
    // The reason as the status line, the error box and the journal show it.
    QString reason;
    // The user lacks the rights to the device.
    bool permission = false;
};

// `path`: the device; `systemReason`: the port component's own words for the refusal.
TPortRefusal explainPortRefusal(const QString &path, const QString &systemReason);

// "gpsd (process 812)": the first other process that holds `path` open, as far as the
// system lets this user see; empty when none is seen.
QString portHolder(const QString &path);
