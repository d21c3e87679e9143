#pragma once
// A pseudo-terminal pair for tests: the slave is a real serial device for QSerialPort,
// the test speaks and listens at the master end. The test keeps the slave open too, so
// the far end stays alive while the port under test closes and reopens.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

class TPtyPair {
public:
    TPtyPair() {
        char name[256] = {};
        if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) == 0) {
            FSlavePath = QString::fromLocal8Bit(name);
            termios tio{};
            ::tcgetattr(FSlave, &tio);
            ::cfmakeraw(&tio); // bytes pass unchanged: no CR/LF translation, no echo
            ::tcsetattr(FSlave, TCSANOW, &tio);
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

    // Everything that arrives until the wire has been quiet for quietMs.
    QByteArray readAll(int quietMs = 60) {
        QByteArray out;
        QDeadlineTimer quiet(quietMs);
        for (;;) {
            char buf[4096];
            const ssize_t n = ::read(FMaster, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, n);
                quiet.setRemainingTime(quietMs);
            } else if (quiet.hasExpired()) {
                break;
            } else {
                QThread::msleep(2);
            }
        }
        return out;
    }

    // Waits until the program under test has read everything written (the device's input
    // queue, which the slave kept open here shares, is empty) or the time is up.
    bool waitUntilRead(int timeoutMs = 5000) const {
        QDeadlineTimer deadline(timeoutMs);
        int waiting = 1;
        while (::ioctl(FSlave, FIONREAD, &waiting) == 0 && waiting > 0 && !deadline.hasExpired())
            QThread::msleep(5);
        return waiting == 0;
    }

    // Writes the bytes and waits until the program under test has read them all, then
    // `handlingMs` more for it to handle what it read.
    bool deliver(const QByteArray &bytes, int handlingMs = 0, int timeoutMs = 5000) {
        if (!write(bytes) || !waitUntilRead(timeoutMs))
            return false;
        QThread::msleep(handlingMs);
        return true;
    }

    // The far end's descriptor, non-blocking.
    int masterFd() const { return FMaster; }

private:
    int FMaster = -1;
    int FSlave = -1;
    QString FSlavePath;
};
