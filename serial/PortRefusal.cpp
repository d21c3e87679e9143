#include "PortRefusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString portHolder(const QString &path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return QString();
#else
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty())
        return QString();
    const QString self = QString::number(::getpid());
    // Each process's open files are links under /proc/<pid>/fd; only those this user may
    // look into are seen.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) != device)
                continue;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            const QString name =
                comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
            return name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                                  : QStringLiteral("%1 (process %2)").arg(name, pid);
        }
    }
    return QString();
#endif
}

TPortRefusal explainPortRefusal(const QString &path, const QString &systemReason) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    // Windows says "access denied" for a port another program has open.
    return {systemReason + QStringLiteral(". Another program may hold the port"), true};
#else
    Q_UNUSED(systemReason);
    const QByteArray native = QFile::encodeName(path);
    // The rights of this process's own user, as the open used them.
    if (::faccessat(AT_FDCWD, native.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        QString reason = QStringLiteral("Permission denied");
        struct stat info {};
        if (::stat(native.constData(), &info) != 0)
            return {reason, true};
        // Joining the device's group helps only when the group may read and write it.
        if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
            return {reason + QStringLiteral(": only the owner of %1 may open it").arg(path), true};
        const struct group *g = ::getgrgid(info.st_gid);
        const QString group = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(info.st_gid);
        reason +=
            QStringLiteral(": %1 belongs to the group %2; join it with \"sudo usermod -aG %2 $USER\" and "
                           "log in again")
                .arg(path, group);
        return {reason, true};
    }
    // The rights are there: the system itself may still refuse the device to this program,
    // as a service's device rules do (told by the open's own error, whoever else holds it).
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    else if (errno == EPERM)
        return {QStringLiteral("Operation not permitted: the system refuses %1 to this program (a service's "
                               "device rules; one started before the device's driver was loaded needs a "
                               "restart)")
                    .arg(path),
                true};
    // Otherwise the device is taken: opened for exclusive use, or locked.
    const QString holder = portHolder(path);
    return {holder.isEmpty() ? QStringLiteral("In use by another program")
                             : QStringLiteral("In use by another program, %1").arg(holder),
            false};
#endif
}
