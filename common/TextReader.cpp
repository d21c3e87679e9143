/*
 * Recognises a text's encoding from its first bytes and turns away paths that exist but are not
 * regular files.
 */
#include "TextReader.h"

#include "TextFile.h"

#include <QFileInfo>

namespace TextReader {

TByteOrderMark byteOrderMark(QByteArrayView head) {
    auto startsWith = [head](std::initializer_list<unsigned char> mark) {
        // A head shorter than the mark cannot match, which also keeps the indexing below in range.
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
    if (startsWith({0xFF, 0xFE}))
        return {TEncoding::Utf16LE, 2};
    if (startsWith({0xFE, 0xFF}))
        return {TEncoding::Utf16BE, 2};
    // Length 0 here, so the caller skips no bytes.
    return {};
}

// A missing path gives false, so requireRegularFile lets it through without throwing.
bool existsButIsNoFile(const QString &path) {
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

void requireRegularFile(const QString &path) {
    if (existsButIsNoFile(path))
        TextFile::throwFileError("open", path, QString::fromLatin1(NoFileReason));
}

} // namespace TextReader
