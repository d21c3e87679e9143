// Times the analysis window's charts on a month of generated day logs: a full redraw of the
// three charts, one wheel step (zoom and the linked redraw of all three), and the readout
// following the cursor (its own layer only). Runs on the offscreen platform by itself.
// Usage: bench_charts [folder]   (default: a temporary folder filled by rxgen with 31 days)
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

#include <cstdio>

using namespace Tessmoor;

namespace {
constexpr int Rounds = 10;

QStringList dayLogs(const QString &folder) {
    QStringList names;
    for (const QString &n :
         QDir(folder).entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files, QDir::Name))
        names.append(QDir(folder).filePath(n));
    return names;
}

template <typename F> double averageMs(F step) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Rounds; ++i)
        step(i);
    return double(timer.nsecsElapsed()) / 1e6 / Rounds;
}
} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    if (argc <= 1) {
        std::fputs("generating 31 day logs with rxgen...\n", stderr);
        if (QProcess::execute(QStringLiteral(RXGEN_EXE), {"--start", "2016-03-01T00:00:00", "--duration",
                                                          "31d", "--days-dir", folder}) != 0)
            return 1;
    }
    const QStringList files = dayLogs(folder);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no day logs in %s\n", qPrintable(folder));
        return 1;
    }
    const TAnalysisResult result = analyseLogs(files, QDir(folder).absolutePath() + QLatin1Char('/'));

    TFormMain form(QStringList{});
    form.show();
    form.TimerRun->setEnabled(false);
    form.applyAnalysis(result);
    QCoreApplication::processEvents();
    const QList<QCustomPlot *> charts{form.ChartStrength, form.ChartPDOP, form.ChartMode};

    const double redraw = averageMs([&](int) {
        for (QCustomPlot *chart : charts)
            chart->replot(QCustomPlot::rpImmediateRefresh);
    });
    QCustomPlot *mode = form.ChartMode;
    const QPoint middle = mode->axisRect()->center();
    const double wheel = averageMs([&](int i) {
        QWheelEvent event(middle, mode->mapToGlobal(middle), QPoint(), QPoint(0, i % 2 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(mode, &event);
        for (QCustomPlot *chart : charts)
            chart->replot(QCustomPlot::rpImmediateRefresh);
    });
    const double readout = averageMs([&](int i) {
        const QPoint at = middle + QPoint(i * 7, 0);
        QMouseEvent event(QEvent::MouseMove, at, mode->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(mode, &event);
    });
    std::printf("%lld minute points per series over %lld days\n", qlonglong(form.Series3->dataCount()),
                qlonglong(files.size()));
    std::printf("redraw of the three charts: %.1f ms\n", redraw);
    std::printf("one wheel step, all three redrawn: %.1f ms\n", wheel);
    std::printf("readout following the cursor: %.2f ms\n", readout);
    return 0;
}
