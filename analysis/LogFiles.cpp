#include "LogFiles.h"

#include "Errors.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace Tessmoor::LogFiles {

bool isAbsoluteName(const QString &name) {
    if (name.startsWith(u'/'))
        return true;
#ifdef Q_OS_WIN
    if (name.startsWith(u'\\'))
        return true;
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 128)
        return true;
#endif
    return false;
}

QString resolve(const QString &name, const QString &dataFolder) {
    return isAbsoluteName(name) ? name : dataFolder + name;
}

QStringList readingOrder(const QStringList &names) {
    QStringList ordered = names;
    if (ordered.size() < 2)
        return ordered;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Ties under the collator are broken so that the order never depends on the input's.
    std::sort(ordered.begin(), ordered.end(), [&](const QString &a, const QString &b) {
        if (const int c = collator.compare(a, b))
            return c < 0;
        if (const int c = a.compare(b, Qt::CaseInsensitive))
            return c < 0;
        return a < b;
    });
    return ordered;
}

bool hasByteOrderMark(QByteArrayView bytes) {
    auto startsWith = [&](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < static_cast<qsizetype>(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : mark)
            if (static_cast<unsigned char>(bytes[i++]) != b)
                return false;
        return true;
    };
    return startsWith({0xEF, 0xBB, 0xBF}) || startsWith({0xFF, 0xFE}) || startsWith({0xFE, 0xFF});
}

namespace {

[[noreturn]] void throwFileError(const char *what, const QString &path, const QFile &file) {
    throw EFileError(QStringLiteral("Cannot %1 file \"%2\". %3")
                         .arg(QLatin1String(what), QFileInfo(path).absoluteFilePath(), file.errorString()),
                     path);
}

// The end of the complete lines among the first `end` bytes: just after the last CR or
// LF, except that a CR in the very last byte may pair with an LF still unread; 0 when
// no line is complete.
qsizetype completeLinesEnd(const char *p, qsizetype end) {
    qsizetype i = end;
    if (i > 0 && p[i - 1] == '\r')
        --i;
    while (i > 0 && p[i - 1] != '\n' && p[i - 1] != '\r')
        --i;
    return i;
}

} // namespace

void forEachTextPiece(const QString &path, const std::function<void(QStringView)> &f, qsizetype blockBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throwFileError("open", path, file);
    blockBytes = std::max<qsizetype>(blockBytes, 4); // room for any byte-order mark
    QByteArray buffer;
    qsizetype held = 0; // an unfinished line carried over from the block before
    bool firstBlock = true;
    for (;;) {
        if (buffer.size() < held + blockBytes)
            buffer.resize(held + blockBytes);
        const qint64 got = file.read(buffer.data() + held, blockBytes);
        if (got < 0)
            throwFileError("read", path, file);
        if (firstBlock) {
            firstBlock = false;
            if (hasByteOrderMark(QByteArrayView(buffer.data(), got))) {
                // Text with a mark is rare; it is decoded in one piece.
                QByteArray bytes = buffer.left(got) + file.readAll();
                if (file.error() != QFileDevice::NoError)
                    throwFileError("read", path, file);
                const QString text = TextFile::decode(bytes);
                f(TextFile::untilNul(text));
                return;
            }
        }
        qsizetype end = held + got;
        bool last = got == 0;
        // Every ANSI code page maps byte 0 to NUL and keeps CR and LF single bytes.
        if (const void *nul = std::memchr(buffer.constData() + held, 0, size_t(got))) {
            end = static_cast<const char *>(nul) - buffer.constData();
            last = true;
        }
        const qsizetype cut = last ? end : completeLinesEnd(buffer.constData(), end);
        if (cut > 0)
            f(TextFile::fromAnsi(QByteArrayView(buffer.constData(), cut)));
        if (last)
            return;
        held = end - cut;
        std::memmove(buffer.data(), buffer.constData() + cut, size_t(held));
    }
}

} // namespace Tessmoor::LogFiles
