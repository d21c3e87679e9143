// Times the analysis window's charts on generated day logs: how long the period takes to
// appear (read, analysed, applied and drawn), a full redraw of the three charts, one wheel
// step (zoom and the linked redraw of all three, wall and processor time), and the readout
// following the cursor (its own layer only). Runs on the offscreen platform by itself.
// Usage: bench_charts [folder | --days N] [--rounds N]   (default: a temporary folder filled
// by rxgen with 31 days, noisy as a serial line gives them; 10 rounds of each step, more to
// profile one)
#include "LogAnalysis.h"
#include "QCustomPlot.h"
#include "TessmoorForm.h"
#include "Timer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace Tessmoor;

namespace {
int Rounds = 10;

QStringList dayLogs(const QString &folder) {
    QStringList names;
    for (const QString &n :
         QDir(folder).entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files, QDir::Name))
        names.append(QDir(folder).filePath(n));
    return names;
}

// Processor time of this process (all its threads), in milliseconds.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename F> double averageMs(F step, double *cpu = nullptr) {
    QElapsedTimer timer;
    const double cpuBefore = cpuMs();
    timer.start();
    for (int i = 0; i < Rounds; ++i)
        step(i);
    if (cpu)
        *cpu = (cpuMs() - cpuBefore) / Rounds;
    return double(timer.nsecsElapsed()) / 1e6 / Rounds;
}
} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--rounds"));
        at >= 0 && at + 1 < arguments.size()) {
        Rounds = std::max(1, arguments.at(at + 1).toInt());
        arguments.remove(at, 2);
    }
    const bool generate = arguments.isEmpty() || arguments.first() == QLatin1String("--days");
    const int days =
        arguments.size() > 1 && arguments.first() == QLatin1String("--days") ? arguments.at(1).toInt() : 31;
    QString folder = generate ? temporary.path() : arguments.first();
    if (generate) {
        std::fprintf(stderr, "generating %d day logs with rxgen...\n", days);
        if (QProcess::execute(QStringLiteral(RXGEN_EXE),
                              {"--start", "2016-03-01T00:00:00", "--duration",
                               QStringLiteral("%1d").arg(days), "--days-dir", folder, "--malformed", "0.0005",
                               "--drop-seconds", "0.002"}) != 0)
            return 1;
    }
    const QStringList files = dayLogs(folder);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no day logs in %s\n", qPrintable(folder));
        return 1;
    }
    TFormMain form(QStringList{});
    form.show();
    form.TimerRun->setEnabled(false);
    const QList<QCustomPlot *> charts = form.charts();
    QCoreApplication::processEvents();

    // Dropped files: read and analysed, applied in one step and drawn.
    QElapsedTimer appear;
    appear.start();
    const TAnalysisResult result = analyseLogs(files, QDir(folder).absolutePath() + QLatin1Char('/'));
    const double analysed = double(appear.nsecsElapsed()) / 1e6;
    form.applyAnalysis(result);
    for (QCustomPlot *chart : charts)
        chart->replot(QCustomPlot::rpImmediateRefresh);
    const double appeared = double(appear.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();

    const double redraw = averageMs([&](int) {
        for (QCustomPlot *chart : charts)
            chart->replot(QCustomPlot::rpImmediateRefresh);
    });
    QCustomPlot *mode = form.ChartMode;
    const QPoint middle = mode->axisRect()->center();
    double wheelCpu = 0;
    const double wheel = averageMs(
        [&](int i) {
            QWheelEvent event(middle, mode->mapToGlobal(middle), QPoint(), QPoint(0, i % 2 ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(mode, &event);
            for (QCustomPlot *chart : charts)
                chart->replot(QCustomPlot::rpImmediateRefresh);
        },
        &wheelCpu);
    const double readout = averageMs([&](int i) {
        const QPoint at = middle + QPoint(i * 7, 0);
        QMouseEvent event(QEvent::MouseMove, at, mode->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(mode, &event);
    });
    std::printf("%lld minute points per series over %lld days\n", qlonglong(form.Series3->dataCount()),
                qlonglong(files.size()));
    std::printf("the period appears (analysis %.0f ms, applied and drawn): %.0f ms\n", analysed, appeared);
    std::printf("redraw of the three charts: %.1f ms\n", redraw);
    std::printf("one wheel step, all three redrawn: %.1f ms (processor %.1f ms)\n", wheel, wheelCpu);
    std::printf("readout following the cursor: %.2f ms\n", readout);
    return 0;
}
