#include "LogFiles.h"

#include "Errors.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace Tessmoor::LogFiles {

bool isAbsoluteName(const QString &name) {
    if (name.startsWith(u'/'))
        return true;
#ifdef Q_OS_WIN
    if (name.startsWith(u'\\'))
        return true;
    // isLetter accepts letters of every script; the bound of 128 narrows it to A to Z in either
    // case.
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
        // "A.log" and "a.log" tie in both case-insensitive comparisons; the last one, by code
        // unit, puts "A.log" first, as 65 is below 97.
        if (const int c = a.compare(b, Qt::CaseInsensitive))
            return c < 0;
        return a < b;
    });
    return ordered;
}

QList<QStringList> setAsideFiles(const QStringList &paths) {
    QList<QStringList> found;
    QHash<QString, QStringList> listed; // each folder is listed once
    for (const QString &path : paths) {
        const QFileInfo log(path);
        const QString folder = log.absolutePath();
        auto it = listed.find(folder);
        if (it == listed.end())
            it = listed.insert(folder,
                               QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name));
        // A name filter would take wildcard characters in the log's own name as wildcards.
        const QString prefix = log.fileName() + QStringLiteral(".unreadable-");
        QStringList beside;
        for (const QString &name : *it)
            if (name.startsWith(prefix))
                beside.append(QDir(folder).filePath(name));
        // Appended even when empty, so that entry i of the result belongs to path i.
        found.append(beside);
    }
    return found;
}

namespace {

template <class Char> inline bool isLineBreak(Char c) {
    return c == Char(u'\r') || c == Char(u'\n');
}

// The end of the complete lines among the first `end` characters: just after the last CR
// or LF, except that a CR in the very last place may pair with an LF still unread; 0 when
// no line is complete.
template <class Char> qsizetype completeLinesEnd(const Char *p, qsizetype end) {
    qsizetype i = end;
    if (i > 0 && p[i - 1] == Char(u'\r'))
        --i;
    while (i > 0 && !isLineBreak(p[i - 1]))
        --i;
    return i;
}

// Hands the whole lines among p[0, end) to emit(from, to) and moves what is left of an
// unfinished line to the front; returns its length. `last`: nothing follows p[end).
// An unfinished line longer than LongestLine is handed on cut, and `skipping` drops the
// rest of it, here and in the following calls, up to and including its line break.
template <class Char, class Emit>
qsizetype cutLines(Char *p, qsizetype end, bool last, bool &skipping, Emit &&emit) {
    qsizetype start = 0;
    if (skipping) {
        while (start < end && !isLineBreak(p[start]))
            ++start;
        if (start == end)
            return 0;
        if (p[start] == Char(u'\r') && start + 1 == end && !last) {
            p[0] = Char(u'\r'); // its LF may follow
            return 1;
        }
        start += p[start] == Char(u'\r') && start + 1 < end && p[start + 1] == Char(u'\n') ? 2 : 1;
        skipping = false;
    }
    const qsizetype cut = last ? end : start + completeLinesEnd(p + start, end - start);
    if (cut > start)
        emit(start, cut);
    if (last)
        return 0;
    const qsizetype held = end - cut;
    if (held > LongestLine) {
        emit(cut, cut + LongestLine);
        skipping = true;
        if (p[end - 1] != Char(u'\r'))
            return 0;
        p[0] = Char(u'\r'); // the line's own break, its LF may follow
        return 1;
    }
    std::memmove(p, p + cut, size_t(held) * sizeof(Char));
    return held;
}

// The rest of a file whose text begins with a byte-order mark, `first` being the bytes
// read so far: decoded as it is read, so that it too is never held whole.
void forEachMarkedTextPiece(QFile &file, const QString &path, QByteArray first,
                            const std::function<void(QStringView)> &f, qsizetype blockBytes) {
    const qsizetype mark = TextFile::byteOrderMarkLength(first);
    const QStringDecoder::Encoding encoding = mark == 3 ? QStringDecoder::Utf8
                                              : static_cast<unsigned char>(first[0]) == 0xFF
                                                  ? QStringDecoder::Utf16LE
                                                  : QStringDecoder::Utf16BE;
    QStringDecoder decoder(encoding);
    QByteArray bytes = first.sliced(mark);
    QString text;
    qsizetype held = 0;
    bool skipping = false;
    for (;;) {
        const QString decoded = decoder(bytes);
        const bool last = bytes.isEmpty();
        text.resize(held + decoded.size());
        std::copy(decoded.cbegin(), decoded.cend(), text.begin() + held);
        QChar *p = text.data();
        held = cutLines(p, text.size(), last, skipping,
                        [&](qsizetype from, qsizetype to) { f(QStringView(p + from, to - from)); });
        if (last)
            return;
        bytes.resize(blockBytes);
        const qint64 got = file.read(bytes.data(), blockBytes);
        if (got < 0)
            TextFile::throwFileError("read", path, file.errorString());
        bytes.resize(got);
    }
}

} // namespace

void forEachTextPiece(const QString &path, const std::function<void(QStringView)> &f, qsizetype blockBytes) {
    forEachPiece(
        path, [&](QByteArrayView bytes) { f(TextFile::fromAnsi(bytes)); }, f, blockBytes);
}

void forEachPiece(const QString &path, const std::function<void(QByteArrayView)> &ansi,
                  const std::function<void(QStringView)> &f, qsizetype blockBytes) {
    // A pipe or a device may block at open or never end: only files are day logs.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        TextFile::throwFileError("open", path, QStringLiteral("It is not a regular file."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        TextFile::throwFileError("open", path, file.errorString());
    blockBytes = std::max<qsizetype>(blockBytes, 4); // room for any byte-order mark
    QByteArray buffer;
    qsizetype held = 0; // an unfinished line carried over from the block before
    bool skipping = false;
    bool firstBlock = true;
    for (;;) {
        if (buffer.size() < held + blockBytes)
            buffer.resize(held + blockBytes);
        const qint64 got = file.read(buffer.data() + held, blockBytes);
        if (got < 0)
            TextFile::throwFileError("read", path, file.errorString());
        if (firstBlock) {
            firstBlock = false;
            if (TextFile::byteOrderMarkLength(QByteArrayView(buffer.data(), got)) > 0)
                return forEachMarkedTextPiece(file, path, buffer.left(got), f, blockBytes);
        }
        const bool last = got == 0;
        char *p = buffer.data();
        held = cutLines(p, held + got, last, skipping,
                        [&](qsizetype from, qsizetype to) { ansi(QByteArrayView(p + from, to - from)); });
        if (last)
            return;
    }
}

} // namespace Tessmoor::LogFiles
