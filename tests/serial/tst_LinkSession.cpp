// One program's serial link without a window: the designed settings stored at a first start
// and loaded later, the run-only port, the Setup sequence with its dialog as a callback, the
// system's reason for a failed open, a lost port retried at a growing interval, and a
// restart's reopen after its pause. The cable is one in memory (the port's own handling of
// a real device is tested in tst_ComPort); settings in a temporary folder.
#include "LinkSession.h"

#include "ErrorOf.h"
#include "Errors.h"
#include "MemoryCable.h"
#include "RetryInterval.h"
#include "SystemTexts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Drives a TLinkSession through its public calls and checks what it leaves behind. A test takes a
// design from testDesign, may seed the settings through stored(), and then loads, opens, sets up
// or restarts the session. Results are read back from three sides: the stored settings, signal
// spies on the session, and the memory cable, which counts opens and keeps written bytes. init
// gives the tests an empty settings store, so their order does not matter. Retries, losses and
// incoming bytes arrive through the event loop, so those tests wait with QTRY macros or qWait.
const QString RegistryPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostwyn\\Testwyn");

// Fields not set here keep TLinkDesign's defaults. The 4800 baud differs from the rates the tests
// store or choose (9600, 19200, 115200), so a check can tell which source won.
TLinkDesign testDesign(const QString &port = QStringLiteral("/dev/ttyDESIGNED"),
                       TComPort::TDriverFactory drivers = {}) {
    TLinkDesign d;
    d.registryPath = RegistryPath;
    d.port = port;
    d.drivers = std::move(drivers);
    d.baudRate = TBaudRate::br4800;
    d.dtr = true;
    return d;
}

} // namespace

class TestLinkSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void aFirstStartStoresTheDesignAndALaterOneLoadsWhatIsStored();
    void aStoreThatFailsAtStartIsReportedNotThrown();
    void theRunOnlyPortIsUsedButNeverStored_data();
    void theRunOnlyPortIsUsedButNeverStored();
    void setupOpensOn4800WithoutFlowControlStoresAlsoAfterCancelAndReopensAnOpenPort();
    void setupOfAClosedPortLeavesItClosed();
    void aFailedOpenGivesTheSystemsReason_data();
    void aFailedOpenGivesTheSystemsReason();
    void aPortClosedFromTheFarEndIsReportedLostWithItsReason();
    void aLostPortIsRetriedAtAGrowingIntervalUntilItOpens();
    void aPortLostAgainBeforeItsFirstByteIsTheSameLossAndWaitsLonger();
    void retriesWaitWhileTheSetupDialogShowsAndGoOnAfterIt();
    void closingEndsTheRetries();
    void aRestartReopensAfterItsPauseAndAFailedReopenIsRetried();
    void theRetryIntervalGrowsToItsCeilingAndStartsAgainAfterAReset();

private:
    // Opens the same place as RegistryPath by organisation and application name, so the names must
    // change together. A new object is made per call; its destructor writes pending changes, which
    // lets stored()->setValue(...) work as a single statement.
    std::unique_ptr<QSettings> stored() const {
        auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Ostwyn"), QStringLiteral("Testwyn"));
        s->beginGroup(QStringLiteral("ComPort"));
        return s;
    }
    // Lives as long as one test: QSettings is given only the path, so the folder must stay until
    // the test has finished with its settings.
    std::unique_ptr<QTemporaryDir> FFolder;
};

void TestLinkSession::init() {
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
    // setPath affects only QSettings objects created afterwards, so it has to run before a test
    // builds a session or calls stored().
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       FFolder->filePath(QStringLiteral("config")));
    // Windows keeps the settings in the one registry, not in the folder: a clean key each time.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ostwyn"),
              QStringLiteral("Testwyn"))
        .clear();
}

void TestLinkSession::cleanup() {
    // Destroying the QTemporaryDir deletes the folder with the settings inside, so nothing stored
    // by one test reaches the next.
    FFolder.reset();
}

void TestLinkSession::aFirstStartStoresTheDesignAndALaterOneLoadsWhatIsStored() {
    {
        TLinkSession first(testDesign());
        QVERIFY(!first.settingsStored());
        // The argument says whether settings exist: false stores the design, true loads what is
        // there. An empty optional means success; a failure comes back as its message.
        QCOMPARE(first.loadOrStore(first.settingsStored()), std::nullopt);
    }
    auto s = stored();
    QCOMPARE(s->value(QStringLiteral("Port")).toString(), QStringLiteral("/dev/ttyDESIGNED"));
    QCOMPARE(s->value(QStringLiteral("BaudRate")).toString(), QStringLiteral("4800"));
    QCOMPARE(s->value(QStringLiteral("StopBits")).toString(), QStringLiteral("1"));
    QCOMPARE(s->value(QStringLiteral("DataBits")).toString(), QStringLiteral("8"));
    QCOMPARE(s->value(QStringLiteral("Parity")).toString(), QStringLiteral("None"));
    QCOMPARE(s->value(QStringLiteral("FlowControl")).toString(), QStringLiteral("None"));
    // 4800 is one of the standard rates, so no custom rate may be written beside it.
    QVERIFY(!s->contains(QStringLiteral("CustomBaudRate")));
    s->setValue(QStringLiteral("Port"), QStringLiteral("/dev/ttyUSER"));
    s->setValue(QStringLiteral("BaudRate"), QStringLiteral("19200"));
    // s is still alive, so its destructor has not written yet; sync puts the user's values in
    // place before the next session looks.
    s->sync();

    // The design is the same as before, so /dev/ttyUSER and 19200 can only come from the store.
    // DTR was not touched there and must still be on as designed.
    TLinkSession later(testDesign());
    QVERIFY(later.settingsStored());
    QCOMPARE(later.loadOrStore(later.settingsStored()), std::nullopt);
    QCOMPARE(later.portName(), QStringLiteral("/dev/ttyUSER"));
    QCOMPARE(later.port().BaudRate(), TBaudRate::br19200);
    QVERIFY(later.port().DTR());
}

void TestLinkSession::aStoreThatFailsAtStartIsReportedNotThrown() {
    TLinkDesign d = testDesign();
    // No root key has this name, so storing fails on any system.
    d.registryPath = QStringLiteral("HKEY_NOWHERE\\Software\\Ostwyn\\Testwyn");
    TLinkSession link(d);
    // The same failure takes two forms: loadOrStore catches it and returns the text, while store()
    // throws an EError, which errorOf turns into that text.
    QCOMPARE(link.loadOrStore(false), QStringLiteral("COM Port Error: Failed to store settings"));
    QCOMPARE(errorOf([&] { link.store(); }), QStringLiteral("COM Port Error: Failed to store settings"));
    QVERIFY(!link.load());
    QCOMPARE(link.portName(), QStringLiteral("/dev/ttyDESIGNED")); // the design stays
}

void TestLinkSession::theRunOnlyPortIsUsedButNeverStored_data() {
    QTest::addColumn<QString>("chosen"); // in the dialog; empty for Cancel
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QString>("usedAfter");
    QTest::newRow("Cancel keeps the stored port") << QString() << "/dev/ttySTORED"
                                                  << "/dev/ttyRUN";
    // OK with the run's port still in place does not count as choosing it; storing it would make a
    // port meant for one run permanent.
    QTest::newRow("OK on the run's port keeps the stored port") << "/dev/ttyRUN"
                                                                << "/dev/ttySTORED"
                                                                << "/dev/ttyRUN";
    QTest::newRow("another port chosen is the user's choice") << "/dev/ttyOTHER"
                                                              << "/dev/ttyOTHER"
                                                              << "/dev/ttyOTHER";
}

void TestLinkSession::theRunOnlyPortIsUsedButNeverStored() {
    QFETCH(QString, chosen);
    QFETCH(QString, storedAfter);
    QFETCH(QString, usedAfter);
    stored()->setValue(QStringLiteral("Port"), QStringLiteral("/dev/ttySTORED"));
    TLinkSession link(testDesign());
    // Set before load(), which then finds /dev/ttySTORED and must not let it replace the run's
    // port.
    link.setRunOnlyPort(QStringLiteral("/dev/ttyRUN"));
    QVERIFY(link.load());
    QCOMPARE(link.portName(), QStringLiteral("/dev/ttyRUN"));
    link.store(); // the other settings are stored, the port is not
    QCOMPARE(stored()->value(QStringLiteral("Port")).toString(), QStringLiteral("/dev/ttySTORED"));
    // The callback stands for the dialog: it may change the port's settings, and returns true for
    // OK or false for Cancel.
    link.setup([&](TComPort &port) {
        if (chosen.isEmpty())
            return false;
        port.setPort(chosen);
        port.setBaudRate(TBaudRate::br9600);
        return true;
    });
    QCOMPARE(stored()->value(QStringLiteral("Port")).toString(), storedAfter);
    QCOMPARE(link.portName(), usedAfter);
    // Only the OK path sets 9600, so after Cancel the stored rate must be 4800.
    QCOMPARE(stored()->value(QStringLiteral("BaudRate")).toString(),
             chosen.isEmpty() ? QStringLiteral("4800") : QStringLiteral("9600"));
    // A second Setup, cancelled, stores a port chosen in the first as any chosen port, and
    // still keeps the run's own out.
    link.setup([](TComPort &) { return false; });
    QCOMPARE(stored()->value(QStringLiteral("Port")).toString(), storedAfter);
    QCOMPARE(link.portName(), usedAfter);
}

void TestLinkSession::setupOpensOn4800WithoutFlowControlStoresAlsoAfterCancelAndReopensAnOpenPort() {
    TMemoryCable cable;
    // Both stored values differ from what Setup is to show, 4800 and no flow control, so the later
    // checks cannot pass on values merely loaded.
    stored()->setValue(QStringLiteral("BaudRate"), QStringLiteral("115200"));
    stored()->setValue(QStringLiteral("FlowControl"), QStringLiteral("Hardware"));
    TLinkSession link(testDesign(QStringLiteral("/dev/ttyDESIGNED"), cable.drivers()));
    link.load();
    QCOMPARE(link.port().FlowControl(), TFlowControl::Hardware);
    QCOMPARE(link.open(), std::nullopt);
    QCOMPARE(cable.settings().baudRate, 115200);
    // The three start values are the opposite of what is expected, so a callback that is never
    // called fails the checks.
    bool openInDialog = true;
    TBaudRate shownBaud = TBaudRate::br110;
    TFlowControl shownFlow = TFlowControl::Custom;
    link.setup([&](TComPort &port) {
        // Values are copied out and compared later, because a failing QVERIFY returns without a
        // value, which a lambda returning bool does not allow.
        openInDialog = port.Connected();
        shownBaud = port.BaudRate();
        shownFlow = port.FlowControl();
        return false; // Cancel
    });
    QVERIFY(!openInDialog);
    QCOMPARE(shownBaud, TBaudRate::br4800);
    QCOMPARE(shownFlow, TFlowControl::None);
    QVERIFY(link.isOpen());
    // One open came from link.open() and one from the reopen after the dialog; a third would mean
    // the port was opened needlessly.
    QCOMPARE(cable.opens(), 2);
    QCOMPARE(cable.settings().baudRate, 4800); // reopened with Setup's settings
    QCOMPARE(cable.settings().flowControl, TFlowControl::None);
    QCOMPARE(stored()->value(QStringLiteral("BaudRate")).toString(), QStringLiteral("4800"));
    QCOMPARE(stored()->value(QStringLiteral("FlowControl")).toString(), QStringLiteral("None"));
    link.write("after setup\r\n");
    // The cable keeps received bytes across opens, so an exact match also shows that nothing was
    // written earlier.
    QCOMPARE(cable.received(), QByteArray("after setup\r\n"));
}

void TestLinkSession::setupOfAClosedPortLeavesItClosed() {
    TMemoryCable cable;
    TLinkSession link(testDesign(QStringLiteral("/dev/ttyDESIGNED"), cable.drivers()));
    QSignalSpy opened(&link, &TLinkSession::OnOpened);
    link.setup([](TComPort &) { return true; });
    QVERIFY(!link.isOpen());
    QCOMPARE(opened.count(), 0);
    // Even OK must not open a port that was closed before. Counting opens at the cable also
    // catches one that was opened and closed again within setup.
    QCOMPARE(cable.opens(), 0);
}

void TestLinkSession::aFailedOpenGivesTheSystemsReason_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
#ifdef Q_OS_WIN
    const QString missing = QStringLiteral("COM250");
#else
    const QString missing = QStringLiteral("/nonexistent/ttyX");
#endif
    QTest::newRow("a device that is not there")
        << missing << "COM Port Error: Unable to open com port on " + missing + ". " + missingFileText();
    // An empty name leaves nothing between "on" and the full stop, and the reason is then the
    // program's own text rather than the system's.
    QTest::newRow("no port named") << ""
                                   << "COM Port Error: Unable to open com port on . No port name";
}

void TestLinkSession::aFailedOpenGivesTheSystemsReason() {
    QFETCH(QString, port);
    QFETCH(QString, message);
    TLinkSession link(testDesign(port));
    const auto failure = link.open();
    QVERIFY(failure);
    QCOMPARE(failure->message, message);
    QVERIFY(!failure->reason.isEmpty());
    QVERIFY(message.endsWith(failure->reason));
    // For a status line: the message without the component's name, as a value of its own.
    QCOMPARE(QStringLiteral("COM Port Error: ") + failure->detail, message);
    QVERIFY(!link.isOpen());
    QCOMPARE(errorOf([&] { link.setup([](TComPort &) { return false; }); }),
             QString()); // closed: not reopened
    QVERIFY(!errorOf([&] { link.write("x"); }).isEmpty());
}

void TestLinkSession::aPortClosedFromTheFarEndIsReportedLostWithItsReason() {
    TMemoryCable cable;
    TLinkSession link(testDesign(QStringLiteral("/dev/ttyDESIGNED"), cable.drivers()));
    QSignalSpy lost(&link, &TLinkSession::OnLost);
    QSignalSpy closed(&link, &TLinkSession::OnClosed);
    QSignalSpy bytes(&link, &TLinkSession::OnBytes);
    QCOMPARE(link.open(), std::nullopt);
    // Both calls queue their signals, so the bytes are announced first and the loss second. The
    // driver already counts as closed by then and its close() drops unread bytes, so the session
    // must read them before closing.
    cable.send("last words\r\n");
    cable.pull();
    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("the device went away"));
    QCOMPARE(closed.count(), 1); // before the loss is said
    QCOMPARE(bytes.count(), 1);  // what came before the end was handed over first
    QCOMPARE(bytes.at(0).at(0).toByteArray(), QByteArray("last words\r\n"));
    QVERIFY(!link.isOpen());
    // Closed on purpose: no loss.
    cable.plugIn();
    QCOMPARE(link.open(), std::nullopt);
    link.close();
    // Gives a wrongly queued loss time to arrive before the counts are compared.
    QTest::qWait(20);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 2);
}

void TestLinkSession::aLostPortIsRetriedAtAGrowingIntervalUntilItOpens() {
    TMemoryCable cable;
    TLinkSession session(testDesign(QStringLiteral("/dev/ttyDESIGNED"), cable.drivers()), 10, 80);
    QCOMPARE(session.open(), std::nullopt);
    QSignalSpy failed(&session, &TLinkSession::OnRetryFailed);
    QSignalSpy reopened(&session, &TLinkSession::OnReopened);
    // Each try is counted when it comes, never before its whole wait has passed.
    QList<int> counts, waitsEnded;
    QList<qint64> at;
    QElapsedTimer clock;
    connect(&session, &TLinkSession::OnRetrying, this, [&](int retries) {
        counts << retries;
        waitsEnded << session.retryWaitMs();
        at << clock.elapsed();
    });
    QSignalSpy lost(&session, &TLinkSession::OnLost);
    cable.pull();
    QTRY_COMPARE(lost.count(), 1);
    clock.start();
    session.retryLater();
    QVERIFY(session.retrying());
    QCOMPARE(session.retryWaitMs(), 10);
    QTRY_VERIFY(failed.count() >= 5);
    QList<int> waits;
    for (const auto &args : failed)
        waits << args.at(1).toInt();
    QCOMPARE(waits.mid(0, 5), (QList<int>{20, 40, 80, 80, 80})); // the wait after each failed try
    QCOMPARE(counts.mid(0, 5), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(waitsEnded.mid(0, 5), (QList<int>{10, 20, 40, 80, 80}));
    QVERIFY2(at[0] >= 9, qPrintable(QStringLiteral("the first try came after %1 ms").arg(at[0])));
    for (int i = 1; i < 5; ++i) // a coarse timer may fire a little early
        QVERIFY2(
            at[i] - at[i - 1] >= waitsEnded[i] * 9 / 10,
            qPrintable(
                QStringLiteral("try %1 came %2 ms after the one before").arg(i + 1).arg(at[i] - at[i - 1])));
    const auto firstFailure = failed.at(0).at(0).value<TOpenFailure>();
    QCOMPARE(firstFailure.message,
             QStringLiteral(
                 "COM Port Error: Unable to open com port on /dev/ttyDESIGNED. No such file or directory"));
    QCOMPARE(firstFailure.reason, QStringLiteral("No such file or directory"));
    QCOMPARE(reopened.count(), 0);

    cable.plugIn(); // the cable is back
    QTRY_COMPARE(reopened.count(), 1);
    QCOMPARE(reopened.at(0).at(0).toString(), QStringLiteral("/dev/ttyDESIGNED"));
    QVERIFY(session.isOpen());
    QVERIFY(!session.retrying());
    session.write("back\r\n");
    QCOMPARE(cable.received(), QByteArray("back\r\n"));
    // The port is back for good only once it has given a byte: a port lost again before that is
    // the same outage.
    QSignalSpy bytes(&session, &TLinkSession::OnBytes);
    cable.send("$");
    QTRY_COMPARE(bytes.count(), 1);

    // Lost again after working: its retries start again from the first wait and the first
    // count, not from where the last outage left them.
    const int triesBefore = counts.size();
    cable.pull();
    QTRY_COMPARE(lost.count(), 2);
    session.retryLater();
    QVERIFY2(
        session.retryWaitMs() == 10,
        qPrintable(QStringLiteral("the second outage's first retry waits %1 ms, not the first wait of 10 ms")
                       .arg(session.retryWaitMs())));
    QTRY_VERIFY(counts.size() > triesBefore);
    QCOMPARE(counts.at(triesBefore), 1);
    QCOMPARE(waitsEnded.at(triesBefore), 10);
}

void TestLinkSession::aPortLostAgainBeforeItsFirstByteIsTheSameLossAndWaitsLonger() {
    // A driver whose every wait fails (wine's on a pseudo-terminal: error 995) opens fine and is
    // lost at once: that must not start the retries over each time, a reopen every second.
    TMemoryCable cable;
    TLinkSession session(testDesign(QStringLiteral("/dev/ttyDESIGNED"), cable.drivers()), 10, 80);
    QCOMPARE(session.open(), std::nullopt);
    QList<int> counts;
    connect(&session, &TLinkSession::OnRetrying, this, [&](int retries) { counts << retries; });
    QSignalSpy lost(&session, &TLinkSession::OnLost);
    QSignalSpy reopened(&session, &TLinkSession::OnReopened);
    QList<int> waits; // the first wait of each loss's retries
    const auto loseAndReopen = [&](int losses) {
        cable.pull();
        QTRY_COMPARE(lost.count(), losses);
        session.retryLater();
        waits << session.retryWaitMs();
        cable.plugIn();
        QTRY_COMPARE(reopened.count(), losses);
    };
    // Silent since each reopen: the same loss, waiting longer each time.
    for (int losses = 1; losses <= 3; ++losses)
        loseAndReopen(losses);
    QCOMPARE(waits, (QList<int>{10, 20, 40}));
    QCOMPARE(counts, (QList<int>{1, 2, 3}));
    // Once a byte came, the port worked: the next loss starts from the first wait again.
    QSignalSpy bytes(&session, &TLinkSession::OnBytes);
    cable.send("$GPGGA\r\n");
    QTRY_VERIFY(bytes.count() >= 1);
    loseAndReopen(4);
    QCOMPARE(waits.last(), 10);
    QCOMPARE(counts, (QList<int>{1, 2, 3, 1}));
    // A close by hand ends the series too.
    session.close();
    QCOMPARE(session.open(), std::nullopt);
    loseAndReopen(5);
    QCOMPARE(waits.last(), 10);
    // So do bytes sent (a program that only sends never hears one).
    loseAndReopen(6);
    QCOMPARE(waits.last(), 20);
    session.write("$GPGGA\r\n");
    loseAndReopen(7);
    QCOMPARE(waits.last(), 10);
}

void TestLinkSession::retriesWaitWhileTheSetupDialogShowsAndGoOnAfterIt() {
    TMemoryCable cable;
    TLinkSession session(testDesign(QStringLiteral("/dev/ttyDESIGNED"), cable.drivers()), 20, 40);
    QSignalSpy reopened(&session, &TLinkSession::OnReopened);
    cable.pull();
    session.retryLater();
    // With the cable back, a retry made during the dialog would succeed and show up in
    // openedInDialog.
    cable.plugIn(); // back before the dialog
    bool openedInDialog = false;
    session.setup([&](TComPort &port) {
        // qWait runs the event loop, so a retry timer left running would fire here.
        QTest::qWait(150); // several retries fall due meanwhile
        openedInDialog = port.Connected();
        return false;
    });
    QVERIFY(!openedInDialog);
    QCOMPARE(reopened.count(), 0);
    QCOMPARE(session.retryWaitMs(), 20); // from the first wait again: the settings may be new
    QTRY_COMPARE(reopened.count(), 1);
    QCOMPARE(session.port().BaudRate(), TBaudRate::br4800); // Setup's settings, as the dialog left them
    QCOMPARE(cable.settings().baudRate, 4800);
}

void TestLinkSession::closingEndsTheRetries() {
    TMemoryCable cable;
    cable.pull();
    TLinkSession session(testDesign(QStringLiteral("/dev/ttyDESIGNED"), cable.drivers()), 10, 20);
    QSignalSpy failed(&session, &TLinkSession::OnRetryFailed);
    session.retryLater();
    QTRY_VERIFY(failed.count() >= 1);
    session.close();
    QVERIFY(!session.retrying());
    const int count = failed.count();
    // Plugged in again so that a leftover retry would open the port instead of failing unseen. The
    // 60 ms wait covers the 20 ms ceiling three times.
    cable.plugIn();
    QTest::qWait(60);
    QCOMPARE(failed.count(), count);
    QVERIFY(!session.isOpen());
}

void TestLinkSession::aRestartReopensAfterItsPauseAndAFailedReopenIsRetried() {
    TMemoryCable cable;
    TLinkSession session(testDesign(QStringLiteral("/dev/ttyDESIGNED"), cable.drivers()), 40, 80);
    QCOMPARE(session.open(), std::nullopt);
    QSignalSpy closed(&session, &TLinkSession::OnClosed);
    QSignalSpy lost(&session, &TLinkSession::OnLost);
    QSignalSpy retrying(&session, &TLinkSession::OnRetrying);
    QSignalSpy failed(&session, &TLinkSession::OnRetryFailed);
    QSignalSpy reopened(&session, &TLinkSession::OnReopened);

    // The receiver is there: closed at once, open again after the pause, and no retry.
    session.restartAfter(15);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!session.isOpen());
    QVERIFY(session.retrying());
    QCOMPARE(session.retryWaitMs(), 15);
    QTRY_COMPARE(reopened.count(), 1);
    QVERIFY(session.isOpen());
    QVERIFY(!session.retrying());
    QCOMPARE(retrying.count(), 0);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(cable.opens(), 2);

    // The device went away during the pause: the reopen fails and retries take over from
    // their first wait, each counted from one.
    // Read at the failure itself: on a busy machine the next ones may come before a look.
    int retriesAtFirstFailure = -1;
    connect(&session, &TLinkSession::OnRetryFailed, &session, [&] {
        if (retriesAtFirstFailure < 0)
            retriesAtFirstFailure = int(retrying.count());
    });
    session.restartAfter(15);
    cable.pull();
    QTRY_VERIFY(failed.count() >= 1);
    QCOMPARE(retriesAtFirstFailure, 0);
    QCOMPARE(failed.at(0).at(1).toInt(), 40);
    QCOMPARE(failed.at(0).at(0).value<TOpenFailure>().reason, QStringLiteral("No such file or directory"));
    QTRY_VERIFY(retrying.count() >= 1);
    QCOMPARE(retrying.at(0).at(0).toInt(), 1);
    cable.plugIn();
    QTRY_COMPARE(reopened.count(), 2);
    QVERIFY(session.isOpen());

    // A restart held by Setup is a plain retry after it (the settings may be new).
    session.restartAfter(15);
    const int retriesBefore = retrying.count();
    session.setup([](TComPort &) {
        QTest::qWait(60);
        return false;
    });
    QVERIFY(session.retrying());
    QCOMPARE(session.retryWaitMs(), 40);
    QTRY_COMPARE(reopened.count(), 3);
    QCOMPARE(retrying.count(), retriesBefore + 1);
}

void TestLinkSession::theRetryIntervalGrowsToItsCeilingAndStartsAgainAfterAReset() {
    TRetryInterval retry;
    QList<int> waits;
    for (int i = 0; i < 8; ++i)
        waits << retry.next();
    // next() returns the current wait and doubles it for the following call; 16000 would become
    // 32000 and is held at 30000.
    QCOMPARE(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    retry.reset();
    QCOMPARE(retry.next(), 1000);
}

// Gives the tests a QCoreApplication, whose event loop the timers and queued signals need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestLinkSession)
#include "tst_LinkSession.moc"
