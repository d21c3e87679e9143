#pragma once
// The replay of a captured receiver output, free of widgets: the capture's lines, the
// position of the next line to send, and the cutting of one tick's burst.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace Corvaine {

// Puts one line's bytes on the wire and returns once they are written; throws when the
// write fails (also when the port is not open).
using TLineWriter = std::function<void(const QByteArray &bytes)>;

class TLineReplay {
public:
    // Reads the capture whole (byte-order mark or ANSI, CR LF / CR / LF). Any failure
    // leaves the list empty: a missing capture simply means nothing to send.
    void load(const QString &path);
    void setLines(const QStringList &lines);

    const QStringList &lines() const { return FLines; }
    qsizetype lineIndex() const { return FLineIndex; }
    // Every start of sending begins at the first line.
    void restart() { FLineIndex = 0; }

    // Sends one tick's burst: from the current line up to and including the next line
    // that begins with "UTC", or up to the last line, after which the replay starts again
    // at the first. Returns the last line sent. Any failure (no line to send, a failed
    // write) ends the burst at once and returns nothing; FLineIndex then stays on the
    // line that was not sent, so the next tick tries it again.
    std::optional<QString> sendBurst(const TLineWriter &write);

    // A line as it goes out: its characters in the ANSI code page, then CR LF.
    static QByteArray wireBytes(QStringView line);
    // The time line that closes each burst; the letter case counts.
    static bool endsBurst(QStringView line);

private:
    QStringList FLines;
    qsizetype FLineIndex = 0;
};

} // namespace Corvaine
