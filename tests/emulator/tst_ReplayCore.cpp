// The emulator's core without a window, on a cable in memory: bursts through the link,
// Send and Stop, a port pulled, jammed or missing at Send and the retries until it is back,
// Com Setup while sending and while the port is lost, no port chosen, and the end of a
// replay without loop. Needs no device, so it runs on every system.
#include "ReplayCore.h"

#include "Captures.h"
#include "ErrorOf.h"
#include "MemoryCable.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Corvaine::TCorvaineOptions;
using Corvaine::TReplayCore;

namespace {
const QString CablePort = QStringLiteral("ttyMEM");
const QString MissingReason = QStringLiteral("Unable to open com port on ttyMEM. No such file or directory");
} // namespace

class TestReplayCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void eachTickSendsOneBurstAndSendAfterStopBeginsAtTheFirstLine();
    void aPortLostWhileSendingIsRetriedAndGoesOnWithTheBurstNotSent_data();
    void aPortLostWhileSendingIsRetriedAndGoesOnWithTheBurstNotSent();
    void aPortThatStaysAwayIsRetriedAtGrowingWaitsUpToTheCeiling();
    void aSendWhosePortDoesNotOpenThrowsSaysNotSendingAndStartsOnceItIsThere();
    void withNoPortChosenSendThrowsAndTheProgramsOwnStartSaysSo();
    void stopWhileThePortIsLostEndsTheRetries();
    void comSetupWhileSendingClosesThePortForTheDialogAndSendsTheMissedBurstAfterIt();
    void comSetupWhileThePortIsLostHoldsTheRetriesUntilTheDialogCloses();
    void withoutLoopTheLastLineEndsSendingAndSaysSo();

private:
    // A core on the cable with this capture, sending by hand (its own timer out of the way),
    // its retries quick.
    std::unique_ptr<TReplayCore> makeCore(const QStringList &lines, TCorvaineOptions options = {});

    std::unique_ptr<QTemporaryDir> FFolder;
    TMemoryCable FCable;
};

void TestReplayCore::init() {
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       FFolder->filePath(QStringLiteral("config")));
    // Windows keeps the settings in the one registry, not in the folder: a clean key each time.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ostwyn"),
              QStringLiteral("Corvaine"))
        .clear();
    FCable = TMemoryCable();
}

void TestReplayCore::cleanup() {
    FFolder.reset();
}

std::unique_ptr<TReplayCore> TestReplayCore::makeCore(const QStringList &lines, TCorvaineOptions options) {
    options.replayFile = writeCapture(FFolder->path(), lines);
    if (!options.port)
        options.port = CablePort;
    options.tickMs = 3600 * 1000;
    options.retryFirstMs = 10;
    options.retryMaxMs = 80;
    return std::make_unique<TReplayCore>(options, nullptr, FCable.drivers());
}

void TestReplayCore::eachTickSendsOneBurstAndSendAfterStopBeginsAtTheFirstLine() {
    const QStringList capture = seconds(3);
    auto core = makeCore(capture);
    QSignalSpy bursts(core.get(), &TReplayCore::OnBurst);
    core->ButtonSendClick();
    QVERIFY(core->sending());
    QVERIFY(core->port().Connected());
    QCOMPARE(FCable.settings().port, CablePort);
    // The first tick ends at the first time line, the capture's first line; each later one
    // sends the rest of a second and the next time line.
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture.mid(0, 1)));
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture.mid(0, 5)));
    QCOMPARE(bursts.count(), 2);
    QCOMPARE(bursts.at(1).at(0).value<Corvaine::TBurst>().shownLine.value_or(QString()), capture.at(4));
    QCOMPARE(core->burstsSent(), 2);
    QCOMPARE(core->statusText(), QStringLiteral("Port ttyMEM \u00b7 2 bursts sent \u00b7 line 6 of 12"));

    core->ButtonSendClick(); // Stop
    QVERIFY(!core->sending());
    QVERIFY(!core->port().Connected());
    core->TimerSecondsTimer(); // an idle tick sends nothing and goes back to the first line
    QCOMPARE(FCable.received().size(), crlf(capture.mid(0, 5)).size());
    QCOMPARE(core->replay().lineIndex(), 0);
    core->ButtonSendClick();
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture.mid(0, 5) + capture.mid(0, 1)));
    QCOMPARE(FCable.opens(), 2);
}

void TestReplayCore::aPortLostWhileSendingIsRetriedAndGoesOnWithTheBurstNotSent_data() {
    QTest::addColumn<bool>("pulled"); // else jammed: a write fails while the port is open
    QTest::newRow("the cable pulled") << true;
    QTest::newRow("the device takes no bytes") << false;
}

void TestReplayCore::aPortLostWhileSendingIsRetriedAndGoesOnWithTheBurstNotSent() {
    QFETCH(bool, pulled);
    const QStringList capture = seconds(20);
    auto core = makeCore(capture);
    QSignalSpy lost(core.get(), &TReplayCore::OnPortLost);
    QSignalSpy back(core.get(), &TReplayCore::OnPortBack);
    core->ButtonSendClick();
    core->TimerSecondsTimer();
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture.mid(0, 5)));

    if (pulled) {
        FCable.pull();
        QTRY_VERIFY(core->portLost());
    } else {
        FCable.jam(true);
        core->TimerSecondsTimer();
        QVERIFY(core->portLost());
    }
    QCOMPARE(lost.count(), 1);
    const QString reason = lost.at(0).at(0).toString();
    QVERIFY2(pulled ? reason == QLatin1String("the device went away")
                    : reason.startsWith(QLatin1String("Unable to write to com port on ttyMEM")),
             qPrintable(reason));
    QCOMPARE(core->troubleText(reason), TReplayCore::portLostText(reason));
    QVERIFY(core->sending());
    QVERIFY(!core->port().Connected());
    // Ticks while the port is away send nothing and lose nothing.
    core->TimerSecondsTimer();
    core->TimerSecondsTimer();
    QCOMPARE(core->replay().lineIndex(), 5);

    FCable.plugIn();
    FCable.jam(false);
    QTRY_COMPARE(back.count(), 1);
    QCOMPARE(back.at(0).at(0).toString(), CablePort);
    QVERIFY(!core->portLost());
    QVERIFY(core->port().Connected());
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture.mid(0, 9)));
    QCOMPARE(lost.count(), 1);
}

void TestReplayCore::aPortThatStaysAwayIsRetriedAtGrowingWaitsUpToTheCeiling() {
    auto core = makeCore(seconds(5));
    QList<int> waits;
    QStringList reasons;
    connect(core.get(), &TReplayCore::OnRetryFailed, this, [&](const QString &reason, int nextWaitMs) {
        reasons << reason;
        waits << nextWaitMs;
    });
    core->ButtonSendClick();
    core->TimerSecondsTimer();
    FCable.pull();
    QTRY_VERIFY(waits.size() >= 5);
    for (qsizetype i = 1; i < waits.size(); ++i)
        QVERIFY2(waits.at(i) >= waits.at(i - 1), qPrintable(QString::number(waits.at(i))));
    QVERIFY(waits.first() < 80);
    QCOMPARE(waits.last(), 80);
    QCOMPARE(reasons.first(), MissingReason);
    QVERIFY(core->retrying());
}

void TestReplayCore::aSendWhosePortDoesNotOpenThrowsSaysNotSendingAndStartsOnceItIsThere() {
    const QStringList capture = seconds(5);
    auto core = makeCore(capture);
    QSignalSpy lost(core.get(), &TReplayCore::OnPortLost);
    QSignalSpy back(core.get(), &TReplayCore::OnPortBack);
    FCable.pull();
    // A person pressed Send: the error goes to the box; the port is retried meanwhile.
    QCOMPARE(errorOf([&] { core->ButtonSendClick(); }), QStringLiteral("COM Port Error: ") + MissingReason);
    QVERIFY(core->sending());
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), MissingReason);
    QCOMPARE(core->troubleText(MissingReason), TReplayCore::notSendingText(MissingReason));
    QTRY_VERIFY(core->retrying());
    core->TimerSecondsTimer();
    QVERIFY(FCable.received().isEmpty());

    FCable.plugIn();
    QTRY_COMPARE(back.count(), 1);
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture.mid(0, 1)));
    // Lost again from now on, it is a lost port, no longer a start that failed.
    QCOMPARE(core->troubleText(MissingReason), TReplayCore::portLostText(MissingReason));
    core->ButtonSendClick(); // Stop
    QVERIFY(!core->sending());
    QVERIFY(!core->retrying());
}

void TestReplayCore::withNoPortChosenSendThrowsAndTheProgramsOwnStartSaysSo() {
    TCorvaineOptions options;
    options.port = QString(); // as a first run finds the stored port: none
    auto core = makeCore(seconds(2), options);
    QSignalSpy lost(core.get(), &TReplayCore::OnPortLost);
    QCOMPARE(errorOf([&] { core->ButtonSendClick(); }), QStringLiteral("No port chosen: use Com Setup"));
    QVERIFY(core->sending());
    core->ButtonSendClick();
    QVERIFY(!core->sending());
    core->start();
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("No port chosen: use Com Setup"));
    QCOMPARE(FCable.opens(), 0);
    QCOMPARE(core->statusText(), QStringLiteral("no port \u00b7 0 bursts sent \u00b7 line 1 of 8"));
}

void TestReplayCore::stopWhileThePortIsLostEndsTheRetries() {
    const QStringList capture = seconds(5);
    auto core = makeCore(capture);
    core->start();
    core->TimerSecondsTimer();
    FCable.pull();
    QTRY_VERIFY(core->retrying());
    core->stop();
    QVERIFY(!core->sending());
    QVERIFY(!core->portLost());
    QVERIFY(!core->retrying());
    FCable.plugIn();
    QTest::qWait(100); // several retry waits: none opens the port
    QCOMPARE(FCable.opens(), 1);
    core->start();
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture.mid(0, 1) + capture.mid(0, 1)));
}

void TestReplayCore::comSetupWhileSendingClosesThePortForTheDialogAndSendsTheMissedBurstAfterIt() {
    const QStringList capture = seconds(5);
    auto core = makeCore(capture);
    core->ButtonSendClick();
    core->TimerSecondsTimer();
    bool openInDialog = true;
    core->setup([&](TComPort &port) {
        openInDialog = port.Connected();
        core->TimerSecondsTimer(); // a tick that falls in the dialog's time fails silently
        return false;
    });
    QVERIFY(!openInDialog);
    QVERIFY(!core->portLost());
    QVERIFY(core->sending());
    QVERIFY(core->port().Connected());
    QCOMPARE(FCable.settings().baudRate, 4800); // as the dialog left it
    QCOMPARE(core->replay().lineIndex(), 1);
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture.mid(0, 5)));
}

void TestReplayCore::comSetupWhileThePortIsLostHoldsTheRetriesUntilTheDialogCloses() {
    const QStringList capture = seconds(5);
    auto core = makeCore(capture);
    core->ButtonSendClick();
    core->TimerSecondsTimer();
    FCable.pull();
    QTRY_VERIFY(core->portLost());
    FCable.plugIn();
    bool openedInDialog = false;
    core->setup([&](TComPort &port) {
        QTest::qWait(100); // several retries fall due meanwhile
        openedInDialog = port.Connected();
        return false;
    });
    QVERIFY(!openedInDialog);
    QTRY_VERIFY(core->port().Connected());
    QVERIFY(!core->portLost());
    QCOMPARE(FCable.settings().baudRate, 4800);
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture.mid(0, 5)));
}

void TestReplayCore::withoutLoopTheLastLineEndsSendingAndSaysSo() {
    TCorvaineOptions options;
    options.replay.loop = false;
    const QStringList capture{"a", "UTC Time  : 10:00:00 05/06/24", "b"};
    auto core = makeCore(capture, options);
    QSignalSpy stopped(core.get(), &TReplayCore::OnStopped);
    core->start();
    core->TimerSecondsTimer();
    QVERIFY(core->sending());
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture));
    QVERIFY(!core->sending());
    QVERIFY(!core->port().Connected());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toString(),
             QStringLiteral("The capture's last line is sent: sending stopped"));
    core->TimerSecondsTimer();
    QCOMPARE(FCable.received(), crlf(capture));
}

QTEST_GUILESS_MAIN(TestReplayCore)
#include "tst_ReplayCore.moc"
