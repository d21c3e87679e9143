// The replay options, the injected faults and a lost port, through the emulator's window
// on a real pseudo-terminal: what the far end receives.
#include "CorvaineForm.h"
#include "ModalDialog.h"
#include "TestClock.h"

#include "Captures.h"
#include "ComPort.h"
#include "ComSetupDialog.h"
#include "DayCount.h"
#include "ErrorBox.h"
#include "PtyPair.h"
#include "ReceiverLines.h"
#include "TextFile.h"
#include "TextFiles.h"
#include "Timer.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <memory>

using Corvaine::TCorvaineOptions;
using Corvaine::TFaultOptions;
using Corvaine::TFormCorvaine;

namespace {

QStringList linesOf(const QByteArray &wire) {
    return TestFiles::splitLines(TextFile::fromAnsi(wire));
}

} // namespace

class TestCorvaineReplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void speedTenSendsTenBurstsASecond();
    void burstsTooLateToSendAreGivenUpAndSaid();
    void restampedTimeLinesCarryTheCurrentTimeAndTheOtherLinesGoOutUnchanged();
    void eachFaultShowsOnTheWireAndTheSameSeedGivesTheSameBytes_data();
    void eachFaultShowsOnTheWireAndTheSameSeedGivesTheSameBytes();
    void aPortClosedFromTheFarEndAndReopenedGoesOnWithTheNextBurst_data();
    void aPortClosedFromTheFarEndAndReopenedGoesOnWithTheNextBurst();
    void aPortThatStaysAwayShowsWhyWhileItIsRetried();
    void aSendWhoseOpenFailedSaysNotSendingAndStartsOnceThePortIsThere();
    void aLongRetryMessageStaysInsideTheWindowAndIsWholeInItsTooltip_data();
    void aLongRetryMessageStaysInsideTheWindowAndIsWholeInItsTooltip();
    void stopWhileThePortIsLostEndsTheRetriesAndSendStartsAgainAtTheFirstLine();
    void comSetupWhileThePortIsLostHoldsTheRetriesUntilTheDialogCloses();

private:
    std::unique_ptr<TFormCorvaine> makeForm(TCorvaineOptions options, const QStringList &lines);
    // A window that has sent a burst on `link` to the pseudo-terminal, its retries quick: the
    // test then takes the link and the device away. Null when the link cannot be made.
    std::unique_ptr<TFormCorvaine> sendOnALink(const QString &link);

    std::unique_ptr<QTemporaryDir> FFolder;
    std::unique_ptr<TPtyPair> FPty;
    QStringList FMessages;
};

void TestCorvaineReplay::init() {
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       FFolder->filePath(QStringLiteral("config")));
    FPty = std::make_unique<TPtyPair>();
    QVERIFY(FPty->isValid());
    FMessages.clear();
    ErrorBox::setPresenter([this](const QString &, const QString &text) { FMessages << text; });
}

void TestCorvaineReplay::cleanup() {
    ErrorBox::setPresenter({});
    Clock::setSource({});
    FPty.reset();
    FFolder.reset();
}

std::unique_ptr<TFormCorvaine> TestCorvaineReplay::makeForm(TCorvaineOptions options,
                                                            const QStringList &lines) {
    options.replayFile = writeCapture(FFolder->path(), lines);
    if (!options.port)
        options.port = FPty->slavePath();
    auto form = std::make_unique<TFormCorvaine>(options);
    form->show();
    return form;
}

std::unique_ptr<TFormCorvaine> TestCorvaineReplay::sendOnALink(const QString &link) {
    if (!QFile::link(FPty->slavePath(), link))
        return nullptr;
    TCorvaineOptions options;
    options.port = link;
    options.tickMs = 3600 * 1000;
    options.retryFirstMs = 10;
    options.retryMaxMs = 80;
    auto form = makeForm(options, seconds(5));
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    form->TimerSecondsTimer();
    return form;
}

void TestCorvaineReplay::speedTenSendsTenBurstsASecond() {
    TCorvaineOptions options;
    options.replay.speed = 10;
    auto form = makeForm(options, seconds(100));
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    QVERIFY(form->core().port().Connected());
    QElapsedTimer clock;
    clock.start();
    QByteArray wire;
    while (clock.elapsed() < 2000)
        wire += FPty->read(1 << 20, 20);
    const qsizetype bursts = wire.count("UTC Time  :");
    // Twenty in two seconds; the bound allows for a busy machine, not for one a second.
    QVERIFY2(bursts >= 14 && bursts <= 22, qPrintable(QString::number(bursts)));
    QVERIFY(crlf(seconds(100)).startsWith(wire.left(wire.lastIndexOf("\r\n") + 2)));
}

void TestCorvaineReplay::burstsTooLateToSendAreGivenUpAndSaid() {
    TCorvaineOptions options;
    options.replay.speed = 10;
    auto form = makeForm(options, seconds(100));
    // The schedule's clock, moved by hand: five seconds pass between two ticks, as when the
    // machine or the port stalls.
    qint64 nowNs = 0;
    form->core().setClock([&nowNs] { return nowNs; });
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    QVERIFY(form->core().port().Connected());
    nowNs = 100 * 1000 * 1000; // the first burst's time
    QTRY_COMPARE(form->core().burstsSent(), 1);
    nowNs += 5000LL * 1000 * 1000;
    // The last second's ten are made up, one a tick; the forty before them are given up.
    QTRY_COMPARE(form->core().burstsSent(), 11);
    QTest::qWait(50);
    QCOMPARE(form->core().burstsSent(), 11);
    QCOMPARE(
        form->LabelStatus->text(),
        QStringLiteral("Port %1 \u00b7 11 bursts sent \u00b7 40 late ones given up \u00b7 line 42 of 400")
            .arg(FPty->slavePath()));
    // Every one that went out is the capture's next: given up is time, not lines.
    const QByteArray wire = FPty->readAll(100);
    QCOMPARE(wire, crlf(seconds(100)).left(wire.size()));
    QCOMPARE(wire.count("UTC Time  :"), 11);
    // A new Send starts the count again.
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    QVERIFY2(!form->LabelStatus->text().contains(QLatin1String("given up")),
             qPrintable(form->LabelStatus->text()));
}

void TestCorvaineReplay::restampedTimeLinesCarryTheCurrentTimeAndTheOtherLinesGoOutUnchanged() {
    const QStringList capture = seconds(20);
    TCorvaineOptions options;
    options.replay.speed = 20;
    options.replay.restamp = true;
    auto form = makeForm(options, capture);
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    QByteArray wire;
    int timeLines = 0;
    QElapsedTimer clock;
    clock.start();
    qsizetype checked = 0; // bytes of whole lines already looked at
    while (timeLines < 10 && clock.elapsed() < 5000) {
        wire += FPty->read(1 << 20, 20);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const qsizetype whole = wire.lastIndexOf("\r\n") + 2;
        if (whole <= checked)
            continue;
        for (const QString &line : linesOf(wire.mid(checked, whole - checked))) {
            if (!line.startsWith(QLatin1String("UTC")))
                continue;
            ++timeLines;
            QVERIFY(ReceiverLines::hasTimeLayout(line));
            const auto f = ReceiverLines::timeFields(line);
            const QDateTime sent(QDate(2000 + f.year.toInt(), f.month.toInt(), f.day.toInt()),
                                 QTime(f.hour.toInt(), f.minute.toInt(), f.second.toInt()), Qt::UTC);
            QVERIFY2(sent.isValid() && qAbs(sent.secsTo(now)) <= 2, qPrintable(line));
        }
        checked = whole;
    }
    QVERIFY(timeLines >= 10);
    // Line for line the capture, the time lines aside, which keep their label and layout.
    const QStringList sent = linesOf(wire.left(checked));
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const QString &original = capture.at(i % capture.size());
        if (original.startsWith(QLatin1String("UTC")))
            QCOMPARE(sent.at(i).size(), original.size());
        else
            QCOMPARE(sent.at(i), original);
    }
}

void TestCorvaineReplay::eachFaultShowsOnTheWireAndTheSameSeedGivesTheSameBytes_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("drop-bursts") << "drop-bursts";
    QTest::newRow("silence-every") << "silence-every";
    QTest::newRow("garbage-every") << "garbage-every";
    QTest::newRow("cut-lines") << "cut-lines";
}

void TestCorvaineReplay::eachFaultShowsOnTheWireAndTheSameSeedGivesTheSameBytes() {
    QFETCH(QString, fault);
    const QStringList capture = seconds(150);
    auto faultsFor = [&fault](quint64 seed) {
        TFaultOptions f;
        f.seed = seed;
        if (fault == "drop-bursts")
            f.dropBurstsPercent = 10;
        else if (fault == "silence-every")
            f.silenceEveryMinutes = 1, f.silenceSeconds = 5;
        else if (fault == "garbage-every")
            f.garbageEvery = 10;
        else
            f.cutLinesPercent = 10;
        return f;
    };
    // One run: a tick per second of the moved clock, 130 of them; the bytes on the wire.
    auto run = [&](const TFaultOptions &faults) {
        TMovingClock clock(QDateTime(QDate(2024, 6, 5), QTime(12, 0), Qt::UTC));
        TCorvaineOptions options;
        options.tickMs = 3600 * 1000; // ticked by hand
        options.faults = faults;
        auto form = makeForm(options, capture);
        QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
        QByteArray wire;
        for (int second = 0; second < 130; ++second) {
            clock.setSeconds(second);
            form->TimerSecondsTimer();
            wire += FPty->readAll(0); // keeps the far end's buffer from filling
        }
        return wire + FPty->readAll(20);
    };
    const QByteArray clean = run(TFaultOptions());
    const QByteArray wire = run(faultsFor(7));
    QCOMPARE(run(faultsFor(7)), wire);
    QVERIFY(wire != clean);
    const QStringList received = linesOf(wire);
    if (fault == "drop-bursts") {
        const qsizetype sent = wire.count("UTC Time"), all = clean.count("UTC Time");
        QVERIFY2(sent < all - 3 && sent > all - 30,
                 qPrintable(QStringLiteral("%1 of %2").arg(sent).arg(all)));
        for (const QString &line : received)
            QVERIFY(capture.contains(line));
        QVERIFY(run(faultsFor(8)) != wire);
    } else if (fault == "silence-every") {
        // Ticks at seconds 60-64 and 120-124 send nothing: the time lines of those seconds
        // never come, those around them do; nothing else is missing.
        for (int second = 1; second < 130; ++second) {
            const QByteArray time =
                "UTC Time  : " + QTime(10, 0).addSecs(second).toString(u"HH:mm:ss").toLatin1();
            const bool silent = (second >= 60 && second < 65) || (second >= 120 && second < 125);
            QVERIFY2(wire.contains(time) != silent, time.constData());
        }
        QCOMPARE(received.size(), linesOf(clean).size() - 10 * 4);
    } else if (fault == "garbage-every") {
        int foreign = 0;
        for (const QString &line : received)
            foreign += !capture.contains(line);
        QVERIFY2(foreign >= 10,
                 qPrintable(QString::number(foreign)));             // 13 garbage lines, some run into a line
        QVERIFY(wire.count("UTC Time") == clean.count("UTC Time")); // nothing is left out
        QVERIFY(run(faultsFor(8)) != wire);
    } else {
        int cut = 0;
        for (const QString &line : received)
            cut += !capture.contains(line);
        QVERIFY2(cut >= 10, qPrintable(QString::number(cut)));
        QVERIFY(received.size() < linesOf(clean).size()); // a cut line runs into the next
        QVERIFY(run(faultsFor(8)) != wire);
    }
}

void TestCorvaineReplay::aPortClosedFromTheFarEndAndReopenedGoesOnWithTheNextBurst_data() {
    QTest::addColumn<bool>("noticedBetweenTicks");
    QTest::newRow("the port notices the far end go") << true;
    QTest::newRow("the next write fails") << false;
}

void TestCorvaineReplay::aPortClosedFromTheFarEndAndReopenedGoesOnWithTheNextBurst() {
    QFETCH(bool, noticedBetweenTicks);
    // The port is a link that a restarted cable points at its new device, as socat's does.
    const QString link = FFolder->filePath(QStringLiteral("ttyA"));
    QVERIFY(QFile::link(FPty->slavePath(), link));
    const QStringList capture = seconds(20);
    TCorvaineOptions options;
    options.port = link;
    options.tickMs = 3600 * 1000;
    options.retryFirstMs = 20;
    options.retryMaxMs = 200;
    auto form = makeForm(options, capture);
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    form->TimerSecondsTimer();
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf(capture.mid(0, 5)));

    FPty->closeMaster(); // the cable goes
    if (noticedBetweenTicks)
        QTRY_VERIFY(form->portLost());
    else
        form->TimerSecondsTimer();
    QVERIFY(form->portLost());
    QVERIFY(form->sending());
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Stop"));
    QVERIFY(!form->core().port().Connected());
    QVERIFY2(form->LabelSent->text().startsWith(QLatin1String("Port lost: ")) &&
                 form->LabelSent->text().endsWith(QStringLiteral(" \u2014 retrying")),
             qPrintable(form->LabelSent->text()));
    form->TimerSecondsTimer(); // ticks while the port is away send nothing and lose nothing
    form->TimerSecondsTimer();

    TPtyPair back; // the cable is back, on another device under the same name
    QVERIFY(back.isValid());
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(back.slavePath(), link));
    QTRY_VERIFY(form->core().port().Connected());
    QVERIFY(!form->portLost());
    form->TimerSecondsTimer();
    QCOMPARE(back.readAll(), crlf(capture.mid(5, 4))); // the next unsent burst
    QCOMPARE(form->LabelSent->text(), capture.at(8));
    QVERIFY(FMessages.isEmpty());
}

void TestCorvaineReplay::aPortThatStaysAwayShowsWhyWhileItIsRetried() {
    // The port is named by a link that goes with the device. A freed pseudo-terminal's own
    // name soon belongs to another program's new one, which a retry would then open.
    const QString link = FFolder->filePath(QStringLiteral("ttyA"));
    auto form = sendOnALink(link);
    QVERIFY(form);
    int failedRetries = 0;
    connect(&form->core(), &Corvaine::TReplayCore::OnRetryFailed, this, [&] { ++failedRetries; });

    QVERIFY(QFile::remove(link));
    FPty.reset(); // gone for good: the device and its name no longer exist
    QTRY_VERIFY(form->portLost());
    // The growing interval is the link session's (its own suite); the window says why.
    QTRY_VERIFY(failedRetries >= 3);
    QVERIFY2(form->LabelSent->text().contains(QLatin1String("Unable to open com port on")),
             qPrintable(form->LabelSent->text()));
    QVERIFY(FMessages.isEmpty()); // no error box for a retry
}

void TestCorvaineReplay::aSendWhoseOpenFailedSaysNotSendingAndStartsOnceThePortIsThere() {
    const QString link = FFolder->filePath(QStringLiteral("ttyLater"));
    TCorvaineOptions options;
    options.port = link;
    options.tickMs = 3600 * 1000;
    options.retryFirstMs = 10;
    options.retryMaxMs = 80;
    auto form = makeForm(options, seconds(5));
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    // A person pressed Send: the error box, and then the window says why it does not send.
    QCOMPARE(FMessages.size(), 1);
    const QString reason =
        QStringLiteral("Unable to open com port on %1. No such file or directory").arg(link);
    QCOMPARE(form->LabelSent->text(), QStringLiteral("Not sending: %1 \u2014 retrying").arg(reason));
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Send"));
    QTRY_VERIFY(form->core().retrying());
    QCOMPARE(form->LabelSent->text(), QStringLiteral("Not sending: %1 \u2014 retrying").arg(reason));
    // The device comes: sending starts without another press, and the caption follows.
    QVERIFY(QFile::link(FPty->slavePath(), link));
    QTRY_COMPARE(form->ButtonSend->text(), QStringLiteral("Stop"));
    QVERIFY(form->LabelSent->text().startsWith(QStringLiteral("Port %1 open again").arg(link)));
    form->TimerSecondsTimer();
    // The first tick ends at the first time line, which is the capture's first line.
    QCOMPARE(FPty->readAll(), crlf(seconds(5).mid(0, 1)));
    QCOMPARE(FMessages.size(), 1);
    // Stop ends it as ever.
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    QVERIFY(!form->sending());
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Send"));
}

void TestCorvaineReplay::aLongRetryMessageStaysInsideTheWindowAndIsWholeInItsTooltip_data() {
    QTest::addColumn<QSize>("client"); // an empty size: the smallest the window allows
    QTest::newRow("designed size") << QSize(527, 336);
    QTest::newRow("wider") << QSize(827, 436);
    QTest::newRow("smallest") << QSize();
}

void TestCorvaineReplay::aLongRetryMessageStaysInsideTheWindowAndIsWholeInItsTooltip() {
    QFETCH(QSize, client);
    // A port under a long name, as a by-id path has: the retry message names it and the
    // system's reason, longer than the window is wide.
    const QString link = FFolder->filePath(
        QStringLiteral("usb-Velkor_TX90M_serial_converter_%1-if00-port0").arg(QString(40, QLatin1Char('7'))));
    auto form = sendOnALink(link);
    QVERIFY(form);
    form->resize(client.isEmpty() ? form->minimumSize() : client);
    QVERIFY(QFile::remove(link));
    FPty.reset();
    int failedRetries = 0;
    connect(&form->core(), &Corvaine::TReplayCore::OnRetryFailed, this, [&] { ++failedRetries; });
    QTRY_VERIFY(failedRetries >= 1);
    const QString message = form->LabelSent->text();
    QVERIFY2(message.contains(link) && message.endsWith(QStringLiteral(" \u2014 retrying")),
             qPrintable(message));

    // Both labels with the port's name end inside the window's margin, drawn elided there.
    for (Corvaine::TElidedLabel *label : {form->LabelSent, form->LabelStatus}) {
        QVERIFY2(label->geometry().right() < form->width() - 8, qPrintable(label->objectName()));
        QVERIFY(label->isElided());
        QVERIFY(label->fontMetrics().horizontalAdvance(label->shownText()) <= label->contentsRect().width());
    }
    // Elided in the middle: what happens next stays in sight; the tooltip has it all.
    QVERIFY(form->LabelSent->shownText().endsWith(QStringLiteral(" \u2014 retrying")));
    QVERIFY2(form->LabelStatus->shownText().endsWith(QLatin1String("line 2 of 20")),
             qPrintable(form->LabelStatus->shownText()));
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), form->LabelSent->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(form->LabelSent, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), message);
    QToolTip::hideText();
}

void TestCorvaineReplay::stopWhileThePortIsLostEndsTheRetriesAndSendStartsAgainAtTheFirstLine() {
    const QString link = FFolder->filePath(QStringLiteral("ttyA"));
    QVERIFY(QFile::link(FPty->slavePath(), link));
    const QStringList capture = seconds(5);
    TCorvaineOptions options;
    options.port = link;
    options.tickMs = 3600 * 1000;
    options.retryFirstMs = 20;
    auto form = makeForm(options, capture);
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    form->TimerSecondsTimer();
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf(capture.mid(0, 5)));
    FPty->closeMaster();
    QTRY_VERIFY(form->portLost());
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton); // Stop
    QVERIFY(!form->sending());
    QVERIFY(!form->portLost());
    QVERIFY(!form->core().retrying());
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Send"));
    QCOMPARE(form->LabelSent->text(), capture.at(4)); // the last line sent, not a stale "Port lost"

    TPtyPair back;
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(back.slavePath(), link));
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    QVERIFY(form->core().port().Connected());
    form->TimerSecondsTimer();
    QCOMPARE(back.readAll(), crlf(capture.mid(0, 1))); // every start of sending begins at the first line
}

void TestCorvaineReplay::comSetupWhileThePortIsLostHoldsTheRetriesUntilTheDialogCloses() {
    const QString link = FFolder->filePath(QStringLiteral("ttyA"));
    QVERIFY(QFile::link(FPty->slavePath(), link));
    const QStringList capture = seconds(5);
    TCorvaineOptions options;
    options.port = link;
    options.tickMs = 3600 * 1000;
    options.retryFirstMs = 20;
    options.retryMaxMs = 40;
    auto form = makeForm(options, capture);
    QTest::mouseClick(form->ButtonSend, Qt::LeftButton);
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf(capture.mid(0, 1)));
    FPty->closeMaster();
    QTRY_VERIFY(form->portLost());
    TPtyPair back;
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(back.slavePath(), link));
    bool openedInDialog = false;
    whenModalShows<TComSetupDialog>([&](TComSetupDialog *dialog) {
        QTest::qWait(200); // several retries fall due meanwhile
        openedInDialog = form->core().port().Connected();
        dialog->reject();
    });
    QTest::mouseClick(form->ButtonComSetup, Qt::LeftButton);
    QVERIFY(!openedInDialog);
    QTRY_VERIFY(form->core().port().Connected());
    QCOMPARE(form->core().port().BaudRate(), TBaudRate::br4800); // Setup's settings, as the dialog left them
    form->TimerSecondsTimer();
    QCOMPARE(back.readAll(), crlf(capture.mid(1, 4)));
    QVERIFY(FMessages.isEmpty());
}

QTEST_MAIN(TestCorvaineReplay)
#include "tst_CorvaineReplay.moc"
