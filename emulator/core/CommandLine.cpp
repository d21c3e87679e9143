/*
 * Turns the program's arguments into a TCommandLine whose action says what comes next: run, show
 * help, show the version or fail with an explanation. The options are declared first, then parsed
 * by Qt, then read one after another into result.options. Reading stops at the first value that
 * does not fit, so the options are complete only when the action is Run. Whether the replay file
 * can be read is a separate question, which the parsing does not ask.
 */
#include "CommandLine.h"

#include "PortArgument.h"
#include "TextReader.h"
#include "WindowSystemOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace Corvaine {

namespace {
// A tick longer than an hour is surely a typing error.
constexpr int MaxTickMs = 3600 * 1000;
constexpr int MaxSilenceMinutes = 24 * 60;
constexpr int MaxGarbageEvery = 1000000000;

// A decimal number in the C locale ("0.5", "10"), finite; nothing otherwise.
std::optional<double> decimal(const QString &text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // A NaN must stop here: it compares false with both limits, so it would pass range checks
    // written like the ones below.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A percentage from 0 to 100, with or without its sign ("5", "2.5%").
std::optional<double> percentage(QString text) {
    text = text.trimmed();
    // Only one sign is taken off, after the outer blanks: "5 %" becomes "5 ", which decimal()
    // trims to 5, while "5%%" still ends in a sign and is refused.
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    const auto value = decimal(text);
    if (!value || *value < 0 || *value > 100)
        return std::nullopt;
    return value;
}

} // namespace

QString replayFileProblem(const QString &path) {
    const QFileInfo info(path);
    // The checks go from the plainest reason to the most detailed, so a missing file gets its own
    // message instead of the system's error text. The file is opened only to learn whether it can
    // be, and closes when it goes out of scope.
    if (!info.exists())
        return QStringLiteral("The replay file '%1' does not exist.").arg(path);
    if (TextReader::existsButIsNoFile(path))
        return QStringLiteral("The replay file '%1': %2").arg(path, QLatin1String(TextReader::NoFileReason));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The replay file '%1' cannot be read: %2").arg(path, file.errorString());
    return QString();
}

TCommandLine parseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Replays a captured Velkor TX90M output over a serial port, one burst of lines per second\n"
        "(or as fast as --speed says), optionally restamped and with injected faults."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Use port <name> for this run (not stored): a serial device, or tcp://HOST:PORT for a "
                       "serial device server."),
        QStringLiteral("name"));
    const QCommandLineOption sendOption(QStringLiteral("send"),
                                        QStringLiteral("Start sending at once, as a press of Send would."));
    const QCommandLineOption headlessOption(
        QStringLiteral("headless"),
        QStringLiteral("Run without a window (no display needed): send from the start and report on "
                       "standard error; SIGTERM or Ctrl-C ends it."));
    const QCommandLineOption replayOption(QStringLiteral("replay"),
                                          QStringLiteral("Replay <file> instead of %1 in the working folder.")
                                              .arg(QLatin1String(DefaultReplayFile)),
                                          QStringLiteral("file"));
    const QCommandLineOption tickOption(
        QStringLiteral("tick-ms"),
        QStringLiteral("For testing: a second lasts <ms> milliseconds instead of %1 (the speed divides it), "
                       "also between a lost port's retries.")
            .arg(DefaultTickMs),
        QStringLiteral("ms"));
    const QCommandLineOption speedOption(
        QStringLiteral("speed"),
        QStringLiteral("Send <x> bursts a second (e.g. 10 or 0.5; %1 to %2); 1 by default.")
            .arg(MinSpeed)
            .arg(MaxSpeed),
        QStringLiteral("x"));
    const QCommandLineOption restampOption(
        QStringLiteral("restamp"),
        QStringLiteral("Give each time line the current UTC time and date as its burst is sent, so a monitor "
                       "logs the capture as live data; other lines go out unchanged."));
    const QCommandLineOption loopOption(
        QStringLiteral("loop"),
        QStringLiteral("After the last line start again at the first (the default)."));
    const QCommandLineOption onceOption(QStringLiteral("once"),
                                        QStringLiteral("Stop sending after the last line."));
    const QCommandLineOption startAtOption(
        QStringLiteral("start-at"),
        QStringLiteral(
            "Begin each start of sending at the first burst at or after <hh:nn:ss> (UTC, as in the "
            "capture's time lines)."),
        QStringLiteral("hh:nn:ss"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("Seed of the injected faults; the same seed gives the same bytes (default 1)."),
        QStringLiteral("n"));
    const QCommandLineOption dropOption(QStringLiteral("drop-bursts"),
                                        QStringLiteral("Fault: leave out <p> percent of the bursts."),
                                        QStringLiteral("p"));
    const QCommandLineOption silenceOption(
        QStringLiteral("silence-every"),
        QStringLiteral("Fault: every <m> minutes of sending, send nothing for <s> seconds (the bursts due "
                       "meanwhile are left out), e.g. 1:5."),
        QStringLiteral("m:s"));
    const QCommandLineOption garbageOption(
        QStringLiteral("garbage-every"),
        QStringLiteral("Fault: after every <n> bursts send a line of random bytes; the first such line and "
                       "every other one after it lack CR LF and run into the next line."),
        QStringLiteral("n"));
    const QCommandLineOption cutOption(
        QStringLiteral("cut-lines"),
        QStringLiteral("Fault: end <p> percent of the lines early, without CR LF before the next line."),
        QStringLiteral("p"));
    parser.addOptions({portOption, sendOption, headlessOption, replayOption, speedOption, restampOption,
                       loopOption, onceOption, startAtOption, seedOption, dropOption, silenceOption,
                       garbageOption, cutOption, tickOption});
    WindowSystemOptions::addTo(parser);

    TCommandLine result;
    // Taken after the last option is added, as the text lists the options the parser knows by
    // then, and before parsing, so that a result of any action carries it.
    result.helpText = parser.helpText();
    // parse() only reports, where process() would print a message and end the program by itself;
    // the caller acts on the result instead.
    if (!parser.parse(arguments)) {
        result.action = TCommandLine::Fail;
        result.error = parser.errorText();
        return result;
    }
    // Help is looked for first and the version next, so either wins over a stray argument or a bad
    // value, though not over an unknown option. addHelpOption() also adds --help-all, which is not
    // part of the option it returns and so is asked for by name.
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
    TCorvaineOptions &o = result.options;
    const auto port = PortArgument::read(parser.values(portOption));
    if (!port.error.isEmpty()) {
        result.action = TCommandLine::Fail;
        result.error = port.error;
        return result;
    }
    o.port = port.port;
    if (parser.isSet(replayOption)) {
        o.replayFile = parser.value(replayOption);
        o.replayFileGiven = true;
        if (o.replayFile.isEmpty()) {
            result.action = TCommandLine::Fail;
            result.error = QStringLiteral("The replay file name must not be empty.");
            return result;
        }
    }
    o.headless = parser.isSet(headlessOption);
    // Without a window nobody can press Send, so --headless implies --send.
    o.sendAtStart = parser.isSet(sendOption) || o.headless;
    if (parser.isSet(tickOption)) {
        bool ok = false;
        const int ms = parser.value(tickOption).toInt(&ok);
        if (!ok || ms < 1 || ms > MaxTickMs) {
            result.action = TCommandLine::Fail;
            result.error =
                QStringLiteral("The tick must be a whole number of milliseconds from 1 to %1, not '%2'.")
                    .arg(MaxTickMs)
                    .arg(parser.value(tickOption));
            return result;
        }
        o.tickMs = ms;
        // A lost port's retries keep the same seconds.
        o.retryFirstMs = int(qMax<qint64>(1, qint64(o.retryFirstMs) * ms / DefaultTickMs));
        // The product needs 64 bits: 30000 * 3600000 is far beyond an int, while the quotient,
        // 108000000, fits one. A tick of 100 ms turns the default waits of 1000 and 30000 ms into
        // 100 and 3000.
        o.retryMaxMs = int(qMax<qint64>(1, qint64(o.retryMaxMs) * ms / DefaultTickMs));
    }

    // Records the failure and hands back a copy of the result, so that "return fail(...)" ends the
    // parsing in one statement.
    auto fail = [&result](const QString &error) {
        result.action = TCommandLine::Fail;
        result.error = error;
        return result;
    };
    if (parser.isSet(speedOption)) {
        const auto speed = decimal(parser.value(speedOption));
        // Both limits are allowed: at the default tick 0.01 is one burst in 100 seconds and 1000
        // is one each millisecond. The lower limit has to stay above zero because the speed
        // divides the tick.
        if (!speed || *speed < MinSpeed || *speed > MaxSpeed)
            return fail(
                QStringLiteral("The speed must be a number of bursts a second from %1 to %2, not '%3'.")
                    .arg(MinSpeed)
                    .arg(MaxSpeed)
                    .arg(parser.value(speedOption)));
        o.replay.speed = *speed;
    }
    o.replay.restamp = parser.isSet(restampOption);
    if (parser.isSet(loopOption) && parser.isSet(onceOption))
        return fail(QStringLiteral("--loop and --once exclude each other."));
    // Looping is the default, so --loop alone changes nothing here; it counts only in the check
    // above, where it contradicts --once.
    o.replay.loop = !parser.isSet(onceOption);
    if (parser.isSet(startAtOption)) {
        const auto time = parseTimeOfDay(parser.value(startAtOption));
        if (!time)
            return fail(QStringLiteral("The start time must be hh:nn:ss (00:00:00 to 23:59:59), not '%1'.")
                            .arg(parser.value(startAtOption)));
        o.replay.startAt = *time;
    }
    if (parser.isSet(seedOption)) {
        bool ok = false;
        // Base 10 keeps 0x10 from being read as hexadecimal. Zero is a valid seed, and the largest
        // is what 64 bits hold, 18446744073709551615.
        const quint64 seed = parser.value(seedOption).trimmed().toULongLong(&ok, 10);
        if (!ok)
            return fail(QStringLiteral("The seed must be a whole number from 0 up, not '%1'.")
                            .arg(parser.value(seedOption)));
        o.faults.seed = seed;
    }
    // The two percentages share one check. Each pair holds pointers, so the copies in the list
    // still write into result.options, and the message takes its option name from the pair.
    for (const auto &[option, target] : {std::pair{&dropOption, &o.faults.dropBurstsPercent},
                                         std::pair{&cutOption, &o.faults.cutLinesPercent}}) {
        if (!parser.isSet(*option))
            continue;
        const auto value = percentage(parser.value(*option));
        if (!value)
            return fail(QStringLiteral("--%1 takes a percentage from 0 to 100, not '%2'.")
                            .arg(option->names().constFirst(), parser.value(*option)));
        *target = *value;
    }
    if (parser.isSet(silenceOption)) {
        // The digit limits keep both numbers, at most 9999 and 999999, well inside an int, so
        // neither toInt() below can overflow. Signs, inner blanks and fractions do not match.
        static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,4}):([0-9]{1,6})$"));
        const auto match = pattern.match(parser.value(silenceOption).trimmed());
        // No match leaves both numbers at 0, which the range check refuses, so one message serves
        // for a bad form and a bad range.
        const int minutes = match.hasMatch() ? match.captured(1).toInt() : 0;
        const int seconds = match.hasMatch() ? match.captured(2).toInt() : 0;
        // For a period of 1 minute 59 seconds are accepted and 60 refused: a silence that fills
        // its period would leave nothing to send after the first minute. The minutes are checked
        // before they are multiplied, so the product is at most 86400.
        if (minutes < 1 || minutes > MaxSilenceMinutes || seconds < 1 || seconds >= minutes * 60)
            return fail(
                QStringLiteral("--silence-every takes minutes:seconds, a silence of at least one second "
                               "and shorter than its period (e.g. 1:5), not '%1'.")
                    .arg(parser.value(silenceOption)));
        o.faults.silenceEveryMinutes = minutes;
        o.faults.silenceSeconds = seconds;
    }
    if (parser.isSet(garbageOption)) {
        bool ok = false;
        const int every = parser.value(garbageOption).trimmed().toInt(&ok);
        // 0 is refused because it stands for no garbage in the fault options; leaving the option
        // out gives that. With 1, garbage follows each burst that is sent.
        if (!ok || every < 1 || every > MaxGarbageEvery)
            return fail(QStringLiteral("--garbage-every takes a whole number of bursts from 1 up, not '%1'.")
                            .arg(parser.value(garbageOption)));
        o.faults.garbageEvery = every;
    }
    return result;
}

} // namespace Corvaine
