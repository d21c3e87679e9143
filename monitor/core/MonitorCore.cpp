// The core's creation and its line handler: day log, LEDs, watchdog, decoding, minute
// mark, day check, and the fix-state icon and receive LED timers.
#include "MonitorCore.h"

#include "EventReport.h"

#include "ComDataPacket.h"
#include "ComPort.h"
#include "DayCount.h"
#include "Errors.h"
#include "LineServer.h"
#include "RegistryVariables.h"
#include "TextFile.h"
#include "Timer.h"

namespace Cardwyn {

const QString TMonitorCore::ComPortRegistryPath =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostwyn\\Cardwyn");

#ifdef Q_OS_WIN
const QString TMonitorCore::DesignedPort = QStringLiteral("COM4");
#else
const QString TMonitorCore::DesignedPort = QStringLiteral("/dev/ttyUSB0");
#endif

namespace {
TLinkDesign design(const TComPort::TDriverFactory &drivers) {
    TLinkDesign d;
    d.drivers = drivers;
    d.registryPath = TMonitorCore::ComPortRegistryPath;
    d.port = TMonitorCore::DesignedPort;
    d.baudRate = TBaudRate::br4800;
    d.dataBits = TDataBits::db8;
    d.stopBits = TStopBits::sb1;
    d.parity = TParity::None;
    d.flowControl = TFlowControl::None;
    d.dtr = true;
    return d;
}
} // namespace

TMonitorCore::TMonitorCore(TMonitorOptions options, QObject *parent)
    : QObject(parent), FOptions(std::move(options)), FDayLog(FOptions.logFolder),
      FSilence(FOptions.timings.watchdog, qMax(FOptions.timings.silentMax, FOptions.timings.watchdog)) {
    FSession = new TLinkSession(design(FOptions.drivers), FOptions.timings.retryFirst,
                                qMax(FOptions.timings.retryMax, FOptions.timings.retryFirst), this);
    FPacket = new TComDataPacket(nullptr, this);
    // The packetiser first: the line handler runs before the bytes' own watchdog rule.
    connect(FSession, &TLinkSession::OnBytes, FPacket, &TComDataPacket::feed);
    // The bytes after a reopen are no continuation of those before the close.
    connect(FSession, &TLinkSession::OnClosed, FPacket, &TComDataPacket::endUnfinished);
    connect(FPacket, &TComDataPacket::OnPacketBytes, this, [this](const QByteArray &raw) {
        ComDataPacketPacket(raw);
        Q_EMIT OnLineBytes(raw);
    });
    connect(FPacket, &TComDataPacket::OnPacketCut, this,
            [this](qint64 dropped) { Q_EMIT OnLineCut(dropped, FPacket->packetsCut()); });
    connect(FSession, &TLinkSession::OnOpened, this,
            [this](const QString &port) { Q_EMIT OnPortOpened(port); });
    // The watchdog counts bytes: a slow link whose line is still coming in is not silent.
    connect(FSession, &TLinkSession::OnBytes, this, [this] {
        TimerWatchdog->setEnabled(false);
        TimerWatchdog->setEnabled(true);
        // Bytes, but no line since the port opened, for the watchdog's time: a wrong baud rate
        // or the wrong device. The bytes keep the port from a restart, yet it is said.
        if (FLink.state == TLinkState::Awaiting &&
            (UtcNow() - FLink.since) * DayCount::SecondsPerDay * 1000.0 >= FSilence.current())
            setLink(TLinkState::NothingReceived, FLink.since);
    });
    connect(FSession, &TLinkSession::OnLost, this, &TMonitorCore::portClosedByItself);
    // The session times the retries and the restart's reopen; the core counts and says them.
    connect(FSession, &TLinkSession::OnRetrying, this, &TMonitorCore::countRetry);
    connect(FSession, &TLinkSession::OnReopened, this, &TMonitorCore::afterOpen);
    connect(FSession, &TLinkSession::OnRetryFailed, this,
            [this](const TOpenFailure &failure) { showRetrying(failure.reason); });
    createTimers();

    FPacket->setStopString(QStringLiteral("\r\n"));
    // The check box writes its value only at a normal close; stored port settings show a
    // run that ended otherwise (power cut, kill). Either way the settings are the user's
    // own and must not be replaced by the design.
    if (FOptions.port)
        FSession->setRunOnlyPort(*FOptions.port);
    FStoreFailure =
        FSession->loadOrStore(RegistryValueExists(QStringLiteral("LogToDisk")) || FSession->settingsStored());
    // The day log is set up even after a failed store, so no line meets a half-made core.
    FDayLog.OnStatusChange = [this] {
        Q_EMIT OnLogStatus(FDayLog.failure());
        updateIcon();
    };
    FDayLog.OnMovedAside = [this](const QString &message) { Q_EMIT OnDayLogMovedAside(message); };
    FDayLog.OnSealed = [this](const TSealHead &head) { Q_EMIT OnDaySealed(head); };
    FDayLog.OnSealWarning = [this](const QString &message) { Q_EMIT OnSealWarning(message); };
    // One monitor per folder: a second one finds it taken and writes nothing there.
    FDayLog.lockFolder();
    FDayLog.open();
    FRetryCount = 0;
    FShownFixState = 3;
    FSilence.reset();
    FLink.port = FSession->portName();
}

TMonitorCore::~TMonitorCore() {
    // No signal may reach a half-destroyed owner.
    disconnect(FSession, nullptr, this, nullptr);
    disconnect(FPacket, nullptr, this, nullptr);
}

const TComPort &TMonitorCore::port() const {
    return FSession->port();
}

const TComDataPacket &TMonitorCore::packets() const {
    return *FPacket;
}

void TMonitorCore::feed(const QByteArray &bytes) {
    FPacket->feed(bytes);
}

void TMonitorCore::shareLines(TLineServer &server) {
    connect(this, &TMonitorCore::OnLineBytes, &server,
            [&server](const QByteArray &line) { server.send(line); });
}

void TMonitorCore::createTimers() {
    const TMonitorTimings &t = FOptions.timings;
    TimerFixMode = new TTimer(t.fixMode, this);
    TimerRX = new TTimer(t.rx, this);
    TimerWatchdog = new TTimer(t.watchdog, this);
    TimerSave = new TTimer(t.save, this);
    connect(TimerFixMode, &TTimer::OnTimer, this, &TMonitorCore::TimerFixModeTimer);
    connect(TimerRX, &TTimer::OnTimer, this, &TMonitorCore::TimerRXTimer);
    connect(TimerWatchdog, &TTimer::OnTimer, this, &TMonitorCore::TimerWatchdogTimer);
    connect(TimerSave, &TTimer::OnTimer, this, &TMonitorCore::TimerSaveTimer);
    TimerFixMode->setEnabled(true);
}

void TMonitorCore::receiveText(const QString &line) {
    ComDataPacketPacket(TextFile::toAnsi(line));
}

void TMonitorCore::ComDataPacketPacket(const QByteArray &raw) {
    using ReceiverLines::LineKind;
    // The day check comes before the line is stored: a line received after UTC midnight
    // belongs to the new day's log (the old day's lines are written to the old one first).
    const int day = FDayLog.logDay();
    FDayLog.checkDay(FLogging);
    if (FDayLog.logDay() != day)
        Q_EMIT OnDayChange(FDayLog.logFileName());
    // The day log keeps the bytes as received: no decoding can alter them.
    FDayLog.append(QByteArrayView(raw));
    const QString line = TextFile::fromAnsi(raw);

    // Every line switches both LEDs, whatever they show (a lamp switched by hand included).
    FReceiveLed = true;
    Q_EMIT OnReceiveLed(true);
    FWatchdogLed = false;
    Q_EMIT OnWatchdogLed(false);
    FLastLineAt = UtcNow();
    FLinesSeen = true;
    if (FLink.state != TLinkState::Receiving)
        leaveQuiet();
    // Disable, then enable: the watchdog fires its interval after the last line.
    TimerWatchdog->setEnabled(false);
    TimerWatchdog->setEnabled(true);

    const LineKind kind = ReceiverLines::monitorLineKind(line);
    if (kind != LineKind::None)
        Q_EMIT OnLine(kind, line);
    switch (kind) {
    case LineKind::SatPrn:
        FSatellites.refillPrn(line);
        break;
    case LineKind::SatLevel:
        FSatellites.refillLevels(line);
        Q_EMIT OnSatelliteView(FSatellites.view());
        break;
    case LineKind::FixMode:
        FFixState = decodeFixState(line, FFixState);
        TimerFixMode->setEnabled(true);
        break;
    default:
        break;
    }

    FDayLog.minuteMark(QByteArrayView(raw), FLogging);
    armSave();
    TimerRX->setEnabled(true);
}

void TMonitorCore::leaveQuiet() {
    // The first line (after silence, a lost port, or since the port opened): back to the
    // normal display, and the next silence is judged by the watchdog's own interval again.
    FSilence.reset();
    TimerWatchdog->setInterval(FSilence.current());
    setLink(TLinkState::Receiving, FLastLineAt);
}

QString TMonitorCore::quietStatus() const {
    return linkStatusText(FLink, UtcNow());
}

QString TMonitorCore::iconName() const {
    if (linkStale(FLink))
        return QStringLiteral("GREYLED");
    QString name = fixStateIconName(FShownFixState);
    if (FLink.state == TLinkState::Receiving && notWriting())
        name += QLatin1String(NotWritingIconSuffix);
    return name;
}

void TMonitorCore::updateIcon() {
    // The first icon comes from the fix-state timer, as designed; nothing before it.
    if (!FIconStarted)
        return;
    const QString name = iconName();
    if (name == FIconShown)
        return;
    FIconShown = name;
    Q_EMIT OnIcon(name);
}

void TMonitorCore::setLogging(bool on) {
    if (FLogging == on)
        return;
    FLogging = on;
    Q_EMIT OnLoggingChange(on);
    updateIcon();
}

TLoggingFacts TMonitorCore::loggingFacts() const {
    TLoggingFacts facts;
    facts.port = FSession->portName();
    facts.logging = FLogging;
    facts.logPath = FDayLog.logFilePath();
    facts.lastWrite = FDayLog.lastWrite();
    facts.linesToday = FDayLog.lines().count();
    facts.unsaved = FDayLog.unsavedLines();
    facts.failure = FDayLog.failure();
    facts.movedAside = FDayLog.movedAside();
    facts.folderNote = FOptions.logFolderNote;
    facts.lockedBy = FDayLog.lockedBy();
    facts.linesCut = FPacket->packetsCut();
    facts.dayLog = FDayLog.stats();
    facts.sealed = FDayLog.lastSealed();
    return facts;
}

void TMonitorCore::setLink(TLinkState state, double since, const QString &reason) {
    TLinkStatus next;
    next.state = state;
    next.since = since;
    next.port = FSession->portName();
    next.retry = FRetryCount;
    next.reason = reason;
    next.oldData = FLinesSeen;
    if (next == FLink)
        return;
    FLink = next;
    emitLink();
}

void TMonitorCore::emitLink() {
    Q_EMIT OnLinkStatus(FLink);
    updateIcon();
}

void TMonitorCore::TimerFixModeTimer() {
    TimerFixMode->setEnabled(false);
    FIconStarted = true;
    if (FFixState == FShownFixState)
        return;
    FShownFixState = FFixState;
    updateIcon();
}

void TMonitorCore::TimerRXTimer() {
    TimerRX->setEnabled(false);
    FReceiveLed = false;
    Q_EMIT OnReceiveLed(false);
}

void TMonitorCore::armSave() {
    // Started by the first line not on disk and not restarted by later ones: no line waits
    // longer than the timer's interval.
    if (FLogging && FDayLog.unsavedLines() > 0)
        TimerSave->setEnabled(true);
    else
        TimerSave->setEnabled(false);
}

void TMonitorCore::saveUnwritten() {
    FDayLog.writePending(FLogging);
    armSave();
}

void TMonitorCore::TimerSaveTimer() {
    TimerSave->setEnabled(false);
    saveUnwritten();
}

void TMonitorCore::closeDayLog() {
    TimerSave->setEnabled(false);
    FDayLog.close(FLogging);
}

TRunEnd TMonitorCore::endRun() {
    closePort();
    TRunEnd end;
    if (const QString &lockedBy = FDayLog.lockedBy(); !lockedBy.isEmpty()) {
        end.result = TRunEnd::TResult::NotLogging;
        end.reason = lockedBy;
        end.unsaved = FDayLog.unsavedLines();
        return end;
    }
    try {
        closeDayLog();
    } catch (const EError &e) {
        end.result = TRunEnd::TResult::WriteFailed;
        end.reason = e.message();
        end.unsaved = FDayLog.unsavedLines();
    }
    return end;
}

QString TMonitorCore::rescueUnsaved(std::FILE *to) {
    try {
        return FDayLog.writeRescue();
    } catch (const EError &e) {
        EventReport::say(
            to, EventReport::TPriority::Error,
            QStringLiteral("the unsaved lines could not be rescued: %1; they follow here").arg(e.message()));
    }
    // Each unsaved line, one to a report line, so a journal keeps what no file could.
    const QByteArray bytes = FDayLog.unsavedBytes();
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf("\r\n", start);
        if (end < 0)
            end = bytes.size();
        // As received, with what is no printable character made visible.
        EventReport::say(to, EventReport::TPriority::Warning,
                         QStringLiteral("unsaved line: ") +
                             EventReport::visible(QByteArrayView(bytes).sliced(start, end - start)));
        start = end + 2;
    }
    return QString();
}

} // namespace Cardwyn
