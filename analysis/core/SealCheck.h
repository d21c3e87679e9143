#pragma once
// Checks day logs against their seals ("yyyy-mm-dd_rx_data.seal" beside each, see
// SealRecord.h): each log read once, its running SHA-256 compared at every record's length,
// the records' chain and the chain to the day before checked. Qt Core only.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Tessmoor {

enum class TSealState { Intact, Altered, Truncated, Extended, Unsealed, ChainBroken };

// "intact", "altered", "truncated", "extended", "unsealed", "chain-broken".
QString sealStateName(TSealState state);

struct TSealVerdict {
    QString file; // the day log's path as given or found
    TSealState state = TSealState::Unsealed;
    qint64 bytes = -1;        // the day log's length; -1 when it is missing
    QByteArray sha256;        // of the whole day log as read, hex; empty when it is missing
    QByteArray firstBadWrite; // the time of the first write whose record no longer holds
    QString detail;           // what was found, in words; empty when intact
    qsizetype records = 0;
    // Every sealed log counts but an intact one; an unsealed log that could be read is no fault.
    bool fault() const {
        return state != TSealState::Intact && !(state == TSealState::Unsealed && bytes >= 0);
    }
};

// One day log against its seal. The seal of the day before is looked for in the same folder.
// A log that cannot be read gets a verdict saying so (its state: altered when sealed).
TSealVerdict verifyDayLog(const QString &path);

// The day logs at `paths`, files or folders (a folder: every "*_rx_data.txt" in it, and every
// seal whose day log is missing): one verdict each, in name order, checked side by side.
QList<TSealVerdict> verifyPaths(const QStringList &paths);

// The warning a view gives when its period holds a log whose seal no longer holds (altered,
// truncated or chain-broken; bytes after the last record may be a live monitor's between its
// write and its record): "ALTERED" and, for a tooltip, each such file with what was found.
// Both empty when there is none.
struct TSealAlarm {
    QString brief;
    QString details;
};
TSealAlarm sealAlarm(const QList<TSealVerdict> &verdicts);

// "file,seal,bytes,sha256,first_bad_write,detail" and one row per verdict; LF line ends.
QByteArray verifyCsv(const QList<TSealVerdict> &verdicts);

} // namespace Tessmoor
