#include "NetworkDriver.h"

#include "NetworkPortName.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The host's addresses, waiting at most until the deadline. The system's lookup cannot be
// cancelled, so it runs on a thread of its own that is left to finish alone when the
// wait is given up.
std::optional<QList<QHostAddress>> lookUp(const QString &host, QDeadlineTimer deadline, QString &error) {
    QHostAddress literal;
    if (literal.setAddress(host))
        return QList<QHostAddress>{literal};
    struct TLookup {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        QHostInfo info;
    };
    auto lookup = std::make_shared<TLookup>();
    std::thread([lookup, host] {
        QHostInfo info = QHostInfo::fromName(host);
        const std::lock_guard<std::mutex> guard(lookup->lock);
        lookup->info = info;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(lookup->lock);
    if (!lookup->done.wait_for(guard, std::chrono::milliseconds(deadline.remainingTime()),
                               [&lookup] { return lookup->finished; })) {
        error = QStringLiteral("Host lookup timed out");
        return std::nullopt;
    }
    if (lookup->info.error() != QHostInfo::NoError || lookup->info.addresses().isEmpty()) {
        error = lookup->info.errorString();
        return std::nullopt;
    }
    return lookup->info.addresses();
}

} // namespace

TNetworkDriver::TNetworkDriver(QObject *parent) : TByteStreamDriver(parent) {
    // A peer may send without pause and without line ends: memory stays flat, whatever it
    // sends, because the socket stops reading until this much has been handed over.
    FSocket.setReadBufferSize(ReadBufferSize);
    connect(&FSocket, &QTcpSocket::readyRead, this, [this] {
        if (FOpen)
            Q_EMIT OnReadyRead();
    });
    // Deferred like a vanished serial device: the socket is still inside its own call.
    connect(&FSocket, &QTcpSocket::disconnected, this, &TNetworkDriver::gone, Qt::QueuedConnection);
    connect(&FSocket, &QTcpSocket::errorOccurred, this, &TNetworkDriver::gone, Qt::QueuedConnection);
}

TNetworkDriver::~TNetworkDriver() {
    FSocket.disconnect(this);
    FSocket.abort();
}

bool TNetworkDriver::open(const TStreamSettings &settings, QString &reason, bool &) {
    QString why;
    const auto address = parseNetworkPortName(settings.port, &why);
    if (!address) {
        reason = QStringLiteral("Not a network port of the form tcp://HOST:PORT") +
                 (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        return false;
    }
    const QDeadlineTimer deadline(settings.connectTimeoutMs);
    const auto hosts = lookUp(address->host, deadline, reason);
    if (!hosts)
        return false;
    // Each address the name has, in the system's order, within the one time limit.
    for (const QHostAddress &host : *hosts) {
        FSocket.abort();
        FSocket.connectToHost(host, address->port);
        if (FSocket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // Lines go out as written; a dead peer is noticed even while the receiver is quiet.
            FSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            FSocket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
            FOpen = true;
            return true;
        }
        reason = FSocket.error() == QAbstractSocket::SocketTimeoutError
                     ? QStringLiteral("Connection timed out")
                     : FSocket.errorString();
        if (deadline.hasExpired())
            break;
    }
    FSocket.abort();
    return false;
}

void TNetworkDriver::close() {
    FOpen = false;
    FSocket.abort();
}

QByteArray TNetworkDriver::readAll() {
    return FOpen ? FSocket.readAll() : QByteArray();
}

bool TNetworkDriver::queue(const QByteArray &bytes) {
    return FSocket.write(bytes) == bytes.size();
}

bool TNetworkDriver::waitWritten(int ms) {
    FSocket.waitForBytesWritten(ms);
    return FSocket.state() == QAbstractSocket::ConnectedState;
}

bool TNetworkDriver::dropQueued() {
    // Bytes still queued cannot be taken back from a connection; one that cannot take a
    // write is given up, so no later write goes out behind a torn piece of text.
    FOpen = false;
    FSocket.abort();
    return true;
}

void TNetworkDriver::gone() {
    // The far end closed or the connection broke: closed as a vanished device is, after
    // handing over what arrived before the end.
    if (!FOpen || FSocket.state() == QAbstractSocket::ConnectedState)
        return;
    Q_EMIT OnReadyRead();
    const QString reason = FSocket.error() == QAbstractSocket::UnknownSocketError
                               ? QStringLiteral("The remote host closed the connection")
                               : FSocket.errorString();
    FOpen = false;
    FSocket.abort();
    Q_EMIT OnGone(reason);
}
