/*
 * Claims a folder by keeping its lock file open under an exclusive lock that is asked for without
 * waiting. acquire() opens or creates the file, tries the lock and, once it has it, writes the
 * holder's record and stores the open handle or descriptor; release() and the destructor close it,
 * which ends the claim. When the lock is refused, the record left in the file is read to describe
 * the holder. The system calls differ per platform, and only the POSIX half remembers which folder
 * and file it locked, so that replaced() can compare them later.
 */
#include "DayLogLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Cardwyn {

const QString TDayLogLock::FileName = QStringLiteral("Cardwyn.lock");

namespace {
// What the holder wrote into the file: "<process number> <host>".
QByteArray holderRecord() {
    // describeHolder() splits at the blank, so the number must come first and the host second, as
    // in "1234 alpha".
    return QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

// "process 1234 (Cardwyn) on host" from the process number the system gives (0: unknown)
// and the holder's own record.
QString describeHolder(qint64 systemPid, const QByteArray &record) {
    // An empty or garbled record is no error: a first word that is not a number gives 0, and the
    // text becomes "another process".
    const QList<QByteArray> words = record.trimmed().split(' ');
    qint64 pid = systemPid;
    // The system's number wins, because the record may still be that of an earlier holder until
    // the new one has written its own.
    if (pid <= 0 && !words.isEmpty())
        pid = words.front().toLongLong();
    const QString host = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
    QString text = pid > 0 ? QStringLiteral("process %1").arg(pid) : QStringLiteral("another process");
#ifdef Q_OS_LINUX
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid > 0 && comm.open(QIODevice::ReadOnly))
        text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(comm.readAll().trimmed()));
#endif
    // The host is named only when it is not this one: "1234 beta" read on alpha gives "process
    // 1234 on beta".
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        text += QStringLiteral(" on %1").arg(host);
    return text;
}
} // namespace

TDayLogLock::~TDayLogLock() {
    release();
}

#ifdef Q_OS_WIN

// The lock is on one byte far beyond the record, so other processes can still read who holds it.
constexpr DWORD LockedByte = 0x40000000;

bool TDayLogLock::held() const {
    return FHandle != nullptr;
}

bool TDayLogLock::replaced() const {
    return false;
}

void TDayLogLock::release() {
    if (!FHandle)
        return;
    // Closing the handle also gives up the byte lock, so no separate unlock is needed.
    CloseHandle(static_cast<HANDLE>(FHandle));
    FHandle = nullptr;
}

TDayLogLock::TResult TDayLogLock::acquire(const QString &folder) {
    if (held())
        return TResult::Held;
    // Cleared first, so holder() and error() speak of this attempt only.
    FHolder.clear();
    FError.clear();
    const QString path = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(FileName));
    // The sharing flags let a second monitor open the file and get as far as the lock; without
    // them it would fail here as Unavailable and could not name the holder. OPEN_ALWAYS keeps the
    // record of an existing file.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        FError = qt_error_string(int(GetLastError()));
        return TResult::Unavailable;
    }
    OVERLAPPED where = {};
    where.Offset = LockedByte;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
            // If the read fails, `read` stays 0 and the holder is described from an empty record.
            char buffer[256] = {};
            DWORD read = 0;
            ReadFile(h, buffer, sizeof buffer - 1, &read, nullptr);
            FHolder = describeHolder(0, QByteArray(buffer, int(read)));
            CloseHandle(h);
            return TResult::HeldElsewhere;
        }
        FError = qt_error_string(int(error));
        CloseHandle(h);
        return TResult::Unavailable;
    }
    const QByteArray record = holderRecord();
    DWORD written = 0;
    // The file pointer is still at 0, so this empties the file, and a shorter record leaves no
    // tail of the old one. It happens only under the lock; a failed write costs others the
    // holder's name, not this process its lock.
    SetEndOfFile(h);
    WriteFile(h, record.constData(), DWORD(record.size()), &written, nullptr);
    FHandle = h;
    return TResult::Held;
}

#else

bool TDayLogLock::held() const {
    // 0 is a valid descriptor, so -1 stands for none.
    return FFd >= 0;
}

void TDayLogLock::release() {
    if (FFd < 0)
        return;
    // Closing the file gives the lock back.
    ::close(FFd);
    FFd = -1;
}

TDayLogLock::TResult TDayLogLock::acquire(const QString &folder) {
    if (held())
        return TResult::Held;
    FHolder.clear();
    FError.clear();
    const QByteArray dir = QFile::encodeName(QDir(folder).absolutePath());
    const QByteArray path = QFile::encodeName(QDir(folder).absoluteFilePath(FileName));
    struct stat folderStat {};
    // Checked before the lock file is opened, so that a missing folder is Unavailable and not
    // Unusable.
    if (::stat(dir.constData(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
        FError = QString::fromLocal8Bit(std::strerror(errno ? errno : ENOTDIR));
        return TResult::Unavailable;
    }
    // A link under the lock's name is not followed: it could lead anywhere, and two monitors
    // could lock different files.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    struct stat lockStat {};
    // fstat looks at the file really opened, whatever its name leads to by now.
    if (fd < 0 || ::fstat(fd, &lockStat) != 0 || !S_ISREG(lockStat.st_mode)) {
        // Saved at once, because the lstat calls below may overwrite errno.
        const int error = errno;
        struct stat seen {};
        if (::lstat(path.constData(), &seen) == 0 && S_ISLNK(seen.st_mode))
            FError = QStringLiteral("it is a link");
        else if (::lstat(path.constData(), &seen) == 0 && S_ISDIR(seen.st_mode))
            FError = QStringLiteral("it is a folder");
        else if (fd >= 0)
            FError = QStringLiteral("it is no regular file");
        else
            FError = QString::fromLocal8Bit(std::strerror(error));
        if (fd >= 0)
            ::close(fd);
        return TResult::Unusable;
    }
    // A lock the system keeps per process: it goes when the process ends, however it ends.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Start and length stay 0, which locks the whole file however long it grows.
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &lock) == 0) {
            const QByteArray record = holderRecord();
            if (::ftruncate(fd, 0) == 0) {
                [[maybe_unused]] const ssize_t n = ::pwrite(fd, record.constData(), size_t(record.size()), 0);
            }
            // The system drops a process's fcntl locks on a file when any descriptor of that file
            // is closed, so nothing else in this process may open and close the lock file while it
            // is held.
            FFd = fd;
            FFolder = dir;
            FPath = path;
            FFolderDevice = folderStat.st_dev;
            FFolderInode = folderStat.st_ino;
            FDevice = lockStat.st_dev;
            FInode = lockStat.st_ino;
            return TResult::Held;
        }
        // Only these two errors mean that another process has the lock; any other ends the
        // attempts as Unusable.
        if (errno != EACCES && errno != EAGAIN)
            break;
        struct flock holder = {};
        holder.l_type = F_WRLCK;
        holder.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type == F_UNLCK)
            continue; // the holder ended meanwhile
        char buffer[256] = {};
        const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
        // If F_GETLK failed, l_pid is still 0 and the number is taken from the record instead.
        FHolder = describeHolder(holder.l_type == F_UNLCK ? 0 : holder.l_pid,
                                 QByteArray(buffer, int(qMax<ssize_t>(0, n))));
        ::close(fd);
        return TResult::HeldElsewhere;
    }
    FError = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return TResult::Unusable;
}

bool TDayLogLock::replaced() const {
    if (FFd < 0)
        return false;
    struct stat folder {};
    struct stat lock {};
    // A failed stat counts as replaced. lstat is used for the lock file so that a link put in its
    // place is seen as the link itself, not as what it points to.
    return ::stat(FFolder.constData(), &folder) != 0 || folder.st_dev != FFolderDevice ||
           folder.st_ino != FFolderInode || ::lstat(FPath.constData(), &lock) != 0 ||
           lock.st_dev != FDevice || lock.st_ino != FInode;
}

#endif

} // namespace Cardwyn
