#pragma once
// A pseudo-terminal pair for tests: the port under test opens the slave device by name,
// the test reads what went on the wire at the master end.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class TPtyPair {
public:
    TPtyPair() {
        char name[256] = {};
        if (openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0) {
            FMaster = FSlave = -1;
            return;
        }
        FName = QString::fromLocal8Bit(name);
        termios tio{};
        tcgetattr(FSlave, &tio);
        cfmakeraw(&tio);
        tcsetattr(FSlave, TCSANOW, &tio);
        fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    }
    ~TPtyPair() {
        if (FMaster >= 0)
            ::close(FMaster);
        if (FSlave >= 0)
            ::close(FSlave);
    }
    TPtyPair(const TPtyPair &) = delete;
    TPtyPair &operator=(const TPtyPair &) = delete;

    bool isValid() const { return FMaster >= 0; }
    // The far end, non-blocking.
    int masterFd() const { return FMaster; }
    // The device the port opens; the test keeps the slave open too, so the far end stays
    // alive while the port closes and reopens.
    QString portName() const { return FName; }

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

private:
    int FMaster = -1;
    int FSlave = -1;
    QString FName;
};
