#pragma once
// One record of a day log's seal, "yyyy-mm-dd_rx_data.seal" beside "yyyy-mm-dd_rx_data.txt":
// one line per successful write of the day log, ended by LF, fields separated by one space:
//
//   time=2026-12-15T10:21:00.013Z write=append at=minute bytes=1187 sha256=<64 hex> prev=<64 hex>
//
// `bytes` is the day log's length after the write and `sha256` the digest of its first `bytes`
// bytes (`head -c 1187 FILE | sha256sum`). `prev` is the digest of the record line before it,
// LF included (`sed -n 4p SEAL | sha256sum` gives record 5's), so a record removed, changed or
// moved breaks the chain. A seal's first record carries `after=yyyy-mm-dd`, the day whose seal
// it follows, with `prev` the digest of that seal's last line (`after=none prev=none` when the
// folder held no earlier seal). `why=` ends a record with a note in words: why a whole rewrite
// was needed, or what the monitor found when it continued a day. Only Qt Core.
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <optional>

namespace Seal {

// The file name of the seal of a day log name ("2026-12-15_rx_data.txt" to
// "2026-12-15_rx_data.seal"); empty when the name is not a day log's.
QString sealNameFor(const QString &dayLogName);
// The date a day log or seal name starts with; invalid when it has none.
QDate dateOfName(const QString &fileName);

// How the write reached the disk: the new bytes appended, or the whole day through a
// temporary file.
enum class TWrite { Append, Rewrite };

struct TRecord {
    QByteArray time; // "2026-12-15T10:21:00.013Z"
    TWrite write = TWrite::Append;
    QByteArray at; // the occasion: "minute", "save", "day-change", "stop"
    qint64 bytes = 0;
    QByteArray sha256; // 64 lowercase hex digits
    QByteArray prev;   // 64 hex digits, or "none"
    QByteArray after;  // first record only: "yyyy-mm-dd" or "none"; empty elsewhere
    QString why;       // empty when there is nothing to explain
};

// Whether a record of that occasion closed its day ("stop", "day-change"): the monitor writes
// nothing more to the day log after it, so bytes found after it were added by someone else.
bool closesDay(QByteArrayView at);
// The record as one line, without its LF.
QByteArray formatRecord(const TRecord &record);
// Reads one line (without its LF); nothing when it is not a record as formatRecord writes it.
std::optional<TRecord> parseRecord(QByteArrayView line);
// The digest a following record carries as `prev`: SHA-256 of the line and its LF, hex.
QByteArray lineDigest(QByteArrayView line);
// `prev` of a seal that follows no other.
inline constexpr char NoPrevious[] = "none";
// The time field of a day count.
QByteArray recordTime(double dayCount);

} // namespace Seal
