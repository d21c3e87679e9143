#pragma once
// One writer per folder of day logs: an exclusive advisory lock on the file "Cardwyn.lock" in
// the folder, held while the monitor runs. The system releases it when the process ends, a
// kill included, so a lock left behind by a dead process never blocks the next run. The file
// names the holder (process number and host), so a monitor that finds the folder taken can
// say who has it.
#include <QString>

#ifndef Q_OS_WIN
#include <sys/types.h>
#endif

namespace Cardwyn {

class TDayLogLock {
public:
    enum class TResult {
        Held,          // this process holds the lock now
        HeldElsewhere, // another process holds it: see holder()
        Unavailable,   // no folder (yet): nothing can be written there either; see error()
        Unusable,      // the folder is there but its lock cannot be had: see error()
    };

    static const QString FileName;

    TDayLogLock() = default;
    ~TDayLogLock();
    TDayLogLock(const TDayLogLock &) = delete;
    TDayLogLock &operator=(const TDayLogLock &) = delete;

    // Takes the lock of `folder`; Held at once when this object holds it already.
    TResult acquire(const QString &folder);
    bool held() const;
    void release();
    // While held: true when the folder or the lock file under its name is no longer the one
    // locked (removed, made again, replaced by a link), so another monitor may lock it anew.
    bool replaced() const;

    // After HeldElsewhere: "process 1234 (Cardwyn) on host", as far as it is known.
    const QString &holder() const { return FHolder; }
    // After Unavailable: the system's reason.
    const QString &error() const { return FError; }

private:
#ifdef Q_OS_WIN
    void *FHandle = nullptr;
#else
    int FFd = -1;
    QByteArray FFolder;
    QByteArray FPath;
    dev_t FFolderDevice = 0;
    ino_t FFolderInode = 0;
    dev_t FDevice = 0;
    ino_t FInode = 0;
#endif
    QString FHolder;
    QString FError;
};

} // namespace Cardwyn
