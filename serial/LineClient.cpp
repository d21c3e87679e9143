/*
 * Feeds one reader over a non-blocking socket without ever waiting for it. send() appends to
 * FQueue and calls flush(), which writes until the queue is empty or the system's buffer is full;
 * in the latter case the write notifier calls flush() again when there is room. FSent marks how
 * much of the front of FQueue has already gone. Input is drained by readable() only to notice the
 * end of input or an error. Any hard error ends in fail(), after which nothing more is queued or
 * sent.
 */
#include "LineClient.h"

#include <QHostAddress>
#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_WIN
using TSocket = SOCKET;
constexpr int NoSignal = 0;
// Must be asked straight after the failed call, as a later system call may overwrite the error
// code. The same holds for interrupted().
bool wouldBlock() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}
bool interrupted() {
    return WSAGetLastError() == WSAEINTR;
}
void closeSocket(qintptr s) {
    ::closesocket(TSocket(s));
}
void setNonBlocking(qintptr s) {
    u_long on = 1;
    ::ioctlsocket(TSocket(s), FIONBIO, &on);
}
#else
using TSocket = int;
// A reader gone away is a failed send here, never a SIGPIPE.
constexpr int NoSignal = MSG_NOSIGNAL;
bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
bool interrupted() {
    return errno == EINTR;
}
void closeSocket(qintptr s) {
    ::close(int(s));
}
void setNonBlocking(qintptr s) {
    ::fcntl(int(s), F_SETFL, ::fcntl(int(s), F_GETFL) | O_NONBLOCK);
}
#endif

QString peerOf(qintptr s) {
    sockaddr_storage address = {};
    socklen_t size = sizeof address;
    // Fails when the connection is already gone, for example reset before it was taken over; the
    // client then still gets a printable name.
    if (::getpeername(TSocket(s), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return QStringLiteral("unknown peer");
    QHostAddress host(reinterpret_cast<const sockaddr *>(&address));
    quint16 port = 0;
    if (address.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
    else if (address.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    // An IPv4 client of a dual-stack listener reads as the plain IPv4 address.
    bool isV4 = false;
    const quint32 v4 = host.toIPv4Address(&isV4);
    if (isV4)
        host = QHostAddress(v4);
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(host.toString())
                             : host.toString();
    return QStringLiteral("%1:%2").arg(text).arg(port);
}
} // namespace

TLineClient::TLineClient(qintptr descriptor, int sendBufferSize, QObject *parent)
    : QObject(parent), FDescriptor(descriptor), FPeer(peerOf(descriptor)) {
    // Needed before the first send or receive: a blocking socket would stall the whole event loop
    // in flush() or readable().
    setNonBlocking(descriptor);
    // Sends short lines at once instead of holding them back to be joined with later ones.
    const int noDelay = 1;
    ::setsockopt(TSocket(descriptor), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&noDelay),
                 sizeof noDelay);
    ::setsockopt(TSocket(descriptor), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char *>(&sendBufferSize),
                 sizeof sendBufferSize);
    FReadNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    FWriteNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Write, this);
    // An idle socket is almost always writable, so this notifier would fire without pause. flush()
    // enables it only while bytes are waiting.
    FWriteNotifier->setEnabled(false);
    connect(FReadNotifier, &QSocketNotifier::activated, this, &TLineClient::readable);
    connect(FWriteNotifier, &QSocketNotifier::activated, this, &TLineClient::flush);
}

TLineClient::~TLineClient() {
    // The descriptor must no longer be watched once it is closed, as the system may give its
    // number to another socket.
    FReadNotifier->setEnabled(false);
    FWriteNotifier->setEnabled(false);
    closeSocket(FDescriptor);
}

void TLineClient::send(QByteArrayView bytes) {
    if (FFailed || bytes.isEmpty())
        return;
    // Sent bytes are dropped from the front now and then, not at every send.
    if (FSent > 0 && FSent >= FQueue.size() / 2) {
        FQueue.remove(0, FSent);
        FSent = 0;
    }
    FQueue.append(bytes);
    flush();
}

void TLineClient::readable() {
    // A read-only stream: what the reader sends is thrown away, a bounded amount at a time so
    // a client that floods cannot hold the event loop.
    char buffer[4096];
    // At most 16 reads of 4096 bytes, 64 KiB, in one call.
    for (int pieces = 0; pieces < 16; ++pieces) {
        const auto n = ::recv(TSocket(FDescriptor), buffer, sizeof buffer, 0);
        if (n > 0)
            continue;
        if (n == 0) {
            // The reader closed its sending side; it may still read, so it stays.
            FHalfClosed = true;
            // A socket at end of input stays readable, so the notifier would fire endlessly. From
            // here on only a failed send reveals a broken connection.
            FReadNotifier->setEnabled(false);
            return;
        }
        if (interrupted())
            continue;
        if (!wouldBlock())
            fail();
        return;
    }
    // More waits: the notifier calls again.
}

void TLineClient::flush() {
    while (!FFailed && FSent < FQueue.size()) {
        const auto n =
            ::send(TSocket(FDescriptor), FQueue.constData() + FSent, int(FQueue.size() - FSent), NoSignal);
        if (n > 0) {
            FSent += n;
            continue;
        }
        if (n < 0 && interrupted())
            continue;
        if (n < 0 && wouldBlock()) {
            FWriteNotifier->setEnabled(true);
            return;
        }
        fail();
        return;
    }
    FWriteNotifier->setEnabled(false);
    if (FSent == FQueue.size()) {
        FQueue.clear();
        FSent = 0;
    }
}

void TLineClient::fail() {
    if (FFailed)
        return;
    // Set before the signal, so a send() made by a receiver returns at once. The receiver may run
    // inside flush() or readable() and must not delete this object directly; TLineServer uses
    // deleteLater().
    FFailed = true;
    FReadNotifier->setEnabled(false);
    FWriteNotifier->setEnabled(false);
    Q_EMIT OnFailed();
}
