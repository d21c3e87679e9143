// rxgen: writes realistic receiver output as a capture file or as day logs.
#include "CommandLine.h"
#include "CommandLineExit.h"
#include "Errors.h"
#include "OutputFiles.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[]) {
    QStringList arguments;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCoreApplication::setApplicationName(QStringLiteral("rxgen"));
    RxGen::TCommandLine commandLine;
    // Parsing has its own try block, so that a bad command line ends as a usage error, while a
    // failure during writing returns 1 below.
    try {
        commandLine = RxGen::parseCommandLine(arguments);
    } catch (const EError &e) {
        return CommandLineExit::usageError(QStringLiteral("rxgen"), e.message());
    }
    // Checked before help, so version wins when both are set.
    if (commandLine.version)
        return CommandLineExit::printVersion(QStringLiteral("rxgen"));
    if (commandLine.help)
        return CommandLineExit::printHelp(RxGen::usageText());

    try {
        QStringList files;
        // Without a daysDir a single capture is written and files stays empty, which later leaves
        // the day log count out of the summary.
        const RxGen::TGeneratorStats stats =
            commandLine.daysDir.isEmpty()
                ? RxGen::writeCapture(commandLine.options, commandLine.outFile)
                : RxGen::writeDayLogs(commandLine.options, commandLine.daysDir, &files);
        // The summary goes to stderr, which keeps it out of anything sent to stdout.
        std::fprintf(stderr, "rxgen: %lld seconds, %lld lines, %lld bytes",
                     static_cast<long long>(stats.seconds), static_cast<long long>(stats.lines),
                     static_cast<long long>(stats.bytes));
        if (!files.isEmpty())
            std::fprintf(stderr, " in %lld day logs", static_cast<long long>(files.size()));
        std::fputs("\n", stderr);
    } catch (const EError &e) {
        std::fprintf(stderr, "rxgen: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
