/*
 * Turns the program's arguments into a TCommandLine: an action, the options for a run, the help
 * text and, for a failure, one line of explanation. Parsing prints nothing and does not end the
 * program; the caller acts on the result. Checks run in a fixed order and the first that decides
 * returns: parse errors, help, version, stray arguments, then the values of the single options.
 */
#include "CommandLine.h"

#include "NetworkPortName.h"
#include "WindowSystemOptions.h"

#include <QCommandLineParser>
#include <QDir>

namespace Corvaine {

namespace {
// A tick longer than an hour is surely a typing error.
constexpr int MaxTickMs = 3600 * 1000;
} // namespace

QString portName(const QString &argument) {
#ifdef Q_OS_WIN
    return argument;
#else
    // The port takes a bare name as one under /dev; a path such as "demo/ttyA" is meant
    // from the folder the program was started in. A network port (tcp://HOST:PORT) is no path.
    if (isNetworkPortName(argument))
        return argument;
    // Started in /srv, "demo/ttyA" becomes "/srv/demo/ttyA". "ttyS0" has no slash and "/dev/ttyS0"
    // is absolute, so both stay as they are.
    if (argument.contains(QLatin1Char('/')) && QDir::isRelativePath(argument))
        return QDir::current().absoluteFilePath(argument);
    return argument;
#endif
}

TCommandLine parseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Replays a captured Velkor TX90M output over a serial port, one burst of lines per second."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Use serial port <name> for this run (not stored)."),
                                        QStringLiteral("name"));
    const QCommandLineOption sendOption(QStringLiteral("send"),
                                        QStringLiteral("Start sending at once, as a press of Send would."));
    const QCommandLineOption replayOption(QStringLiteral("replay"),
                                          QStringLiteral("Replay <file> instead of %1 in the working folder.")
                                              .arg(QLatin1String(DefaultReplayFile)),
                                          QStringLiteral("file"));
    const QCommandLineOption tickOption(
        QStringLiteral("tick-ms"),
        QStringLiteral("For testing: send a burst every <ms> milliseconds instead of every %1.")
            .arg(DefaultTickMs),
        QStringLiteral("ms"));
    parser.addOptions({portOption, sendOption, replayOption, tickOption});
    WindowSystemOptions::addTo(parser);

    TCommandLine result;
    // Taken once all options are declared and before parsing, so every result carries it, a failed
    // one too.
    result.helpText = parser.helpText();
    // parse() only reports, whereas process() would print the message and exit by itself. An
    // unknown option fails here even beside --help.
    if (!parser.parse(arguments)) {
        result.action = TCommandLine::Fail;
        result.error = parser.errorText();
        return result;
    }
    // addHelpOption() declares --help-all as well but returns only the help option, so the other
    // is asked for by name.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        result.action = TCommandLine::ShowHelp;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.action = TCommandLine::ShowVersion;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = TCommandLine::Fail;
        result.error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
        return result;
    }
    // The action stays Run unless a check below fails. A failed result may already hold some of
    // the options, so the action has to be looked at first.
    TCorvaineOptions &o = result.options;
    // Without --port the optional stays unset, which keeps "not given" apart from a name.
    if (parser.isSet(portOption)) {
        o.port = portName(parser.value(portOption));
        if (o.port->isEmpty()) {
            result.action = TCommandLine::Fail;
            result.error = QStringLiteral("The port name must not be empty.");
            return result;
        }
    }
    if (parser.isSet(replayOption)) {
        o.replayFile = parser.value(replayOption);
        if (o.replayFile.isEmpty()) {
            result.action = TCommandLine::Fail;
            result.error = QStringLiteral("The replay file name must not be empty.");
            return result;
        }
    }
    o.sendAtStart = parser.isSet(sendOption);
    if (parser.isSet(tickOption)) {
        bool ok = false;
        // toInt() clears ok for an empty text, "1.5" or a number too large for an int; the range
        // test then refuses 0, negative values and anything above 3600000.
        const int ms = parser.value(tickOption).toInt(&ok);
        if (!ok || ms < 1 || ms > MaxTickMs) {
            result.action = TCommandLine::Fail;
            // The user's text is filled in last, so a "%1" inside it is not taken for a place
            // marker.
            result.error =
                QStringLiteral("The tick must be a whole number of milliseconds from 1 to %1, not '%2'.")
                    .arg(MaxTickMs)
                    .arg(parser.value(tickOption));
            return result;
        }
        o.tickMs = ms;
    }
    return result;
}

} // namespace Corvaine
