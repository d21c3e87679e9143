// Times `Tessmoor --satellites` against `Tessmoor --report` on the same day log (both whole
// processes, the median of several runs each, taken in turn), and the "Satellites..." view
// opening on 31 days: from the request to the strip drawn, on the offscreen platform.
// Usage: bench_satellites [folder]   (default: a temporary folder filled by rxgen, 32 days
// from 2016-03-01, the first being the day log before the 31 shown)
#include "QCustomPlot.h"
#include "SatellitesView.h"
#include "TimeChart.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Tessmoor;

namespace {

const QDate FirstDay(2016, 3, 1);
constexpr int Days = 31;

QString dayName(int offset) {
    return FirstDay.addDays(offset).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_rx_data.txt");
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double runMs(const QStringList &arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(TESSMOOR_EXE), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        std::fprintf(stderr, "Tessmoor %s failed\n", qPrintable(arguments.join(u' ')));
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    QString folder = app.arguments().value(1);
    if (folder.isEmpty()) {
        folder = temporary.path();
        std::printf("Generating %d days with rxgen...\n", Days + 1);
        QProcess rxgen;
        rxgen.start(QStringLiteral(RXGEN_EXE),
                    {QStringLiteral("--start"), FirstDay.toString(Qt::ISODate) + QStringLiteral("T00:00:00"),
                     QStringLiteral("--duration"), QStringLiteral("%1d").arg(Days + 1),
                     QStringLiteral("--days-dir"), folder, QStringLiteral("--sidereal")});
        if (!rxgen.waitForFinished(600000) || rxgen.exitCode() != 0) {
            std::fprintf(stderr, "rxgen failed\n");
            return 1;
        }
    }
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');

    // One day: --satellites against --report, in turn, so that both meet the same load.
    const QString day = dir + dayName(1);
    QList<double> report, satellites;
    for (int i = 0; i < 9; ++i) {
        report.append(runMs({QStringLiteral("--report"), day}));
        satellites.append(runMs({QStringLiteral("--satellites"), day}));
    }
    const double r = median(report), s = median(satellites);
    std::printf(
        "one day (%s): --report %.1f ms, --satellites %.1f ms (median of 9), ratio %.2f (target at most "
        "1.5)\n",
        qPrintable(dayName(1)), r, s, s / r);

    // The view on 31 days, the day log before them beside.
    QStringList names;
    for (int d = 1; d <= Days; ++d)
        names.append(dayName(d));
    QList<double> opening;
    for (int i = 0; i < 3; ++i) {
        TFormSatellites view;
        view.show();
        QElapsedTimer timer;
        timer.start();
        view.showPeriod(names, dir);
        while (view.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        view.ChartSatellites->replot(QCustomPlot::rpImmediateRefresh);
        opening.append(double(timer.nsecsElapsed()) / 1e6);
        if (i == 0)
            std::printf("view: %lld PRN rows, %lld minutes; %s\n", qlonglong(view.rowPrns().size()),
                        qlonglong(view.map().minutes().size()), qPrintable(view.LabelStatus->text()));
        QElapsedTimer compare;
        compare.start();
        view.CheckBoxCompare->setChecked(true);
        view.ChartSatellites->replot(QCustomPlot::rpImmediateRefresh);
        if (i == 0)
            std::printf("comparison switched on and drawn: %.0f ms\n", double(compare.nsecsElapsed()) / 1e6);
    }
    std::printf("view opened on %d days and drawn: %.0f ms (median of 3; target within 1000 ms)\n", Days,
                median(opening));
    return 0;
}
