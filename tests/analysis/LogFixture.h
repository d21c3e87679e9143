#pragma once
// Hand-made day logs for the analysis tests: time lines and bursts written line by line
// as the receiver writes them, saved into temporary folders.
#include "DayCount.h"
#include "TextFile.h"
#include "TextFiles.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class TLogFixture {
public:
    explicit TLogFixture(QDate date = QDate(2016, 3, 7)) : FDate(date) {}

    // The lines of a regular burst after its time line; each may be changed or emptied.
    // Four satellites tracked, all with a signal, three good, mean level exactly 3.
    QString pdop = QStringLiteral("PDOP      :  3");
    QString prn = QStringLiteral("Sat PRN   : 12,05,07,09,00,00");
    QString level = QStringLiteral("Sat level : 5,3,6,4,0,0");
    QString fix = QStringLiteral("Fix, Mode : 3D , Fine");

    bool timeLines = true; // off: bursts without their time line

    QStringList lines;

    static QString timeLine(QDateTime t) {
        return QStringLiteral("UTC Time  : ") + t.toString(QStringLiteral("HH:mm:ss dd/MM/yy"));
    }

    QDateTime at(int h, int m, int s) const { return QDateTime(FDate, QTime(h, m, s), Qt::UTC); }

    // Day count of a time on the fixture's date, computed as the analysis does.
    double x(int h, int m, int s, int dayOffset = 0) const {
        return DayCount::fromTime(h, m, s) + DayCount::fromDate(FDate.addDays(dayOffset));
    }

    TLogFixture &add(const QString &line) {
        lines.append(line);
        return *this;
    }
    TLogFixture &time(int h, int m, int s) { return add(timeLine(at(h, m, s))); }

    // One burst: the time line, then the non-empty burst lines.
    TLogFixture &burst(const QDateTime &t) {
        if (timeLines)
            add(timeLine(t));
        for (const QString *line : {&pdop, &prn, &level, &fix})
            if (!line->isEmpty())
                add(*line);
        return *this;
    }
    // A burst every `step` seconds from `from` up to and including `to`.
    TLogFixture &bursts(const QDateTime &from, const QDateTime &to, int step = 1) {
        for (QDateTime t = from; t <= to; t = t.addSecs(step))
            burst(t);
        return *this;
    }
    TLogFixture &bursts(int h1, int m1, int s1, int h2, int m2, int s2) {
        return bursts(at(h1, m1, s1), at(h2, m2, s2));
    }

    void save(const QString &path) const { TestFiles::saveLines(path, lines); }

private:
    QDate FDate;
};
