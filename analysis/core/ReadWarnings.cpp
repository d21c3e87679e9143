/*
 * Counts what could not be taken as written in the parsed pieces, once for the whole load and once
 * for the current file. fold must get the pieces in reading order, with those of one file
 * together, since it starts a new file entry whenever the path changes.
 */
#include "ReadWarnings.h"

#include "CountedTimeLines.h"

namespace Tessmoor {

qint64 badTimeLines(const TReadWarnings &warnings) {
    qint64 n = 0;
    for (const TReadWarning::TKind kind : BadTimeKinds)
        n += warnings[kind].count;
    return n;
}

void TReadWarningCounter::warn(TReadWarning::TKind kind, qint64 line, qint64 count) {
    TFileWarnings &file = FFiles.last();
    for (TReadWarning *w : {&FWarnings[kind], &file.warnings[kind]}) {
        if (w->count == 0) {
            w->firstFile = file.path;
            w->firstLine = file.lines + line + 1;
        }
        w->count += count;
    }
}

void TReadWarningCounter::fold(const QString &path, const TParsedPiece &piece) {
    if (FFiles.isEmpty() || FFiles.constLast().path != path)
        FFiles.append(TFileWarnings{path, 0, {}});
    if (piece.linesCut > 0)
        warn(TReadWarning::CutLine, piece.firstCut, piece.linesCut);
    for (const TLineRecord &r : piece.records) {
        switch (r.kind) {
        case TLineRecord::BadTime:
            warn(TReadWarning::UnreadableTime, r.line);
            break;
        case TLineRecord::Time:
            if (!(r.flags & TLineRecord::DateValid))
                warn(TReadWarning::InvalidDate, r.line);
            else if (!isCountedTimeLine(r))
                warn(TReadWarning::MisshapenTime, r.line);
            break;
        case TLineRecord::Pdop:
        case TLineRecord::PdopSats:
            if (FReadsPdop && (r.flags & TLineRecord::PdopUnreadable))
                warn(TReadWarning::UnreadablePdop, r.line);
            break;
        default:
            break;
        }
    }
    FFiles.last().lines += piece.lineCount;
}

} // namespace Tessmoor
