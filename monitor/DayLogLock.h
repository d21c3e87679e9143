#pragma once
// One writer per folder of day logs: an exclusive advisory lock on the file "Cardwyn.lock" in
// the folder, held while the monitor runs. The system releases it when the process ends, a
// kill included, so a lock left behind by a dead process never blocks the next run. The file
// names the holder (process number and host), so a monitor that finds the folder taken can
// say who has it.
#include <QString>

namespace Cardwyn {

class TDayLogLock {
public:
    enum class TResult {
        Held,          // this process holds the lock now
        HeldElsewhere, // another process holds it: see holder()
        Unavailable,   // no lock could be taken (no folder, no rights): see error()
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

    // After HeldElsewhere: "process 1234 (Cardwyn) on host", as far as it is known.
    const QString &holder() const { return FHolder; }
    // After Unavailable: the system's reason.
    const QString &error() const { return FError; }

private:
#ifdef Q_OS_WIN
    void *FHandle = nullptr;
#else
    int FFd = -1;
#endif
    QString FHolder;
    QString FError;
};

} // namespace Cardwyn
