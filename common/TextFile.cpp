#include "TextFile.h"

#include "Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace TextFile {

QString fromAnsi(QByteArrayView bytes) {
#ifdef Q_OS_WIN
    QStringDecoder decoder(QStringDecoder::System);
    return decoder(bytes);
#else
    return QString::fromLatin1(bytes);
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

QString decode(QByteArrayView bytes) {
    auto startsWith = [&](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < static_cast<qsizetype>(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : mark)
            if (static_cast<unsigned char>(bytes[i++]) != b)
                return false;
        return true;
    };
    if (startsWith({0xEF, 0xBB, 0xBF}))
        return QString::fromUtf8(bytes.sliced(3));
    if (startsWith({0xFF, 0xFE})) {
        QStringDecoder d(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return d(bytes.sliced(2));
    }
    if (startsWith({0xFE, 0xFF})) {
        QStringDecoder d(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return d(bytes.sliced(2));
    }
    return fromAnsi(bytes);
}

QStringList splitLines(QStringView text) {
    QStringList lines;
    forEachLine(text, [&](QStringView line) { lines.append(line.toString()); });
    return lines;
}

QStringView untilNul(QStringView text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.first(nul);
}

QByteArray readBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(QFileInfo(path).absoluteFilePath(), file.errorString()),
                         path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2")
                             .arg(QFileInfo(path).absoluteFilePath(), file.errorString()),
                         path);
    return bytes;
}

QStringList loadLines(const QString &path, bool stopAtNul) {
    const QString text = decode(readBytes(path));
    return splitLines(stopAtNul ? untilNul(text) : QStringView(text));
}

QByteArray encodeLines(const QStringList &lines) {
    // One text, one conversion: no allocation per line on a day of 600,000 lines.
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += u"\r\n";
    }
    return toAnsi(text);
}

void saveChunks(const QString &path, const QList<QByteArray> &chunks) {
    QSaveFile file(path);
    auto fail = [&] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2")
                             .arg(QFileInfo(path).absoluteFilePath(), reason),
                         path);
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    for (const QByteArray &chunk : chunks)
        if (file.write(chunk) != chunk.size())
            fail();
    if (!file.commit())
        fail();
}

void saveBytes(const QString &path, const QByteArray &bytes) { saveChunks(path, {bytes}); }

void saveLines(const QString &path, const QStringList &lines) { saveBytes(path, encodeLines(lines)); }

} // namespace TextFile
