// The real executable's report lines when systemd's journal takes its standard error
// (JOURNAL_STREAM names the stream): no program name, a syslog priority in front, so
// `journalctl -p warning` shows what matters; the same lines elsewhere name the program.
#include "ProgramRun.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {
// "device:inode" of the file, as systemd puts it in JOURNAL_STREAM for the stream it gives.
QByteArray streamId(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}
} // namespace

class TestCardwynJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usageErrorIsOneLineAtErrorPriority_data();
    void usageErrorIsOneLineAtErrorPriority();
    void headlessEventsCarryTheirPriorities();

private:
    // Starts Cardwyn with standard error in `errorFile`; `journal` names that file's stream
    // in JOURNAL_STREAM, otherwise the variable names some other stream.
    void start(QProcess &process, const QStringList &arguments, const QString &errorFile, bool journal);
    QTemporaryDir FTemp;
};

void TestCardwynJournal::start(QProcess &process, const QStringList &arguments, const QString &errorFile,
                               bool journal) {
    QFile created(errorFile);
    QVERIFY(created.open(QIODevice::WriteOnly));
    created.close();
    QProcessEnvironment env =
        TestPrograms::environment(TestPrograms::TDisplay::None, FTemp.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("JOURNAL_STREAM"),
               journal ? QString::fromLatin1(streamId(errorFile)) : QStringLiteral("1:1"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(errorFile, QIODevice::Append);
    process.start(QStringLiteral(CARDWYN_EXE), arguments);
    QVERIFY(process.waitForStarted());
}

void TestCardwynJournal::usageErrorIsOneLineAtErrorPriority_data() {
    QTest::addColumn<bool>("journal");
    QTest::addColumn<QString>("expected");
    QTest::newRow("to the journal") << true << "<3>Unknown option 'bogus'. Try '";
    QTest::newRow("to a terminal or file") << false << "Cardwyn: Unknown option 'bogus'. Try '";
}

void TestCardwynJournal::usageErrorIsOneLineAtErrorPriority() {
    QFETCH(bool, journal);
    QFETCH(QString, expected);
    const QString errorFile = FTemp.filePath(QStringLiteral("usage-%1.txt").arg(journal));
    QProcess process;
    start(process, {QStringLiteral("--bogus")}, errorFile, journal);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 2);
    QFile f(errorFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().startsWith(expected), qPrintable(lines.front()));
}

void TestCardwynJournal::headlessEventsCarryTheirPriorities() {
    const QString errorFile = FTemp.filePath(QStringLiteral("headless.txt"));
    QVERIFY(FTemp.isValid());
    QProcess process;
    start(process,
          {QStringLiteral("--headless"), QStringLiteral("--port"),
           FTemp.filePath(QStringLiteral("no-such-device")), QStringLiteral("--log-dir"), FTemp.path()},
          errorFile, true);
    auto report = [&errorFile] {
        QFile f(errorFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    };
    // A device that is missing is retried: a warning.
    QTRY_VERIFY_WITH_TIMEOUT(report().contains(QLatin1String("\n<4>retry 1: ")), 15000);
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines = report().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.front().startsWith(QLatin1String("<6>Logging ")), qPrintable(lines.front()));
    QVERIFY2(report().contains(QLatin1String("\n<6>day log written: ")), qPrintable(report()));
    // Every line has its priority, none names the program (the journal does).
    const QRegularExpression prioritised(QStringLiteral("^<[3-6]>[^<]"));
    for (const QString &line : lines)
        QVERIFY2(prioritised.match(line).hasMatch() && !line.contains(QLatin1String("Cardwyn:")),
                 qPrintable(line));
}

QTEST_GUILESS_MAIN(TestCardwynJournal)
#include "tst_CardwynJournal.moc"
