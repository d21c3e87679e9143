#include "ChunkPipeline.h"

#include "Errors.h"
#include "LogFiles.h"
#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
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

struct TSlot {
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
    piece.channels.clear();
}

// Every line of a piece of either kind of text, as the parser and the counts take it.
template <class Char>
void parseLines(const Char *text, qsizetype size, TParsedPiece &parsed, bool withChannels) {
    TLineParser parser;
    if (withChannels)
        parser.keepChannels(&parsed.channels);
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

// Turns chunks of plain logs into records, in a buffer of its own that it keeps.
class TChunkParser {
public:
    // The buffer is not cleared: only what is read into it is taken. The line parser may
    // look ReadableAfter bytes past a line, so the buffer has that many more.
    explicit TChunkParser(qint64 chunkBytes, bool withChannels = false)
        : FCapacity(chunkBytes + 1 + LogFiles::LongestLine + SpareBytes + 2),
          FBuffer(new uchar[size_t(FCapacity + TLineParser::ReadableAfter)]), FWithChannels(withChannels) {}

    void parse(TSlot &slot);

private:
    const qint64 FCapacity;
    std::unique_ptr<uchar[]> FBuffer;
    const bool FWithChannels;
#ifdef Q_OS_WIN
    QByteArray FAnsi;
    QString FDecoded;
#endif
};

// The lines that begin in the chunk, each ended by CR LF, a lone CR or a lone LF, or by the
// file's end (a NUL from a noisy line is an ordinary character); a line is cut to
// LongestLine and its rest skipped. A line begins at the file's start or after a break, so the lines
// found from one byte before a chunk are exactly those that the file read start to end
// would give there, whatever came before.
void TChunkParser::parse(TSlot &slot) {
    const TUnit &unit = slot.unit;
    TOpenLog &log = *unit.log;
    TParsedPiece &piece = slot.piece;
    startPiece(piece, unit.fileIndex);

    // Positions below are counted from `from`, the first byte held.
    const qint64 from = std::max<qint64>(unit.begin - 1, 0);
    const qint64 end = unit.end - from;
    qint64 size = log.size - from;
    uchar *const buf = FBuffer.get();
    qint64 held = 0;
    auto fill = [&](qint64 upTo) {
        upTo = std::min({upTo, size, FCapacity});
        if (upTo <= held)
            return;
        const qint64 want = upTo - held;
        const qint64 got = log.read(from + held, reinterpret_cast<char *>(buf) + held, want);
        held += got;
        if (got < want)
            size = held; // cut meanwhile: it ends here for this load
    };
    // The first CR or LF in [i, limit), else limit.
    auto nextStop = [buf](qint64 i, qint64 limit) {
        for (;;) {
            i = TextFile::Detail::nextUpToCr(buf, i, limit);
            if (i >= limit || buf[i] == '\r' || buf[i] == '\n')
                return i;
            ++i;
        }
    };
    // Where the line after the break at e begins: CR LF is one break.
    auto afterBreak = [&](qint64 e) {
        if (buf[e] == '\r') {
            if (e + 1 >= held)
                fill(e + 2);
            if (e + 1 < held && buf[e + 1] == '\n')
                return e + 2;
        }
        return e + 1;
    };

    TLineParser parser(true);
    if (FWithChannels)
        parser.keepChannels(&piece.channels);
#ifdef Q_OS_WIN
    // The system code page may give a byte another code, or pair bytes: the chunk's lines
    // are decoded together once found (no code page uses CR or LF within a character).
    FAnsi.resize(0);
    auto emitLine = [&](qint64 at, qint64 n) {
        FAnsi.append(reinterpret_cast<const char *>(buf + at), n);
        FAnsi.append('\n');
    };
#else
    // ANSI is Latin-1 here: each byte is its character's code, so the bytes are parsed as
    // they stand, with no decoding.
    auto emitLine = [&](qint64 at, qint64 n) { parser.addLine(buf + at, n, piece.records); };
#endif
    piece.records.reserve(size_t(std::min(end, size) / 24));

    fill(end + SpareBytes);
    qint64 pos = 0;
    if (unit.begin > 0) {
        const qint64 own = std::min(end, held);
        const qint64 e = nextStop(0, own);
        if (e >= own)
            return; // the rest of a long line fills the chunk
        pos = afterBreak(e);
    }
    while (pos < end && pos < size) {
        // Nearly every line ends in CR LF or LF well within the bytes held: taken in one
        // short step. Anything else takes the general way below.
        {
            const qint64 e = TextFile::Detail::nextUpToCr(buf, pos, held);
            const bool lineFeed = e < held && buf[e] == '\n';
            const bool crLf = e + 1 < held && buf[e] == '\r' && buf[e + 1] == '\n';
            if ((lineFeed || crLf) && e - pos <= LogFiles::LongestLine) {
                ++piece.lineCount;
                emitLine(pos, e - pos);
                pos = e + (crLf ? 2 : 1);
                continue;
            }
        }
        // A line that holds no break in its first LongestLine + 1 bytes is too long.
        const qint64 tooLong = pos + LogFiles::LongestLine + 1;
        qint64 e = nextStop(pos, std::min(tooLong, held));
        if (e == held && held < std::min(tooLong, size)) {
            fill(tooLong + 1);
            e = nextStop(e, std::min(tooLong, held));
        }
        if (e == tooLong) {
            ++piece.lineCount;
            ++piece.linesCut;
            emitLine(pos, LogFiles::LongestLine);
            // Its rest is skipped up to its break as far as the chunk reaches; the next
            // chunk finds its first line after that break all the same.
            const qint64 own = std::min(end, held);
            if (e >= own)
                break;
            e = nextStop(e, own);
            if (e >= own)
                break;
        } else {
            ++piece.lineCount;
            emitLine(pos, e - pos);
            if (e >= held)
                break; // the file's end
        }
        pos = afterBreak(e);
    }
#ifdef Q_OS_WIN
    TextFile::assignAnsi(FDecoded, FAnsi);
    TextFile::forEachLine(QStringView(FDecoded).utf16(), FDecoded.size(),
                          [&](const char16_t *line, qsizetype n) { parser.addLine(line, n, piece.records); });
#endif
}

// A log with a byte-order mark, read, decoded and folded in order on the calling thread.
void foldMarked(const QString &path, int fileIndex, const std::function<void(TParsedPiece &)> &fold,
                bool withChannels) {
    TParsedPiece piece;
    auto handOn = [&](auto text, auto lineFeed) {
        startPiece(piece, fileIndex);
        // A piece that does not end with a line break is a line cut to its longest part,
        // or the file's last line.
        if (text.size() == LogFiles::LongestLine && text.back() != lineFeed &&
            text.back() != decltype(lineFeed)('\r'))
            ++piece.linesCut;
        parseLines(
            reinterpret_cast<const std::conditional_t<sizeof(lineFeed) == 1, uchar, char16_t> *>(text.data()),
            text.size(), piece, withChannels);
        fold(piece);
    };
    LogFiles::forEachPiece(
        path,
        [&](QByteArrayView bytes) {
#ifdef Q_OS_WIN
            const QString decoded = TextFile::fromAnsi(bytes);
            handOn(QStringView(decoded), QChar(u'\n'));
#else
            handOn(bytes, '\n');
#endif
        },
        [&](QStringView text) { handOn(text, QChar(u'\n')); });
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
        // A pipe or a device may block at open or never end: only files are day logs.
        if (const QFileInfo info(path); info.exists() && !info.isFile())
            TextFile::throwFileError("open", path, QStringLiteral("It is not a regular file."));
        auto log = std::make_shared<TOpenLog>();
        log->path = path;
        log->file.setFileName(path);
        if (!log->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            TextFile::throwFileError("open", path, log->file.errorString());
        log->size = log->file.size();
        char start[4];
        const qint64 got = log->read(0, start, std::min<qint64>(log->size, 4));
        if (TextFile::byteOrderMarkLength(QByteArrayView(start, got)) > 0) {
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
