#pragma once
// The port a command line names with --port, one rule for every program that takes one: given
// once, not empty, a network port well formed (see NetworkPortName.h), and a relative path
// made absolute, as the program stores or reopens it after the start.
#include <QString>
#include <QStringList>

#include <optional>

namespace PortArgument {

struct TPortArgument {
    std::optional<QString> port; // the port to use; nothing when --port was not given or is refused
    QString error;               // why the values were refused, one sentence; empty when they were not
};

// The values --port was given on the command line (none, one, or more).
TPortArgument read(const QStringList &values);

// The port name as the port takes it: a relative path with a folder in it ("demo/ttyA") is
// meant from the working folder; a bare name (ttyUSB0, COM4) and a network port
// (tcp://HOST:PORT) are left to the port.
QString portName(const QString &argument);

} // namespace PortArgument
