#pragma once
// Clients of a stream of lines shared over TCP on the loopback interface: one that takes
// everything it is sent, and one that connects and never reads.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

struct TStreamReader {
    QTcpSocket socket;
    QByteArray got;
    TStreamReader() {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { got.append(socket.readAll()); });
    }
    // Connects at once, without waiting for the connection.
    explicit TStreamReader(quint16 port) : TStreamReader() {
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Connects and waits until it is connected (false after 3 s).
    bool connectTo(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(3000);
    }
};

// With the smallest receive buffer the system allows, so the server notices it soon.
class TStalledClient {
public:
    explicit TStalledClient(quint16 port) {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FConnected = ::connect(FFd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    }
    ~TStalledClient() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TStalledClient(const TStalledClient &) = delete;
    TStalledClient &operator=(const TStalledClient &) = delete;

    bool connected() const { return FConnected; }
    // Reads what is there until the server has closed the connection; false when it is
    // still open after the time given.
    bool closedByServer(int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        char buf[65536];
        while (!deadline.hasExpired()) {
            const ssize_t n = ::recv(FFd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
            if (n < 0)
                QTest::qWait(10);
        }
        return false;
    }

private:
    int FFd = -1;
    bool FConnected = false;
};
