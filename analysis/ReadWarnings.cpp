/*
 * Tallies by kind what a load could not read as written. fold takes the parsed pieces in reading
 * order and passes each finding to warn, which adds to the count and notes where the kind first
 * occurred, using the path and line offset that fold carries from piece to piece.
 */
#include "ReadWarnings.h"

namespace Tessmoor {

void TReadWarningCounter::warn(TReadWarning::TKind kind, qint64 line, qint64 count) {
    TReadWarning &w = FWarnings[kind];
    if (w.count == 0) {
        w.firstFile = FPath;
        w.firstLine = FLinesBefore + line + 1;
    }
    w.count += count;
}

void TReadWarningCounter::fold(const QString &path, const TParsedPiece &piece) {
    if (path != FPath) {
        FPath = path;
        FLinesBefore = 0;
    }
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
    FLinesBefore += piece.lineCount;
}

} // namespace Tessmoor
