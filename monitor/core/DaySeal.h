#pragma once
// The seal of one day log (see SealRecord.h for its records): a running SHA-256 of the day
// log as written, so each record costs only the bytes new since the last, and the digest of
// the last record line, so the next one chains to it. The bytes hashed are the day's as this
// monitor holds them (TDayBytes), never the day log read back.
#include "DayBytes.h"
#include "SealRecord.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QString>
#include <memory>

namespace Cardwyn {

// The last record of a day: what a person publishes so the day cannot be rewritten unseen.
struct TSealHead {
    QString fileName; // the day log's name
    qint64 bytes = 0;
    QByteArray sha256; // of the day log's first `bytes` bytes, hex
    QByteArray chain;  // of the record line, hex: what the next day's first record follows
    QByteArray time;   // the record's time field
    bool valid() const { return !sha256.isEmpty(); }
};

// "2026-12-15_rx_data.txt: 27,544,320 bytes, sha256 <hex>, chain <hex>": for the journal, the
// events and the status.
QString sealedText(const TSealHead &head);

class TDaySeal {
public:
    TDaySeal() = default;
    // The seal of `dayLogName` in `folder`; nothing is read yet.
    TDaySeal(const QDir &folder, const QString &dayLogName);

    // The day log was loaded into `lines`, its first `onDisk` bytes being the file (-1: not
    // known to be). Reads the seal's last record to continue its chain, and says in the next
    // record what it found when the day log and the seal do not agree.
    void continueFrom(const TDayBytes &lines, qint64 onDisk);
    // The day's lines no longer start as hashed (a file's lines put in front, a file moved
    // aside): hashing starts again from the first byte, and the next record says why.
    void restart(const QString &why);
    // The seal file was moved aside with its day log: the next record starts a new seal.
    void startNew(const QString &why);
    // After a successful write that left `lines` on disk whole: appends one record. Throws
    // EFileError when the record cannot be written (the chain then goes on from the last
    // record on disk).
    void record(const TDayBytes &lines, Seal::TWrite write, const QByteArray &at, const QString &why,
                double now);

    const QString &path() const { return FPath; }
    // The last record written or found; invalid before any.
    const TSealHead &head() const { return FHead; }
    // What continueFrom found that a person should hear of (empty when all agreed).
    const QString &warning() const { return FWarning; }

    // The last record of the latest seal in `folder` dated before `day`: the day a new seal
    // follows. Invalid when there is none.
    static TSealHead latestBefore(const QDir &folder, const QDate &day);

private:
    // False when the bytes could not be read back: hashing then starts again from the first.
    bool hashUpTo(const TDayBytes &lines, qint64 size);

    QDir FFolder;
    QString FDayLogName;
    QString FPath;
    // Shared, so a day can move between lists; a day has one seal.
    std::shared_ptr<QCryptographicHash> FHash;
    qint64 FHashed = 0;
    // The chain: the digest of the last record line on disk; empty before the seal's first
    // record, which then follows the latest earlier seal in the folder.
    QByteArray FPrev;
    bool FContinued = false;
    QString FNote;
    QString FWarning;
    TSealHead FHead;
};

} // namespace Cardwyn
