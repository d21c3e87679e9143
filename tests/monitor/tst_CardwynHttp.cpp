// "Cardwyn --headless --http --on-event": the real executable fed over a pseudo-terminal,
// asked over HTTP as a browser, curl or Prometheus would ask it, and running a script for
// each event.
#include "ProgramOutput.h"
#include "ProgramRun.h"
#include "PtyPair.h"
#include "SystemTables.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Seconds of 200 ms for the program's watchdog (360 ms), retries (from 400 ms) and
// --silent-after, so the troubles come and go in a fraction of the time.
const QStringList TestTimings{QStringLiteral("--tick-ms"), QStringLiteral("200")};

// Holds what request() copies out of a QNetworkReply before that is released. When no HTTP answer
// came, for instance because nothing listens or the wait ran out, status stays 0, so a comparison
// with 200 fails. A header the server did not send is an empty array.
struct THttpReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray contentLength;
    QByteArray allow;
};

// A blocking loopback connection to `port` whose reads give up after `timeoutMs`; -1 when none.
int rawConnection(quint16 port, int timeoutMs = 3000) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the peer sends until it closes or `timeoutMs` pass; `closed` says which.
QByteArray readToClose(int fd, bool *closed, int timeoutMs = 3000) {
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    *closed = false;
    while (!deadline.hasExpired()) {
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            break;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            *closed = true;
            break;
        }
        got.append(buffer, n);
    }
    return got;
}

// The status code of the first answer in `bytes`, 0 without one.
int firstStatus(const QByteArray &bytes) {
    return bytes.startsWith("HTTP/1.1 ") ? bytes.mid(9, 3).toInt() : 0;
}

// Five lines, which the tests count on: 5 after one burst, 7 with two lines more, 100 after twenty
// bursts. The two Sat lists pair up by position, so channel 1 is PRN 12 at level 7, channel 2 is
// PRN 00 at 0 and channel 3 is PRN 05 at 3. Two satellites are expected as listed, since the 00
// entries do not count. Changing a line here changes the numbers expected in several tests.
const QByteArray Burst = "UTC Time  : 12:00:01 07.03.16\r\n"
                         "PDOP      :  3\r\n"
                         "Sat PRN   : 12,00,05,00,00,00\r\n"
                         "Sat level : 7,0,3,0,0,0\r\n"
                         "Fix, Mode : 3D , Fine\r\n";
} // namespace

class TestCardwynHttp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void metricsFollowTheLinesAndPassPromtool();
    void statusJsonFollowsFixLevelsSilenceAndThePortLostAndBack();
    void aBoxThatDoesNotLogSaysSoFirstAndInItsMetrics_data();
    void aBoxThatDoesNotLogSaysSoFirstAndInItsMetrics();
    void coverageCountsTheMinutesOfTodaysLogAndSaysSinceWhenItRuns();
    void onlyTheThreePathsAndGetOrHeadAreServed_data();
    void onlyTheThreePathsAndGetOrHeadAreServed();
    void manyConnectionsOpenedAndDroppedLeaveMemoryFlat();
    void aBadHttpAddressIsAUsageError();
    void prometheusScrapesTheLinesSent();
    void thePageShowsThePrnsAndTheStateInABrowser();
    void eachTroubleRunsTheProgramOnceAndItsEndOnce();
    void aHangingProgramKeepsNoLineWaiting();
    void anEventProgramCanWriteToNoDescriptorButItsOwnThree();
    void anUnreadStandardErrorNeverStopsTheLines();
    void eachAttackIsBoundedAndThePollerStillAnswered_data();
    void eachAttackIsBoundedAndThePollerStillAnswered();

private:
    // Starts a headless Cardwyn on `port` with --http on a free loopback port.
    bool start(const QString &port, const QStringList &more = {}, bool unprivileged = false);
    // The events the script noted so far, one "event|time|port|detail" a line.
    QStringList notedEvents() const;
    QString eventScript(const QByteArray &extra = QByteArray());
    bool waitForError(const QString &text, int timeoutMs = 5000);
    bool send(TPtyPair &pty, const QByteArray &bytes);
    THttpReply request(const QString &path, const QByteArray &method = "GET");
    QJsonObject status();
    qint64 residentKiB() const;
    // Ends the program as a service is ended: its exit status, or -1.
    int terminate();

    QTemporaryDir FTemp;
    QString FLogs;
    QString FMounted;
    QProcess FProcess;
    // Gathers the program's standard error. Reading it from the process removes it there, so
    // waitForError() is the one place that reads it and the others search this copy.
    QString FError;
    // 0 until start() has read the port from the program's own message. request() sends to
    // whatever port stands here.
    quint16 FHttpPort = 0;
    QNetworkAccessManager FNetwork;
};

void TestCardwynHttp::init() {
    QVERIFY(FTemp.isValid());
    ::chmod(QFile::encodeName(FTemp.path()).constData(), 0777);
    // A folder per function and row: rows must not share a day log.
    FLogs =
        FTemp.filePath(QLatin1String(QTest::currentTestFunction()) + QLatin1Char('-') +
                       QString::fromLatin1(QTest::currentDataTag())
                           .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_")));
    QVERIFY(QDir().mkpath(FLogs));
    ::chmod(QFile::encodeName(FLogs).constData(), 0777);
    FError.clear();
    FHttpPort = 0;
}

void TestCardwynHttp::cleanup() {
    if (FProcess.state() != QProcess::NotRunning) {
        // Ended as a service is, so it closes its port: a kill would leave the port's lock
        // file behind for the next test that gets the same pseudo-terminal number.
        ::kill(pid_t(FProcess.processId()), SIGTERM);
        if (!FProcess.waitForFinished(10000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    if (!FMounted.isEmpty())
        QProcess::execute(QStringLiteral("umount"), {FMounted});
    FMounted.clear();
}

int TestCardwynHttp::terminate() {
    const int status = TestPrograms::endWith(FProcess);
    FError += QString::fromLocal8Bit(FProcess.readAllStandardError());
    return status;
}

bool TestCardwynHttp::start(const QString &port, const QStringList &more, bool unprivileged) {
    QProcessEnvironment env =
        TestPrograms::environment(TestPrograms::TDisplay::NoPlatform, FLogs + QStringLiteral("-config"));
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    // Rescue files land here, never in the user's own data folder.
    env.insert(QStringLiteral("XDG_DATA_HOME"), FLogs + QStringLiteral("-data"));
    FProcess.setProcessEnvironment(env);
    // Permission bits do not bind root: a run that must meet a refused write runs as nobody.
    startAsNobodyUnderRoot(FProcess, unprivileged);
    FProcess.start(QStringLiteral(CARDWYN_EXE),
                   QStringList{QStringLiteral("--headless"), QStringLiteral("--port"), port,
                               QStringLiteral("--log-dir"), FLogs, QStringLiteral("--http"),
                               QStringLiteral("127.0.0.1:0")} +
                       more);
    if (!waitForError(QStringLiteral("status page on http://127.0.0.1:")))
        return false;
    const auto match =
        QRegularExpression(QStringLiteral("status page on http://127\\.0\\.0\\.1:(\\d+)/")).match(FError);
    FHttpPort = quint16(match.captured(1).toUInt());
    return FHttpPort != 0;
}

bool TestCardwynHttp::waitForError(const QString &text, int timeoutMs) {
    return waitForStandardError(FProcess, FError, text, timeoutMs);
}

bool TestCardwynHttp::send(TPtyPair &pty, const QByteArray &bytes) {
    return pty.deliver(bytes);
}

THttpReply TestCardwynHttp::request(const QString &path, const QByteArray &method) {
    QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(FHttpPort).arg(path)));
    // HEAD as such: as a custom verb the client would wait for the body that HEAD never has.
    QNetworkReply *reply = method == "HEAD" ? FNetwork.head(req) : FNetwork.sendCustomRequest(req, method);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    THttpReply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.contentType = reply->rawHeader("Content-Type");
    r.contentLength = reply->rawHeader("Content-Length");
    r.allow = reply->rawHeader("Allow");
    reply->deleteLater();
    return r;
}

// Every call is a new request, so values that must fit together are taken from one saved object. A
// failed request or unreadable JSON gives an empty object, whose values read as 0, false or an
// empty string.
QJsonObject TestCardwynHttp::status() {
    const THttpReply r = request(QStringLiteral("/status.json"));
    return QJsonDocument::fromJson(r.body).object();
}

// Takes the resident size from Linux's /proc: a line "VmRSS:   51234 kB" gives 51234. The result
// is -1 when that line is not found.
qint64 TestCardwynHttp::residentKiB() const {
    const QByteArray text = fileBytes(QStringLiteral("/proc/%1/status").arg(FProcess.processId()));
    const auto match =
        QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

void TestCardwynHttp::metricsFollowTheLinesAndPassPromtool() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(start(pty.slavePath()), qPrintable(FError));

    // Before any line: no receiver gauges at all, the last line at 0, the link awaiting. The
    // page may be up a moment before the port is open, and then says so ("starting").
    THttpReply before = request(QStringLiteral("/metrics"));
    QElapsedTimer opening;
    opening.start();
    while (before.body.contains("\ncardwyn_link_state{state=\"starting\"} 1\n") && opening.elapsed() < 5000) {
        QThread::msleep(20);
        before = request(QStringLiteral("/metrics"));
    }
    QCOMPARE(before.status, 200);
    QVERIFY(before.contentType.startsWith("text/plain; version=0.0.4"));
    QVERIFY(before.body.contains("\ncardwyn_lines_received_total 0\n"));
    QVERIFY(before.body.contains("\ncardwyn_last_line_timestamp_seconds 0\n"));
    QVERIFY(before.body.contains("\ncardwyn_link_state{state=\"awaiting\"} 1\n"));
    for (const char *absent : {"\ncardwyn_pdop ", "cardwyn_signal_level", "\ncardwyn_fix_3d ",
                               "\ncardwyn_lock_fine ", "\ncardwyn_satellites_listed "})
        QVERIFY2(!before.body.contains(absent), absent);

    // An unreadable PDOP after a readable one keeps the readable one; 11 or more is none.
    QVERIFY(send(pty, Burst + "PDOP      : 1.\r\nPDOP      : 12\r\n"));
    const qint64 sentAt = QDateTime::currentSecsSinceEpoch();
    QTRY_VERIFY(request(QStringLiteral("/metrics")).body.contains("\ncardwyn_lines_received_total 7\n"));
    const QByteArray m = request(QStringLiteral("/metrics")).body;
    for (const char *expected :
         {"\ncardwyn_receiving 1\n", "\ncardwyn_fix_3d 1\n", "\ncardwyn_lock_fine 1\n", "\ncardwyn_pdop 3\n",
          "\ncardwyn_satellites_listed 2\n", "\ncardwyn_satellites_good 1\n",
          "\ncardwyn_signal_level{prn=\"12\"} 7\n", "\ncardwyn_signal_level{prn=\"05\"} 3\n",
          "\ncardwyn_link_state{state=\"receiving\"} 1\n", "\ncardwyn_link_state{state=\"silent\"} 0\n",
          "\ncardwyn_logging 1\n", "\ncardwyn_daylog_write_failures_total 0\n",
          "\ncardwyn_daylog_changed_outside_total 0\n", "\ncardwyn_daylog_lines_not_logged_total 0\n",
          "\ncardwyn_daylog_rescue_files_total 0\n", "\ncardwyn_lines_cut_total 0\n",
          "\ncardwyn_serve_clients 0\n", "\ncardwyn_port_retries_total 0\n",
          "\ncardwyn_build_info{version=\"" APP_VERSION "\"} 1\n"})
        QVERIFY2(m.contains(expected), expected);
    const auto last = QRegularExpression(QStringLiteral("\ncardwyn_last_line_timestamp_seconds ([0-9.]+)\n"))
                          .match(QString::fromLatin1(m));
    QVERIFY(last.hasMatch());
    QVERIFY(qAbs(last.captured(1).toDouble() - double(sentAt)) < 5);
    // Channels without a satellite have no series.
    QVERIFY(!m.contains("prn=\"00\""));
    QCOMPARE(m.count("\ncardwyn_signal_level{"), 2);
    // Every sample has its HELP and TYPE.
    for (const QByteArray &line : m.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray name = line.left(line.indexOf(line.contains('{') ? '{' : ' '));
        QVERIFY2(m.contains("# HELP " + name + ' ') && m.contains("# TYPE " + name + ' '), name.constData());
    }

    // A lost fix and lock: 0 with the next fix line.
    QVERIFY(send(pty, "Fix, Mode : 2D , Control\r\n"));
    QTRY_VERIFY(request(QStringLiteral("/metrics")).body.contains("\ncardwyn_fix_3d 0\n"));
    QVERIFY(request(QStringLiteral("/metrics")).body.contains("\ncardwyn_lock_fine 1\n"));

    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        QSKIP("promtool is not installed (scripts/setup installs it)");
    QProcess check;
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    QVERIFY(check.waitForStarted());
    check.write(request(QStringLiteral("/metrics")).body);
    check.closeWriteChannel();
    QVERIFY(check.waitForFinished(20000));
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());
}

void TestCardwynHttp::statusJsonFollowsFixLevelsSilenceAndThePortLostAndBack() {
    // The port through a link, so that it can go away and come back under the same name.
    const QString link = FTemp.filePath(QStringLiteral("ttyStatus"));
    auto pty = std::make_unique<TPtyPair>();
    QVERIFY(pty->isValid());
    QVERIFY(QFile::link(pty->slavePath(), link));
    QVERIFY2(start(link, TestTimings), qPrintable(FError));
    QTRY_COMPARE(status().value(QLatin1String("port")).toString(), link);
    QJsonObject s = status();
    QCOMPARE(s.value(QLatin1String("linesReceived")).toInt(), 0);
    QVERIFY(s.value(QLatin1String("fixMode")).isNull());
    QVERIFY(s.value(QLatin1String("lastLine")).isNull());
    QCOMPARE(s.value(QLatin1String("dayLog")).toObject().value(QLatin1String("path")).toString(),
             QFileInfo(FLogs).absoluteFilePath() + QLatin1Char('/') +
                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd")) +
                 QStringLiteral("_rx_data.txt"));

    QVERIFY(send(*pty, Burst));
    QTRY_VERIFY(status().value(QLatin1String("receiving")).toBool());
    s = status();
    QCOMPARE(s.value(QLatin1String("state")).toString(), QStringLiteral("receiving"));
    QCOMPARE(s.value(QLatin1String("linesReceived")).toInt(), 5);
    QCOMPARE(s.value(QLatin1String("linesToday")).toInt(), 5);
    QCOMPARE(s.value(QLatin1String("fixMode")).toString(), QStringLiteral("3D , Fine"));
    QVERIFY(s.value(QLatin1String("fix3d")).toBool());
    QVERIFY(s.value(QLatin1String("lockFine")).toBool());
    QCOMPARE(s.value(QLatin1String("pdop")).toInt(), 3);
    QCOMPARE(s.value(QLatin1String("minutesWithLines")).toInt(), 1);
    QVERIFY(s.value(QLatin1String("minutesSinceMidnight")).toInt() >= 1);
    // The bars in PRN order, as the window draws them.
    const QJsonArray bars = s.value(QLatin1String("bars")).toArray();
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars[0].toObject().value(QLatin1String("prn")).toString(), QStringLiteral("05"));
    QCOMPARE(bars[0].toObject().value(QLatin1String("level")).toInt(), 3);
    QCOMPARE(bars[1].toObject().value(QLatin1String("prn")).toString(), QStringLiteral("12"));
    QCOMPARE(bars[1].toObject().value(QLatin1String("level")).toInt(), 7);
    QCOMPARE(s.value(QLatin1String("channels")).toArray().size(), 8);
    QCOMPARE(s.value(QLatin1String("satellitesGood")).toInt(), 1);

    // Silent: the watchdog's time after the last line, with the text the window shows.
    QTRY_COMPARE_WITH_TIMEOUT(status().value(QLatin1String("state")).toString(), QStringLiteral("silent"),
                              10000);
    s = status();
    QVERIFY(!s.value(QLatin1String("receiving")).toBool());
    QVERIFY2(s.value(QLatin1String("stateText")).toString().startsWith(QStringLiteral("Silent for ")),
             qPrintable(s.value(QLatin1String("stateText")).toString()));
    QVERIFY(s.value(QLatin1String("portRetries")).toInt() >= 1);
    // The receiver's values are greyed with their age; the page's first line is the state.
    QVERIFY(s.value(QLatin1String("stale")).toBool());
    QVERIFY2(s.value(QLatin1String("lastLineText")).toString().startsWith(QStringLiteral("last line ")),
             qPrintable(s.value(QLatin1String("lastLineText")).toString()));
    QVERIFY(s.value(QLatin1String("lastLineText")).toString().contains(QStringLiteral(" UTC, ")));
    QCOMPARE(s.value(QLatin1String("headline")).toString(), s.value(QLatin1String("stateText")).toString());
    QVERIFY2(s.value(QLatin1String("retriesText")).toString().contains(QStringLiteral("; now: Silent for ")),
             qPrintable(s.value(QLatin1String("retriesText")).toString()));
    // The metrics draw no healthy line across the silence: the receiver's gauges are gone.
    QByteArray m = request(QStringLiteral("/metrics")).body;
    QVERIFY(m.contains("\ncardwyn_link_state{state=\"silent\"} 1\n"));
    QVERIFY(m.contains("\ncardwyn_link_state{state=\"receiving\"} 0\n"));
    for (const char *absent :
         {"\ncardwyn_pdop ", "cardwyn_signal_level", "\ncardwyn_fix_3d ", "\ncardwyn_lock_fine ",
          "\ncardwyn_satellites_listed ", "\ncardwyn_satellites_good "})
        QVERIFY2(!m.contains(absent), absent);

    // The port goes away: lost, with the system's reason; back under the same name.
    pty.reset();
    QVERIFY(QFile::remove(link));
    QTRY_COMPARE_WITH_TIMEOUT(status().value(QLatin1String("state")).toString(), QStringLiteral("port-lost"),
                              15000);
    QVERIFY(!status().value(QLatin1String("reason")).toString().isEmpty());
    QVERIFY(status().value(QLatin1String("stateText")).toString().startsWith(QStringLiteral("Port ")));
    QVERIFY(status().value(QLatin1String("stale")).toBool());
    m = request(QStringLiteral("/metrics")).body;
    QVERIFY(m.contains("\ncardwyn_link_state{state=\"port-lost\"} 1\n"));
    QVERIFY(!m.contains("\ncardwyn_fix_3d "));
    pty = std::make_unique<TPtyPair>();
    QVERIFY(pty->isValid());
    QVERIFY(QFile::link(pty->slavePath(), link));
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(link), 40000), qPrintable(FError));
    QVERIFY(send(*pty, "Fix, Mode : No Fix , Inactive\r\n"));
    QTRY_COMPARE(status().value(QLatin1String("state")).toString(), QStringLiteral("receiving"));
    s = status();
    QCOMPARE(s.value(QLatin1String("linesReceived")).toInt(), 6);
    QVERIFY(!s.value(QLatin1String("fix3d")).toBool());
    QVERIFY(!s.value(QLatin1String("lockFine")).toBool());
    QVERIFY(!s.value(QLatin1String("stale")).toBool());
    // The retries say what became of them: receiving again since the last line's return.
    QVERIFY2(s.value(QLatin1String("retriesText")).toString().contains(QStringLiteral("; receiving since ")),
             qPrintable(s.value(QLatin1String("retriesText")).toString()));
    m = request(QStringLiteral("/metrics")).body;
    QVERIFY(m.contains("\ncardwyn_link_state{state=\"receiving\"} 1\n"));
    QVERIFY(m.contains("\ncardwyn_fix_3d 0\n"));
}

void TestCardwynHttp::aBoxThatDoesNotLogSaysSoFirstAndInItsMetrics_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("headline");
    // A full disk: the minute mark's write fails; the lines are kept.
    QTest::newRow("full disk") << true << QStringLiteral("NOT LOGGING: the write failed, ");
    // A folder its user may not write: said at start, before any line, exit 3.
    QTest::newRow("folder not writable") << false << QStringLiteral("NOT LOGGING: The folder ");
}

void TestCardwynHttp::aBoxThatDoesNotLogSaysSoFirstAndInItsMetrics() {
    QFETCH(bool, fullDisk);
    QFETCH(QString, headline);
    if (geteuid() != 0)
        QSKIP("mounting a small tmpfs and running as another user need root");
    TPtyPair pty;
    QVERIFY(pty.isValid());
    if (fullDisk) {
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k"), QStringLiteral("tmpfs"), FLogs}) != 0)
            QSKIP("no tmpfs could be mounted here");
        FMounted = FLogs;
        // Filled to the last block: the lock file and the day log's name fit, no byte more.
        QFile fill(FLogs + QStringLiteral("/fill"));
        QVERIFY(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        fill.close();
        QVERIFY2(start(pty.slavePath()), qPrintable(FError));
        QVERIFY(send(pty, Burst + "UTC Time  : 12:01:00 07.03.16\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!status().value(QLatin1String("logging")).toBool(), 10000);
    } else {
        ::chmod(QFile::encodeName(FLogs).constData(), 0555);
        ::chmod(QFile::encodeName(pty.slavePath()).constData(), 0666);
        // Said at start, before any line, and the run ends: a headless box that cannot log must
        // not look alive. Nothing received, nothing unsaved: nothing rescued.
        start(pty.slavePath(), {}, true);
        QVERIFY(FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(10000));
        FError += QString::fromLocal8Bit(FProcess.readAllStandardError());
        QCOMPARE(FProcess.exitCode(), 3);
        QVERIFY2(FError.contains(headline + FLogs + QStringLiteral(" cannot be written: Permission denied")),
                 qPrintable(FError));
        QVERIFY2(!FError.contains(QStringLiteral("rescue")), qPrintable(FError));
        const QDir rescue(FLogs + QStringLiteral("-data/Cardwyn/rescue"));
        QVERIFY2(!rescue.exists() || rescue.isEmpty(), qPrintable(rescue.entryList().join(QLatin1Char(' '))));
        return;
    }
    const QJsonObject s = status();
    QVERIFY2(s.value(QLatin1String("headline")).toString().startsWith(headline),
             qPrintable(s.value(QLatin1String("headline")).toString()));
    QCOMPARE(s.value(QLatin1String("notLogging")).toString(), s.value(QLatin1String("headline")).toString());
    const QByteArray m = request(QStringLiteral("/metrics")).body;
    QVERIFY2(m.contains("\ncardwyn_logging 0\n"), m.constData());
    QVERIFY(!m.contains("\ncardwyn_daylog_write_failures_total 0\n"));
    QVERIFY(m.contains("\ncardwyn_link_state{state=\"receiving\"} 1\n"));
}

void TestCardwynHttp::coverageCountsTheMinutesOfTodaysLogAndSaysSinceWhenItRuns() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int minuteNow = now.time().hour() * 60 + now.time().minute();
    if (minuteNow < 5 || minuteNow > 1430)
        QSKIP("too close to UTC midnight for earlier minutes of the same day");
    // An earlier run of today left three minutes, one of them with two time lines, and a
    // time line cut short, which holds no time.
    QByteArray earlier;
    for (int m : {minuteNow - 4, minuteNow - 4, minuteNow - 3, minuteNow - 2})
        earlier += QStringLiteral("UTC Time  : %1:%2:17 %3\r\nPDOP      :  3\r\n")
                       .arg(m / 60, 2, 10, QLatin1Char('0'))
                       .arg(m % 60, 2, 10, QLatin1Char('0'))
                       .arg(now.toString(QStringLiteral("dd.MM.yy")))
                       .toLatin1();
    earlier += "UTC Time  : 1\r\n";
    QVERIFY(writeFile(FLogs + QLatin1Char('/') + now.toString(QStringLiteral("yyyy-MM-dd")) +
                          QStringLiteral("_rx_data.txt"),
                      earlier));
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(start(pty.slavePath()), qPrintable(FError));
    QJsonObject s = status();
    QCOMPARE(s.value(QLatin1String("minutesWithLines")).toInt(), 3);
    const QString text = s.value(QLatin1String("coverageText")).toString();
    QVERIFY2(text.startsWith(QStringLiteral("3 of ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("; the monitor runs since ")), qPrintable(text));
    QVERIFY(!s.value(QLatin1String("runningSince")).toString().isEmpty());
    // A line now adds the minute of now.
    QVERIFY(send(pty, Burst));
    QTRY_COMPARE(status().value(QLatin1String("minutesWithLines")).toInt(), 4);
}

// The column names must match the QFETCH names in the test. Every row starts a program of its own.
void TestCardwynHttp::onlyTheThreePathsAndGetOrHeadAreServed_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("expected");
    QTest::newRow("page") << QStringLiteral("/") << QByteArray("GET") << 200;
    QTest::newRow("json") << QStringLiteral("/status.json") << QByteArray("GET") << 200;
    QTest::newRow("metrics HEAD") << QStringLiteral("/metrics") << QByteArray("HEAD") << 200;
    QTest::newRow("page HEAD") << QStringLiteral("/") << QByteArray("HEAD") << 200;
    QTest::newRow("unknown path") << QStringLiteral("/nothing") << QByteArray("GET") << 404;
    QTest::newRow("a file's path") << QStringLiteral("/../../etc/passwd") << QByteArray("GET") << 404;
    QTest::newRow("day log name") << QStringLiteral("/2016-03-07_rx_data.txt") << QByteArray("GET") << 404;
    // Paths are matched exactly, so one extra slash makes a served path unknown.
    QTest::newRow("metrics with slash") << QStringLiteral("/metrics/") << QByteArray("GET") << 404;
    QTest::newRow("POST") << QStringLiteral("/metrics") << QByteArray("POST") << 405;
    QTest::newRow("PUT") << QStringLiteral("/status.json") << QByteArray("PUT") << 405;
    QTest::newRow("DELETE") << QStringLiteral("/") << QByteArray("DELETE") << 405;
}

void TestCardwynHttp::onlyTheThreePathsAndGetOrHeadAreServed() {
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QFETCH(int, expected);
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(start(pty.slavePath()), qPrintable(FError));
    const THttpReply r = request(path, method);
    QCOMPARE(r.status, expected);
    // HTTP requires a 405 answer to name the allowed methods in the Allow header.
    if (expected == 405)
        QCOMPARE(r.allow, QByteArray("GET, HEAD"));
    if (method == "HEAD") {
        // The headers of GET, no body.
        QVERIFY(r.body.isEmpty());
        QVERIFY(r.contentLength.toInt() > 0);
        // The length announced for HEAD is compared with the body of a real GET on the same path.
        QCOMPARE(r.contentLength.toInt(), request(path).body.size());
    }
    if (path == QLatin1String("/") && method == "GET") {
        QVERIFY(r.contentType.startsWith("text/html"));
        // Self-contained: nothing loaded from elsewhere.
        QVERIFY(!r.body.contains("http://") && !r.body.contains("https://") && !r.body.contains("src="));
    }
    // Still answering after whatever came before.
    QCOMPARE(request(QStringLiteral("/status.json")).status, 200);
}

void TestCardwynHttp::manyConnectionsOpenedAndDroppedLeaveMemoryFlat() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(start(pty.slavePath()), qPrintable(FError));
    // 200 connections: half dropped before a request, half after a request's start, all at once.
    auto round = [this] {
        // All sockets live in one vector, so the 200 connections are open together and not one
        // after another.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 200; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, FHttpPort);
            sockets.push_back(std::move(socket));
        }
        // Sockets with an odd index send the start of a request without the empty line that ends
        // its headers, so the server still waits for more when they drop. The even ones drop
        // without a byte.
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (sockets[i]->waitForConnected(2000) && i % 2 == 1) {
                sockets[i]->write("GET /status.json HTTP/1.1\r\nHost: x\r\n");
                // write() only fills a buffer, and no event loop runs before the drop, so the
                // bytes are pushed out here.
                sockets[i]->flush();
            }
        }
        sockets.clear(); // dropped
        // The program has seen the drops once the page answers again.
        QTRY_COMPARE(request(QStringLiteral("/status.json")).status, 200);
    };
    // Three rounds first, so that memory the program takes once and keeps is already counted in
    // `before`.
    for (int i = 0; i < 3; ++i)
        round();
    const qint64 before = residentKiB();
    // Rules out the -1 of residentKiB(), which would spoil the comparison.
    QVERIFY(before > 0);
    for (int i = 0; i < 5; ++i)
        round();
    const qint64 after = residentKiB();
    // Five rounds are 1000 connections, so a loss of about 2.1 KiB on each would add some 2100 KiB
    // and fail.
    QVERIFY2(after - before < 2048,
             qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(before).arg(after)));

    // More connections than the bound, held open: the ones past it are closed at once, and
    // once they go the page answers again.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, FHttpPort);
        QVERIFY(socket->waitForConnected(2000));
        held.push_back(std::move(socket));
    }
    // At most 16 of the 40 may stay open, so at least 24 must have been closed. The
    // one-millisecond wait gives each socket a chance to notice the close, as its state does not
    // change by itself without an event loop.
    QTRY_VERIFY(std::count_if(held.begin(), held.end(), [](const auto &s) {
                    s->waitForReadyRead(1);
                    return s->state() == QAbstractSocket::UnconnectedState;
                }) >= 40 - 16);
    held.clear();
    // Polled, because places become free only when the program has noticed the dropped
    // connections.
    QTRY_COMPARE(request(QStringLiteral("/metrics")).status, 200);
}

void TestCardwynHttp::aBadHttpAddressIsAUsageError() {
    QProcess p;
    // Uses a process of its own, as start() waits for a status page that never comes here. 99999
    // is above 65535, the highest port number.
    p.start(QStringLiteral(CARDWYN_EXE),
            {QStringLiteral("--headless"), QStringLiteral("--http"), QStringLiteral("localhost:99999")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("--http: "));
}

void TestCardwynHttp::prometheusScrapesTheLinesSent() {
    const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (prometheus.isEmpty())
        QSKIP("prometheus is not installed (scripts/setup installs it)");
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(start(pty.slavePath()), qPrintable(FError));
    QByteArray lines;
    for (int i = 0; i < 20; ++i)
        lines += Burst;
    QVERIFY(send(pty, lines));
    QTRY_VERIFY(request(QStringLiteral("/metrics")).body.contains("\ncardwyn_lines_received_total 100\n"));

    // Prometheus on a free loopback port of its own, scraping every second.
    const quint16 webPort = freePort();
    QVERIFY(webPort != 0);
    const QString config = FTemp.filePath(QStringLiteral("prometheus.yml"));
    QVERIFY(writeFile(config, QStringLiteral("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                             "scrape_configs:\n  - job_name: cardwyn\n    static_configs:\n"
                                             "      - targets: ['127.0.0.1:%1']\n")
                                  .arg(FHttpPort)
                                  .toUtf8()));
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(prometheus, {QStringLiteral("--config.file=") + config,
                              QStringLiteral("--storage.tsdb.path=") + FTemp.filePath(QStringLiteral("tsdb")),
                              QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(webPort)});
    QVERIFY(server.waitForStarted());
    const QString query = QStringLiteral("/api/v1/query?query=cardwyn_lines_received_total");
    const quint16 ownPort = FHttpPort;
    FHttpPort = webPort; // request() asks Prometheus now
    QString value;
    // Its first scrape comes 5 s after it is up: seconds here, a minute or more on an emulated
    // machine (the arm64 run), within the suite's time limit.
    QDeadlineTimer deadline(300000);
    while (!deadline.hasExpired() && value.isEmpty()) {
        const THttpReply r = request(query);
        const QJsonArray result = QJsonDocument::fromJson(r.body)
                                      .object()
                                      .value(QLatin1String("data"))
                                      .toObject()
                                      .value(QLatin1String("result"))
                                      .toArray();
        if (!result.isEmpty())
            value = result[0].toObject().value(QLatin1String("value")).toArray().at(1).toString();
        else
            QTest::qWait(250);
    }
    FHttpPort = ownPort;
    server.terminate();
    server.waitForFinished(10000);
    QVERIFY2(!value.isEmpty(), server.readAll().right(2000).constData());
    QCOMPARE(value, QStringLiteral("100"));
}

void TestCardwynHttp::thePageShowsThePrnsAndTheStateInABrowser() {
    QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty())
        QSKIP("chromium is not installed (scripts/setup installs it)");
    // The browser reserves far more address space than the suite's cap allows: it runs as
    // the test tst_CardwynHttpBrowser, without the cap.
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        QSKIP("the address space is capped; tst_CardwynHttpBrowser runs this without the cap");
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(start(pty.slavePath()), qPrintable(FError));
    QVERIFY(send(pty, Burst));
    QTRY_VERIFY(status().value(QLatin1String("receiving")).toBool());

    // The DOM after the page's script has run: it asks /status.json as soon as it loads.
    QProcess chromium;
    chromium.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                             QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                             QStringLiteral("--user-data-dir=") + FTemp.filePath(QStringLiteral("chromium")),
                             QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                             QStringLiteral("http://127.0.0.1:%1/").arg(FHttpPort)});
    // Seconds here; minutes on an emulated machine (the arm64 run), within the suite's time limit.
    QVERIFY(chromium.waitForFinished(300000));
    const QString dom = QString::fromUtf8(chromium.readAllStandardOutput());
    QVERIFY2(dom.contains(QStringLiteral("<div id=\"prns\"><span>05</span><span>12</span></div>")),
             qPrintable(dom.right(3000)));
    QVERIFY2(dom.contains(QStringLiteral("Fix, mode: 3D , Fine")), qPrintable(dom.right(3000)));
    // Logging works: no NOT LOGGING line above the state.
    QVERIFY2(dom.contains(QStringLiteral("<div id=\"headline\" class=\"hidden\"></div>")),
             qPrintable(dom.left(3000)));
    QVERIFY2(dom.contains(QStringLiteral("<span id=\"port\">") + pty.slavePath() + QStringLiteral("</span>")),
             qPrintable(dom.right(3000)));
    // The state: receiving, or silent once the watchdog's time has passed since the burst.
    const auto state =
        QRegularExpression(QStringLiteral("<div id=\"state\" class=\"state (ok|bad)\">([^<]*)</div>"))
            .match(dom);
    QVERIFY2(state.hasMatch(), qPrintable(dom.right(3000)));
    QVERIFY2(state.captured(2) == QLatin1String("Receiving") ||
                 state.captured(2).startsWith(QLatin1String("Silent for ")),
             qPrintable(state.captured(2)));
    QCOMPARE(state.captured(1),
             state.captured(2) == QLatin1String("Receiving") ? QStringLiteral("ok") : QStringLiteral("bad"));
}

QString TestCardwynHttp::eventScript(const QByteArray &extra) {
    const QString path = FTemp.filePath(QStringLiteral("on-event.sh"));
    const QString out = FTemp.filePath(QStringLiteral("events.txt"));
    // Events noted by an earlier test would otherwise be counted in this one.
    QFile::remove(out);
    // The script appends one line per run, with the four fields split by "|". The output path is
    // in single quotes for the shell, and `extra` comes after the echo.
    if (!writeFile(path,
                   "#!/bin/sh\necho \"$CARDWYN_EVENT|$CARDWYN_TIME|$CARDWYN_PORT|$CARDWYN_DETAIL\" >> '" +
                       QFile::encodeName(out) + "'\n" + extra))
        return QString();
    ::chmod(QFile::encodeName(path).constData(), 0755);
    // The script's file, writable by the program's user whoever it is.
    writeFile(out, QByteArray());
    ::chmod(QFile::encodeName(out).constData(), 0666);
    return path;
}

QStringList TestCardwynHttp::notedEvents() const {
    QStringList out;
    // The newline after the last event leaves an empty piece, which is no event.
    for (const QByteArray &line : fileBytes(FTemp.filePath(QStringLiteral("events.txt"))).split('\n'))
        if (!line.isEmpty())
            out << QString::fromUtf8(line);
    return out;
}

void TestCardwynHttp::eachTroubleRunsTheProgramOnceAndItsEndOnce() {
    const QString program = eventScript();
    QVERIFY(!program.isEmpty());
    const QString link = FTemp.filePath(QStringLiteral("ttyEvents"));
    auto pty = std::make_unique<TPtyPair>();
    QVERIFY(pty->isValid());
    ::chmod(QFile::encodeName(pty->slavePath()).constData(), 0666);
    QVERIFY(QFile::link(pty->slavePath(), link));
    QVERIFY2(start(link,
                   QStringList{QStringLiteral("--on-event"), program, QStringLiteral("--silent-after"),
                               QStringLiteral("2")} +
                       TestTimings,
                   true),
             qPrintable(FError));
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(link)), qPrintable(FError));
    auto events = [this] {
        QStringList names;
        for (const QString &line : notedEvents())
            names << line.section(QLatin1Char('|'), 0, 0);
        return names;
    };
    // Lines every 100 ms keep it from falling silent (its watchdog: 360 ms) while the other
    // troubles come and go.
    QTimer beat;
    beat.setInterval(100);
    connect(&beat, &QTimer::timeout, this, [&pty] { pty->write("Position  : beat\r\n"); });
    beat.start();
    QTest::qWait(500);
    QCOMPARE(events(), QStringList());

    // Silence, then lines again.
    beat.stop();
    QTRY_COMPARE_WITH_TIMEOUT(events(), QStringList{QStringLiteral("silent")}, 8000);
    beat.start();
    QTRY_COMPARE(events(), (QStringList{QStringLiteral("silent"), QStringLiteral("receiving")}));
    const QStringList first = notedEvents().at(0).split(QLatin1Char('|'));
    QCOMPARE(first.at(2), link);
    QVERIFY(QDateTime::fromString(first.at(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss")).isValid());
    QVERIFY2(first.at(3).startsWith(QStringLiteral("no line since ")), qPrintable(first.at(3)));

    // A refused write at a minute mark (the silence has written the lines so far), then one
    // that works.
    const QByteArray log = QFile::encodeName(
        FLogs + QLatin1Char('/') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd")) +
        QStringLiteral("_rx_data.txt"));
    QVERIFY(::chmod(log.constData(), 0444) == 0);
    QVERIFY(::chmod(QFile::encodeName(FLogs).constData(), 0555) == 0);
    QVERIFY(pty->write("UTC Time  : 12:01:00 07.03.16\r\n"));
    QTRY_COMPARE(events().size(), 3);
    QCOMPARE(events().last(), QStringLiteral("write-failed"));
    QVERIFY(::chmod(QFile::encodeName(FLogs).constData(), 0777) == 0);
    QVERIFY(::chmod(log.constData(), 0666) == 0);
    QVERIFY(pty->write("UTC Time  : 12:02:00 07.03.16\r\n"));
    QTRY_COMPARE(events().size(), 4);
    QCOMPARE(events().last(), QStringLiteral("written"));

    // The port goes away; silence follows; then it comes back and brings lines.
    beat.stop();
    pty.reset();
    QVERIFY(QFile::remove(link));
    QTRY_VERIFY_WITH_TIMEOUT(events().size() >= 6, 5000);
    // Which comes first depends on whether the loss is seen at once or at the watchdog's restart.
    QStringList lostAndSilent = events().mid(4);
    lostAndSilent.sort();
    QCOMPARE(lostAndSilent, (QStringList{QStringLiteral("port-lost"), QStringLiteral("silent")}));
    // Away over two retries (after 400 and 800 ms): the loss is said once, not at each retry.
    QTest::qWait(1400);
    QVERIFY2(events().size() == 6, qPrintable(QStringLiteral("a trouble said again while it lasts: ") +
                                              events().join(QLatin1Char(' '))));
    pty = std::make_unique<TPtyPair>();
    QVERIFY(pty->isValid());
    ::chmod(QFile::encodeName(pty->slavePath()).constData(), 0666);
    QVERIFY(QFile::link(pty->slavePath(), link));
    QTRY_VERIFY_WITH_TIMEOUT(events().size() >= 7, 10000);
    QVERIFY2(events().size() == 7, qPrintable(events().join(QLatin1Char(' '))));
    QCOMPARE(events().last(), QStringLiteral("port-opened"));
    beat.start();
    QTRY_COMPARE(events().size(), 8);
    QCOMPARE(events().mid(0, 4), (QStringList{QStringLiteral("silent"), QStringLiteral("receiving"),
                                              QStringLiteral("write-failed"), QStringLiteral("written")}));
    QCOMPARE(events().mid(6), (QStringList{QStringLiteral("port-opened"), QStringLiteral("receiving")}));
    beat.stop();

    // The same events in the status, in the same order, and each on standard error.
    const QJsonArray listed = status().value(QLatin1String("events")).toArray();
    QStringList statusNames;
    for (const QJsonValue &e : listed)
        statusNames << e.toObject().value(QLatin1String("event")).toString();
    QCOMPARE(statusNames, events());
    QCOMPARE(status().value(QLatin1String("onEvent")).toObject().value(QLatin1String("failures")).toInt(), 0);
    // Each said once on standard error: in the log's own words where it has them, as an
    // event line where it has none.
    QVERIFY(waitForError(QStringLiteral("receiving again")));
    QCOMPARE(FError.count(QStringLiteral("Event silent at ")), 2);
    QCOMPARE(FError.count(QStringLiteral("day log write failed")), 1);
    QCOMPARE(FError.count(QStringLiteral("day log written again")), 1);
    for (const char *twice :
         {"Event port-opened", "Event port-lost", "Event write-failed", "Event written", "Event receiving"})
        QVERIFY2(!FError.contains(QLatin1String(twice)), twice);
}

void TestCardwynHttp::aHangingProgramKeepsNoLineWaiting() {
    // Every run hangs (until the 30 s limit); the events queue behind it.
    const QString program = eventScript("sleep 100\n");
    QVERIFY(!program.isEmpty());
    TPtyPair pty;
    QVERIFY(pty.isValid());
    // Silent after 2.4 s (12 seconds of 200 ms): longer than the 2 s a burst below may take on
    // a slow machine, so only the first silence comes.
    QVERIFY2(start(pty.slavePath(), QStringList{QStringLiteral("--on-event"), program,
                                                QStringLiteral("--silent-after"), QStringLiteral("12")} +
                                        TestTimings),
             qPrintable(FError));
    QTRY_COMPARE_WITH_TIMEOUT(notedEvents().size(), 1, 15000); // silent: the run now hangs
    // Lines are handled at once while it hangs: each burst is counted as soon as it is read.
    for (int i = 1; i <= 5; ++i) {
        QVERIFY(send(pty, Burst));
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE(status().value(QLatin1String("linesReceived")).toInt(), 5 * i);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }
    // "receiving" waits for the hung run, in order.
    const QJsonObject runner = status().value(QLatin1String("onEvent")).toObject();
    QCOMPARE(runner.value(QLatin1String("queued")).toInt(), 1);
    QCOMPARE(notedEvents().size(), 1);
}

// The program an event starts tries every descriptor it has: only standard input (the null
// device), output and error are there, and the monitor runs on.
void TestCardwynHttp::anEventProgramCanWriteToNoDescriptorButItsOwnThree() {
    const QString program = FTemp.filePath(QStringLiteral("every-descriptor.sh"));
    const QString found = FTemp.filePath(QStringLiteral("descriptors.txt"));
    QVERIFY(writeFile(program, "#!/bin/bash\n"
                               "ls -l /proc/$$/fd/ > '" +
                                   QFile::encodeName(found) +
                                   ".listing'\n"
                                   "readlink /proc/$$/fd/0 > '" +
                                   QFile::encodeName(found) +
                                   ".stdin'\n"
                                   "for fd in /proc/$$/fd/*; do\n"
                                   "  n=${fd##*/}\n"
                                   "  [ \"$n\" -gt 2 ] || continue\n"
                                   "  if { printf x >&$n; } 2>/dev/null; then echo $n >> '" +
                                   QFile::encodeName(found) +
                                   "'; fi\n"
                                   "done\n"
                                   "echo checked >> '" +
                                   QFile::encodeName(found) + "'\n"));
    ::chmod(QFile::encodeName(program).constData(), 0755);
    TPtyPair pty;
    QVERIFY(pty.isValid());
    // With a stream client, so its sockets are open too when the program runs.
    QVERIFY2(start(pty.slavePath(),
                   {QStringLiteral("--on-event"), program, QStringLiteral("--serve"),
                    QStringLiteral("127.0.0.1:0"), QStringLiteral("--silent-after"), QStringLiteral("1")}),
             qPrintable(FError));
    // A silence, then lines again: two runs.
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(found).endsWith("checked\n"), 5000);
    QVERIFY(send(pty, Burst));
    QTRY_COMPARE(fileBytes(found).count("checked\n"), 2);
    QVERIFY2(fileBytes(found).replace("checked\n", "").isEmpty(),
             fileBytes(found + QStringLiteral(".listing")).constData());
    QCOMPARE(fileBytes(found + QStringLiteral(".stdin")), QByteArray("/dev/null\n"));
    QCOMPARE(FProcess.state(), QProcess::Running);
    QCOMPARE(status().value(QLatin1String("linesReceived")).toInt(), 5);
}

// Standard error in a pipe nobody reads, full from the start, while lines arrive and stream
// clients come and go (each a report line): the stream never stops, and once the pipe is read
// the report lines follow.
void TestCardwynHttp::anUnreadStandardErrorNeverStopsTheLines() {
    int pipe[2];
    QVERIFY(::pipe2(pipe, O_CLOEXEC) == 0);
    ::fcntl(pipe[1], F_SETFL, O_NONBLOCK);
    const QByteArray filler(4096, 'f');
    while (::write(pipe[1], filler.constData(), size_t(filler.size())) > 0) {
    }
    ::fcntl(pipe[1], F_SETFL, 0);
    ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    const quint16 servePort = freePort();
    QVERIFY(servePort != 0);
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QProcessEnvironment env =
        TestPrograms::environment(TestPrograms::TDisplay::Inherited, FLogs + QStringLiteral("-config"));
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    QProcess monitor;
    monitor.setProcessEnvironment(env);
    monitor.setChildProcessModifier([fd = pipe[1]] { ::dup2(fd, 2); });
    monitor.start(QStringLiteral(CARDWYN_EXE),
                  {QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
                   QStringLiteral("--log-dir"), FLogs, QStringLiteral("--serve"),
                   QStringLiteral("127.0.0.1:%1").arg(servePort)});
    ::close(pipe[1]);
    QTcpSocket client;
    QDeadlineTimer listening(5000);
    do {
        client.abort();
        client.connectToHost(QHostAddress::LocalHost, servePort);
    } while (!client.waitForConnected(200) && !listening.hasExpired());
    QCOMPARE(client.state(), QAbstractSocket::ConnectedState);

    QByteArray received;
    qint64 longestGap = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    connect(&client, &QTcpSocket::readyRead, this, [&] {
        received += client.readAll();
        longestGap = qMax(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    QByteArray sent;
    std::vector<std::unique_ptr<QTcpSocket>> comers;
    for (int i = 0; i < 40; ++i) {
        const QByteArray line = QStringLiteral("Position  : line %1\r\n").arg(i).toLatin1();
        QVERIFY(pty.write(line));
        sent += line;
        if (i % 4 == 0) {
            comers.clear(); // one goes, one comes: a report line each
            comers.push_back(std::make_unique<QTcpSocket>());
            comers.back()->connectToHost(QHostAddress::LocalHost, servePort);
        }
        QTest::qWait(50);
    }
    comers.clear();
    QTRY_COMPARE(received, sent);
    qInfo("longest gap in the stream: %lld ms at a 50 ms cadence", longestGap);
    QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
    QCOMPARE(monitor.state(), QProcess::Running);

    // Read at last: what it said comes, its end included.
    ::kill(pid_t(monitor.processId()), SIGTERM);
    QByteArray said;
    QDeadlineTimer reading(10000);
    while (!reading.hasExpired() && !said.contains("day log written")) {
        char buffer[65536];
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n > 0)
            said.append(buffer, n);
        else
            QThread::msleep(20);
    }
    ::close(pipe[0]);
    QVERIFY(monitor.waitForFinished(10000));
    QCOMPARE(monitor.exitCode(), 0);
    said.replace(filler, "");
    QVERIFY2(said.contains("Cardwyn: sharing the received lines on 127.0.0.1:"), said.constData());
    QVERIFY2(said.contains("Cardwyn: day log written: "), said.constData());
}

// Each attack from a peer, while a normal poller asks and lines arrive: the attack gets its
// bounded outcome, the poller every answer, memory stays near its idle figure and the day log
// holds what was sent.
void TestCardwynHttp::eachAttackIsBoundedAndThePollerStillAnswered_data() {
    QTest::addColumn<QByteArray>("opening"); // what each attacker sends at once
    QTest::addColumn<int>("attackers");
    QTest::addColumn<QByteArray>("repeat"); // sent again and again while the attack lasts
    QTest::addColumn<bool>("halfClose");    // no more from the attacker after its request
    QTest::addColumn<int>("status");        // its first answer (0: none expected)
    QTest::addColumn<bool>("closed");       // and the server closes it soon after
    const QByteArray get = "GET /status.json HTTP/1.1\r\nHost: x\r\n";
    QTest::newRow("body") << QByteArray(
                                 "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 500000000\r\n\r\n")
                          << 4 << QByteArray(64 * 1024, 'b') << false << 405 << true;
    QTest::newRow("body on GET") << QByteArray("GET /metrics HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                 << 4 << QByteArray("10000\r\n") + QByteArray(64 * 1024, 'b') << false << 413
                                 << true;
    QTest::newRow("huge header") << get + "X-Big: " << 4 << QByteArray(64 * 1024, 'h') << false << 431
                                 << true;
    QTest::newRow("many headers") << get << 4 << QByteArray("X-A: 1\r\n") << false << 431 << true;
    QTest::newRow("pipelining non-reader") << QByteArray() << 16 << get + "\r\n" << false << 0 << false;
    QTest::newRow("slowloris") << get << 16 << QByteArray() << false << 0 << true;
    QTest::newRow("Connection: close") << get + "Connection: close\r\n\r\n"
                                       << 4 << QByteArray() << false << 200 << true;
    QTest::newRow("32 at once") << get + "Connection: close\r\n\r\n"
                                << 32 << QByteArray() << false << 200 << true;
    QTest::newRow("HTTP/1.0") << QByteArray("GET /metrics HTTP/1.0\r\n\r\n") << 4 << QByteArray() << false
                              << 200 << true;
    QTest::newRow("half-close") << get + "\r\n" << 4 << QByteArray() << true << 200 << true;
}

void TestCardwynHttp::eachAttackIsBoundedAndThePollerStillAnswered() {
    QFETCH(QByteArray, opening);
    QFETCH(int, attackers);
    QFETCH(QByteArray, repeat);
    QFETCH(bool, halfClose);
    QFETCH(int, status);
    QFETCH(bool, closed);
    TPtyPair pty;
    QVERIFY(pty.isValid());
    // A short header deadline, so a slow head ends within the test.
    qputenv("CARDWYN_TEST_HTTP_HEADER_DEADLINE_MS", "1500");
    const bool started = start(pty.slavePath());
    qunsetenv("CARDWYN_TEST_HTTP_HEADER_DEADLINE_MS");
    QVERIFY2(started, qPrintable(FError));
    QCOMPARE(request(QStringLiteral("/status.json")).status, 200);
    const qint64 idle = residentKiB();

    std::vector<int> peers;
    for (int i = 0; i < attackers; ++i) {
        const int fd = rawConnection(FHttpPort);
        QVERIFY(fd >= 0);
        QCOMPARE(::send(fd, opening.constData(), size_t(opening.size()), MSG_NOSIGNAL),
                 ssize_t(opening.size()));
        if (halfClose)
            ::shutdown(fd, SHUT_WR);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        peers.push_back(fd);
    }
    QByteArray sent;
    int answered = 0;
    qint64 peak = idle;
    QElapsedTimer attack;
    attack.start();
    // At least a second of attack (a holder gives its place only after one) and eight polls.
    for (int round = 0; attack.elapsed() < 1000 || round < 8; ++round) {
        // Each attacker pushes on as far as the system lets it.
        for (const int fd : peers)
            for (int i = 0; i < 64 && !repeat.isEmpty(); ++i)
                if (::send(fd, repeat.constData(), size_t(repeat.size()), MSG_NOSIGNAL) <= 0)
                    break;
        const QByteArray line = QStringLiteral("UTC Time  : 12:%1:%2 07.03.16\r\n")
                                    .arg(round / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(round % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        QVERIFY(pty.write(line));
        sent += line;
        const int poller = rawConnection(FHttpPort);
        QVERIFY(poller >= 0);
        const QByteArray ask = "GET /status.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        ::send(poller, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL);
        bool pollerClosed = false;
        const QByteArray answer = readToClose(poller, &pollerClosed);
        ::close(poller);
        QVERIFY2(firstStatus(answer) == 200 && pollerClosed,
                 qPrintable(QStringLiteral("round %1 at %2 ms: ").arg(round).arg(attack.elapsed()) +
                            QString::fromLatin1(answer.left(200))));
        ++answered;
        peak = qMax(peak, residentKiB());
        QTest::qWait(100);
    }
    QVERIFY(answered >= 8);
    for (const int fd : peers) {
        bool peerClosed = false;
        const QByteArray got = readToClose(fd, &peerClosed, closed || status != 0 ? 3000 : 100);
        if (status != 0)
            QCOMPARE(firstStatus(got), status);
        if (status != 200 && status != 0)
            QVERIFY(got.contains("\r\nConnection: close\r\n"));
        if (closed)
            QVERIFY2(peerClosed, got.left(200).constData());
        ::close(fd);
    }
    QVERIFY2(peak - idle < 20 * 1024,
             qPrintable(QStringLiteral("%1 KiB idle, %2 KiB at the peak").arg(idle).arg(peak)));
    qInfo("%s: %lld KiB idle, %lld KiB at the peak, all %d polls answered", QTest::currentDataTag(), idle,
          peak, answered);

    // Every line that was sent is in the day log, once and unchanged.
    QVERIFY(send(pty, QByteArray()));
    ::kill(pid_t(FProcess.processId()), SIGTERM);
    QVERIFY(FProcess.waitForFinished(10000));
    QCOMPARE(FProcess.exitCode(), 0);
    // Heads refused for their size are counted, and said once, not once each.
    FError += QString::fromLocal8Bit(FProcess.readAllStandardError());
    QCOMPARE(FError.count(QStringLiteral("requests refused for their form or size so far")),
             status == 431 ? 1 : 0);
    const QStringList logs = QDir(FLogs).entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files);
    QCOMPARE(logs.size(), 1);
    const QByteArray logged = fileBytes(QDir(FLogs).filePath(logs.front()));
    QCOMPARE(logged.size(), sent.size());
    QCOMPARE(logged, sent);
}

// A main with QCoreApplication: timers and network get their event loop, and no display is needed.
// The include below it is required because a class with Q_OBJECT is declared in a .cpp file, so
// moc's output must be compiled along with it.
QTEST_GUILESS_MAIN(TestCardwynHttp)
#include "tst_CardwynHttp.moc"
