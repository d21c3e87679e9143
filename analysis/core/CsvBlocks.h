#pragma once
// CSV text handed to a device in blocks as its rows are made, so that no text of a whole
// period sits in memory, and the times of its rows printed with the date worked out once
// a day.
#include <QBuffer>
#include <QByteArray>
#include <QIODevice>

#include <array>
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
    // The most characters a time takes (a year beyond 9999 or before 0 takes more digits).
    static constexpr int MaxSize = 40;
    void append(QByteArray &to, qint64 seconds);
    // The same at `to`, which has room for MaxSize; returns the end.
    char *write(char *to, qint64 seconds);

private:
    // The last two dates printed, the latest first: an event's start and end, or times
    // jumping back and forth, often fall on two days.
    struct TDate {
        qint64 day = 0;
        char text[32];
        int size = 0; // 0: none yet
    };
    std::array<TDate, 2> FDates;
};

} // namespace Tessmoor
