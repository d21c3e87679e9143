// The monitor's costs on generated receiver output:
// - per received line through the packetiser and the core's line handler, without a window
//   (as the headless logger runs) and with the window bound to it, offscreen;
// - the minute-mark write of a full day's list;
// - the memory a full day's unsaved list holds against the size of its file, and after its write;
// - the seals' processor time per line against the monitor's own (logging on, no window).
// Usage: bench_cardwyn (runs offscreen unless QT_QPA_PLATFORM names another platform)
#include "CardwynForm.h"
#include "ComDataPacket.h"
#include "ComPort.h"
#include "DayCount.h"
#include "DayLog.h"
#include "DaySeal.h"
#include "ErrorBox.h"
#include "MonitorCore.h"
#include "ReceiverOutput.h"
#include "RegistryVariables.h"
#include "qvxCheckBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace Cardwyn;

namespace {
std::string generated(qint64 seconds) {
    RxGen::TGeneratorOptions o;
    o.start = QDateTime(QDate(2016, 3, 7), QTime(0, 0), QTimeZone::utc());
    o.durationSeconds = seconds;
    o.seed = 7;
    return RxGen::generate(o);
}

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// This thread's processor time in microseconds.
double cpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Feeds the bytes in pieces the size a serial read brings, as the port would.
double microsecondsPerLine(Cardwyn::TMonitorCore &core, const std::string &bytes, qsizetype lines) {
    constexpr qsizetype Read = 64;
    QElapsedTimer timer;
    timer.start();
    for (size_t at = 0; at < bytes.size(); at += Read)
        core.feed(QByteArray(bytes.data() + at, qsizetype(std::min<size_t>(Read, bytes.size() - at))));
    return timer.nsecsElapsed() / 1000.0 / lines;
}
} // namespace

int main(int argc, char **argv) {
    // The figures are for the window offscreen, and a bench run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       temp.filePath(QStringLiteral("settings")));
    RegistryVariables::initialise(QStringLiteral("/bench/Cardwyn"));
    ErrorBox::setPresenter(
        [](const QString &, const QString &text) { std::printf("error: %s\n", qPrintable(text)); });
    Clock::setSource([] { return QDateTime(QDate(2016, 3, 7), QTime(12, 0), QTimeZone::utc()); });

    // 1. Per line, one hour of output (about 25,000 lines).
    {
        const std::string hour = generated(3600);
        const qsizetype lines = qsizetype(std::count(hour.begin(), hour.end(), '\n'));
        for (bool logging : {false, true}) {
            TMonitorOptions options;
            options.logFolder = temp.path();
            options.port = QStringLiteral("/dev/null-bench");
            TMonitorCore core(options);
            core.setLogging(logging);
            double best = 1e9;
            for (int round = 0; round < 3; ++round)
                best = std::min(best, microsecondsPerLine(core, hour, lines));
            std::printf(
                "per line, packetiser + core, no window, logging %-3s : %6.2f us  (%lld lines an hour, best "
                "of 3)\n",
                logging ? "on" : "off", best, static_cast<long long>(lines));
        }
        for (bool logging : {false, true}) {
            TFormOptions options;
            options.logFolder = temp.path();
            options.port = QStringLiteral("/dev/null-bench");
            TFormMain form(options);
            form.CheckBoxLogToDisk->setChecked(logging);
            double best = 1e9;
            for (int round = 0; round < 3; ++round)
                best = std::min(best, microsecondsPerLine(form.core(), hour, lines));
            std::printf(
                "per line, packetiser + core + window, logging %-3s : %6.2f us  (%lld lines an hour, best "
                "of 3)\n",
                logging ? "on" : "off", best, static_cast<long long>(lines));
        }
    }

    // 4. The seals' share: the processor time of an hour's seal records (one a minute, each
    // hashing that minute's bytes and appending its line) against the monitor's per line.
    {
        const std::string hour = generated(3600);
        const qsizetype lines = qsizetype(std::count(hour.begin(), hour.end(), '\n'));
        TMonitorOptions options;
        options.logFolder = temp.filePath(QStringLiteral("seal-share"));
        QDir().mkpath(options.logFolder);
        options.port = QStringLiteral("/dev/null-bench");
        double monitor = 1e18;
        for (int round = 0; round < 3; ++round) {
            TMonitorCore core(options);
            core.setLogging(true);
            const double before = cpuMicroseconds();
            constexpr qsizetype Read = 64;
            for (size_t at = 0; at < hour.size(); at += Read)
                core.feed(QByteArray(hour.data() + at, qsizetype(std::min<size_t>(Read, hour.size() - at))));
            monitor = std::min(monitor, (cpuMicroseconds() - before) / double(lines));
        }
        // The same with the window bound to the core, offscreen.
        double windowed = 1e18;
        for (int round = 0; round < 3; ++round) {
            TFormOptions formOptions;
            formOptions.logFolder = options.logFolder;
            formOptions.port = options.port;
            TFormMain form(formOptions);
            form.CheckBoxLogToDisk->setChecked(true);
            const double before = cpuMicroseconds();
            constexpr qsizetype Read = 64;
            for (size_t at = 0; at < hour.size(); at += Read)
                form.core().feed(
                    QByteArray(hour.data() + at, qsizetype(std::min<size_t>(Read, hour.size() - at))));
            windowed = std::min(windowed, (cpuMicroseconds() - before) / double(lines));
        }
        double seals = 1e18;
        for (int round = 0; round < 3; ++round) {
            const QString folder = temp.filePath(QStringLiteral("seals-%1").arg(round));
            QDir().mkpath(folder);
            TDaySeal seal(QDir(folder), QStringLiteral("2016-03-07_rx_data.txt"));
            TDayBytes held;
            double spent = 0;
            size_t start = 0;
            for (size_t end; (end = hour.find("\r\n", start)) != std::string::npos; start = end + 2) {
                const QByteArrayView line(hour.data() + start, qsizetype(end - start));
                held.append(line);
                if (line.contains(":00 ")) {
                    const double before = cpuMicroseconds();
                    seal.record(held, Seal::TWrite::Append, "minute", QString(), 42436.5);
                    spent += cpuMicroseconds() - before;
                }
            }
            seals = std::min(seals, spent / double(lines));
        }
        std::printf(
            "seals: %.3f us of processor time per line against %.2f us for the headless monitor's line "
            "(logging on, its seals included): %.2f %%; against %.2f us with the window: %.2f %%\n",
            seals, monitor, 100.0 * seals / monitor, windowed, 100.0 * seals / windowed);
    }

    // 2 and 3. A full day's list: its write at a minute mark and the memory it holds.
    {
        const std::string day = generated(86400);
        const long before = residentKiB();
        TDayLog log(temp.path());
        log.open();
        size_t start = 0;
        for (size_t end; (end = day.find("\r\n", start)) != std::string::npos; start = end + 2)
            log.append(QString::fromLatin1(day.data() + start, qsizetype(end - start)));
        const long after = residentKiB();
        const double fileMB = log.lines().byteSize() / 1e6;
        std::printf("full day: %lld lines, %.1f MB file\n", static_cast<long long>(log.lines().count()),
                    fileMB);
        std::printf("memory held by the list: %.1f MB allocated = %.2f x file; resident growth %.1f MB = "
                    "%.2f x file\n",
                    log.lines().memoryHeld() / 1e6, log.lines().memoryHeld() / 1e6 / fileMB,
                    (after - before) * 1024 / 1e6, (after - before) * 1024 / 1e6 / fileMB);

        std::vector<double> ms;
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer timer;
            timer.start();
            log.minuteMark(u"UTC Time  : 12:00:00 07.03.16", true);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        if (log.failing())
            std::printf("write failed: %s\n", qPrintable(log.failure()));
        std::sort(ms.begin(), ms.end());
        std::printf(
            "minute-mark write of the full day: median %.1f ms, best %.1f ms, worst %.1f ms (7 writes)\n",
            ms[ms.size() / 2], ms.front(), ms.back());
        const qint64 size = QFileInfo(log.logFilePath()).size();
        std::printf(
            "file on disk: %lld bytes, list: %lld bytes, of them in memory after the write: %.2f MB\n",
            static_cast<long long>(size), static_cast<long long>(log.lines().byteSize()),
            log.lines().memoryHeld() / 1e6);

        // A restart late in the day continues that file.
        QElapsedTimer timer;
        timer.start();
        TDayLog again(temp.path());
        again.open();
        std::printf("continuing the full day's file at start: %lld ms, %lld lines\n",
                    static_cast<long long>(timer.elapsed()), static_cast<long long>(again.lines().count()));
    }
    return 0;
}
