#include "ChunkPipeline.h"

#include "Errors.h"
#include "LogFiles.h"
#include "TextFile.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace Tessmoor {

namespace {

// About 64 KB of a file per piece: a day log makes some 340, so both cores share even one
// day, and a piece and its records stay in the processor's cache.
constexpr qsizetype PieceBytes = 64 * 1024;

struct TPieceText {
    int fileIndex = 0;
    QByteArray ansi; // whole lines, each ended by a line break, undecoded
    QString text;    // the same, of a file with a byte-order mark
    qint64 linesCut = 0;
    bool restUnread = false;
    qsizetype size() const { return ansi.size() + text.size(); }
};

// Every line of a piece, of either kind of text, as the parser and the counts take it.
template <class Char> void parseLines(const Char *text, qsizetype size, TParsedPiece &parsed) {
    TLineParser parser;
    TextFile::forEachLine(text, size, [&](const Char *line, qsizetype length) {
        ++parsed.lineCount;
        // The file's last line, unbroken, may still be too long.
        if (length > LogFiles::LongestLine) {
            length = LogFiles::LongestLine;
            ++parsed.linesCut;
        }
        parser.addLine(line, length, parsed.records);
    });
}

TParsedPiece parse(TPieceText &piece, std::vector<TLineRecord> &&records) {
    TParsedPiece parsed;
    parsed.records = std::move(records);
    parsed.records.clear();
    parsed.fileIndex = piece.fileIndex;
    parsed.linesCut = piece.linesCut;
    parsed.restUnread = piece.restUnread;
    parsed.records.reserve(size_t(piece.size() / 24));
    if (piece.ansi.isEmpty()) {
        parseLines(QStringView(piece.text).utf16(), piece.text.size(), parsed);
        return parsed;
    }
#ifdef Q_OS_WIN
    // The system code page may give a byte another code, or pair bytes: decoded first, on
    // a worker, into memory each worker keeps.
    thread_local QString decoded;
    TextFile::assignAnsi(decoded, piece.ansi);
    parseLines(QStringView(decoded).utf16(), decoded.size(), parsed);
#else
    // ANSI is Latin-1 here: each byte is its character's code, so the bytes are parsed as
    // they stand, with no decoding.
    parseLines(reinterpret_cast<const uchar *>(piece.ansi.constData()), piece.ansi.size(), parsed);
#endif
    return parsed;
}

// The work handed between the reading thread, the workers and the folding caller.
class TPipeline {
public:
    explicit TPipeline(int workers) : FMaxUnderWay(2 * workers + 2) {}

    // Reader: waits while too many pieces are under way; false when the load was stopped.
    bool put(TPieceText &&piece) {
        std::unique_lock lock(FMutex);
        FRoom.wait(lock, [&] { return FStop || FNextToPut - FNextToTake < FMaxUnderWay; });
        if (FStop)
            return false;
        FTexts.push_back({FNextToPut++, std::move(piece)});
        FWork.notify_one();
        return true;
    }
    void readerDone(std::exception_ptr error) {
        std::lock_guard lock(FMutex);
        FReaderDone = true;
        FReaderError = error;
        FWork.notify_all();
        FDone.notify_all();
    }

    // Worker: the next text to parse; false when there is none and none will come.
    bool takeText(qint64 &number, TPieceText &text) {
        std::unique_lock lock(FMutex);
        FWork.wait(lock, [&] { return FStop || !FTexts.empty() || FReaderDone; });
        if (FStop || FTexts.empty())
            return false;
        number = FTexts.front().first;
        text = std::move(FTexts.front().second);
        FTexts.pop_front();
        return true;
    }
    void parsed(qint64 number, TParsedPiece &&piece) {
        std::lock_guard lock(FMutex);
        FParsed[number] = std::move(piece);
        if (number == FNextToTake)
            FDone.notify_one();
    }

    // Caller: the next piece in order; false at the end. Rethrows the reader's error once
    // every piece before it has been folded.
    bool takeParsed(TParsedPiece &piece) {
        std::unique_lock lock(FMutex);
        FDone.wait(lock, [&] {
            return FParsed.contains(FNextToTake) || (FReaderDone && FNextToTake == FNextToPut);
        });
        if (!FParsed.contains(FNextToTake)) {
            if (FReaderError)
                std::rethrow_exception(FReaderError);
            return false;
        }
        piece = std::move(FParsed[FNextToTake]);
        FParsed.erase(FNextToTake);
        ++FNextToTake;
        FRoom.notify_one();
        return true;
    }

    // Memory handed back once a piece's text is parsed or its records folded, and taken
    // again for the next pieces: their pages stay mapped and warm in the cache rather than
    // going back to the system and being cleared afresh. A few more than are under way.
    void recycle(QByteArray &&bytes) {
        std::lock_guard lock(FMutex);
        if (qint64(FFreeBytes.size()) < FMaxUnderWay + 2)
            FFreeBytes.push_back(std::move(bytes));
    }
    void recycle(std::vector<TLineRecord> &&records) {
        std::lock_guard lock(FMutex);
        if (qint64(FFreeRecords.size()) < FMaxUnderWay + 2)
            FFreeRecords.push_back(std::move(records));
    }
    QByteArray recycledBytes() {
        std::lock_guard lock(FMutex);
        QByteArray bytes;
        if (!FFreeBytes.empty()) {
            bytes = std::move(FFreeBytes.back());
            FFreeBytes.pop_back();
            bytes.resize(0); // keeps its capacity
        }
        return bytes;
    }
    std::vector<TLineRecord> recycledRecords() {
        std::lock_guard lock(FMutex);
        std::vector<TLineRecord> records;
        if (!FFreeRecords.empty()) {
            records = std::move(FFreeRecords.back());
            FFreeRecords.pop_back();
        }
        return records;
    }

    void stop() {
        std::lock_guard lock(FMutex);
        FStop = true;
        FRoom.notify_all();
        FWork.notify_all();
        FDone.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FRoom; // the reader waits for room
    std::condition_variable FWork; // workers wait for text
    std::condition_variable FDone; // the caller waits for the next piece in order
    const qint64 FMaxUnderWay;
    qint64 FNextToPut = 0;
    qint64 FNextToTake = 0;
    std::deque<std::pair<qint64, TPieceText>> FTexts;
    std::map<qint64, TParsedPiece> FParsed;
    bool FReaderDone = false;
    bool FStop = false;
    std::exception_ptr FReaderError;
    std::vector<QByteArray> FFreeBytes;
    std::vector<std::vector<TLineRecord>> FFreeRecords;
};

// Reads every file in order and hands its text on in pieces of whole lines.
void readAll(const QStringList &paths, TPipeline &pipeline) {
    for (int i = 0; i < paths.size(); ++i) {
        TPieceText piece;
        piece.fileIndex = i;
        piece.ansi = pipeline.recycledBytes();
        bool stopped = false;
        auto handOn = [&] {
            if (!pipeline.put(std::move(piece)))
                stopped = true;
            piece = TPieceText();
            piece.ansi = pipeline.recycledBytes();
            piece.fileIndex = i;
        };
        // A piece that does not end with a line break (a line cut to its longest part, or
        // the file's last line without one) ends a line all the same.
        auto add = [&](auto &buffer, auto text, auto lineFeed) {
            if (stopped)
                return;
            buffer.append(text);
            if (!text.isEmpty() && text.back() != lineFeed && text.back() != decltype(lineFeed)('\r')) {
                buffer.append(lineFeed);
                if (text.size() == LogFiles::LongestLine)
                    ++piece.linesCut;
            }
            if (piece.size() >= PieceBytes)
                handOn();
        };
        piece.restUnread = LogFiles::forEachPiece(
            paths[i], [&](QByteArrayView bytes) { add(piece.ansi, bytes, '\n'); },
            [&](QStringView text) { add(piece.text, text, QChar(u'\n')); });
        if (stopped)
            return;
        if (piece.size() > 0 || piece.linesCut > 0 || piece.restUnread)
            handOn();
        if (stopped)
            return;
    }
}

} // namespace

void forEachParsedPiece(const QStringList &paths, const std::function<void(TParsedPiece &)> &fold) {
    const int workers = std::clamp(QThread::idealThreadCount(), 1, 4);
    TPipeline pipeline(workers);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        try {
            readAll(paths, pipeline);
            pipeline.readerDone(nullptr);
        } catch (...) {
            pipeline.readerDone(std::current_exception());
        }
    });
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            qint64 number = 0;
            TPieceText text;
            while (pipeline.takeText(number, text)) {
                pipeline.parsed(number, parse(text, pipeline.recycledRecords()));
                pipeline.recycle(std::move(text.ansi));
            }
        });
    // Every thread is joined before this returns, whether the fold ends or throws.
    struct TJoin {
        TPipeline &pipeline;
        std::vector<std::thread> &threads;
        ~TJoin() {
            pipeline.stop();
            for (std::thread &t : threads)
                t.join();
        }
    } join{pipeline, threads};
    TParsedPiece piece;
    while (pipeline.takeParsed(piece)) {
        fold(piece);
        pipeline.recycle(std::move(piece.records));
    }
}

} // namespace Tessmoor
