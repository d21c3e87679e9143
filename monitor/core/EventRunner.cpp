#include "EventRunner.h"

#include "DayCount.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Cardwyn {

TEventRunner::TEventRunner(const QString &program, int limitMs, QObject *parent)
    : QObject(parent), FProgram(program), FLimit(new QTimer(this)) {
    FLimit->setSingleShot(true);
    FLimit->setInterval(limitMs);
    connect(FLimit, &QTimer::timeout, this, [this] {
        if (!busy())
            return;
        FLimitHit = true;
        // The whole group: a script's own children (a sleep, a hung mail) go with it.
        // finished() follows and moves the queue on.
#ifdef Q_OS_UNIX
        if (FProcess->processId() > 0)
            ::kill(-pid_t(FProcess->processId()), SIGKILL);
#endif
        FProcess->kill();
    });
}

TEventRunner::~TEventRunner() {
    // A run still going is ended with the program; nobody would see its outcome.
    if (FProcess) {
        FProcess->disconnect(this);
#ifdef Q_OS_UNIX
        if (FProcess->processId() > 0)
            ::kill(-pid_t(FProcess->processId()), SIGKILL);
#endif
        FProcess->kill();
        FProcess->waitForFinished(1000);
    }
}

bool TEventRunner::drain(int limitMs) {
    const QDeadlineTimer deadline(limitMs);
    while ((busy() || !FQueue.isEmpty()) && !deadline.hasExpired()) {
        if (FProcess)
            // Its end moves the queue on from within the wait.
            FProcess->waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())));
        else
            startNext();
    }
    return !busy() && FQueue.isEmpty();
}

bool TEventRunner::busy() const {
    return FProcess != nullptr;
}

void TEventRunner::run(const TStatusEvent &event, const QString &port) {
    if (FQueue.size() >= MaxQueued) {
        ++FDropped;
        Q_EMIT OnFailure(
            QStringLiteral("--on-event: event %1 dropped, %2 events wait already (%3 dropped so far)")
                .arg(event.name)
                .arg(FQueue.size())
                .arg(FDropped));
        return;
    }
    FQueue.enqueue(TRun{event, port});
    if (!busy())
        startNext();
}

void TEventRunner::startNext() {
    if (busy() || FQueue.isEmpty())
        return;
    const TRun next = FQueue.dequeue();
    FCurrentEvent = next.event.name;
    FLimitHit = false;
    ++FRuns;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CARDWYN_EVENT"), next.event.name);
    env.insert(QStringLiteral("CARDWYN_TIME"), DayCount::isoText(next.event.time));
    env.insert(QStringLiteral("CARDWYN_PORT"), next.port);
    env.insert(QStringLiteral("CARDWYN_DETAIL"), next.event.detail);
    FProcess = new QProcess(this);
    FProcess->setProcessEnvironment(env);
    // Its output goes where ours goes (the journal under the service); it reads nothing.
    FProcess->setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    FProcess->setChildProcessModifier([] {
        // A group of its own, so that the time limit ends what it started too.
        ::setpgid(0, 0);
        // Of our descriptors it gets standard input, output and error only, whatever a
        // library opened without close-on-exec.
#ifdef CLOSE_RANGE_CLOEXEC
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
            return;
#endif
        const long open = ::sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (open > 0 && open < 65536 ? open : 65536); ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    });
#endif
    connect(FProcess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (FLimitHit)
            finishRun(QStringLiteral("ended after %1 s").arg(FLimit->interval() / 1000));
        else if (status == QProcess::CrashExit)
            finishRun(QStringLiteral("ended by a signal"));
        else if (code != 0)
            finishRun(QStringLiteral("failed with exit status %1").arg(code));
        else
            finishRun(QString());
    });
    connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finishRun(QStringLiteral("cannot start: %1").arg(FProcess->errorString()));
    });
    FLimit->start();
    // The program itself, no shell, no arguments.
    FProcess->start(FProgram, QStringList());
}

void TEventRunner::finishRun(const QString &failure) {
    if (!FProcess)
        return;
    FLimit->stop();
    if (FLimitHit)
        ++FEnded;
    if (!failure.isEmpty()) {
        ++FFailures;
        FLastFailure = QStringLiteral("%1 (event %2): %3").arg(FProgram, FCurrentEvent, failure);
        Q_EMIT OnFailure(QStringLiteral("--on-event ") + FLastFailure);
    }
    FProcess->disconnect(this);
    FProcess->deleteLater();
    FProcess = nullptr;
    Q_EMIT OnFinished();
    // Later, not from inside the finished process's own signal.
    QTimer::singleShot(0, this, &TEventRunner::startNext);
}

QJsonObject TEventRunner::facts() const {
    return QJsonObject{
        {QLatin1String("program"), FProgram},           {QLatin1String("runs"), double(FRuns)},
        {QLatin1String("failures"), double(FFailures)}, {QLatin1String("ended"), double(FEnded)},
        {QLatin1String("dropped"), double(FDropped)},   {QLatin1String("queued"), double(FQueue.size())},
        {QLatin1String("lastFailure"), FLastFailure}};
}

} // namespace Cardwyn
