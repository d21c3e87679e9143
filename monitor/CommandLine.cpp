/*
 * Turns the program's arguments into a TCommandLine and renders the usage text. Both jobs fill a
 * fresh parser through describe(), so an option added there is accepted and listed in the help
 * alike. Nothing is printed and the program is not ended here: problems come back as text in
 * error, and acting on the result is left to the caller.
 */
#include "CommandLine.h"

#include "WindowSystemOptions.h"

#include <QCommandLineParser>

namespace Cardwyn {

namespace {
const QString PortOption = QStringLiteral("port");

void describe(QCommandLineParser &parser) {
    parser.setApplicationDescription(
        QStringLiteral("Velkor TX90M signal monitor and logger: shows the receiver's status lines and "
                       "writes them to a day log (yyyy-mm-dd_rx_data.txt) in the current folder."));
    parser.addOption(QCommandLineOption(PortOption,
                                        QStringLiteral("Use serial port <name> for this run (not stored), "
                                                       "e.g. /dev/ttyUSB0 or COM4."),
                                        QStringLiteral("name")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit.")));
    parser.addOption(QCommandLineOption(QStringLiteral("version"), QStringLiteral("Show the version and exit.")));
    WindowSystemOptions::addTo(parser);
}
} // namespace

TCommandLine parseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    describe(parser);
    TCommandLine result;
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    result.help = parser.isSet(QStringLiteral("help"));
    result.version = parser.isSet(QStringLiteral("version"));
    // A later check overwrites an earlier message: "x --port a --port b" ends with "Give --port
    // once.". Help and version are already set, so they can be true beside an error.
    if (!parser.positionalArguments().isEmpty())
        result.error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().front());
    if (parser.isSet(PortOption)) {
        // Trimming serves only the emptiness test; the name itself is kept as typed.
        const QStringList ports = parser.values(PortOption);
        if (ports.size() > 1)
            result.error = QStringLiteral("Give --port once.");
        else if (ports.front().trimmed().isEmpty())
            result.error = QStringLiteral("The port name after --port is empty.");
        else
            result.port = ports.front();
    }
    return result;
}

QString commandLineUsage() {
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}

} // namespace Cardwyn
