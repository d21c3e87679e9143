#pragma once
// Cardwyn as a Windows service, one per port ("Cardwyn-COM3"): run under the Service Control
// Manager, installed and removed from the command line (as administrator) or by the installer.
#include <QString>
#include <QStringList>

#include <functional>

namespace Cardwyn::WindowsService {

// The service's name for a port: "Cardwyn-" and the port, with what a service name cannot
// hold (slashes, colons, spaces) as '_'.
QString serviceName(const QString &port);

// The default folder of a service's day logs: <ProgramData>\Velkor\Cardwyn\<port as in its name>.
QString logFolder(const QString &programData, const QString &port);

// The service's command line: the program, "--service", the port, then `extra` (options of the
// install's own command line), each quoted as Windows splits a command line.
QString commandLine(const QString &program, const QString &port, const QStringList &extra);

// The options of an install's command line (QCoreApplication::arguments()) that the service
// keeps: all but the program, --install-service and --port (the service's port), in order.
QStringList serviceArguments(const QStringList &arguments);

#ifdef _WIN32
// --service: reports to the Service Control Manager and runs `headless` (the event loop of
// --headless) until a stop, whose exit status becomes the service's. Returns 2 with the reason
// on standard error when the manager did not start the program.
// `name` is the service's (serviceName of its port).
int run(const QString &name, const std::function<int()> &headless);

// --install-service PORT / --remove-service PORT: 0 done, 1 failed (the reason on standard error).
int install(const QString &port, const QStringList &extra);
int remove(const QString &port);

// The event log's source "Cardwyn": every line of EventReport goes there, with its level.
void reportToEventLog();
#endif

} // namespace Cardwyn::WindowsService
