/*
 * Builds a PDF report that proves what a set of day logs holds: headline figures, charts, tables
 * of days, events and satellites, and the state of the logs' seals. writeProofReport gathers the
 * results in one TProofData, then runs layOut twice over it: once without painter or writer to
 * learn the number of pages, once to draw. TLayout keeps the position on the page for both runs,
 * and they agree only because it moves on by the same heights whether it draws or not. The
 * finished bytes are saved in one step at the end.
 */
#include "ProofReport.h"

#include "ChartsPicture.h"
#include "DayCount.h"
#include "Errors.h"
#include "EventList.h"
#include "NumberFormat.h"
#include "SealRecord.h"
#include "TextFile.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <cstdio>
#include <functional>
#include <future>

namespace Tessmoor {

namespace {
// 96 units an inch: the charts' drawing is made for pixels, and so are these sizes.
constexpr int Resolution = 96;
// Left free on all four sides, in units of 1/96 inch: 56 is just under 15 mm. The footer is
// written inside the bottom one.
constexpr double Margin = 56;

// A share of nothing has no value and reads "-", which also avoids dividing by zero. 1296 of 1440
// gives 90.0 %.
QString percentText(qint64 part, qint64 all) {
    return all > 0 ? NumberFormat::fixed(100.0 * double(part) / double(all), 1) + QStringLiteral(" %")
                   : QStringLiteral("-");
}

// Hours are not wrapped into days, and minutes are padded to two digits: 1505 gives 25:05.
QString minutesText(qint64 minutes) {
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A long text in pieces that fit a line of `width` characters, cut at spaces where it can.
QStringList wrapped(const QString &text, int width) {
    // The result holds at least one line, an empty one for an empty text, so a caller that wants
    // nothing printed has to check for that. The width must be positive, or the loop would never
    // shorten the rest.
    QStringList lines;
    QString rest = text;
    while (rest.size() > width) {
        // The search runs backwards from index `width`, so a space just after a full line still
        // counts and the line keeps all its `width` characters. With no space, or only one at the
        // very start, the text is cut hard at the width; otherwise a long path or digest would
        // never end the loop.
        qsizetype cut = rest.lastIndexOf(u' ', width);
        if (cut <= 0)
            cut = width;
        lines << rest.left(cut);
        // Trimming drops the space at the cut, so the next line does not start with it.
        rest = rest.mid(cut).trimmed();
    }
    lines << rest;
    return lines;
}

// Lays the report out page by page. Run once without a painter to count the pages, then with
// one to draw them, so each page can say "page N of M".
class TLayout {
public:
    // The page size must be the same in both runs, since it decides the breaks. `pages` appears
    // only in the footer, so the counting run can pass 0.
    TLayout(QPainter *painter, QSizeF page, int pages, QString footer)
        : FPainter(painter), FPage(page), FPages(pages), FFooter(std::move(footer)) {
        FY = Margin;
        FText = QFont(QStringLiteral("DejaVu Sans"));
        FText.setPointSizeF(8.5);
        FBold = FText;
        FBold.setBold(true);
        FHeading = FBold;
        FHeading.setPointSizeF(13);
        FMono = QFont(QStringLiteral("DejaVu Sans Mono"));
        FMono.setPointSizeF(7.5);
    }
    int pages() const { return FNumber; }
    double width() const { return FPage.width() - 2 * Margin; }
    double left() const { return Margin; }
    double y() const { return FY; }
    QPainter *painter() const { return FPainter; }

    // The footer comes first, while the painter is still on the old page and FNumber is still its
    // number. In the counting run there is no writer, but the number and the position move on all
    // the same.
    void newPage(QPdfWriter *writer) {
        footer();
        if (writer)
            writer->newPage();
        ++FNumber;
        FY = Margin;
    }
    // Room for `height` on this page, else the next.
    void need(double height, QPdfWriter *writer) {
        // The body ends 24 units above the footer: on a page 1122 high the footer starts at 1066
        // and the body stops at 1042. One break at most is made, so the height asked for should
        // fit on an empty page.
        if (FY + height > FPage.height() - Margin - 24)
            newPage(writer);
    }
    void skip(double height) { FY += height; }
    void heading(const QString &text, QPdfWriter *writer) {
        // A heading takes 38 units (8 + 26 + 4). Asking for 60 leaves 22 below it, enough for a
        // line (15) or a row (14), so a heading does not stand alone at the foot of a page.
        need(60, writer);
        FY += 8;
        text1(FHeading, text, 26);
        FY += 4;
    }
    void line(const QString &text, QPdfWriter *writer, bool bold = false) {
        need(15, writer);
        text1(bold ? FBold : FText, text, 15);
    }
    void mono(const QString &text, QPdfWriter *writer) {
        need(13, writer);
        text1(FMono, text, 13);
    }
    // One row of a table: cells at the given offsets (fractions of the width).
    void row(const QStringList &cells, const QList<double> &at, QPdfWriter *writer, bool bold = false) {
        // Room is asked for row by row, so a long table may break between any two rows, but never
        // inside one.
        need(14, writer);
        if (FPainter) {
            // The font is set before the text is shortened, because fontMetrics() measures with
            // the painter's current font.
            FPainter->setFont(bold ? FBold : FText);
            // The shorter list ends the row: a cell without an offset is not drawn.
            for (qsizetype i = 0; i < cells.size() && i < at.size(); ++i) {
                const double x = left() + at[i] * width();
                // A cell reaches to the next cell's offset, the last one to the right margin, less
                // 4 units of space between columns. With offsets 0 and 0.45 on a width of 680 the
                // cells are 302 and 370 wide; longer text ends in an ellipsis.
                const double w = (i + 1 < at.size() ? at[i + 1] * width() : width()) - at[i] * width() - 4;
                FPainter->drawText(QRectF(x, FY, w, 14), Qt::AlignLeft | Qt::AlignVCenter,
                                   FPainter->fontMetrics().elidedText(cells[i], Qt::ElideRight, int(w)));
            }
        }
        // Outside the painter check, as in text1(): were it skipped when counting, the page breaks
        // of the two runs would differ.
        FY += 14;
    }
    // newPage() writes the footer of the page it leaves, so the last page gets its own here. Call
    // it once, after everything else.
    void finish() { footer(); }

private:
    void text1(const QFont &font, const QString &text, double height) {
        if (FPainter) {
            FPainter->setFont(font);
            FPainter->drawText(QRectF(left(), FY, width(), height), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        FY += height;
    }
    void footer() {
        if (!FPainter)
            return;
        FPainter->setFont(FText);
        FPainter->drawText(QRectF(left(), FPage.height() - Margin, width(), 16),
                           Qt::AlignLeft | Qt::AlignVCenter, FFooter);
        FPainter->drawText(QRectF(left(), FPage.height() - Margin, width(), 16),
                           Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Page %1 of %2").arg(FNumber).arg(FPages));
    }

    // Not owned, and null in the counting run; whatever draws has to check it first.
    QPainter *FPainter;
    QSizeF FPage;
    int FPages;
    QString FFooter;
    // Starts at 1 because a PDF writer begins on its first page without a call to newPage().
    int FNumber = 1;
    double FY = 0;
    QFont FText, FBold, FHeading, FMono;
};

// Everything the report prints, complete before layOut() starts, so that both runs see the same
// data. The days table pairs days[i] with seals[i], so the two lists must keep the same order.
// `first` and `last` are ISO dates, and stay empty when no day has a date.
struct TProofData {
    QStringList logs;
    QString title;
    double now = 0;
    TAnalysisResult period;
    QList<TEvent> events; // the period's, as listed
    QList<TDayRow> days;
    TSatelliteResult satellites;
    QList<TSealVerdict> seals;
    TProofFigures figures;
    QString first, last; // the period's first and last dates
};

// One PRN's minutes over the period, for the summary and the heat strip.
struct TPrnSummary {
    // `minutes` counts the PRN's rows. `levelSum` and `lines` are kept apart so that the mean is
    // taken over all lines, not over the means of single minutes.
    qint64 minutes = 0, tracked = 0, lines = 0, levelSum = 0;
    qint32 levelMax = 0;
};

QColor levelColour(double level) {
    // White for no signal to deep blue for the strongest (the receiver's levels run 0-9).
    const double t = std::clamp(level / 9.0, 0.0, 1.0);
    // Red fades most and blue least: level 0 gives (1, 1, 1), level 9 gives (0.15, 0.4, 0.9). A
    // level outside 0 to 9 takes the colour of the nearer end.
    return QColor::fromRgbF(1.0 - 0.85 * t, 1.0 - 0.6 * t, 1.0 - 0.1 * t);
}

void drawHeatStrip(TLayout &layout, QPdfWriter *writer, const TProofData &d, const QList<qint32> &prns) {
    const double rowHeight = 9;
    // The strip is kept whole on one page. The extra 30 units cover the gap of 4 below it and at
    // least the first line of its caption.
    layout.need(double(prns.size()) * rowHeight + 30, writer);
    QPainter *p = layout.painter();
    const double labelWidth = 36, x0 = layout.left() + labelWidth, w = layout.width() - labelWidth;
    const QDate firstDay = QDate::fromString(d.first, Qt::ISODate);
    const QDate lastDay = QDate::fromString(d.last, Qt::ISODate);
    // Seconds on the same scale as the rows' times, rounded because the day count is a double.
    const qint64 start = qint64(std::llround(DayCount::fromDate(firstDay) * DayCount::SecondsPerDay));
    // Midnight after the last day, so the last day is covered in full and `end` itself lies
    // outside.
    const qint64 end = qint64(std::llround(DayCount::fromDate(lastDay.addDays(1)) * DayCount::SecondsPerDay));
    // The number of columns is fixed, so a cell's length follows the period: 180 seconds for one
    // day, 90 minutes for 30 days.
    const int columns = 480;
    // Only the drawing is left out when counting; the space and the caption below are laid out in
    // both runs. An empty period would divide by zero.
    if (p && end > start) {
        // Each cell the mean level of its minutes, as the Satellites view shows it.
        QMap<qint32, QList<std::pair<qint64, qint64>>> cells; // prn -> (levelSum, lines) per column
        for (qint32 prn : prns)
            cells[prn] = QList<std::pair<qint64, qint64>>(columns, {0, 0});
        for (const TSatelliteRow &r : d.satellites.rows) {
            // A PRN without a list must be passed over: operator[] would add an empty one, and the
            // index below would run outside it.
            if (r.time < start || r.time >= end || !cells.contains(r.prn))
                continue;
            // Multiplied before dividing, so that the fraction is not lost: in a period of one
            // day, second 43200 gives 43200 * 480 / 86400 = column 240. As the time is below
            // `end`, the highest column is 479.
            auto &cell = cells[r.prn][int((r.time - start) * columns / (end - start))];
            cell.first += r.levelSum;
            cell.second += r.lines;
        }
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPointSizeF(6);
        p->setFont(small);
        p->setPen(Qt::NoPen);
        for (qsizetype i = 0; i < prns.size(); ++i) {
            const double y = layout.y() + double(i) * rowHeight;
            p->setPen(Qt::black);
            p->drawText(QRectF(layout.left(), y, labelWidth - 4, rowHeight),
                        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("PRN %1").arg(prns[i]));
            p->setPen(Qt::NoPen);
            const auto &row = cells[prns[i]];
            // A column without lines has no mean and keeps the white of the page. Each cell is 0.2
            // units wider than its share, so that no thin white seams show between neighbours.
            for (int c = 0; c < columns; ++c)
                if (row[c].second > 0)
                    p->fillRect(QRectF(x0 + c * w / columns, y + 0.5, w / columns + 0.2, rowHeight - 1),
                                levelColour(double(row[c].first) / double(row[c].second)));
        }
        p->setPen(QPen(Qt::gray, 0.5));
        p->drawRect(QRectF(x0, layout.y(), w, double(prns.size()) * rowHeight));
        // The painter's pen outlasts this function, and the text that follows is drawn with it.
        p->setPen(Qt::black);
    }
    layout.skip(double(prns.size()) * rowHeight + 4);
    for (const QString &text :
         wrapped(QStringLiteral("Time runs left to right from %1 00:00 to %2 24:00 UTC; each "
                                "cell is the mean level of its minutes (white: not tracked, "
                                "blue: strong).")
                     .arg(d.first, d.last),
                 112))
        layout.line(text, writer);
}

// The whole report; `writer` null counts the pages only.
int layOut(const TProofData &d, QPdfWriter *writer, QPainter *painter, QSizeF page, int pages) {
    // The footer's text is fixed here for all pages, with "-" for a missing date.
    TLayout l(painter, page, pages,
              QStringLiteral("%1, %2 to %3")
                  .arg(d.title, d.first.isEmpty() ? QStringLiteral("-") : d.first,
                       d.last.isEmpty() ? QStringLiteral("-") : d.last));
    const TProofFigures &f = d.figures;

    // The cover: what, of which receiver, for when, made when and by what.
    l.skip(80);
    {
        QFont big(QStringLiteral("DejaVu Sans"));
        big.setPointSizeF(22);
        big.setBold(true);
        if (painter) {
            painter->setFont(big);
            painter->drawText(QRectF(l.left(), l.y(), l.width(), 40), Qt::AlignLeft | Qt::AlignVCenter,
                              d.title);
        }
        // The title is drawn without the layout's help, so the space it takes has to be added by
        // hand, in both runs.
        l.skip(56);
    }
    QStringList folders;
    for (const QString &log : d.logs)
        if (!folders.contains(QFileInfo(log).absolutePath()))
            folders << QDir::toNativeSeparators(QFileInfo(log).absolutePath());
    l.line(QStringLiteral("Receiver: Velkor TX90M, as logged by the monitor Cardwyn in %1")
               .arg(folders.join(QStringLiteral(", "))),
           writer);
    l.line(QStringLiteral("Period: %1 to %2 (UTC), %3 day logs").arg(d.first, d.last).arg(d.days.size()),
           writer);
    l.line(QStringLiteral("Made: %1 UTC by Tessmoor %2")
               .arg(DayCount::toDateTime(d.now).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    QStringLiteral(APP_VERSION)),
           writer);
    // Each verdict adds 0 or 1. A fault changes the wording and sets the line in bold, so that it
    // stands out on the cover.
    qsizetype sealed = 0, faults = 0;
    for (const TSealVerdict &v : d.seals) {
        sealed += v.state != TSealState::Unsealed;
        faults += v.fault();
    }
    l.line(QStringLiteral("Seals: %1 of %2 day logs sealed; %3")
               .arg(sealed)
               .arg(d.seals.size())
               .arg(faults == 0 ? QStringLiteral("every sealed log is intact")
                                : QStringLiteral("%1 NOT INTACT (see \"Seals\")").arg(faults)),
           writer, faults > 0);

    l.heading(QStringLiteral("Headline figures"), writer);
    const QList<double> two{0.0, 0.45};
    l.row({QStringLiteral("Coverage (logged, h:mm)"),
           QStringLiteral("%1 of %2 (%3)")
               .arg(minutesText(f.loggedMinutes), minutesText(f.periodMinutes),
                    percentText(f.loggedMinutes, f.periodMinutes))},
          two, writer);
    l.row({QStringLiteral("Fix lines with 3D"),
           QStringLiteral("%1 of %2 (%3)").arg(f.fix3d).arg(f.fixAll).arg(percentText(f.fix3d, f.fixAll))},
          two, writer);
    l.row({QStringLiteral("Mode lines Fine/Control"),
           QStringLiteral("%1 of %2 (%3)").arg(f.fine).arg(f.modeAll).arg(percentText(f.fine, f.modeAll))},
          two, writer);
    // A missing value prints "-", so that it cannot be mistaken for a gap of 0 minutes.
    l.row({QStringLiteral("Longest gap (minutes)"),
           f.longestGapMinutes ? QString::number(*f.longestGapMinutes) : QStringLiteral("-")},
          two, writer);
    l.row({QStringLiteral("Events"), QString::number(f.events)}, two, writer);
    l.row({QStringLiteral("Average PDOP"),
           f.pdopAverage ? NumberFormat::fixed(*f.pdopAverage, 2) : QStringLiteral("-")},
          two, writer);
    l.skip(6);
    for (const QString &text :
         wrapped(QStringLiteral(
                     "The figures are those of Tessmoor --days and --events on the same day logs: the "
                     "sums of logged_minutes, fix_3d, control_fine and their columns, the largest "
                     "longest_gap_minutes, the number of events and the mean of the days' pdop_average."),
                 112))
        l.line(text, writer);

    // The charts, drawn as the window draws them.
    l.newPage(writer);
    l.heading(QStringLiteral("Charts"), writer);
    // At most 640 units, less on a short page: with a page 1122 high and the heading ending at 94,
    // 932 units would be free, so 640 is used.
    const double chartsHeight = std::min(640.0, page.height() - l.y() - Margin - 40);
    if (painter)
        ChartsPicture::paint(*painter, QRectF(l.left(), l.y(), l.width(), chartsHeight), d.period);
    l.skip(chartsHeight);

    l.newPage(writer);
    l.heading(QStringLiteral("Days"), writer);
    // One offset for each of the eight cells below. A new column needs an entry here, in the
    // header row and in the day rows, or row() drops the last cell.
    const QList<double> dayAt{0.0, 0.25, 0.35, 0.45, 0.55, 0.63, 0.72, 0.82};
    l.row({QStringLiteral("File"), QStringLiteral("Lines"), QStringLiteral("Logged min"),
           QStringLiteral("Longest gap"), QStringLiteral("3D %"), QStringLiteral("Fine %"),
           QStringLiteral("Avg PDOP"), QStringLiteral("Seal")},
          dayAt, writer, true);
    // By index, because the seal is looked up by the day's position. A day without a verdict gets
    // an empty cell.
    for (qsizetype i = 0; i < d.days.size(); ++i) {
        const TDayRow &r = d.days[i];
        // A day without lines of that kind may have no percentage, which is shown as "-" and not
        // as 0.
        const auto share = [](std::optional<double> v) {
            return v ? NumberFormat::fixed(*v, 1) : QStringLiteral("-");
        };
        l.row({r.file, QString::number(r.lines), QString::number(r.loggedMinutes),
               r.longestGapMinutes ? QString::number(*r.longestGapMinutes) : QStringLiteral("-"),
               share(r.percent3D()), share(r.percentFine()),
               r.pdopAverage ? NumberFormat::fixed(*r.pdopAverage, 2) : QStringLiteral("-"),
               i < d.seals.size() ? sealStateName(d.seals[i].state) : QString()},
              dayAt, writer);
    }

    l.heading(QStringLiteral("Events"), writer);
    const QList<double> eventAt{0.0, 0.15, 0.45, 0.75};
    l.row({QStringLiteral("Kind"), QStringLiteral("Start (UTC)"), QStringLiteral("End (UTC)"),
           QStringLiteral("Minutes")},
          eventAt, writer, true);
    if (d.events.isEmpty())
        l.line(
            QStringLiteral("No events: no gap over 8 minutes, no loss of 3D or fine lock of 60 s or more."),
            writer);
    for (const TEvent &e : d.events)
        l.row({eventKindText(e.kind), eventTimeText(e.start), eventTimeText(e.end),
               QString::number(e.minutes())},
              eventAt, writer);

    // Satellites: each PRN over the period, then the heat strip.
    QMap<qint32, TPrnSummary> prns;
    // A PRN's first row creates its summary with zeros. QMap keeps its keys sorted, so the table
    // and the heat strip both list the PRNs in ascending order.
    for (const TSatelliteRow &r : d.satellites.rows) {
        TPrnSummary &s = prns[r.prn];
        ++s.minutes;
        s.tracked += r.tracked;
        s.lines += r.lines;
        s.levelSum += r.levelSum;
        s.levelMax = std::max(s.levelMax, r.levelMax);
    }
    l.heading(QStringLiteral("Satellites"), writer);
    const QList<double> prnAt{0.0, 0.15, 0.35, 0.55, 0.75};
    l.row({QStringLiteral("PRN"), QStringLiteral("Minutes seen"), QStringLiteral("Seconds tracked"),
           QStringLiteral("Mean level"), QStringLiteral("Highest level")},
          prnAt, writer, true);
    for (auto it = prns.cbegin(); it != prns.cend(); ++it)
        l.row({QString::number(it.key()), QString::number(it->minutes), QString::number(it->tracked),
               levelMeanText(it->levelSum, it->lines), QString::number(it->levelMax)},
              prnAt, writer);
    l.skip(8);
    drawHeatStrip(l, writer, d, prns.keys());

    // The seals: each day's verdict and digest, the chain's head, and how to check.
    l.newPage(writer);
    l.heading(QStringLiteral("Seals"), writer);
    for (const TSealVerdict &v : d.seals) {
        // A negative byte count means that there is no length to show. Faulty seals are in bold,
        // as on the cover.
        l.line(QStringLiteral("%1: %2, %3 bytes")
                   .arg(QFileInfo(v.file).fileName(), sealStateName(v.state))
                   .arg(v.bytes >= 0 ? QString::number(v.bytes) : QStringLiteral("-")),
               writer, v.fault());
        l.mono(QStringLiteral("  sha256 %1").arg(QString::fromLatin1(v.sha256)), writer);
        if (!v.firstBadWrite.isEmpty())
            l.mono(QStringLiteral("  first bad write %1").arg(QString::fromLatin1(v.firstBadWrite)), writer);
        // An empty detail still comes back from wrapped() as one empty line, which the check below
        // leaves out.
        for (const QString &text : wrapped(v.detail, 110))
            if (!text.isEmpty())
                l.mono(QStringLiteral("  ") + text, writer);
    }
    // The head: the last record of the last sealed day, which every earlier record leads to.
    QString head;
    // Each sealed day overwrites the head found before it, so the order of the logs decides which
    // one is printed. The seal files are read again in the drawing run; the page count does not
    // depend on the outcome, as the head takes one line with or without a record.
    for (const TSealVerdict &v : d.seals) {
        if (v.state == TSealState::Unsealed)
            continue;
        // The seal file is looked for in the day log's own folder.
        const QString sealPath =
            QFileInfo(v.file).dir().filePath(Seal::sealNameFor(QFileInfo(v.file).fileName()));
        // Only the last record matters, so the end of the file will do; a record cut off at the
        // start of the tail does no harm. A seal file that gives no tail leaves the head as it
        // was.
        if (const auto tail = TextFile::readTail(sealPath, 64 * 1024)) {
            // Trimmed first: the line break at the end of the file would otherwise make the last
            // piece empty.
            const QList<QByteArray> lines = tail->trimmed().split('\n');
            if (!lines.isEmpty() && !lines.last().isEmpty())
                head = QStringLiteral("%1, last record: %2")
                           .arg(Seal::sealNameFor(QFileInfo(v.file).fileName()),
                                QString::fromLatin1(Seal::lineDigest(lines.last())));
        }
    }
    l.skip(6);
    l.line(QStringLiteral("The chain's head"), writer, true);
    l.mono(head.isEmpty() ? QStringLiteral("  no sealed day log") : QStringLiteral("  ") + head, writer);
    l.skip(6);
    l.line(QStringLiteral("How to check"), writer, true);
    for (const QString &text : wrapped(
             QStringLiteral("Run Tessmoor --verify on the folder of the day logs: every sealed log must say "
                            "intact. Each seal record gives the day log's length and the SHA-256 of its "
                            "bytes up to it, and the SHA-256 of the record line before it; compare the head "
                            "above with the digest the monitor sent away when the day was closed (its "
                            "\"sealed\" event). By hand:"),
             112))
        l.line(text, writer);
    // mono() does not wrap, so each command has to fit on one line of the page.
    l.mono(
        QStringLiteral("  head -c BYTES yyyy-mm-dd_rx_data.txt | sha256sum      (= sha256 of that record)"),
        writer);
    l.mono(QStringLiteral("  sed -n Np yyyy-mm-dd_rx_data.seal | sha256sum         (= prev of record N+1)"),
           writer);
    l.mono(QStringLiteral(
               "  tail -n 1 yyyy-mm-dd_rx_data.seal | sha256sum         (= prev of the next day's first)"),
           writer);
    l.finish();
    return l.pages();
}
} // namespace

// Sums minutes and line counts over the days before any share is taken, so a day with many lines
// weighs more than one with few. The PDOP is different: it is the plain mean of the days'
// averages.
TProofFigures proofFigures(const QList<TDayRow> &days, const QList<TEvent> &events) {
    TProofFigures f;
    f.days = days.size();
    double pdopSum = 0;
    int pdopDays = 0;
    for (const TDayRow &r : days) {
        f.loggedMinutes += r.loggedMinutes;
        // Each day counts with its full 24 hours, however little was logged: three days make 4320
        // minutes.
        f.periodMinutes += 1440;
        f.fix3d += r.fixes[2];
        f.fixAll += r.fixes[0] + r.fixes[1] + r.fixes[2];
        f.fine += r.modes[2];
        f.modeAll += r.modes[0] + r.modes[1] + r.modes[2];
        // Stays empty when no day has a value; the 0 only serves the first comparison.
        if (r.longestGapMinutes)
            f.longestGapMinutes = std::max(f.longestGapMinutes.value_or(0), *r.longestGapMinutes);
        // Days without an average are left out of the divisor as well: 1.5, 2.5 and a day without
        // one give 2.0.
        if (r.pdopAverage) {
            pdopSum += *r.pdopAverage;
            ++pdopDays;
        }
    }
    f.events = events.size();
    if (pdopDays > 0)
        f.pdopAverage = pdopSum / pdopDays;
    return f;
}

// Paths that are not folders are passed on unchecked in the order given, so a missing file only
// shows when it is read. A folder gives its matching files, without subfolders, sorted by name,
// which for names that begin with yyyy-mm-dd is the order of the days. Duplicates are kept: a log
// named twice counts twice.
QStringList proofLogs(const QStringList &paths) {
    QStringList logs;
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            logs << path;
            continue;
        }
        const QDir dir(path);
        for (const QString &name : dir.entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files, QDir::Name))
            logs << dir.filePath(name);
    }
    return logs;
}

void writeProofReport(const QStringList &logs, const QString &out, const QString &title, double now) {
    // Declared before the futures and so destroyed after them. If a reading throws, the futures of
    // std::async wait for their threads on the way out, and `d` is still there for them.
    TProofData d;
    for (const QString &log : logs)
        d.logs << QFileInfo(log).absoluteFilePath();
    d.title = title.isEmpty() ? QStringLiteral("Receiver tracking proof") : title;
    d.now = now;
    // Four readings of the same logs, side by side: each alone leaves cores idle.
    auto days = std::async(std::launch::async, [&d] { return analyseDays(d.logs); });
    // The threads only read d.logs and return their results. All other fields are written on this
    // thread, so no lock is needed; nothing may change d.logs before the last get().
    auto satellites = std::async(std::launch::async, [&d] { return analyseSatellites(d.logs, QString()); });
    auto seals = std::async(std::launch::async, [&d] { return verifyPaths(d.logs); });
    d.period = analyseLogs(d.logs, QString());
    d.events = d.period.timeLines.sortedEvents();
    // get() waits for its thread and throws here whatever the reading threw there, so a failure
    // ends the report before anything is saved.
    d.days = days.get();
    d.satellites = satellites.get();
    d.seals = seals.get();
    // Needs both the days and the events, so it comes after them.
    d.figures = proofFigures(d.days, d.events);
    for (const TDayRow &r : d.days)
        if (!r.date.isEmpty()) {
            // ISO dates sort as text in the order of time ("2024-09-30" before "2024-10-01"), so
            // they are compared without parsing, and the logs may come in any order.
            if (d.first.isEmpty() || r.date < d.first)
                d.first = r.date;
            if (d.last.isEmpty() || r.date > d.last)
                d.last = r.date;
        }

    // The PDF is built in memory and saved after the block, when painter, writer and buffer are
    // closed and the bytes are complete.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Resolution, page size and margins are set before the page is measured, because width()
        // and height() depend on them, and before the painter begins the first page. The writer's
        // margins are zero since TLayout keeps its own.
        writer.setResolution(Resolution);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(d.title);
        writer.setCreator(QStringLiteral("Tessmoor %1").arg(QStringLiteral(APP_VERSION)));
        const QSizeF page(writer.width(), writer.height());
        // The counting run: same data and same page size as the drawing run, or "Page N of M"
        // would be wrong.
        const int pages = layOut(d, nullptr, nullptr, page, 0);
        QPainter painter(&writer);
        layOut(d, &writer, &painter, page, pages);
        painter.end();
    }
    TextFile::saveBytes(out, bytes);
}

int runProofCommand(int argc, char *argv[], const QString &out, const QString &title,
                    const QStringList &paths) {
#ifndef Q_OS_WIN
    // No display needed, as for --png.
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Made after the platform is chosen above and before the report is laid out, as fonts need the
    // application object.
    QApplication app(argc, argv);
    try {
        const QStringList logs = proofLogs(paths);
        // Paths without a log would otherwise give a report about nothing. They end like an
        // unreadable log, with a message and status 1; value(0) gives an empty name when there are
        // no paths at all.
        if (logs.isEmpty())
            throw EFileError(QStringLiteral("no day log in %1").arg(paths.join(QStringLiteral(", "))),
                             paths.value(0));
        writeProofReport(logs, out, title, UtcNow());
        return 0;
    } catch (const EError &e) {
        std::fprintf(stderr, "Tessmoor: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}

} // namespace Tessmoor
