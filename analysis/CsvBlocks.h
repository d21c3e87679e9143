#pragma once
// CSV text handed to a device in blocks as its rows are made, so that no text of a whole
// period sits in memory, and the times of its rows printed with the date worked out once
// a day.
#include <QBuffer>
#include <QByteArray>
#include <QIODevice>

#include <functional>

namespace Tessmoor {

class TCsvBlocks {
public:
    static constexpr qsizetype BlockBytes = 64 * 1024;
    explicit TCsvBlocks(QIODevice &out) : FOut(out) { FText.reserve(BlockBytes + 1024); }
    QByteArray &text() { return FText; }
    // After each row: hands the block on once it is full.
    void rowDone() {
        if (FText.size() >= BlockBytes)
            flush();
    }
    void flush() {
        FOut.write(FText);
        FText.resize(0);
    }

private:
    QIODevice &FOut;
    QByteArray FText;
};

// The whole text a writer gives, for callers that save it in one piece.
inline QByteArray csvText(const std::function<void(QIODevice &)> &write) {
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return text;
}

// yyyy-mm-ddThh:nn:ss (UTC) of whole seconds since 1899-12-30, as eventTimeText.
class TSecondsText {
public:
    void append(QByteArray &to, qint64 seconds);

private:
    qint64 FDay = 0;
    char FDate[32];
    int FDateSize = 0;
};

} // namespace Tessmoor
