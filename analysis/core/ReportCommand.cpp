/*
 * Runs the program's text modes: it turns the arguments into one mode with its files and options,
 * analyses the files and prints the result. runCommandLine is the entry for a process; it parses,
 * hands the window, picture and proof modes back to its caller by returning no value, and
 * otherwise opens the standard streams for runCommand. The mode options the parser accepts come
 * from one table. Results go to out and remarks about the input to err, so that out can be piped
 * on unchanged. Wrong arguments do not throw: they become a mode of their own, which runCommand
 * reports.
 */
#include "ReportCommand.h"

#include "CommandLineExit.h"
#include "CopyRow.h"
#include "DayCount.h"
#include "DayTable.h"
#include "Errors.h"
#include "EventList.h"
#include "FileWildcards.h"
#include "LineNoise.h"
#include "LogFiles.h"
#include "MinuteTable.h"
#include "NumberFormat.h"
#include "ParentConsole.h"
#include "SatelliteMinutes.h"
#include "SatelliteRowRuns.h"
#include "SealCheck.h"
#include "WindowSystemOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace Tessmoor {

namespace {

// Every mode of the command line, in one table: its options, whether it reads FILEs, and
// the value that comes right after its option (--png OUT.png).
struct TModeOption {
    const char *option;
    // Two entries may name the same mode, as -h and --help do; the parser compares modes, not
    // entries, when it looks for a conflict.
    TCommandLine::TMode mode;
    // When set, parsing fails without at least one FILE; when not, left-over arguments are ignored
    // without an error.
    bool readsFiles;
    const char *value; // the name of the value after the option; nullptr for none
};
// The picture's size, for --png and --calendar only.
const QString SizeOption = QStringLiteral("--size");
// The report's title, for --proof only.
const QString TitleOption = QStringLiteral("--title");
constexpr TModeOption ModeOptions[] = {
    {"--report", TCommandLine::Report, true, nullptr},
    {"--csv", TCommandLine::Csv, true, nullptr},
    {"--days", TCommandLine::Days, true, nullptr},
    {"--events", TCommandLine::Events, true, nullptr},
    {"--satellites", TCommandLine::Satellites, true, nullptr},
    {"--minutes", TCommandLine::Minutes, true, nullptr},
    {"--verify", TCommandLine::Verify, true, nullptr},
    {"--png", TCommandLine::Png, true, "OUT.png"},
    {"--calendar", TCommandLine::Calendar, true, "OUT.png"},
    {"--proof", TCommandLine::Proof, true, "OUT.pdf"},
    {"--help", TCommandLine::Help, false, nullptr},
    {"-h", TCommandLine::Help, false, nullptr},
    {"--version", TCommandLine::Version, false, nullptr},
    {"-v", TCommandLine::Version, false, nullptr},
};

// Matches the whole argument including its case, so --CSV or --png=a.png finds nothing. The
// pointer leads into the constant table and stays valid for the whole run.
const TModeOption *modeOption(const QString &argument) {
    for (const TModeOption &m : ModeOptions)
        if (argument == QLatin1String(m.option))
            return &m;
    return nullptr;
}

void write(QIODevice &device, const QString &text) {
    device.write(text.toUtf8());
}

// A day log that the monitor could not continue lies beside the log under another name:
// said, so its lines are not taken for a receiver that stopped.
QString setAsideMessage(const QString &file, const QStringList &setAside) {
    QStringList names;
    for (const QString &path : setAside)
        names.append(QFileInfo(path).fileName());
    return QStringLiteral("Tessmoor: %1: the monitor set an earlier file of this day aside as %2; "
                          "its lines are not in this analysis\n")
        .arg(file, names.join(QStringLiteral(", ")));
}

// What the output does not show: on standard error, so that the output stays as it was.
void writeWarnings(QIODevice &err, const TReadWarnings &warnings) {
    for (const QString &warning : readWarningTexts(warnings))
        write(err, QStringLiteral("Tessmoor: %1\n").arg(warning));
}

} // namespace

// Accepts two plain numbers with x or X between them, without sign or space. Each has at most five
// digits, so toInt cannot overflow. 800x600 gives 800 and 600; 800x, +800x600 and 123456x600 give
// no size.
std::optional<QSize> parsePictureSize(const QString &text) {
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})[xX]([0-9]{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (size.width() < SmallestPictureSize.width() || size.height() < SmallestPictureSize.height() ||
        size.width() > LargestPictureSize.width() || size.height() > LargestPictureSize.height())
        return std::nullopt;
    return size;
}

// A lone - is no option because of the length test, and any other unlisted argument with a leading
// dash is one only when no file or folder of that name exists, so the answer can depend on the
// working folder. The names in the table are options even when such a file exists.
bool isCommandOption(const QString &argument) {
    if (modeOption(argument))
        return true;
    // A mistyped option would otherwise open the window on the program's folder; a file or
    // folder that really bears such a name is still one.
    return argument.size() > 1 && argument.startsWith(u'-') && !QFileInfo::exists(argument);
}

// Walks the arguments once and stops at the first error, whose text comes back in a fresh result
// of mode Error, without anything gathered so far. What must fit together, such as --size and its
// mode, is checked after the loop, because the mode may come last.
TCommandLine parseCommandLine(const QStringList &arguments) {
    TCommandLine c;
    auto fail = [](const QString &why) {
        TCommandLine failed;
        failed.mode = TCommandLine::Error;
        failed.error = why;
        return failed;
    };
    // A mode option may stand anywhere: before, between or after the FILEs. "--" ends the
    // options, so that a FILE may be named like one.
    const TModeOption *mode = nullptr;
    QStringList rest;
    bool optionsEnded = false;
    bool sized = false;
    bool titled = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (optionsEnded) {
            rest.append(a);
        } else if (a == u"--") {
            optionsEnded = true;
        } else if (const TModeOption *m = modeOption(a)) {
            // Giving a mode twice is allowed: --help -h passes, while --csv --report stops here.
            // For a repeated --png the last OUT.png is kept.
            if (mode && mode->mode != m->mode)
                return fail(
                    QStringLiteral("%1 and %2 cannot be given together").arg(QLatin1String(mode->option), a));
            mode = m;
            if (m->value) {
                // Only a missing value is caught here; a missing FILE shows after the loop. The
                // next argument is taken as the value whatever it looks like, so --png --csv a.txt
                // names the picture --csv and does not ask for the CSV mode.
                if (i + 1 >= arguments.size())
                    return fail(
                        QStringLiteral("%1 needs %2 and at least one FILE").arg(a, QLatin1String(m->value)));
                (m->mode == TCommandLine::Proof ? c.proofOut : c.pngOut) = arguments[++i];
            }
        } else if (a == SizeOption) {
            // value gives an empty string past the end of the list, so a missing size fails the
            // pattern like a malformed one and needs no check of its own.
            const std::optional<QSize> size = parsePictureSize(arguments.value(i + 1));
            if (!size)
                return fail(QStringLiteral("--size needs WIDTHxHEIGHT from %1x%2 to %3x%4, not \"%5\"")
                                .arg(SmallestPictureSize.width())
                                .arg(SmallestPictureSize.height())
                                .arg(LargestPictureSize.width())
                                .arg(LargestPictureSize.height())
                                .arg(arguments.value(i + 1)));
            c.pngSize = *size;
            sized = true;
            ++i;
        } else if (a == TitleOption) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("--title needs TEXT"));
            c.title = arguments[++i];
            titled = true;
        } else if (isCommandOption(a)) {
            // The branches above have already taken the mode options, --size and --title, so what
            // arrives here is an unlisted argument with a leading dash that names nothing on disk.
            return fail(QStringLiteral("unknown option \"%1\"").arg(a));
        } else {
            rest.append(a);
        }
    }
    if (sized && (!mode || (mode->mode != TCommandLine::Png && mode->mode != TCommandLine::Calendar)))
        return fail(QStringLiteral("--size goes with --png or --calendar"));
    c.sizeGiven = sized;
    if (titled && (!mode || mode->mode != TCommandLine::Proof))
        return fail(QStringLiteral("--title goes with --proof"));
    if (!mode)
        return c; // the window: its own folder or files, read by the window
    c.mode = mode->mode;
    if (mode->readsFiles) {
        // With --png OUT.png alone, OUT.png has already been taken as the value and rest is empty,
        // so this is where the missing FILE is reported.
        if (rest.isEmpty())
            return fail(mode->value
                            ? QStringLiteral("%1 needs %2 and at least one FILE")
                                  .arg(QLatin1String(mode->option), QLatin1String(mode->value))
                            : QStringLiteral("%1 needs at least one FILE").arg(QLatin1String(mode->option)));
        c.files = FileWildcards::expandOnWindows(rest);
    }
    return c;
}

namespace {
// The header of --days as it prints it, cut at commas into lines that fit the help's column.
QString daysHeaderLines() {
    const QString indent(20, u' ');
    QString text, line;
    const QStringList columns = dayColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString column = columns[i] + (i + 1 < columns.size() ? QStringLiteral(",") : QString());
        // Keeps a line to 60 characters, which with the indent of 20 makes 80. A comma stays with
        // the column before it and counts towards the width: 55 characters plus a column of 6
        // would make 61, so a new line starts. A single column longer than 60 would stand on a
        // line of its own, uncut.
        if (!line.isEmpty() && line.size() + column.size() > 60) {
            text += indent + line + u'\n';
            line.clear();
        }
        line += column;
    }
    return text + indent + line + u'\n';
}
} // namespace

// The only place marker in the text is %1, filled with the lines made from dayColumns, so the help
// follows a change of the columns. Those lines bring their own final line end, which is why none
// follows the marker. Any other per cent sign must not stand before a digit, or arg could take it
// for a marker; the one in "logged %" is followed by a comma.
QString usageText() {
    return QStringLiteral(
               "Usage: Tessmoor [DATAFOLDER]\n"
               "       Tessmoor --report FILE...\n"
               "       Tessmoor --csv FILE...\n"
               "       Tessmoor --days FILE...\n"
               "       Tessmoor --events FILE...\n"
               "       Tessmoor --satellites FILE...\n"
               "       Tessmoor --minutes FILE...\n"
               "       Tessmoor --verify PATH...\n"
               "       Tessmoor --png OUT.png [--size WIDTHxHEIGHT] FILE...\n"
               "       Tessmoor --calendar OUT.png [--size WIDTHxHEIGHT] PATH...\n"
               "       Tessmoor --proof OUT.pdf [--title TEXT] PATH...\n"
               "       Tessmoor --help | --version\n"
               "       (the mode option may also follow the FILEs)\n"
               "\n"
               "Shows how well a Velkor TX90M receiver tracked satellites, from its day logs\n"
               "(yyyy-mm-dd_rx_data.txt), condensed to one point per minute.\n"
               "\n"
               "  (no option)       Open the window on yesterday's UTC day. Day logs are read from\n"
               "                    DATAFOLDER when it names an existing folder, else from the\n"
               "                    program's own folder.\n"
               "  --report FILE...  Print the summary and notes of the FILEs as one tab-separated\n"
               "                    row ended by CR LF. The window's \"Copy\" gives the same row\n"
               "                    with the coverage after the notes: minutes logged, minutes\n"
               "                    possible, gaps, longest gap in minutes, short silences and\n"
               "                    their minutes, each after a TAB.\n"
               "  --csv FILE...     Print the per-minute points of the FILEs as CSV with the header\n"
               "                    series,utc,daycount,value (utc as yyyy-mm-ddThh:nn:ss, daycount\n"
               "                    in days since 1899-12-30).\n"
               "  --days FILE...    Print one CSV row per FILE, each analysed alone, in ascending\n"
               "                    name order, with the header\n"
               "%1"
               "  --events FILE...  Print the events of the FILEs as one period, CSV with the header\n"
               "                    kind,start,end,minutes: gap (no time line for more than 8\n"
               "                    minutes), silence (no time line for 61 s up to 8 minutes),\n"
               "                    no-3d (fix below 3D) and not-fine (lock mode neither Fine nor\n"
               "                    Control), the last two when they last 60 s or more.\n"
               "  --satellites FILE...\n"
               "                    Print each satellite's signal per minute of the FILEs, read as\n"
               "                    one period, as CSV with the header\n"
               "                    time,prn,lines,tracked,good,level_mean,level_max: for each\n"
               "                    minute point and PRN the level lines in which the PRN had a\n"
               "                    channel, those with a level above 0 and of 4 or more, the mean\n"
               "                    level (two decimals) and the highest.\n"
               "  --minutes FILE... Print the charts' minutes of the FILEs, read as one period, as CSV\n"
               "                    with the header\n"
               "                    time,strength,good_satellites,fix,pdop,signal_percent,mode:\n"
               "                    one row per minute, its time the start of the minute the values\n"
               "                    describe (yyyy-mm-ddThh:nn:00; the chart's point of that minute\n"
               "                    stands at second 01 of the next), fix none/2D/3D, mode\n"
               "                    inactive/coarse/fine/control, a blank where the minute had no\n"
               "                    value, and no rows for gaps.\n"
               "  --png OUT.png [--size WIDTHxHEIGHT] FILE...\n"
               "                    Draw the three charts of the FILEs with title, period, legends,\n"
               "                    summary, notes and coverage into the PNG picture OUT.png,\n"
               "                    772x556 unless --size says otherwise (640x480 to 8000x8000);\n"
               "                    no display is needed.\n"
               "  --calendar OUT.png [--size WIDTHxHEIGHT] PATH...\n"
               "                    Draw the days of the day logs named (files, or the\n"
               "                    *_rx_data.txt of folders), each read as --days reads it, as a\n"
               "                    calendar into OUT.png: a row per month, a cell per day coloured\n"
               "                    by its logged %, a day without a log in grey, a noisy day\n"
               "                    framed; 22-pixel cells unless --size says otherwise.\n"
               "  --verify PATH...  Check each day log (a PATH may be a folder) against its seal\n"
               "                    (yyyy-mm-dd_rx_data.seal, written by the monitor): one CSV row\n"
               "                    per day log with the header\n"
               "                    file,seal,bytes,sha256,first_bad_write,detail; seal is intact,\n"
               "                    altered, truncated, extended, unsealed or chain-broken. Exit\n"
               "                    status 0 when every sealed log is intact, else 1.\n"
               "  --proof OUT.pdf [--title TEXT] PATH...\n"
               "                    Write a report of the period to hand on as the PDF file\n"
               "                    OUT.pdf: headline figures, the three charts, days, events,\n"
               "                    satellites and every day's seal; no display is needed.\n"
               "  -h, --help        Show this text.\n"
               "  -v, --version     Show the version.\n"
               "\n"
               "The mode option may stand before, between or after the FILEs (Tessmoor FILE\n"
               "--report); \"--\" ends the options, for a FILE whose name begins with \"-\".\n"
               "Each FILE is a path, relative to the working folder. Several FILEs are read in\n"
               "ascending name order, ignoring case, and analysed as one period. When a FILE\n"
               "cannot be read, the reason goes to standard error, nothing to standard output,\n"
               "and the exit status is 1 (2 for wrong arguments). Lines that could not be read\n"
               "as written (bad time lines, by kind: unreadable time, invalid date, misshapen;\n"
               "unreadable PDOP values, cut lines) are counted on standard error, with the first\n"
               "one's file and line. A time line counts for the coverage, gaps, events and satellites only\n"
               "when all its six fields are two digits forming a real time and date. --report\n"
               "on FILEs without a readable time line says so on standard error, with status 1.\n")
        .arg(daysHeaderLines());
}

// Parses the arguments as they come, without the pass through proofArguments that runCommandLine
// makes first.
int runCommand(const QStringList &arguments, QIODevice &out, QIODevice &err) {
    return runCommand(parseCommandLine(arguments), out, err);
}

// Returns the exit status: 0 for success, UsageStatus for a mode it does not run, and 1 for a
// caught EError, a faulty seal or a report without a period. Each analysis ends before its branch
// writes to out, so an EError thrown by the analysis leaves out empty.
int runCommand(const TCommandLine &commandLine, QIODevice &out, QIODevice &err) {
    const QStringList &files = commandLine.files;
    switch (commandLine.mode) {
    case TCommandLine::Help:
        write(out, usageText());
        return 0;
    case TCommandLine::Version:
        write(out, CommandLineExit::versionLine(QStringLiteral("Tessmoor")) + QLatin1Char('\n'));
        return 0;
    case TCommandLine::Error:
    // runCommandLine returns before it gets here with the window, the pictures or the proof, so
    // these cases answer a caller that passes such a command line directly.
    case TCommandLine::Window:
    case TCommandLine::Png:
    case TCommandLine::Calendar:
    case TCommandLine::Proof:
        write(err, CommandLineExit::usageErrorLine(QStringLiteral("Tessmoor"),
                                                   commandLine.mode == TCommandLine::Error
                                                       ? commandLine.error
                                                       : QStringLiteral("no command-line mode asked for")) +
                       QLatin1Char('\n'));
        return CommandLineExit::UsageStatus;
    default:
        break;
    }
    try {
        // An empty data folder: relative names are read from the working folder.
        if (commandLine.mode == TCommandLine::Days) {
            const QList<TDayRow> rows = analyseDays(files);
            for (const TDayRow &row : rows)
                if (!row.setAside.isEmpty())
                    write(err, setAsideMessage(row.file, row.setAside));
            out.write(daysCsv(rows));
            return 0;
        }
        if (commandLine.mode == TCommandLine::Verify) {
            const QList<TSealVerdict> verdicts = verifyPaths(files);
            out.write(verifyCsv(verdicts));
            // The rows are written first, for intact and faulty logs alike; the status then tells
            // a script whether any verdict counts as a fault.
            return std::any_of(verdicts.begin(), verdicts.end(),
                               [](const TSealVerdict &v) { return v.fault(); })
                       ? 1
                       : 0;
        }
        if (commandLine.mode == TCommandLine::Satellites) {
            // Months of rows would not fit in memory: they are gathered in runs.
            TSatelliteRowRuns rows;
            // rows has to live through both calls: the analysis is given a pointer to it to put
            // the rows in, and the CSV is written from it afterwards.
            const TSatelliteResult result = analyseSatellites(files, QString(), &rows);
            writeWarnings(err, result.warnings);
            writeSatellitesCsv(rows, out);
            return 0;
        }
        // Report, Csv, Events and Minutes share this analysis, which takes all the files as one
        // period. result is not const because the events branch moves the time line facts out of
        // it; nothing may rely on result.timeLines after that.
        TAnalysisResult result = analyseLogs(files, QString());
        // Comes before the test for a period, so a report that ends with status 1 has still named
        // the bad time lines that may explain it.
        writeWarnings(err, result.warnings);
        if (commandLine.mode == TCommandLine::Report) {
            // Without a time line the notes would name 30 December 1899 as the period.
            if (shownDays(result).first == 0) {
                write(err, QStringLiteral("Tessmoor: %1: no readable time line, so no period to report\n")
                               .arg(files.join(QStringLiteral(", "))));
                return 1;
            }
            out.write(copyRow(result.summary, result.notes).toUtf8());
        } else if (commandLine.mode == TCommandLine::Events)
            writeEventsCsv(std::move(result.timeLines).sortedEvents(), out);
        else if (commandLine.mode == TCommandLine::Minutes)
            out.write(minutesCsv(result));
        else
            writeSeriesCsv(result, out);
        return 0;
    } catch (const EError &e) {
        // Only an EError is turned into a message and status 1; any other exception leaves this
        // function.
        write(err, QStringLiteral("Tessmoor: %1\n").arg(e.message()));
        return 1;
    }
}

// Runs on the raw arguments, before the mode is known, so it looks for --proof itself, anywhere in
// the list; --title may then stand before or after it.
QStringList proofArguments(const QStringList &arguments) {
    // --proof has no window, so its --title is its own.
    return WindowSystemOptions::without(arguments, arguments.contains(u"--proof") ? QStringList{TitleOption}
                                                                                  : QStringList());
}

// Returns the exit status of a text mode, or no value when the caller has to go on with the
// window, a picture or the proof. app lives only until the return, which leaves the caller free to
// create its own application object, as Qt allows one at a time.
std::optional<int> runCommandLine(int argc, char *argv[], TCommandLine *parsed) {
    // A core application only: arguments in full Unicode, no display needed; the window
    // system is loaded, by the window module, only for the window and --png.
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's name, which stands first in Qt's list and would otherwise be
    // parsed as a FILE.
    const TCommandLine commandLine = parseCommandLine(proofArguments(QCoreApplication::arguments().mid(1)));
    if (parsed)
        *parsed = commandLine;
    if (commandLine.mode == TCommandLine::Window || commandLine.mode == TCommandLine::Png ||
        commandLine.mode == TCommandLine::Calendar || commandLine.mode == TCommandLine::Proof)
        return std::nullopt;
    // Done before the streams are opened, and only for the text modes, as the others have returned
    // by now.
    ParentConsole::attach();
#ifdef Q_OS_WIN
    // The row ends in CR LF exactly; no newline translation.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    QFile out;
    QFile err;
    // QFile does not own a handle it is given, so stdout stays open when out goes away. Unbuffered
    // writes are passed on at once, so rows and messages keep the order they were written in when
    // both go to one console.
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return runCommand(commandLine, out, err);
}

} // namespace Tessmoor
