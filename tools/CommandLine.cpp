#include "CommandLine.h"

#include "Errors.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace RxGen {

namespace {
constexpr qint64 MaxDurationSeconds = 366LL * 86400; // a year of day logs is about 8 GB

[[noreturn]] void bad(const QString &message) {
    throw EError(message);
}

double parseRate(const QString &option, const QString &text) {
    bool ok = false;
    const double rate = text.toDouble(&ok);
    if (!ok || !(rate >= 0.0 && rate <= 1.0))
        bad(QStringLiteral("%1 needs a rate from 0 to 1, not \"%2\"").arg(option, text));
    return rate;
}
} // namespace

QDateTime parseStart(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})Z?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    // Text of the wrong shape yields a null date and time, which the validity check below refuses
    // together with impossible ones such as 2023-02-29 or 24:00:00.
    const QDate date =
        m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
    const QTime time =
        m.hasMatch() ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime();
    if (!date.isValid() || !time.isValid())
        bad(QStringLiteral("--start needs a UTC time as yyyy-mm-ddThh:nn:ss, not \"%1\"").arg(text));
    // The time line holds the year within the century, read back as 2000 plus that.
    if (date.year() < 2000 || date.year() > 2099)
        bad(QStringLiteral("--start must lie in the years 2000 to 2099, not \"%1\"").arg(text));
    return QDateTime(date, time, QTimeZone::utc());
}

QList<TGeneratorOptions::TWeakening> parseWeakenings(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})@([^/]+)(?:/(.+))?$"));
    QList<TGeneratorOptions::TWeakening> weakenings;
    // split keeps empty items, so a doubled or trailing comma gives an item that matches nothing
    // and is refused.
    for (const QString &item : text.split(u',')) {
        auto complain = [&item] {
            bad(QStringLiteral(
                    "--weaken needs PRN@yyyy-mm-ddThh:nn:ss[/DURATION],... with a PRN from 1 to 99, "
                    "not \"%1\"")
                    .arg(item));
        };
        const QRegularExpressionMatch m = pattern.match(item);
        TGeneratorOptions::TWeakening w;
        // 0 stands for no match here, and a written 0 or 00 is refused with it; the pattern's two
        // digits cap the PRN at 99.
        w.prn = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (w.prn < 1)
            complain();
        // parseStart and parseDuration word their errors for --start and --duration, so these are
        // replaced by one that quotes the whole --weaken item.
        try {
            w.from = parseStart(m.captured(2));
            // Without a duration, until stays as constructed. With one, 2016-03-07T23:30:00/90m
            // gives an until of 2016-03-08T01:00:00.
            if (m.hasCaptured(3))
                w.until = w.from.addSecs(parseDuration(m.captured(3)));
        } catch (const EError &) {
            complain();
        }
        weakenings.append(w);
    }
    return weakenings;
}

qint64 parseDuration(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,12})([smhd]?)$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        bad(QStringLiteral("--duration needs seconds or a number ending in s, m, h or d, not \"%1\"")
                .arg(text));
    const qint64 value = m.captured(1).toLongLong();
    const QString unit = m.captured(2);
    const qint64 scale = unit == u"d" ? 86400 : unit == u"h" ? 3600 : unit == u"m" ? 60 : 1;
    // Dividing the limit gives the largest count for the unit, 366 for d or 8784 for h, so 367d
    // and 8785h are refused before the product is formed.
    if (value < 1 || value > MaxDurationSeconds / scale)
        bad(QStringLiteral("--duration must be from 1 second to 366 days, not \"%1\"").arg(text));
    return value * scale;
}

TCommandLine parseCommandLine(const QStringList &arguments) {
    TCommandLine result;
    QStringList seen;
    QString start, duration;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString option = arguments[i];
        QString value;
        bool hasValue = false;
        const qsizetype equals = option.indexOf(u'=');
        if (option.startsWith(u"--") && equals > 2) {
            value = option.mid(equals + 1);
            option.truncate(equals);
            hasValue = true;
        }
        if (!option.startsWith(u'-') || option == u"-")
            bad(QStringLiteral("unexpected argument \"%1\"").arg(option));
        if (option == u"-h")
            option = QStringLiteral("--help");
        else if (option == u"-v")
            option = QStringLiteral("--version");
        static const QStringList flags = {QStringLiteral("--help"), QStringLiteral("--version"),
                                          QStringLiteral("--control-mode"), QStringLiteral("--sidereal")};
        static const QStringList withValue = {
            QStringLiteral("--start"),        QStringLiteral("--duration"),
            QStringLiteral("--out"),          QStringLiteral("--days-dir"),
            QStringLiteral("--seed"),         QStringLiteral("--channels"),
            QStringLiteral("--drop-seconds"), QStringLiteral("--drop-minute-marks"),
            QStringLiteral("--malformed"),    QStringLiteral("--weaken")};
        if (flags.contains(option)) {
            if (hasValue)
                bad(QStringLiteral("%1 takes no value").arg(option));
        } else if (withValue.contains(option)) {
            if (!hasValue) {
                if (i + 1 >= arguments.size())
                    bad(QStringLiteral("%1 needs a value").arg(option));
                value = arguments[++i];
            }
        } else {
            bad(QStringLiteral("unknown option \"%1\"").arg(option));
        }
        if (seen.contains(option))
            bad(QStringLiteral("%1 is given twice").arg(option));
        seen.append(option);

        TGeneratorOptions &o = result.options;
        if (option == u"--help") {
            result.help = true;
        } else if (option == u"--version") {
            result.version = true;
        } else if (option == u"--control-mode") {
            o.controlMode = true;
        } else if (option == u"--start") {
            start = value;
        } else if (option == u"--duration") {
            duration = value;
        } else if (option == u"--out" || option == u"--days-dir") {
            if (value.isEmpty())
                bad(QStringLiteral("%1 needs a path").arg(option));
            (option == u"--out" ? result.outFile : result.daysDir) = value;
        } else if (option == u"--seed") {
            bool ok = false;
            o.seed = value.toULongLong(&ok, 10);
            if (!ok || value.startsWith(u'+'))
                bad(QStringLiteral("--seed needs a whole number from 0 to 18446744073709551615, not \"%1\"")
                        .arg(value));
        } else if (option == u"--channels") {
            if (value == u"6")
                o.channels = TChannels::Six;
            else if (value == u"8")
                o.channels = TChannels::Eight;
            else if (value == u"mixed")
                o.channels = TChannels::Mixed;
            else
                bad(QStringLiteral("--channels needs 6, 8 or mixed, not \"%1\"").arg(value));
        } else if (option == u"--drop-seconds") {
            o.dropSecondRate = parseRate(option, value);
        } else if (option == u"--drop-minute-marks") {
            o.dropMinuteMarkRate = parseRate(option, value);
        } else if (option == u"--malformed") {
            o.malformedRate = parseRate(option, value);
        } else if (option == u"--sidereal") {
            o.sidereal = true;
        } else if (option == u"--weaken") {
            o.weakenings = parseWeakenings(value);
        }
    }
    if (result.help || result.version)
        return result;

    if (start.isEmpty())
        bad(QStringLiteral("--start is required"));
    if (duration.isEmpty())
        bad(QStringLiteral("--duration is required"));
    if (result.outFile.isEmpty() == result.daysDir.isEmpty())
        bad(QStringLiteral("give either --out FILE or --days-dir DIR"));
    result.options.start = parseStart(start);
    result.options.durationSeconds = parseDuration(duration);
    const QDateTime last = result.options.start.addSecs(result.options.durationSeconds - 1);
    if (last.date().year() > 2099)
        bad(QStringLiteral("the output would run past the end of 2099"));
    return result;
}

QString usageText() {
    return QStringLiteral(
        "Usage: rxgen --start yyyy-mm-ddThh:nn:ss --duration N[s|m|h|d] (--out FILE | --days-dir DIR) "
        "[options]\n"
        "\n"
        "Writes realistic Velkor TX90M receiver output: one burst of status lines per second,\n"
        "each line ended by CR LF.\n"
        "\n"
        "  --start TIME              UTC time of the first burst, e.g. 2016-03-07T23:30:00\n"
        "  --duration N              seconds, or a number ending in s, m, h or d (1d = 86400 bursts)\n"
        "  --out FILE                write one capture file (\"-\" for standard output)\n"
        "  --days-dir DIR            write day logs yyyy-mm-dd_rx_data.txt, cut at UTC midnight\n"
        "  --seed N                  random seed (default 1); the same seed gives the same bytes\n"
        "  --control-mode            a control-mode receiver: \"PDOP; sats:\" lines, modes Inactive/Control\n"
        "  --channels 6|8|mixed      channels listed (default mixed: 8 while seeking, 6 with a 3D fix)\n"
        "  --drop-seconds RATE       chance (0 to 1) that a second's burst is missing\n"
        "  --drop-minute-marks RATE  chance that a second-00 time line is missing\n"
        "  --malformed RATE          chance that a line is malformed\n"
        "  --sidereal                the sky repeats every sidereal day (86164 s): each second from\n"
        "                            then on is the receiver of a sidereal day before\n"
        "  --weaken PRN@TIME[/N],... that satellite's level is written as 0 from TIME (UTC, as\n"
        "                            --start) for the duration N (as --duration), or to the end\n"
        "  -h, --help                show this text\n"
        "  -v, --version             show the version\n"
        "\n"
        "Exit codes: 0 done, 1 a file could not be written, 2 bad arguments.\n");
}

} // namespace RxGen
