// Times a calendar of day logs against `--days` of the same files, both as whole processes
// and warm (each run three times, the best kept): the calendar reads them through the same
// reader and should stay within four times `--days`. Also times the month's --png.
// Usage: bench_calendar [folder | --days N]   (default: 365 generated days of six hours each,
// 00:00 to 06:00, so that a year fits on a small disk)
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
double bestOf3(const QStringList &arguments) {
    double best = 1e18;
    for (int round = 0; round < 3; ++round) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(TESSMOOR_EXE), arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            std::fprintf(stderr, "Tessmoor %s failed\n", qPrintable(arguments.join(u' ')));
            return -1;
        }
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTemporaryDir temp;
    QString folder = args.value(0);
    int days = 365;
    if (folder == u"--days") {
        days = args.value(1).toInt();
        folder.clear();
    }
    if (folder.isEmpty()) {
        folder = temp.path();
        std::printf("generating %d day logs of six hours with rxgen...\n", days);
        for (int d = 0; d < days; ++d) {
            const QDate date = QDate(2025, 1, 1).addDays(d);
            QProcess gen;
            gen.start(QStringLiteral(RXGEN_EXE),
                      {"--start", date.toString(u"yyyy-MM-dd") + QStringLiteral("T00:00:00"), "--duration",
                       "6h", "--days-dir", folder, "--seed", QString::number(d + 1), "--malformed",
                       "0.0005"});
            if (!gen.waitForFinished(60000) || gen.exitCode() != 0)
                return 1;
        }
    }
    QStringList files;
    for (const QString &n :
         QDir(folder).entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files, QDir::Name))
        files << QDir(folder).filePath(n);
    std::printf("%lld day logs in %s\n", qlonglong(files.size()), qPrintable(folder));
    const QString out = QDir(temp.path()).filePath(QStringLiteral("calendar.png"));
    const double daysMs = bestOf3(QStringList{"--days"} + files);
    const double calendarMs = bestOf3({"--calendar", out, folder});
    std::printf("--days: %.0f ms\n--calendar: %.0f ms (%.2f x --days; the target is 4 x)\n", daysMs,
                calendarMs, calendarMs / daysMs);
    const QStringList month = files.mid(0, 31);
    const double pngMs = bestOf3(QStringList{"--png", out, "--size", "904x640"} + month);
    std::printf("--png of the first %lld days at 904x640: %.0f ms\n", qlonglong(month.size()), pngMs);
    return 0;
}
