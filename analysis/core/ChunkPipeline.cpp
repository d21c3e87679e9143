#include "ChunkPipeline.h"

#include "Errors.h"
#include "LogFiles.h"
#include "TextFile.h"
#include "TextReader.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#ifndef Q_OS_WIN
#include <cerrno>
#include <unistd.h>
#endif

namespace Tessmoor {

namespace {

// How far past its chunk a thread reads at first: the last line that begins in a chunk
// nearly always ends within this, so it seldom needs a second read.
constexpr qint64 SpareBytes = 256;
// The alignment the system's copy to a buffer wants alike on both sides (a cache line).
constexpr qint64 CopyAlignment = 64;

// An open plain log, shared by the chunks read from it and closed with the last of them.
struct TOpenLog {
    QString path;
    QFile file;
    qint64 size = 0; // when opened: what is appended later is read by the next load
#ifdef Q_OS_WIN
    std::mutex mutex; // its seek and read go together
#endif

    // Up to n bytes from offset; fewer only at the file's end. Throws EFileError.
    qint64 read(qint64 offset, char *to, qint64 n) {
        qint64 got = 0;
#ifdef Q_OS_WIN
        std::lock_guard lock(mutex);
        if (!file.seek(offset))
            TextFile::throwFileError("read", path, file.errorString());
        while (got < n) {
            const qint64 r = file.read(to + got, n - got);
            if (r < 0)
                TextFile::throwFileError("read", path, file.errorString());
            if (r == 0)
                break;
            got += r;
        }
#else
        // By position, so that threads read one open file side by side.
        while (got < n) {
            const ssize_t r = ::pread(file.handle(), to + got, size_t(n - got), off_t(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                TextFile::throwFileError("read", path, qt_error_string(errno));
            if (r == 0)
                break;
            got += r;
        }
#endif
        return got;
    }
};

// What one thread takes on at a time.
struct TUnit {
    int fileIndex = 0;
    std::shared_ptr<TOpenLog> log; // a chunk of a plain log: the lines that begin in [begin, end)
    qint64 begin = 0;
    qint64 end = 0;
    bool marked = false;      // a whole log with a byte-order mark, decoded in order by the caller
    std::exception_ptr error; // the log could not be opened
};

// A cache line of its own: threads fill neighbouring slots side by side.
struct alignas(64) TSlot {
    TUnit unit;
    TParsedPiece piece;
    std::exception_ptr error; // the chunk could not be read
    bool ready = false;
};

// Empties a piece for the next text of a file.
void startPiece(TParsedPiece &piece, int fileIndex) {
    piece.fileIndex = fileIndex;
    piece.records.clear();
    piece.lineCount = 0;
    piece.linesCut = 0;
    piece.firstCut = -1;
    piece.channels.clear();
}

// Counts a line of a piece, and where the first cut one is.
void countLine(TParsedPiece &piece, bool cut) {
    if (cut) {
        if (piece.linesCut == 0)
            piece.firstCut = piece.lineCount;
        ++piece.linesCut;
    }
    ++piece.lineCount;
}

// Turns chunks of plain logs into records, with a buffer and a line splitter of its own
// that it keeps from chunk to chunk.
class TChunkParser {
public:
    // The line parser may look ReadableAfter bytes past a line, so the buffer has that many more.
    explicit TChunkParser(qint64 chunkBytes, bool withChannels = false)
        : FCapacity(chunkBytes + 1 + SpareBytes),
          FBuffer(new uchar[size_t(FCapacity + TLineParser::ReadableAfter + CopyAlignment)]),
          FWithChannels(withChannels) {}

    void parse(TSlot &slot);

private:
    const qint64 FCapacity;
    std::unique_ptr<uchar[]> FBuffer;
    TextReader::TLineSplitter<uchar> FSplitter;
    const bool FWithChannels;
#ifdef Q_OS_WIN
    QByteArray FAnsi;
    QString FDecoded;
#endif
};

static_assert(TLineParser::ReadableAfter <= TextReader::TLineSplitter<uchar>::ReadableAfter,
              "a line gathered by the splitter is readable as far as the parser looks");

// The lines that begin in the chunk, by the readers' rule (a NUL from a noisy line is an
// ordinary character; a line is cut to LongestLine and its rest skipped). A line begins at
// the file's start or after a line end, so the lines found after the first line end from
// one byte before a chunk are exactly those that the file read start to end would give
// there, whatever came before.
void TChunkParser::parse(TSlot &slot) {
    const TUnit &unit = slot.unit;
    TOpenLog &log = *unit.log;
    TParsedPiece &piece = slot.piece;
    startPiece(piece, unit.fileIndex);

    qint64 at = std::max<qint64>(unit.begin - 1, 0); // the file offset of buf[0]
    // The buffer lies at the file's offset modulo CopyAlignment: the system copies bytes
    // from its cache several times faster when both sides are aligned alike.
    uchar *const buf =
        FBuffer.get() + ((at - qint64(reinterpret_cast<quintptr>(FBuffer.get()))) & (CopyAlignment - 1));
    qint64 fileEnd = log.size;
    auto read = [&](qint64 want) {
        want = std::min({want, fileEnd - at, FCapacity});
        const qint64 got = want > 0 ? log.read(at, reinterpret_cast<char *>(buf), want) : 0;
        if (got < want)
            fileEnd = at + got; // cut meanwhile: it ends here for this load
        return got;
    };
    qint64 held = read(unit.end - at + SpareBytes);
    qsizetype first = 0;
    if (unit.begin > 0) {
        // The first line of the chunk begins after the first line end from the byte before it.
        const TextReader::TBreak b = TextReader::findBreak(buf, 0, qsizetype(held));
        if (at + b.end >= unit.end)
            return; // the rest of a long line fills the chunk
        first = b.next;
    }

    TLineParser parser(true);
    if (FWithChannels)
        parser.keepChannels(&piece.channels);
#ifdef Q_OS_WIN
    // The system code page may give a byte another code, or pair bytes: the chunk's lines
    // are decoded together once found (no code page uses CR or LF within a character).
    FAnsi.resize(0);
    auto emitLine = [&](const uchar *line, qsizetype n) {
        FAnsi.append(reinterpret_cast<const char *>(line), n);
        FAnsi.append('\n');
    };
#else
    // ANSI is Latin-1 here: each byte is its character's code, so the bytes are parsed as
    // they stand, with no decoding.
    auto emitLine = [&](const uchar *line, qsizetype n) { parser.addLine(line, n, piece.records); };
#endif
    piece.records.reserve(size_t(std::max<qint64>(std::min(unit.end, fileEnd) - unit.begin, 0) / 24));

#ifndef Q_OS_WIN
    // Nearly every line lies whole in the first read: those are parsed where they stand in
    // one loop; the splitter takes on from the first line that does not (one running on past
    // the read, one too long, the file's last).
    {
        const qsizetype stop = parser.addLinesInPlace(buf, first, qsizetype(held), qsizetype(unit.end - at),
                                                      TextReader::LongestLine, piece.records);
        piece.lineCount += parser.linesGiven();
        first = stop;
    }
#endif
    // Splitter positions count from the first line it is given.
    const qint64 base = at + first;
    const qint64 end = unit.end - base;
    auto onLine = [&](const TextReader::TLine<uchar> &line) {
        if (line.start >= end)
            return false;
        countLine(piece, line.cut);
        emitLine(line.text, line.size);
        return true;
    };
    FSplitter.reset();
    // Nearly always the chunk and the end of its last line come in the first read; a line
    // that runs on is read further in growing steps, up to its end or LongestLine.
    qint64 step = 4096;
    for (;;) {
        const bool last = at + held >= fileEnd;
        if (!FSplitter.feed(buf + first, qsizetype(held - first), onLine, last))
            break;
        if (last || FSplitter.nextLineStart() >= end)
            break;
        at += held;
        first = 0;
        held = read(step);
        step = std::min<qint64>(step * 4, FCapacity);
    }
#ifdef Q_OS_WIN
    TextFile::assignAnsi(FDecoded, FAnsi);
    TextReader::forEachLine(
        QStringView(FDecoded).utf16(), FDecoded.size(),
        [&](const char16_t *line, qsizetype n) { parser.addLine(line, n, piece.records); });
#endif
}

// A log with a byte-order mark, read, decoded and folded in order on the calling thread,
// in pieces of a few thousand lines.
void foldMarked(const QString &path, int fileIndex, const std::function<void(TParsedPiece &)> &fold,
                bool withChannels) {
    constexpr qint64 LinesPerPiece = 4096;
    TParsedPiece piece;
    std::optional<TLineParser> parser;
    auto start = [&] {
        startPiece(piece, fileIndex);
        parser.emplace();
        if (withChannels)
            parser->keepChannels(&piece.channels);
    };
    start();
    LogFiles::forEachLine(path, [&](QStringView line, bool cut) {
        countLine(piece, cut);
        parser->addLine(line.utf16(), line.size(), piece.records);
        if (piece.lineCount == LinesPerPiece) {
            fold(piece);
            start();
        }
    });
    if (piece.lineCount > 0)
        fold(piece);
}

// The units and slots shared by the threads: units are handed out in reading order, and
// a unit's slot is its number modulo the slots, so at most that many are under way.
class TPipeline {
public:
    TPipeline(const QStringList &paths, qint64 chunkBytes, int slots, bool withChannels)
        : FPaths(paths), FChunkBytes(std::max<qint64>(chunkBytes, 1)), FSlots(size_t(slots)),
          FWithChannels(withChannels) {}

    std::mutex mutex;
    std::condition_variable room;  // helpers wait for a free slot
    std::condition_variable ready; // the caller waits for the next slot in order
    qint64 nextToFold = 0;
    bool stopped = false;

    TSlot &slot(qint64 number) { return FSlots[size_t(number % qint64(FSlots.size()))]; }
    bool canClaim() const { return !allClaimed() && FNextUnit < nextToFold + qint64(FSlots.size()); }
    bool allClaimed() const { return FFile >= FPaths.size(); }
    bool allFolded() const { return allClaimed() && nextToFold == FNextUnit; }

    // The next unit, put into its slot; -1 when none is left. A log is opened when its
    // first unit is handed out.
    qint64 claim() {
        for (;;) {
            if (!FLog) {
                TUnit unit;
                unit.fileIndex = int(FFile);
                try {
                    open(unit);
                } catch (...) {
                    unit.error = std::current_exception();
                }
                if (unit.error || unit.marked) {
                    ++FFile;
                    return put(std::move(unit));
                }
                if (!FLog) {
                    ++FFile; // empty: nothing to read
                    if (allClaimed())
                        return -1;
                    continue;
                }
            }
            TUnit unit;
            unit.fileIndex = int(FFile);
            unit.log = FLog;
            unit.begin = FOffset;
            unit.end = std::min(FOffset + FChunkBytes, FLog->size);
            FOffset = unit.end;
            if (FOffset >= FLog->size) {
                FLog.reset();
                ++FFile;
            }
            return put(std::move(unit));
        }
    }

    // With the mutex held in `lock` and canClaim(): claims the next unit and does its work
    // with the mutex let go (a chunk is parsed; the other units need nothing more), then
    // marks it ready. False when no unit was left after all (the last logs were empty).
    bool workOnNext(std::unique_lock<std::mutex> &lock, TChunkParser &parser) {
        const qint64 number = claim();
        if (number < 0)
            return false;
        TSlot &s = slot(number);
        lock.unlock();
        if (s.unit.log) {
            try {
                parser.parse(s);
            } catch (...) {
                s.error = std::current_exception();
            }
        }
        lock.lock();
        s.ready = true;
        if (number == nextToFold)
            ready.notify_one();
        return true;
    }

    const QString &path(int fileIndex) const { return FPaths[fileIndex]; }
    qint64 chunkBytes() const { return FChunkBytes; }
    bool withChannels() const { return FWithChannels; }

private:
    void open(TUnit &unit) {
        const QString &path = FPaths[FFile];
        TextReader::requireRegularFile(path);
        auto log = std::make_shared<TOpenLog>();
        log->path = path;
        log->file.setFileName(path);
        if (!log->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            TextFile::throwFileError("open", path, log->file.errorString());
        log->size = log->file.size();
        char start[TextReader::MarkHead];
        const qint64 got = log->read(0, start, std::min<qint64>(log->size, TextReader::MarkHead));
        if (TextReader::byteOrderMark(QByteArrayView(start, got)).length > 0) {
            unit.marked = true;
            return;
        }
        FOffset = 0;
        if (got > 0)
            FLog = std::move(log);
    }
    qint64 put(TUnit &&unit) {
        TSlot &s = slot(FNextUnit);
        s.unit = std::move(unit);
        s.error = nullptr;
        s.ready = false;
        return FNextUnit++;
    }

    const QStringList FPaths;
    const qint64 FChunkBytes;
    std::vector<TSlot> FSlots;
    const bool FWithChannels;
    qsizetype FFile = 0;            // the log whose units are handed out next
    std::shared_ptr<TOpenLog> FLog; // that log, open, while it has chunks left
    qint64 FOffset = 0;             // its next chunk
    qint64 FNextUnit = 0;
};

} // namespace

void forEachParsedPiece(const QStringList &paths, const std::function<void(TParsedPiece &)> &fold,
                        qint64 chunkBytes, bool withChannels) {
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    TPipeline pipeline(paths, chunkBytes, 2 * threads, withChannels);
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back([&pipeline] {
            TChunkParser parser(pipeline.chunkBytes(), pipeline.withChannels());
            std::unique_lock lock(pipeline.mutex);
            for (;;) {
                pipeline.room.wait(
                    lock, [&] { return pipeline.stopped || pipeline.allClaimed() || pipeline.canClaim(); });
                if (pipeline.stopped || pipeline.allClaimed() || !pipeline.workOnNext(lock, parser))
                    return;
            }
        });
    // Every helper is joined before this returns, whether the fold ends or throws.
    struct TJoin {
        TPipeline &pipeline;
        std::vector<std::thread> &helpers;
        ~TJoin() {
            {
                std::lock_guard lock(pipeline.mutex);
                pipeline.stopped = true;
            }
            pipeline.room.notify_all();
            for (std::thread &t : helpers)
                t.join();
        }
    } join{pipeline, helpers};

    // The caller folds every slot in order as soon as it is ready, and parses chunks
    // itself while the next one is not.
    TChunkParser parser(pipeline.chunkBytes(), pipeline.withChannels());
    std::unique_lock lock(pipeline.mutex);
    while (!pipeline.allFolded()) {
        TSlot &next = pipeline.slot(pipeline.nextToFold);
        if (next.ready) {
            lock.unlock();
            const TUnit &unit = next.unit;
            if (unit.error)
                std::rethrow_exception(unit.error);
            if (next.error)
                std::rethrow_exception(next.error);
            if (unit.marked) {
                foldMarked(pipeline.path(unit.fileIndex), unit.fileIndex, fold, pipeline.withChannels());
            } else if (next.piece.lineCount > 0) {
                fold(next.piece);
            }
            next.unit.log.reset(); // the last chunk of a log closes it
            lock.lock();
            next.ready = false;
            ++pipeline.nextToFold;
            pipeline.room.notify_one();
        } else if (pipeline.canClaim()) {
            pipeline.workOnNext(lock, parser);
        } else {
            pipeline.ready.wait(lock);
        }
    }
}

} // namespace Tessmoor
