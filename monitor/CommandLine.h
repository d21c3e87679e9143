#pragma once
// The monitor's command line: "--port NAME" uses that port for this run only (nothing is
// stored), "--help", "--version". Without options the program runs as designed.
#include <QString>
#include <QStringList>
#include <optional>

namespace Cardwyn {

struct TCommandLine {
    std::optional<QString> port;
    bool help = false;
    bool version = false;
    // Set when the arguments cannot be used; the program then prints it with the usage.
    QString error;
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
TCommandLine parseCommandLine(const QStringList &arguments);
QString commandLineUsage();

} // namespace Cardwyn
