#include "ReplayCore.h"

#include "ComPort.h"
#include "Errors.h"
#include "LinkSession.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <memory>

namespace Corvaine {

namespace {

#ifdef Q_OS_WIN
const char *const DesignedPort = "COM1";
#else
const char *const DesignedPort = "/dev/ttyS0";
#endif

TLinkDesign design(TComPort::TDriverFactory drivers) {
    TLinkDesign d;
    d.drivers = std::move(drivers);
    d.registryPath = QString::fromLatin1(SettingsPath);
    d.port = QString::fromLatin1(DesignedPort);
    d.baudRate = TBaudRate::br9600;
    d.dataBits = TDataBits::db8;
    d.stopBits = TStopBits::sb1;
    d.parity = TParity::None;
    d.flowControl = TFlowControl::None;
    d.dtr = false;
    return d;
}

} // namespace

TReplayCore::TReplayCore(const TCorvaineOptions &options, QObject *parent, TComPort::TDriverFactory drivers)
    : QObject(parent), FOptions(options) {
    FLink = new TLinkSession(design(std::move(drivers)), options.retryFirstMs, options.retryMaxMs, this);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    FNowNs = [clock] { return clock->nsecsElapsed(); };
    FTimerTick = new QTimer(this);
    FTimerTick->setSingleShot(true);
    FTimerTick->setTimerType(Qt::PreciseTimer);
    connect(FTimerTick, &QTimer::timeout, this, &TReplayCore::TimerTickTimer);

    FReplay.setOptions(options.replay);
    FReplay.setFaults(options.faults);
    FReplay.load(options.replayFile);
    // Always loaded: a first run creates the key and finds no port until Com Setup's OK.
    FLink->load();
    if (options.port)
        FLink->setRunOnlyPort(*options.port);

    connect(FLink, &TLinkSession::OnLost, this, [this](const QString &reason) {
        if (FSending && !FPortLost && !FLink->inSetup())
            losePort(reason);
    });
    connect(FLink, &TLinkSession::OnRetryFailed, this, [this](const TOpenFailure &failure, int nextWaitMs) {
        Q_EMIT OnRetryFailed(failure.detail, nextWaitMs);
    });
    connect(FLink, &TLinkSession::OnReopened, this, [this](const QString &port) {
        if (!FSending)
            return;
        FPortLost = false;
        FOpenedSinceSend = true;
        // Paused while the port was away: the schedule starts afresh, nothing is made up.
        restartSchedule();
        Q_EMIT OnPortBack(port);
    });
}

TReplayCore::~TReplayCore() {
    FTimerTick->stop();
    disconnect(FLink, nullptr, this, nullptr);
    FLink->close();
}

const TComPort &TReplayCore::port() const {
    return FLink->port();
}

QString TReplayCore::portName() const {
    return FLink->portName();
}

bool TReplayCore::retrying() const {
    return FLink->retrying();
}

double TReplayCore::periodNs() const {
    return FOptions.tickMs * 1e6 / qMax(FReplay.options().speed, 0.01);
}

void TReplayCore::setClock(std::function<qint64()> nowNs) {
    FNowNs = std::move(nowNs);
}

QString TReplayCore::statusText() const {
    const QLocale c = QLocale::c();
    const QString port =
        portName().isEmpty() ? QStringLiteral("no port") : QStringLiteral("Port ") + portName();
    const qsizetype lines = FReplay.capture().size();
    QString position = lines == 0
                           ? QStringLiteral("no lines to send")
                           : QStringLiteral("line %1 of %2")
                                 .arg(c.toString(qint64(FReplay.lineIndex()) + 1), c.toString(qint64(lines)));
    // Bursts that could not go out in time (a machine or a port slower than the speed) are
    // given up, not sent late: said, so a rate below the speed is not taken for the speed.
    const QString late =
        FSchedule.givenUp() > 0
            ? QStringLiteral(" \u00b7 %1 late ones given up").arg(c.toString(FSchedule.givenUp()))
            : QString();
    return QStringLiteral("%1 \u00b7 %2 bursts sent%3 \u00b7 %4")
        .arg(port, c.toString(FBursts), late, position);
}

QString TReplayCore::portLostText(const QString &reason) {
    return QStringLiteral("Port lost: %1 \u2014 retrying").arg(reason);
}

QString TReplayCore::notSendingText(const QString &reason) {
    return QStringLiteral("Not sending: %1 \u2014 retrying").arg(reason);
}

QString TReplayCore::troubleText(const QString &reason) const {
    return FOpenedSinceSend ? portLostText(reason) : notSendingText(reason);
}

QString TReplayCore::portBackText(const QString &port) {
    return QStringLiteral("Port %1 open again: sending goes on with the next burst").arg(port);
}

QString TReplayCore::longLinesText() const {
    const qsizetype cut = FReplay.capture().longLines();
    if (cut == 0)
        return QString();
    return QStringLiteral("Lines longer than %1 KB go out cut: %2")
        .arg(TCapture::MaxLineLength / 1024)
        .arg(cut);
}

QStringList TReplayCore::replayNotes() const {
    QStringList notes;
    const auto &startAt = FReplay.options().startAt;
    if (startAt && FReplay.startAtMissed())
        notes << QStringLiteral("No burst at or after %1: sending starts at the first line")
                     .arg(timeOfDayText(*startAt));
    if (const QString cut = longLinesText(); !cut.isEmpty())
        notes << cut;
    if (const QString faults = FReplay.faults().describe(); !faults.isEmpty())
        notes << QStringLiteral("Faults: %1").arg(faults);
    return notes;
}

QString TReplayCore::captureChangedText(const TBurst &burst) const {
    const QString path = FReplay.capture().path();
    if (burst.captureGone)
        return QStringLiteral("The capture %1 changed on disk and has no lines now: sending waits for them")
            .arg(path);
    return QStringLiteral("The capture %1 changed on disk: read again, %2 lines; sending goes on at line %3")
        .arg(path)
        .arg(FReplay.capture().size())
        .arg(burst.resumedAt + 1);
}

void TReplayCore::beginSending() {
    FSending = true;
    FPortLost = false;
    FOpenedSinceSend = false;
    FCaptureWaiting = false;
    FBursts = 0;
    FSchedule.clearGivenUp();
    FReplay.restart();
}

void TReplayCore::ButtonSendClick() {
    if (FSending) {
        stop();
        return;
    }
    beginSending();
    // A failed open leaves sending wanted with the port closed: the next press returns to
    // idle without a message.
    if (portName().trimmed().isEmpty())
        throw EError(QStringLiteral("No port chosen: use Com Setup"));
    if (const auto failure = FLink->open()) {
        // Retried as at the program's own start, so the replay begins once the port is there.
        FPortLost = true;
        FLink->retryLater();
        Q_EMIT OnPortLost(failure->detail);
        throw EError(failure->message);
    }
    FOpenedSinceSend = true;
    restartSchedule();
}

void TReplayCore::start() {
    if (FSending)
        return;
    beginSending();
    if (portName().trimmed().isEmpty()) {
        Q_EMIT OnPortLost(QStringLiteral("No port chosen: use Com Setup"));
        return;
    }
    if (const auto failure = FLink->open()) {
        // Nobody pressed anything: a port that is not there yet is waited for.
        FPortLost = true;
        FLink->retryLater();
        Q_EMIT OnPortLost(failure->detail);
        return;
    }
    FOpenedSinceSend = true;
    restartSchedule();
}

void TReplayCore::stop() {
    FSending = false;
    FPortLost = false;
    FTimerTick->stop();
    FLink->close();
}

void TReplayCore::stopBy(const QString &reason) {
    stop();
    Q_EMIT OnStopped(reason);
}

void TReplayCore::setup(const std::function<bool(TComPort &)> &dialog) {
    FLink->setup(dialog);
}

void TReplayCore::restartSchedule() {
    // The first burst one tick after the start, as the designed one-second timer has it.
    FSchedule.start(FNowNs() + qint64(periodNs()), periodNs());
    scheduleTick();
}

void TReplayCore::scheduleTick() {
    if (!FSending || FPortLost)
        return;
    const qint64 waitNs = FSchedule.waitNs(FNowNs());
    FTimerTick->start(int((waitNs + 999999) / 1000000));
}

void TReplayCore::TimerTickTimer() {
    if (!FSending || FPortLost)
        return;
    // At most one burst a tick; a tick that came late is made up by the next, at once.
    if (FSchedule.take(FNowNs()))
        TimerSecondsTimer();
    scheduleTick();
}

void TReplayCore::TimerSecondsTimer() {
    if (!FSending) {
        FReplay.restart();
        return;
    }
    // While a lost port is being reopened the next burst waits for it.
    if (FPortLost)
        return;
    const bool wasOpen = FLink->isOpen();
    const TBurst burst = FReplay.sendBurst([this](const QByteArray &bytes) { FLink->write(bytes); });
    if (burst.outcome == TBurst::Sent)
        ++FBursts;
    // A capture without lines (emptied, removed, or caught between the truncation and the
    // writing of a rewrite) is waited for, and said once.
    if (burst.captureChanged && !(burst.captureGone && FCaptureWaiting)) {
        Q_EMIT OnCaptureChanged(captureChangedText(burst));
        Q_EMIT OnReplayChange();
    }
    FCaptureWaiting = burst.captureGone || (FCaptureWaiting && burst.outcome == TBurst::Nothing);
    Q_EMIT OnBurst(burst);
    // A port closed on purpose (Com Setup, a failed start) fails its ticks silently; one
    // that fails while open has gone away.
    if (burst.outcome == TBurst::Failed && wasOpen && FSending && !FPortLost)
        losePort(burst.errorDetail);
    if (burst.ended)
        stopBy(QStringLiteral("The capture's last line is sent: sending stopped"));
}

void TReplayCore::losePort(const QString &reason) {
    FPortLost = true;
    FTimerTick->stop();
    FLink->close();
    FLink->retryLater();
    Q_EMIT OnPortLost(reason);
}

void TReplayCore::setSpeed(double speed) {
    TReplayOptions options = FReplay.options();
    options.speed = speed;
    FReplay.setOptions(options);
    FSchedule.setPeriod(FNowNs(), periodNs());
    if (FTimerTick->isActive())
        scheduleTick();
}

void TReplayCore::setRestamp(bool on) {
    TReplayOptions options = FReplay.options();
    options.restamp = on;
    FReplay.setOptions(options);
}

void TReplayCore::setLoop(bool on) {
    TReplayOptions options = FReplay.options();
    options.loop = on;
    FReplay.setOptions(options);
}

bool TReplayCore::setStartAtText(const QString &text) {
    const auto time = parseTimeOfDay(text);
    if (!text.trimmed().isEmpty() && !time)
        return false;
    setStartAt(time);
    return true;
}

QString TReplayCore::startAtText() const {
    const auto &startAt = FReplay.options().startAt;
    return startAt ? timeOfDayText(*startAt) : QString();
}

void TReplayCore::setStartAt(std::optional<QTime> time) {
    TReplayOptions options = FReplay.options();
    options.startAt = time;
    FReplay.setOptions(options);
    Q_EMIT OnReplayChange();
}

} // namespace Corvaine
