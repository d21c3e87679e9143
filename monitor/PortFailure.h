#pragma once
// Why a serial port could not be opened, in the system's words, and what the user can do
// about it. The port component reports only that the open failed; the reason comes from a
// second attempt made just for it.
#include <QString>

namespace Cardwyn {

struct TPortFailure {
    // The system's reason ("No such file or directory", "Permission denied"); empty when
    // the port opens now.
    QString reason;
    // The user lacks the rights to the device.
    bool permission = false;
};

TPortFailure probePortFailure(const QString &port);

// The port component's message followed by the reason and, for missing rights, the hint
// to join the group that owns serial devices.
QString describeOpenFailure(const QString &message, const TPortFailure &failure);

} // namespace Cardwyn
