#pragma once
// Whole text files in tests, read and written as the programs do: decoded by byte-order
// mark or else in the ANSI code page and split by the readers' one line-end rule; written
// as lines each followed by CR LF, ANSI, no mark, through the programs' own save.
#include "Errors.h"
#include "TextFile.h"
#include "TextReader.h"

#include <QFile>
#include <QStringList>

namespace TestFiles {

// A whole file; throws EFileError (path and the system's reason) when it cannot be read.
inline QByteArray readBytes(const QString &path) {
    TextReader::requireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        TextFile::throwFileError("open", path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        TextFile::throwFileError("read", path, file.errorString());
    return bytes;
}

inline QStringList splitLines(QStringView text) {
    QStringList lines;
    TextFile::forEachLine(text, [&](QStringView line) { lines.append(line.toString()); });
    return lines;
}

inline QStringList loadLines(const QString &path) {
    return splitLines(TextFile::decode(readBytes(path)));
}

// Every line followed by CR LF, ANSI, no mark.
inline QByteArray encodeLines(const QStringList &lines) {
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += u"\r\n";
    }
    return TextFile::toAnsi(text);
}

inline void saveLines(const QString &path, const QStringList &lines) {
    TextFile::saveBytes(path, encodeLines(lines));
}

} // namespace TestFiles
