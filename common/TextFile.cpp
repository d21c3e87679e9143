#include "TextFile.h"

#include "Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

#ifdef Q_OS_WIN
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace TextFile {

QString fromAnsi(QByteArrayView bytes) {
#ifdef Q_OS_WIN
    // Qt's system-code-page decoder drops NUL bytes; each is kept as one character, as
    // elsewhere. (No code page uses NUL inside a multi-byte character.)
    QString text;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nul = bytes.indexOf('\0', start);
        QStringDecoder decoder(QStringDecoder::System);
        text += decoder(bytes.sliced(start, (nul < 0 ? bytes.size() : nul) - start));
        if (nul < 0)
            return text;
        text += QChar(u'\0');
        start = nul + 1;
    }
#else
    return QString::fromLatin1(bytes);
#endif
}

void assignAnsi(QString &to, QByteArrayView bytes) {
#ifdef Q_OS_WIN
    to = fromAnsi(bytes);
#else
    to.resize(0);
    to.append(QLatin1StringView(bytes));
#endif
}

QByteArray toAnsi(QStringView text) {
#ifdef Q_OS_WIN
    QStringEncoder encoder(QStringEncoder::System);
    return encoder(text);
#else
    return text.toLatin1();
#endif
}

bool ansiRoundTrips(QByteArrayView bytes) {
#ifdef Q_OS_WIN
    // Each NUL is one character of its own (see fromAnsi): only the bytes between them go
    // through the code page, where Qt's decoder would drop the NUL and fail the comparison.
    qsizetype start = 0;
    for (;;) {
        const qsizetype nul = bytes.indexOf('\0', start);
        const QByteArrayView part = bytes.sliced(start, (nul < 0 ? bytes.size() : nul) - start);
        QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
        const QString text = decoder(part);
        if (decoder.hasError())
            return false;
        QStringEncoder encoder(QStringEncoder::System, QStringEncoder::Flag::Stateless);
        const QByteArray back = encoder(text);
        if (encoder.hasError() || QByteArrayView(back) != part)
            return false;
        if (nul < 0)
            return true;
        start = nul + 1;
    }
#else
    Q_UNUSED(bytes);
    return true;
#endif
}

namespace {
QStringDecoder decoderAfterMark(TextReader::TEncoding encoding, QStringDecoder::Flags flags) {
    // Qt's decoders drop a mark at the start of what they decode; the file's own mark is
    // already behind us, so what follows is kept as a character.
    return QStringDecoder(encoding == TextReader::TEncoding::Utf16LE   ? QStringDecoder::Utf16LE
                          : encoding == TextReader::TEncoding::Utf16BE ? QStringDecoder::Utf16BE
                                                                       : QStringDecoder::Utf8,
                          flags | QStringDecoder::Flag::ConvertInitialBom);
}
} // namespace

QStringDecoder afterMarkDecoder(TextReader::TEncoding encoding) {
    return decoderAfterMark(encoding, QStringDecoder::Flag::Default);
}

QString decodeAfterMark(TextReader::TEncoding encoding, QByteArrayView bytes) {
    if (encoding == TextReader::TEncoding::Ansi)
        return fromAnsi(bytes);
    // All of it at once: a character cut at the end is a replacement character.
    QStringDecoder decoder = decoderAfterMark(encoding, QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

QString decode(QByteArrayView bytes) {
    const TextReader::TByteOrderMark mark = TextReader::byteOrderMark(bytes);
    return decodeAfterMark(mark.encoding, bytes.sliced(mark.length));
}

void throwFileError(const char *what, const QString &path, const QString &reason) {
    throw EFileError(
        QStringLiteral("Cannot %1 file \"%2\". %3")
            .arg(QLatin1String(what), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), reason),
        path);
}

namespace {
qint64 GWriteLimit = -1;
bool GSyncFails = false;

// Writes all of `data`, in one call unless the system takes less; false with the reason when
// not all of it got in.
bool writeFully(QFileDevice &file, QByteArrayView data, QString &reason) {
    const qint64 allowed = GWriteLimit >= 0 ? std::min<qint64>(GWriteLimit, data.size()) : data.size();
    qint64 done = 0;
    while (done < allowed) {
        // A short write (a full disk) says why only when the rest is tried.
        const qint64 written = file.write(data.data() + done, allowed - done);
        if (written <= 0) {
            reason = file.errorString();
            return false;
        }
        done += written;
    }
    if (GWriteLimit >= 0)
        GWriteLimit -= done;
    if (done < data.size()) {
        reason = QStringLiteral("No space left on device");
        return false;
    }
    return true;
}

// Makes the written data durable: a write is done only when the disk holds it.
bool syncToDisk(QFileDevice &file, QString &reason) {
    if (GSyncFails) {
        reason = QStringLiteral("Input/output error");
        return false;
    }
#ifdef Q_OS_WIN
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
        reason = qt_error_string(int(GetLastError()));
        return false;
    }
#elif defined(Q_OS_DARWIN)
    if (::fsync(file.handle()) != 0) {
        reason = qt_error_string(errno);
        return false;
    }
#else
    if (::fdatasync(file.handle()) != 0) {
        reason = qt_error_string(errno);
        return false;
    }
#endif
    return true;
}

#ifdef Q_OS_WIN
// How long a replace waits for readers of the old file: 40 x 50 ms.
constexpr int ReplaceAttempts = 40;
constexpr DWORD ReplaceRetryMs = 50;
#endif

// Replaces `to` by `from` in one step: a reader sees the old file or the new one.
bool replaceFile(const QString &from, const QString &to, QString &reason) {
#ifdef Q_OS_WIN
    const QString nativeFrom = QDir::toNativeSeparators(from);
    const QString nativeTo = QDir::toNativeSeparators(to);
    // A reader that has the old file open (Qt opens files without FILE_SHARE_DELETE) makes the
    // replace fail until it closes it; readers hold a day log only while they read it.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(reinterpret_cast<LPCWSTR>(nativeFrom.utf16()),
                        reinterpret_cast<LPCWSTR>(nativeTo.utf16()),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            attempt >= ReplaceAttempts) {
            reason = qt_error_string(int(error));
            return false;
        }
        Sleep(ReplaceRetryMs);
    }
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        reason = qt_error_string(errno);
        return false;
    }
    // The new name is durable once the folder is; a folder that cannot be synced (some file
    // systems refuse) still holds the renamed file.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
#endif
    return true;
}

// Writes every chunk and syncs; false with the reason at the first failure.
bool writeFrom(QFileDevice &file, const TPieceSource &source, QString &reason) {
    const bool given = source([&](QByteArrayView piece) { return writeFully(file, piece, reason); }, reason);
    return given && syncToDisk(file, reason);
}

TPieceSource piecesOf(const QList<QByteArray> &chunks) {
    return [&chunks](const TPieceSink &sink, QString &) {
        for (const QByteArray &chunk : chunks)
            if (!sink(chunk))
                return false;
        return true;
    };
}
} // namespace

TFileStamp fileStamp(const QFileDevice &file) {
    TFileStamp stamp;
#ifdef Q_OS_WIN
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return stamp;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.fileNumber = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.modified =
        qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
#else
    struct stat st;
    if (file.handle() < 0 || ::fstat(file.handle(), &st) != 0)
        return stamp;
    stamp.device = quint64(st.st_dev);
    stamp.fileNumber = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
#ifdef Q_OS_DARWIN
    stamp.modified = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
#endif
    stamp.valid = true;
    return stamp;
}

TFileStamp fileStamp(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return {};
    return fileStamp(file);
}

QString notOwnFileReason(const QString &path) {
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isSymLink() || info.isShortcut() || info.isJunction())
        return QStringLiteral("it is a link");
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is no regular file");
#else
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is no regular file");
#endif
    return QString();
}

bool openOwnFile(QFile &file, const QString &path, QIODevice::OpenMode mode, QString &reason) {
#ifdef Q_OS_WIN
    reason = notOwnFileReason(path);
    if (!reason.isEmpty())
        return false;
    file.setFileName(path);
    if (!file.open(mode)) {
        reason = file.errorString();
        return false;
    }
    return true;
#else
    int flags = (mode & QIODevice::WriteOnly) ? ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) : O_RDONLY;
    // Written and not ExistingOnly: made when missing (as QFile would), never through a link.
    if ((mode & QIODevice::WriteOnly) && !(mode & QIODevice::ExistingOnly))
        flags |= O_CREAT;
    // Not even opened when it is a link; a device or pipe is opened without waiting, then refused.
    const int fd =
        ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        reason = errno == ELOOP ? QStringLiteral("it is a link") : qt_error_string(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = QStringLiteral("it is no regular file");
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
#endif
}

TFileStamp saveChunks(const QString &path, const QList<QByteArray> &chunks, bool throughLink) {
    return saveFrom(path, piecesOf(chunks), throughLink);
}

TFileStamp saveFrom(const QString &path, const TPieceSource &source, bool throughLink) {
    const QFileInfo info(path);
    // A link is kept (unless refused): the file it leads to is replaced.
    const QString target =
        throughLink && info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    // A free name beside the target, so that the replace stays on one file system.
    QFile temp;
    for (int n = 0;; ++n) {
        temp.setFileName(
            QStringLiteral("%1.tmp-%2-%3").arg(target).arg(QCoreApplication::applicationPid()).arg(n));
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        if (n >= 99 || !QFileInfo::exists(temp.fileName()))
            throwFileError("create", path, temp.errorString());
    }
    if (info.exists())
        temp.setPermissions(info.permissions());
    QString reason;
    TFileStamp stamp;
    if (writeFrom(temp, source, reason)) {
        temp.close();
        // Taken after the close: some systems set the modification time only then.
        stamp = fileStamp(temp.fileName());
        if (replaceFile(temp.fileName(), target, reason))
            return stamp;
    }
    temp.remove();
    throwFileError("create", path, reason);
}

bool appendBytes(const QString &path, QByteArrayView bytes, TFileStamp &stamp) {
    if (!stamp.valid)
        return false;
    QFile file;
    // With nothing to add the file only has to be what was last written: reading it is
    // enough, so a log on a read-only file system or in a folder that became read-only is
    // not rewritten (and that rewrite reported as failed) when nothing is unsaved. Never
    // through a link: what is appended to is the file written, under its own name.
    const QIODevice::OpenMode mode = bytes.isEmpty() ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    QString refused;
    if (!openOwnFile(file, path, mode | QIODevice::ExistingOnly | QIODevice::Unbuffered, refused))
        return false;
    if (fileStamp(file) != stamp)
        return false;
    if (bytes.isEmpty())
        return true;
    QString reason;
    if (file.seek(stamp.size) && writeFully(file, bytes, reason) && syncToDisk(file, reason)) {
        file.close();
        // Taken after the close: some systems set the modification time only then.
        stamp = fileStamp(path);
        return true;
    }
    if (reason.isEmpty())
        reason = file.errorString();
    // Whatever part of the new lines got in is cut off again: the file stays as last written.
    QString ignored;
    const bool cutBack = file.resize(stamp.size) && syncToDisk(file, ignored);
    file.close();
    stamp = cutBack ? fileStamp(path) : TFileStamp();
    throwFileError("create", path, reason);
}

void appendRecord(const QString &path, QByteArrayView bytes) {
    QFile file;
    if (QString reason; !openOwnFile(file, path, QIODevice::ReadWrite | QIODevice::Unbuffered, reason))
        throwFileError("create", path, reason);
    const qint64 size = file.size();
    QString reason;
    if (file.seek(size) && writeFully(file, bytes, reason))
        return;
    if (reason.isEmpty())
        reason = file.errorString();
    file.resize(size);
    throwFileError("create", path, reason);
}

std::optional<QByteArray> readTail(const QString &path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QByteArray();
    QFile file;
    if (QString reason; !openOwnFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered, reason))
        return std::nullopt;
    const qint64 size = file.size();
    if (size > maxBytes && !file.seek(size - maxBytes))
        return std::nullopt;
    QByteArray bytes = file.read(std::min(size, maxBytes));
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool cutTo(const QString &path, qint64 size) {
    QFile file;
    QString ignored;
    return openOwnFile(file, path, QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered,
                       ignored) &&
           file.resize(size) && syncToDisk(file, ignored);
}

void createNew(const QString &path, const QList<QByteArray> &chunks) {
    createNewFrom(path, piecesOf(chunks));
}

void createNewFrom(const QString &path, const TPieceSource &source) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throwFileError("create", path, file.errorString());
    QString reason;
    if (writeFrom(file, source, reason))
        return;
    file.remove();
    throwFileError("create", path, reason);
}

void setWriteLimit(qint64 bytes) {
    GWriteLimit = bytes;
}

void setSyncFails(bool fails) {
    GSyncFails = fails;
}

void saveBytes(const QString &path, const QByteArray &bytes) {
    saveChunks(path, {bytes});
}

} // namespace TextFile
