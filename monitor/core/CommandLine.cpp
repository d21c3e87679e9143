/*
 * Turns the program's arguments into a TCommandLine and produces the help text. Parsing and help
 * both build their parser through describe(), so the help lists the same options that parsing
 * accepts. After the parser has split the arguments, parseCommandLine() checks the options in turn
 * and copies each good value into the result, while a bad one leaves its field alone and sets the
 * error. Nothing is printed, opened or started here: the caller must look at the error before it
 * uses the other fields.
 */
#include "CommandLine.h"

#include "DayCount.h"
#include "LineServer.h"
#include "PortArgument.h"
#include "WindowSystemOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace Cardwyn {

namespace {
// The names are shared by describe(), which registers them, and parseCommandLine(), which looks
// them up. A lookup under a name that was not registered would find nothing, even when the user
// gave the option.
const QString PortOption = QStringLiteral("port");
const QString LogDirOption = QStringLiteral("log-dir");
const QString HeadlessOption = QStringLiteral("headless");
const QString ServeOption = QStringLiteral("serve");
const QString HttpOption = QStringLiteral("http");
const QString OnEventOption = QStringLiteral("on-event");
const QString SilentAfterOption = QStringLiteral("silent-after");
const QString TickOption = QStringLiteral("tick-ms");
#ifdef Q_OS_WIN
// Registered in Windows builds only; elsewhere parse() refuses these three as unknown options.
const QString ServiceOption = QStringLiteral("service");
const QString InstallServiceOption = QStringLiteral("install-service");
const QString RemoveServiceOption = QStringLiteral("remove-service");
#endif
constexpr int MaxSilentAfterSeconds = int(DayCount::WholeSecondsPerDay);
// 1000 ms is a real second, so --tick-ms can shorten the waits but never stretch them.
constexpr int MaxTickMs = 1000;

void describe(QCommandLineParser &parser) {
    parser.setApplicationDescription(
        QStringLiteral("Velkor TX90M signal monitor and logger: shows the receiver's status lines and "
                       "writes them to a day log (yyyy-mm-dd_rx_data.txt) in the current folder."));
    parser.addOption(QCommandLineOption(PortOption,
                                        QStringLiteral("Use serial port <name> for this run (not stored), "
                                                       "e.g. /dev/ttyUSB0, COM4, or tcp://HOST:PORT for a "
                                                       "serial device server (raw TCP)."),
                                        QStringLiteral("name")));
    parser.addOption(QCommandLineOption(LogDirOption,
                                        QStringLiteral("Write the day logs into folder <dir> instead of the "
                                                       "current folder."),
                                        QStringLiteral("dir")));
    parser.addOption(QCommandLineOption(
        HeadlessOption, QStringLiteral("Run without a window or display: log the receiver's lines, "
                                       "report events on standard error, end on SIGINT, SIGTERM, "
                                       "SIGHUP or SIGQUIT (exit status 1 when the last write "
                                       "failed, 3 when another monitor writes the day logs "
                                       "there).")));
    parser.addOption(
        QCommandLineOption(ServeOption, TLineServer::optionDescription(), QStringLiteral("[address:]port")));
    parser.addOption(
        QCommandLineOption(HttpOption,
                           QStringLiteral("Serve the monitor's state over HTTP on [address:]port (127.0.0.1 "
                                          "when no address is given): a status page at /, /status.json and "
                                          "Prometheus metrics at /metrics. Read-only and unauthenticated: "
                                          "anyone who can connect sees it."),
                           QStringLiteral("[address:]port")));
    parser.addOption(QCommandLineOption(
        OnEventOption,
        QStringLiteral("Run <program> (no shell, no arguments) for each event, with CARDWYN_EVENT, "
                       "CARDWYN_TIME (UTC), CARDWYN_PORT and CARDWYN_DETAIL in its environment. Events: "
                       "silent, receiving, port-lost, port-opened, no-3d, 3d, not-fine, fine, "
                       "write-failed, written, new-day, sealed. One run at a time, ended after 30 s."),
        QStringLiteral("program")));
    parser.addOption(QCommandLineOption(
        SilentAfterOption, QStringLiteral("No line for <seconds> (default 60) is the event \"silent\"."),
        QStringLiteral("seconds")));
    // The limit is filled in from the constant that the check in parseCommandLine() uses, so the
    // help and the check cannot drift apart.
    parser.addOption(QCommandLineOption(
        TickOption,
        QStringLiteral("For testing: a second of the watchdog (1.8 s), its restarts, the port's retries, "
                       "the timed save, --silent-after, the fix events and the end's wait for the event "
                       "program lasts <ms> milliseconds (1 to %1) instead of 1000.")
            .arg(MaxTickMs),
        QStringLiteral("ms")));
#ifdef Q_OS_WIN
    parser.addOption(QCommandLineOption(
        ServiceOption,
        QStringLiteral("Run as a Windows service (started by the Service Control Manager) with "
                       "the options of --headless; events go to the event log, the day logs "
                       "to %ProgramData%\\Velkor\\Cardwyn\\<port> unless --log-dir is given.")));
    parser.addOption(QCommandLineOption(InstallServiceOption,
                                        QStringLiteral("Install and start the service that logs port <name> "
                                                       "at every start of Windows (as administrator); the "
                                                       "other options given are its own."),
                                        QStringLiteral("name")));
    parser.addOption(QCommandLineOption(RemoveServiceOption,
                                        QStringLiteral("Stop and remove the service of port <name>."),
                                        QStringLiteral("name")));
#endif
    // Help and version are plain options here: the parser does nothing by itself when it meets
    // them, and parseCommandLine() passes them on as flags.
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit.")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Show the version and exit.")));
    // parse() fails on any option it was not told about, so those added here are accepted although
    // parseCommandLine() does not read them.
    WindowSystemOptions::addTo(parser);
}
} // namespace

// `arguments` must begin with the program's name, as QCoreApplication::arguments() does: the
// parser skips the first entry, so an option in that place would be lost.
TCommandLine parseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    describe(parser);
    TCommandLine result;
    // parse() hands a failure back, where process() would print it and end the program. The early
    // return leaves all other fields at their defaults, so --help beside an unknown option yields
    // the error and not the help flag.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    result.help = parser.isSet(QStringLiteral("help"));
    result.version = parser.isSet(QStringLiteral("version"));
    // From here on an error does not end the checks, and a later one replaces an earlier one: a
    // stray argument together with --tick-ms 0 reports the tick.
    if (!parser.positionalArguments().isEmpty())
        result.error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().front());
    // Receives each --port value given, or an empty list when there is none, so what to do with
    // none or several is decided there.
    if (const auto port = PortArgument::read(parser.values(PortOption)); !port.error.isEmpty())
        result.error = port.error;
    else
        result.port = port.port;
    // Unlike the options below, a second --log-dir is an error and not an override. The folder
    // must already exist, and its path is made absolute now, so a later change of the current
    // folder does not move the logs.
    if (parser.isSet(LogDirOption)) {
        const QStringList dirs = parser.values(LogDirOption);
        if (dirs.size() > 1)
            result.error = QStringLiteral("Give --log-dir once.");
        else if (dirs.front().trimmed().isEmpty())
            result.error = QStringLiteral("The folder after --log-dir is empty.");
        else if (!QFileInfo(dirs.front()).isDir())
            result.error = QStringLiteral("No such folder: %1").arg(dirs.front());
        else
            result.logDir = QDir(dirs.front()).absolutePath();
    }
    result.headless = parser.isSet(HeadlessOption);
#ifdef Q_OS_WIN
    result.service = parser.isSet(ServiceOption);
    // Both options take a port name and follow the same rules, so each is paired with the field it
    // fills.
    for (const auto &[option, field] : {std::pair{InstallServiceOption, &result.installService},
                                        std::pair{RemoveServiceOption, &result.removeService}}) {
        if (!parser.isSet(option))
            continue;
        // The last value counts, without the blanks around it: " COM4 " is stored as "COM4".
        const QString port = parser.values(option).back().trimmed();
        if (port.isEmpty())
            result.error = QStringLiteral("The port name after --%1 is empty.").arg(option);
        else
            *field = port;
    }
    // The sum is the number of modes asked for; 0 and 1 are both fine, while --service with
    // --headless makes 2 and is refused. An install or remove option with an empty name left its
    // field unset and adds nothing.
    if (int(result.service) + int(result.installService.has_value()) + int(result.removeService.has_value()) +
            int(result.headless) >
        1)
        result.error =
            QStringLiteral("Give one of --headless, --service, --install-service, --remove-service.");
#endif
    if (parser.isSet(ServeOption)) {
        const QStringList serves = parser.values(ServeOption);
        // Only the form of the address is tested here and the text is stored as typed. Whether the
        // port is free shows when the server starts to listen.
        QString why;
        // The last one holds: the service passes the defaults for every instance before the
        // instance's own options.
        if (!TLineServer::parseListenAddress(serves.back(), &why))
            result.error = QStringLiteral("--serve: ") + why;
        else
            result.serve = serves.back();
    }
    if (parser.isSet(HttpOption)) {
        // The last one holds, as for --serve.
        const QString http = parser.values(HttpOption).back();
        QString why;
        if (!TLineServer::parseListenAddress(http, &why))
            result.error = QStringLiteral("--http: ") + why;
        else
            result.http = http;
    }
    if (parser.isSet(OnEventOption)) {
        const QString program = parser.values(OnEventOption).back();
        // A relative path is resolved against the current folder: with /srv current, bin/hook is
        // stored as /srv/bin/hook and still names the same file if the folder changes later. A
        // name without a slash is stored as typed, with no check that such a program exists.
        const QFileInfo info(program);
        if (program.trimmed().isEmpty())
            result.error = QStringLiteral("The program after --on-event is empty.");
        else if (program.contains(QLatin1Char('/')) && (!info.isFile() || !info.isExecutable()))
            result.error = QStringLiteral("--on-event: %1 is no executable file.").arg(program);
        else
            result.onEvent = program.contains(QLatin1Char('/')) ? info.absoluteFilePath() : program;
    }
    if (parser.isSet(SilentAfterOption)) {
        bool ok = false;
        // toInt() clears `ok` for text such as "60s", for an empty value and for a number too
        // large for an int. "0" converts well, so the range test has to refuse it.
        const int seconds = parser.values(SilentAfterOption).back().toInt(&ok);
        if (!ok || seconds < 1 || seconds > MaxSilentAfterSeconds)
            result.error = QStringLiteral("--silent-after: '%1' is not a number of seconds from 1 to %2.")
                               .arg(parser.values(SilentAfterOption).back())
                               .arg(MaxSilentAfterSeconds);
        else
            result.silentAfterSeconds = seconds;
    }
    // The value becomes a factor for the waiting times: at 10, a silence of 60 s is reported after
    // 600 ms. Zero is refused, as it would wipe out the length of every wait it scales.
    if (parser.isSet(TickOption)) {
        bool ok = false;
        const int ms = parser.values(TickOption).back().toInt(&ok);
        if (!ok || ms < 1 || ms > MaxTickMs)
            result.error = QStringLiteral("--tick-ms: '%1' is not a number of milliseconds from 1 to %2.")
                               .arg(parser.values(TickOption).back())
                               .arg(MaxTickMs);
        else
            result.tickMs = ms;
    }
    return result;
}

// Uses a parser of its own, so the text is the same whatever arguments were parsed before, and it
// can be had after a failed parse too.
QString commandLineUsage() {
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}

} // namespace Cardwyn
