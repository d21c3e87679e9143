/*
 * Turns the names given to a load into paths in a fixed reading order, and the bytes of a day log
 * into lines of text. The functions share no state, so each can be called alone, but forEachLine
 * takes its path as it stands: a name relative to the data folder has to go through resolve first.
 * forEachLine works on one block at a time and hands on the lines completed by a block before it
 * reads the next.
 */
#include "LogFiles.h"

#include "Errors.h"
#include "TextFile.h"
#include "TextReader.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace Tessmoor::LogFiles {

bool isAbsoluteName(const QString &name) {
    if (name.startsWith(u'/'))
        return true;
#ifdef Q_OS_WIN
    if (name.startsWith(u'\\'))
        return true;
    // The test below 128 keeps isLetter from accepting letters outside ASCII as drives. C:logs.txt
    // passes as well, since no delimiter is required after the colon, and is then not joined to
    // the data folder.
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
        // Reached when the names differ at most in case: A.txt goes before a.txt, since the code
        // of A is 65 and that of a is 97.
        return a < b;
    });
    return ordered;
}

// The result has one entry for each path, in the same order and empty where nothing was set aside,
// so a caller can pair the two lists by index.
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
        found.append(beside);
    }
    return found;
}

void forEachLine(const QString &path, const std::function<void(QStringView line, bool cut)> &f,
                 qsizetype blockBytes) {
    TextReader::requireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        TextFile::throwFileError("open", path, file.errorString());
    blockBytes = std::max<qsizetype>(blockBytes, 4); // room for any byte-order mark
    QByteArray block(blockBytes, Qt::Uninitialized);
    auto read = [&] {
        const qint64 got = file.read(block.data(), blockBytes);
        if (got < 0)
            TextFile::throwFileError("read", path, file.errorString());
        return QByteArrayView(block.constData(), got);
    };
    // peek leaves the file position alone, so the first block read below still begins with the
    // mark, whose length can be sliced off there.
    const TextReader::TByteOrderMark mark = TextReader::byteOrderMark(file.peek(TextReader::MarkHead));
    QByteArrayView bytes = read();
    if (mark.encoding == TextReader::TEncoding::Ansi) {
        // Split before decoding: every ANSI code page keeps CR and LF single bytes, while a
        // block's edge may fall inside a character of more than one.
        TextReader::TLineSplitter<uchar> splitter;
        QString line;
        auto hand = [&](const TextReader::TLine<uchar> &l) {
            TextFile::assignAnsi(line, QByteArrayView(l.text, l.size));
            f(line, l.cut);
            return true;
        };
        for (; !bytes.isEmpty(); bytes = read())
            splitter.feed(reinterpret_cast<const uchar *>(bytes.data()), bytes.size(), hand);
        splitter.finish(hand);
        return;
    }
    QStringDecoder decoder = TextFile::afterMarkDecoder(mark.encoding);
    TextReader::TLineSplitter<char16_t> splitter;
    auto hand = [&](const TextReader::TLine<char16_t> &l) {
        f(QStringView(l.text, l.size), l.cut);
        return true;
    };
    // The decoder keeps the state of a character split by a block's edge, so one decoder must
    // serve the whole file. Only the first block loses the mark. An empty block means the end, but
    // it still passes through the decoder before the loop stops.
    for (bytes = bytes.sliced(mark.length);; bytes = read()) {
        const QString text = decoder(bytes);
        splitter.feed(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), hand);
        if (bytes.isEmpty())
            break;
    }
    splitter.finish(hand);
}

} // namespace Tessmoor::LogFiles
