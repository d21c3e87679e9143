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

namespace {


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
        TextFile::throwFileError("open", path, file.errorString());
    blockBytes = std::max<qsizetype>(blockBytes, 4); // room for any byte-order mark
    QByteArray buffer;
    qsizetype held = 0; // an unfinished line carried over from the block before
    bool firstBlock = true;
    for (;;) {
        if (buffer.size() < held + blockBytes)
            buffer.resize(held + blockBytes);
        const qint64 got = file.read(buffer.data() + held, blockBytes);
        if (got < 0)
            TextFile::throwFileError("read", path, file.errorString());
        if (firstBlock) {
            firstBlock = false;
            if (TextFile::byteOrderMarkLength(QByteArrayView(buffer.data(), got)) > 0) {
                // Text with a mark is rare; it is decoded in one piece.
                QByteArray bytes = buffer.left(got) + file.readAll();
                if (file.error() != QFileDevice::NoError)
                    TextFile::throwFileError("read", path, file.errorString());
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
