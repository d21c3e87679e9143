/*
 * Keeps the lines of one UTC day in memory and saves them by rewriting that day's whole file. For
 * each line the order is append(), minuteMark(), checkDay(), so the line that reveals a new day
 * still belongs to the old one. A day whose write fails waits in FPending with its name, lines and
 * unreadable flag, and each later write tries it again. Failures at a minute mark or day change
 * end in setFailure(); close() also throws them.
 */
#include "DayLog.h"

#include "DayCount.h"
#include "Errors.h"
#include "ReceiverLines.h"
#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

namespace Cardwyn {

namespace {
enum class TReadResult { Missing, Loaded, Unreadable };

TReadResult readDayLog(const QString &path, TLogLines &lines) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, which still occupies the name; it
    // goes on to the read instead of counting as Missing.
    if (!info.exists() && !info.isSymLink())
        return TReadResult::Missing;
    try {
        if (info.size() > TDayLog::MaxLoadSize)
            return TReadResult::Unreadable;
        lines = TLogLines::fromText(TextFile::decode(TextFile::readBytes(path)));
        return TReadResult::Loaded;
    } catch (const EError &) {
        return TReadResult::Unreadable;
    }
}
} // namespace

// The folder is fixed as an absolute path when the log is made: the working folder at start.
TDayLog::TDayLog(const QString &folder)
    : FFolder(folder.isEmpty() ? QDir::currentPath() : QDir(folder).absolutePath()) {}

QString TDayLog::pathOf(const QString &fileName) const { return FFolder.filePath(fileName); }

QString TDayLog::logFilePath() const { return QFileInfo(pathOf(FLogFileName)).absoluteFilePath(); }

void TDayLog::open() {
    switchTo(DayCount::wholeDays(UtcNow()));
}

void TDayLog::append(QStringView line) { FLogLines.append(line); }

void TDayLog::minuteMark(QStringView line, bool logging) {
    if (logging && line.contains(ReceiverLines::MinuteMark))
        writeReporting(true);
}

void TDayLog::checkDay(bool logging) {
    const int day = DayCount::wholeDays(UtcNow());
    // Any difference counts, so a clock set back switches days too.
    if (day == FLogDay)
        return;
    // With logging off nothing is queued, and switchTo() drops the old day's lines.
    if (logging) {
        // The old day's lines go to the old day's file now, or stay pending until they can.
        FPending.append(TDay{FLogFileName, std::move(FLogLines), FUnreadable});
        FLogLines.clear();
        // Only pending days are written: FLogFileName still names the old day, and saving the
        // emptied list under it would replace the file just written.
        writeReporting(false);
    }
    switchTo(day);
}

void TDayLog::close(bool logging) {
    if (logging) {
        try {
            writeAll(true);
            setFailure(QString());
        } catch (const EError &e) {
            setFailure(e.message());
            throw;
        }
    }
    // Not reached when the write threw, so the lines survive for another close().
    FLogLines.clear();
    FPending.clear();
}

void TDayLog::switchTo(int day) {
    FLogLines.clear();
    FLogDay = day;
    FLogFileName = DayCount::dayLogName(day);
    FUnreadable = false;
    // Back to a day whose lines are still waiting (the clock set back): continue those,
    // they already hold what its file held.
    for (qsizetype i = 0; i < FPending.size(); ++i) {
        // At most one entry bears a given name, because a day leaves FPending when it becomes
        // current again.
        if (FPending[i].fileName == FLogFileName) {
            FLogLines = std::move(FPending[i].lines);
            FUnreadable = FPending[i].unreadable;
            FPending.removeAt(i);
            return;
        }
    }
    load(FLogFileName, FLogLines, FUnreadable);
}

void TDayLog::load(const QString &fileName, TLogLines &lines, bool &unreadable) const {
    unreadable = readDayLog(pathOf(fileName), lines) == TReadResult::Unreadable;
}

void TDayLog::write(const QString &fileName, TLogLines &lines, bool &unreadable) {
    const QString path = pathOf(fileName);
    if (unreadable) {
        // The file could not be read when the day was opened. Its lines come first if it
        // can be read now; otherwise it is kept aside under a name of its own.
        TLogLines earlier;
        switch (readDayLog(path, earlier)) {
        case TReadResult::Loaded:
            lines.prepend(std::move(earlier));
            break;
        case TReadResult::Unreadable:
            moveAside(path);
            break;
        case TReadResult::Missing:
            break;
        }
        // Cleared before the save: if that fails, the retry must not prepend the earlier lines a
        // second time. If moveAside() throws, the flag stays set and the next write starts over.
        unreadable = false;
    }
    TextFile::saveChunks(path, lines.blocks());
}

void TDayLog::moveAside(const QString &path) const {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (int n = 1; n <= 9999; ++n) {
        const QString aside = absolute + QStringLiteral(".unreadable-%1").arg(n);
        const QFileInfo asideInfo(aside);
        // Only a taken name leads to the next number; a failed rename ends the search. With -1 and
        // -2 present the file becomes ".unreadable-3".
        if (asideInfo.exists() || asideInfo.isSymLink())
            continue;
        QFile file(absolute);
        if (file.rename(aside))
            return;
        throw EFileError(QStringLiteral("Cannot move the unreadable file \"%1\" aside to \"%2\". %3")
                             .arg(absolute, aside, file.errorString()),
                         path);
    }
    throw EFileError(QStringLiteral("Cannot move the unreadable file \"%1\" aside: no free name.").arg(absolute),
                     path);
}

void TDayLog::writeAll(bool current) {
    std::exception_ptr firstFailure;
    // The index advances only past a failure, since removal shifts the rest down. With A, B, C
    // pending and B failing, A and C are written and removed, and B is left at index 0.
    for (qsizetype i = 0; i < FPending.size();) {
        try {
            TDay &day = FPending[i];
            write(day.fileName, day.lines, day.unreadable);
            FPending.removeAt(i);
        } catch (const EError &) {
            if (!firstFailure)
                firstFailure = std::current_exception();
            ++i;
        }
    }
    if (current) {
        try {
            write(FLogFileName, FLogLines, FUnreadable);
        } catch (const EError &) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void TDayLog::writeReporting(bool current) {
    try {
        writeAll(current);
        setFailure(QString());
    } catch (const EError &e) {
        setFailure(e.message());
    }
}

void TDayLog::setFailure(const QString &message) {
    if (message == FFailure)
        return;
    // Stored before the callback, so a listener that reads failure() sees the new message. The
    // same message twice in a row calls it once.
    FFailure = message;
    if (OnStatusChange)
        OnStatusChange();
}

} // namespace Cardwyn
