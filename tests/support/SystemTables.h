#pragma once
// What the system's own tables say, for tests that watch a program from outside: a free TCP
// port, the state of a socket, the files a process holds open (Linux's /proc).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTcpServer>

// A port number nobody listens on (just used and given back).
inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The system's table of TCP sockets holds one on the local port in that state (hex, as in
// /proc/net/tcp: 01 established, 0A listening).
inline bool tcpSocketInState(quint16 localPort, const QByteArray &state) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray port = QByteArray::number(localPort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(1).endsWith(":" + port) && fields.at(3) == state)
            return true;
    }
    return false;
}

// The process holds the file open (a device, for instance).
inline bool processHoldsFile(qint64 pid, const QString &path) {
    if (pid <= 0)
        return false;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const auto entries = QDir(fds).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fd : entries)
        if (fd.symLinkTarget() == path)
            return true;
    return false;
}
