#pragma once
// Text files as the system reads and writes them: decoded by byte-order mark (UTF-8,
// UTF-16 LE/BE) or else in the "ANSI" code page, split at CR LF, lone CR and lone LF;
// written as lines each followed by CR LF, ANSI, no mark.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace TextFile {

// The "ANSI" code page: the system code page on Windows, Latin-1 elsewhere (every byte
// maps to one character, so received bytes are written back unchanged).
QString fromAnsi(QByteArrayView bytes);
QByteArray toAnsi(QStringView text);

// Decodes a whole file's bytes by its byte-order mark, else as ANSI.
QString decode(QByteArrayView bytes);

// Calls f(QStringView line) for every line of `text`: breaks at CR LF, lone CR and lone
// LF; a last line without terminator counts, a final terminator adds no empty line.
template <class F> void forEachLine(QStringView text, F &&f) {
    const qsizetype n = text.size();
    qsizetype start = 0;
    const QChar *p = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c > u'\r') // one comparison for nearly every character
            continue;
        if (c == u'\r' || c == u'\n') {
            f(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && p[i + 1].unicode() == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        f(text.mid(start));
}

QStringList splitLines(QStringView text);

// Text up to its first NUL character (all of it when it holds none).
QStringView untilNul(QStringView text);

// Reads a whole file, throwing EFileError (path and the system's reason) when it cannot.
QByteArray readBytes(const QString &path);

// Loads a file's lines; with stopAtNul the text ends at its first NUL character.
QStringList loadLines(const QString &path, bool stopAtNul = false);

// The bytes a list of lines is saved as: every line followed by CR LF, ANSI, no mark.
QByteArray encodeLines(const QStringList &lines);

// Saves lines with one write through a temporary file in the same folder and an atomic
// replace: a reader sees the old file or the new one, and a failed write leaves the old
// file whole. Throws EFileError naming the full path and the system's reason.
void saveLines(const QString &path, const QStringList &lines);
void saveBytes(const QString &path, const QByteArray &bytes);
// The same for content held in pieces (a large list kept in blocks): written in order.
void saveChunks(const QString &path, const QList<QByteArray> &chunks);

} // namespace TextFile
