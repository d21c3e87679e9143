#include "LogFiles.h"

#include <QCollator>
#include <algorithm>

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

qsizetype chunkEnd(QByteArrayView bytes, qsizetype start, qsizetype size) {
    const qsizetype n = bytes.size();
    if (n - start <= size)
        return n;
    const char *p = bytes.data();
    for (qsizetype i = start + size; i < n; ++i) {
        if (p[i] == '\n')
            return i + 1;
        if (p[i] == '\r')
            return (i + 1 < n && p[i + 1] == '\n') ? i + 2 : i + 1;
    }
    return n;
}

} // namespace Tessmoor::LogFiles
