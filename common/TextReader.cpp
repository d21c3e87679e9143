/*
 * Decides from a text's first bytes which encoding it has, and turns away paths that exist but are
 * not regular files. A UTF-16 mark is believed only after the units behind it have been examined;
 * a UTF-8 mark is taken at once.
 */
#include "TextReader.h"

#include "TextFile.h"

#include <QFileInfo>

namespace TextReader {

namespace {
// Whether `text`, the bytes after a UTF-16 mark, reads as UTF-16 in that byte order.
bool isUtf16(QByteArrayView text, bool bigEndian) {
    const qsizetype units = text.size() / 2;
    qsizetype zeroHigh = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const uchar first = uchar(text[2 * i]), second = uchar(text[2 * i + 1]);
        const uchar high = bigEndian ? first : second;
        const uchar low = bigEndian ? second : first;
        // Must precede the byte test below, which would take the 0D of a little-endian 0D 00 for
        // an 8-bit line end.
        if (high == 0 && (low == '\r' || low == '\n'))
            return true;
        // A CR or LF byte anywhere else is a line end of 8-bit text.
        if (first == '\r' || first == '\n' || second == '\r' || second == '\n')
            return false;
        zeroHigh += high == 0;
    }
    // A strict majority: 2 zero high bytes in 4 units fail, 3 pass. A mark with no whole unit
    // after it does not count.
    return units > 0 && zeroHigh * 2 > units;
}
} // namespace

TByteOrderMark byteOrderMark(QByteArrayView head) {
    auto startsWith = [head](std::initializer_list<unsigned char> mark) {
        if (head.size() < qsizetype(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : mark)
            if (static_cast<unsigned char>(head[i++]) != b)
                return false;
        return true;
    };
    if (startsWith({0xEF, 0xBB, 0xBF}))
        return {TEncoding::Utf8, 3};
    // startsWith goes first, as sliced(2) needs at least two bytes.
    if (startsWith({0xFF, 0xFE}) && isUtf16(head.sliced(2), false))
        return {TEncoding::Utf16LE, 2};
    if (startsWith({0xFE, 0xFF}) && isUtf16(head.sliced(2), true))
        return {TEncoding::Utf16BE, 2};
    // Length 0 keeps a rejected mark's bytes in the text.
    return {};
}

bool existsButIsNoFile(const QString &path) {
    const QFileInfo info(path);
    // QFileInfo follows links, so a link to a regular file passes; a missing path gives false too.
    return info.exists() && !info.isFile();
}

void requireRegularFile(const QString &path) {
    if (existsButIsNoFile(path))
        TextFile::throwFileError("open", path, QString::fromLatin1(NoFileReason));
}

} // namespace TextReader
