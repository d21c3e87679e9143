#pragma once
// A pseudo-terminal pair for tests: the slave is a real serial device for QSerialPort,
// the test speaks at the master end.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

class TPtyPair {
public:
    TPtyPair() {
        char name[256] = {};
        if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) == 0) {
            FSlavePath = QString::fromLocal8Bit(name);
            ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
        }
    }
    ~TPtyPair() {
        closeMaster();
        if (FSlave >= 0)
            ::close(FSlave);
    }
    TPtyPair(const TPtyPair &) = delete;
    TPtyPair &operator=(const TPtyPair &) = delete;

    bool isValid() const { return FMaster >= 0 && !FSlavePath.isEmpty(); }
    QString slavePath() const { return FSlavePath; }

    // The far end goes away, as an unplugged cable would.
    void closeMaster() {
        if (FMaster >= 0)
            ::close(FMaster);
        FMaster = -1;
    }

    // Writes everything at the master end, letting the event loop read the slave meanwhile.
    bool write(const QByteArray &bytes, int timeoutMs = 5000) {
        QDeadlineTimer deadline(timeoutMs);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(FMaster, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (done < bytes.size()) {
                if (deadline.hasExpired())
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
        return true;
    }

    // Reads at the master end until `count` bytes have come or the time is up.
    QByteArray read(qsizetype count, int timeoutMs = 5000) {
        QDeadlineTimer deadline(timeoutMs);
        QByteArray got;
        char buf[4096];
        while (got.size() < count && !deadline.hasExpired()) {
            pollfd p{FMaster, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                const ssize_t n = ::read(FMaster, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, n);
            }
            QCoreApplication::processEvents();
        }
        return got;
    }

private:
    int FMaster = -1;
    int FSlave = -1;
    QString FSlavePath;
};
