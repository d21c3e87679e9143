#pragma once
// Reads day logs in reading order and turns their text into line records on all cores:
// one thread reads and decodes each file start to end through one open handle and cuts
// the text into pieces of whole lines; worker threads turn pieces into records; the
// caller gets the pieces' records back strictly in reading order. Only a few pieces are
// under way at any time, so memory stays bounded whatever the input.
#include "LineRecords.h"

#include <QStringList>
#include <functional>

namespace Tessmoor {

struct TParsedPiece {
    int fileIndex = 0; // into the list of paths
    std::vector<TLineRecord> records;
    qint64 lineCount = 0;    // every line of the piece, of any kind
    qint64 linesCut = 0;     // lines handed on cut to LogFiles::LongestLine
    bool restUnread = false; // the file's last piece: a NUL ended its text before the file's end
};

// Calls fold(piece) for every piece of every file, in reading order, on the calling
// thread. Throws EFileError (full path and the system's reason) for the first file in
// order that cannot be opened or read, or that is no regular file (a pipe or a device
// could block or never end); fold may already have seen earlier pieces then.
void forEachParsedPiece(const QStringList &paths, const std::function<void(TParsedPiece &)> &fold);

} // namespace Tessmoor
