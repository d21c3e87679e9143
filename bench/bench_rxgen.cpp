// Times the receiver output generator for a full day: in memory, as one capture file and
// as day logs. Usage: bench_rxgen [folder for the files, default a temporary one]
#include "OutputFiles.h"
#include "ReceiverOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>

using namespace RxGen;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // The folder and the files in it go when main returns; files written to a folder named on the
    // command line stay.
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();

    TGeneratorOptions o;
    // Start and seed are fixed, so every run of the benchmark asks for the same day, midnight to
    // midnight UTC.
    o.start = QDateTime(QDate(2016, 3, 7), QTime(0, 0), QTimeZone::utc());
    o.durationSeconds = 86400;
    o.seed = 1;

    // Reads the timer at the moment of the call, so it must follow its step directly, before the
    // timer starts again. One MB is 1e6 bytes here.
    auto report = [](const char *what, const QElapsedTimer &timer, const TGeneratorStats &stats) {
        std::printf("%-32s %7lld ms  %lld lines  %.1f MB\n", what, static_cast<long long>(timer.elapsed()),
                    static_cast<long long>(stats.lines), stats.bytes / 1e6);
    };

    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        TGeneratorStats stats;
        timer.start();
        const std::string bytes = generate(o, &stats);
        report("one day in memory", timer, stats);

        timer.start();
        stats = writeCapture(o, folder + QStringLiteral("/bench_capture.txt"));
        report("one day as a capture file", timer, stats);

        timer.start();
        // A copy, so that the defects don't reach the undamaged steps of the next round.
        TGeneratorOptions damaged = o;
        damaged.dropSecondRate = 0.001;
        damaged.dropMinuteMarkRate = 0.01;
        damaged.malformedRate = 0.001;
        damaged.controlMode = true;
        stats = writeDayLogs(damaged, folder);
        report("one day as a day log, defects on", timer, stats);
    }
    return 0;
}
