#pragma once
// A generated month of day logs (December 2026) as a user meets it: receiver output from
// the generator with cut and unreadable lines here and there, and on the 10th a two-hour
// dip of every signal, a real two-hour hole, a 3-minute silence and a 1-minute loss of the
// port. The other days keep only the bursts of seconds 00 and 01 of each minute (one point a
// minute, no silence), so that the month stays small.
#include "ReceiverOutput.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace GeneratedMonth {

inline const QDate First(2026, 12, 1);
inline const QDate BadDay(2026, 12, 10);

// Seconds of the bad day without a burst: [from, to).
struct TCut {
    int from, to;
};
inline constexpr TCut Hole{12 * 3600 + 48 * 60, 14 * 3600 + 52 * 60}; // 12:47:59 to 14:52:00, a gap
inline constexpr TCut Silence{16 * 3600, 16 * 3600 + 180};            // 15:59:59 to 16:03:00, 3 min
inline constexpr TCut Loss{18 * 3600, 18 * 3600 + 60};                // 17:59:59 to 18:01:00, 1 min

// A dip: every satellite's level written as 0 for two hours of the bad day.
inline constexpr TCut Dip{5 * 3600, 7 * 3600};

// Noise that leaves the time lines around the cuts alone: every 997th line that is no time
// line is cut short, and these time lines lose the last digit of their year.
inline constexpr int NoisyTimeLines[] = {3 * 3600 + 17, 9 * 3600 + 41 * 60 + 3, 21 * 3600 + 5};

inline bool isCut(int second) {
    for (const TCut &cut : {Hole, Silence, Loss})
        if (second >= cut.from && second < cut.to)
            return true;
    return false;
}

// One day's lines.
inline QByteArray dayBytes(const QDate &date, quint64 seed) {
    const bool bad = date == BadDay;
    RxGen::TGeneratorOptions options;
    options.start = QDateTime(date, QTime(0, 0), Qt::UTC);
    options.durationSeconds = 86400;
    options.seed = seed;
    if (bad)
        for (int prn = 1; prn <= 32; ++prn)
            options.weakenings.append({prn, QDateTime(date, QTime(0, 0).addSecs(Dip.from), Qt::UTC),
                                       QDateTime(date, QTime(0, 0).addSecs(Dip.to), Qt::UTC)});
    RxGen::TReceiverOutput output(options);
    std::string bytes;
    std::string burst;
    while (!output.atEnd()) {
        const int second = output.secondOfDay();
        burst.clear();
        output.writeNextSecond(burst);
        if (bad ? isCut(second) : second % 60 > 1)
            continue;
        bool noisyTime = false;
        for (int s : NoisyTimeLines)
            noisyTime = noisyTime || (bad && s == second);
        if (noisyTime)
            burst.replace(burst.find("\r\n") - 1, 1, ""); // "UTC Time  : 03:00:1 10/12/26"
        bytes += burst;
    }
    QList<QByteArray> lines = QByteArray::fromStdString(bytes).split('\n');
    for (qsizetype i = 996; i < lines.size(); i += 997)
        if (!lines[i].startsWith("UTC Time  : "))
            lines[i] = lines[i].left(lines[i].size() / 2) + '\r';
    return lines.join('\n');
}

// Writes the month's day logs into `folder`; returns their paths in date order.
inline QStringList write(const QString &folder, int days = 31) {
    QStringList paths;
    for (int i = 0; i < days; ++i) {
        const QDate date = First.addDays(i);
        const QString path = QDir(folder).filePath(date.toString(QStringLiteral("yyyy-MM-dd")) +
                                                   QStringLiteral("_rx_data.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(dayBytes(date, quint64(i + 1)));
        paths << path;
    }
    return paths;
}

} // namespace GeneratedMonth
