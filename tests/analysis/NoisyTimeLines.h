#pragma once
// Time lines as noise on the serial line leaves them, each in place of one clean time line
// of SiderealFixture's day 2 with a silence cut out of it. A time line that does not count
// must leave the satellites' rows, minutes and gaps as the same day without that line.
#include "SiderealFixture.h"

#include <QtTest>

namespace NoisyTimeLines {

// Day 2 without its bursts from 11:30:00 to 11:39:59: a gap of ten minutes.
inline QStringList gappedDay2() {
    const QStringList day = SiderealFixture::day2();
    QStringList kept;
    bool silent = false;
    for (const QString &line : day) {
        if (line.startsWith(u"UTC Time  : ")) {
            const QString time = line.mid(12, 8);
            silent = time >= u"11:30:00" && time < u"11:40:00";
        }
        if (!silent)
            kept.append(line);
    }
    return kept;
}

// Columns "clean" (the line replaced) and "noisy" (what stands in its place).
inline void addRows() {
    QTest::addColumn<QString>("clean");
    QTest::addColumn<QString>("noisy");
    const QString at = QStringLiteral("UTC Time  : %1");
    QTest::newRow("cut year") << at.arg("11:20:30 08/03/16") << at.arg("11:20:30 08/03/");
    QTest::newRow("year cut to one digit") << at.arg("11:20:40 08/03/16") << at.arg("11:20:40 08/03/1");
    QTest::newRow("blank for the hour's first digit")
        << at.arg("11:20:50 08/03/16") << at.arg(" 1:20:50 08/03/16");
    QTest::newRow("blank-padded day") << at.arg("11:21:30 08/03/16") << at.arg("11:21:30  8/03/16");
    QTest::newRow("cut time line closing a minute")
        << at.arg("11:22:01 08/03/16") << at.arg("11:22:01 08/03");
    QTest::newRow("blank-padded hour closing a minute")
        << at.arg("11:23:01 08/03/16") << at.arg(" 1:23:01 08/03/16");
    QTest::newRow("blank-padded second starting a minute")
        << at.arg("11:24:00 08/03/16") << at.arg("11:24: 0 08/03/16");
    QTest::newRow("cut time line after the gap") << at.arg("11:40:01 08/03/16") << at.arg("11:40:01 08/03");
}

struct TDays {
    QStringList noisy;     // the clean line replaced by the noisy one
    QStringList reference; // the clean line left out
};

// Empty lists when the clean line is not in the day.
inline TDays days(const QString &clean, const QString &noisy) {
    TDays d;
    const QStringList day = gappedDay2();
    const qsizetype at = day.indexOf(clean);
    if (at < 0)
        return d;
    d.noisy = day;
    d.noisy[at] = noisy;
    d.reference = day;
    d.reference.removeAt(at);
    return d;
}

// Whether the clean line falls in the middle of a minute, where leaving it out changes no
// minute at all.
inline bool midMinute(const QString &clean) {
    const QStringView second = QStringView(clean).mid(18, 2);
    return second != u"00" && second != u"01";
}

} // namespace NoisyTimeLines
