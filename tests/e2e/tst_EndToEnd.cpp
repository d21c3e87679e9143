// The whole chain: a generated capture goes from Corvaine over a null-modem cable (two
// pseudo-terminals joined at their far ends) into Cardwyn, which keeps its day log; the
// day log holds exactly the bytes sent, and its analysis equals that of the capture.
#include "CardwynForm.h"
#include "CorvaineForm.h"
#include "FileBytes.h"
#include "PtyPair.h"
#include "ReceiverOutput.h"
#include "ReportCommand.h"

#include "ComPort.h"
#include "DayCount.h"
#include "ErrorBox.h"
#include "RegistryVariables.h"
#include "TextFile.h"
#include "TextFiles.h"
#include "Timer.h"

#include <QBuffer>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <unistd.h>

namespace {

// Copies every byte that leaves one pty's device to the other's, as a null-modem cable
// does, and keeps a copy of what went across.
class TNullModem : public QObject {
public:
    TNullModem(TPtyPair &from, TPtyPair &to) : FFrom(from), FTo(to) {
        FRead = new QSocketNotifier(from.masterFd(), QSocketNotifier::Read, this);
        FWrite = new QSocketNotifier(to.masterFd(), QSocketNotifier::Write, this);
        FWrite->setEnabled(false);
        connect(FRead, &QSocketNotifier::activated, this, [this] { carry(); });
        connect(FWrite, &QSocketNotifier::activated, this, [this] { flush(); });
    }
    const QByteArray &carried() const { return FCarried; }

private:
    void carry() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(FFrom.masterFd(), buf, sizeof buf);
            if (n <= 0)
                break;
            FCarried.append(buf, n);
            FPending.append(buf, n);
        }
        flush();
    }
    void flush() {
        while (!FPending.isEmpty()) {
            const ssize_t n = ::write(FTo.masterFd(), FPending.constData(), size_t(FPending.size()));
            if (n <= 0)
                break; // the far side is full: go on when it can take more
            FPending.remove(0, n);
        }
        FWrite->setEnabled(!FPending.isEmpty());
    }

    TPtyPair &FFrom;
    TPtyPair &FTo;
    QSocketNotifier *FRead;
    QSocketNotifier *FWrite;
    QByteArray FPending;
    QByteArray FCarried;
};

QByteArray crlf(const QStringList &lines) {
    return TestFiles::encodeLines(lines);
}

// Tessmoor's command-line mode, as `Tessmoor <arguments>` prints it.
QByteArray tessmoor(const QStringList &arguments) {
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const int status = Tessmoor::runCommand(arguments, out, err);
    return status == 0 ? out.data() : QByteArray("failed: ") + err.data();
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aCaptureReplayedIntoTheMonitorBecomesItsDayLogByteForByte();

private:
    QTemporaryDir FTemp;
    QStringList FErrors;
};

void TestEndToEnd::initTestCase() {
    QVERIFY(FTemp.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       FTemp.filePath(QStringLiteral("settings")));
    RegistryVariables::initialise(FTemp.filePath(QStringLiteral("bin/Cardwyn")));
    ErrorBox::setPresenter([this](const QString &, const QString &text) { FErrors << text; });
    // The monitor names its day log by the clock: the capture's own day.
    Clock::setSource([] { return QDateTime(QDate(2024, 6, 5), QTime(10, 25, 0), Qt::UTC); });
}

void TestEndToEnd::cleanupTestCase() {
    Clock::setSource({});
    ErrorBox::setPresenter({});
}

void TestEndToEnd::aCaptureReplayedIntoTheMonitorBecomesItsDayLogByteForByte() {
    // Four minutes of receiver output from 10:20:30: minute marks at 10:21 to 10:24.
    RxGen::TGeneratorOptions generator;
    generator.start = QDateTime(QDate(2024, 6, 5), QTime(10, 20, 30), Qt::UTC);
    generator.durationSeconds = 240;
    generator.seed = 11;
    const QString capturePath = FTemp.filePath(QStringLiteral("capture.txt"));
    const std::string generated = RxGen::generate(generator);
    TextFile::saveBytes(capturePath, QByteArray::fromStdString(generated));
    const QStringList captureLines = TestFiles::loadLines(capturePath);
    QVERIFY(captureLines.size() > 240);
    QCOMPARE(crlf(captureLines), fileBytes(capturePath));

    TPtyPair emulatorEnd, monitorEnd;
    QVERIFY(emulatorEnd.isValid() && monitorEnd.isValid());
    TNullModem cable(emulatorEnd, monitorEnd);

    const QString logFolder = FTemp.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(logFolder));
    Cardwyn::TFormOptions monitorOptions;
    monitorOptions.port = monitorEnd.slavePath();
    monitorOptions.logFolder = logFolder;
    monitorOptions.setupDialog = [](TComPort &, QWidget *) { return false; };
    auto monitor = std::make_unique<Cardwyn::TFormMain>(monitorOptions);
    monitor->show();
    QTRY_VERIFY(monitor->core().port().Connected()); // Run pressed 20 ms after showing
    const QString dayLogPath = monitor->dayLog().logFilePath();
    QCOMPARE(QFileInfo(dayLogPath).fileName(), QStringLiteral("2024-06-05_rx_data.txt"));

    Corvaine::TCorvaineOptions emulatorOptions;
    emulatorOptions.replayFile = capturePath;
    emulatorOptions.port = emulatorEnd.slavePath();
    emulatorOptions.tickMs = 5; // 240 seconds' bursts in about a second and a half
    Corvaine::TFormCorvaine emulator(emulatorOptions);
    emulator.show();

    // After each burst (this slot runs after the window's own): stop once the whole file has
    // gone out, and note the day log on disk as the minute marks write it.
    bool passDone = false;
    QSet<QByteArray> snapshots;
    connect(&emulator.core(), &Corvaine::TReplayCore::OnBurst, this, [&] {
        if (QFile::exists(dayLogPath))
            snapshots.insert(fileBytes(dayLogPath));
        if (emulator.sending() && emulator.replay().lineIndex() == 0 && !passDone) {
            passDone = true;
            QTest::mouseClick(emulator.ButtonSend, Qt::LeftButton); // Stop
        }
    });
    QTest::mouseClick(emulator.ButtonSend, Qt::LeftButton);
    QVERIFY(emulator.core().port().Connected());
    QTRY_VERIFY_WITH_TIMEOUT(passDone, 30000);
    QVERIFY(!emulator.sending());
    // The wire carried the file, once; the last burst may still be on its way through the
    // pseudo-terminals when Stop is pressed.
    QTRY_COMPARE_WITH_TIMEOUT(cable.carried(), crlf(captureLines), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->dayLog().lines().count(), captureLines.size(), 10000);

    // Before close the file holds what the last minute mark wrote: every line up to the
    // time line of 10:24:00. Each earlier version seen ended at a minute mark too.
    qsizetype lastMark = -1;
    for (qsizetype i = 0; i < captureLines.size(); ++i)
        if (captureLines.at(i).contains(QLatin1String(":00 ")))
            lastMark = i;
    QVERIFY(captureLines.at(lastMark).startsWith(QLatin1String("UTC Time  : 10:24:00")));
    QCOMPARE(fileBytes(dayLogPath), crlf(captureLines.mid(0, lastMark + 1)));
    QVERIFY2(snapshots.size() >= 2, "the day log was written at several minute marks");
    for (const QByteArray &snapshot : std::as_const(snapshots)) {
        const QStringList lines = TestFiles::splitLines(TextFile::fromAnsi(snapshot));
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.last().contains(QLatin1String(":00 ")), qPrintable(lines.last()));
        QCOMPARE(lines, captureLines.mid(0, lines.size()));
    }

    // Closing the monitor writes the rest: the day log is the bytes sent, line for line.
    monitor->close();
    monitor.reset();
    QCOMPARE(fileBytes(dayLogPath), cable.carried());
    QCOMPARE(TestFiles::loadLines(dayLogPath), captureLines);
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QLatin1Char('\n'))));

    // The analysis of the day log is the analysis of the capture.
    const QByteArray reportOfLog = tessmoor({QStringLiteral("--report"), dayLogPath});
    QVERIFY2(!reportOfLog.startsWith("failed"), reportOfLog.constData());
    QVERIFY(reportOfLog.endsWith("\r\n"));
    QCOMPARE(reportOfLog, tessmoor({QStringLiteral("--report"), capturePath}));
    const QByteArray pointsOfLog = tessmoor({QStringLiteral("--csv"), dayLogPath});
    QVERIFY(pointsOfLog.count('\n') > 4); // header and per-minute points
    QCOMPARE(pointsOfLog, tessmoor({QStringLiteral("--csv"), capturePath}));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_EndToEnd.moc"
