#pragma once
// ser2net, the usual serial device server, as a child process of a test: one raw TCP
// connection on a free loopback port, bridged to a serial device (a pseudo-terminal).
#include "SystemTables.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// ser2net as a child process with a one-connection configuration on a free port.
class TSer2net {
public:
    explicit TSer2net(const QString &device)
        : FDevice(device),
          FProgram(QStandardPaths::findExecutable(
              QStringLiteral("ser2net"),
              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/sbin")})),
          FPort(freePort()) {}
    ~TSer2net() { stop(); }
    bool available() const { return !FProgram.isEmpty(); }
    quint16 port() const { return FPort; }
    QString log() const { return QStringLiteral("\nser2net said: ") + QString::fromLocal8Bit(FLog); }

    // Started and listening. Found in the system's socket table rather than by connecting,
    // which would make ser2net open the device for a moment.
    bool startListening() {
        if (!start())
            return false;
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            if (listening())
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // A socket on the port is listening, or has a client connected.
    bool listening() const { return hasSocketInState("0A"); }
    bool clientConnected() const { return hasSocketInState("01"); }

    bool hasSocketInState(const QByteArray &state) const { return tcpSocketInState(FPort, state); }

    // A client is connected and ser2net holds the device open for it.
    bool serving() const { return clientConnected() && holdsDevice(); }

    // True while ser2net holds the device open.
    bool holdsDevice() const { return FProcess && processHoldsFile(FProcess->processId(), FDevice); }

    bool start() {
        FProcess = std::make_unique<QProcess>();
        FProcess->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(FProcess.get(), &QProcess::readyRead, [this] { FLog.append(FProcess->readAll()); });
        // -Y takes YAML with '#' for a new line; -u: no UUCP lock files; -P: no system pid file.
        const QString yaml = QStringLiteral("connection: &bridge#"
                                            "  accepter: tcp,127.0.0.1,%1#"
                                            "  connector: serialdev,%2,4800n81,local#"
                                            "  options:#"
                                            "    kickolduser: true")
                                 .arg(FPort)
                                 .arg(FDevice);
        FProcess->start(FProgram,
                        {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-P"),
                         FPidDir.filePath(QStringLiteral("ser2net.pid")), QStringLiteral("-Y"), yaml});
        return FProcess->waitForStarted(3000);
    }
    void stop() {
        if (!FProcess)
            return;
        FProcess->terminate();
        if (!FProcess->waitForFinished(3000))
            FProcess->kill();
        FProcess->waitForFinished(1000);
        FProcess.reset();
    }

private:
    QString FDevice;
    QString FProgram;
    quint16 FPort;
    QTemporaryDir FPidDir;
    std::unique_ptr<QProcess> FProcess;
    QByteArray FLog;
};
