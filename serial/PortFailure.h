#pragma once
// Why a port could not be opened, in the system's words (as the port recorded it), and what
// the user can do about it.
#include <QString>

struct TPortFailure {
    // The system's reason ("No such file or directory", "Permission denied"); empty when
    // the port opens now.
    QString reason;
    // The user lacks the rights to the device.
    bool permission = false;
};

// The port component's message followed by the reason (which holds any hint).
QString describeOpenFailure(const QString &message, const TPortFailure &failure);
