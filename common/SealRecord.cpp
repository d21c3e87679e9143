/*
 * Turns seal records into text lines and back, and derives the names, dates and digests that tie
 * seals to day logs. formatRecord and parseRecord mirror each other: the field order is fixed, and
 * the note comes last because it may hold spaces. lineDigest of a formatted line is what the next
 * record carries, so a change in the formatted bytes changes the chain.
 */
#include "SealRecord.h"

#include "DayCount.h"

#include <QCryptographicHash>
#include <QList>
#include <QRegularExpression>

namespace Seal {

namespace {
const QLatin1String DayLogEnd("_rx_data.txt");
const QLatin1String SealEnd("_rx_data.seal");

// Capitals are refused, since toHex in lineDigest gives lowercase.
bool isHex64(QByteArrayView text) {
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// "key=value" into `value`; false when the field has another key.
bool field(QByteArrayView text, const char *key, QByteArray &value) {
    // An empty value passes: "after=" returns true with `value` empty, so parseRecord tests for
    // emptiness itself.
    const QByteArrayView k(key);
    if (!text.startsWith(k) || text.size() <= k.size() || text[k.size()] != '=')
        return false;
    value = text.sliced(k.size() + 1).toByteArray();
    return true;
}
} // namespace

QString sealNameFor(const QString &dayLogName) {
    if (!dayLogName.endsWith(DayLogEnd) || !dateOfName(dayLogName).isValid())
        return QString();
    return dayLogName.chopped(DayLogEnd.size()) + SealEnd;
}

QDate dateOfName(const QString &fileName) {
    // The pattern stops at the dot, so it fits both log and seal names. Digits that form no real
    // date, as in 2026-02-30, give an invalid QDate.
    static const QRegularExpression day(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})_rx_data\\."));
    const QRegularExpressionMatch m = day.match(fileName);
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool closesDay(QByteArrayView at) {
    return at == "stop" || at == "day-change";
}

QByteArray formatRecord(const TRecord &r) {
    QByteArray line;
    line.reserve(200 + r.why.size());
    line += "time=" + r.time;
    line += r.write == TWrite::Append ? " write=append" : " write=rewrite";
    line += " at=" + r.at;
    line += " bytes=" + QByteArray::number(r.bytes);
    line += " sha256=" + r.sha256;
    line += " prev=" + r.prev;
    if (!r.after.isEmpty())
        line += " after=" + r.after;
    if (!r.why.isEmpty()) {
        // One line whatever the note holds.
        QString why = r.why;
        why.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        line += " why=" + why.toUtf8();
    }
    return line;
}

std::optional<TRecord> parseRecord(QByteArrayView line) {
    TRecord r;
    // The first " why=" starts the note, so a later one stays part of its text. It is cut off
    // before the split because its spaces would add fields.
    qsizetype whyAt = line.indexOf(" why=");
    const QByteArrayView head = whyAt >= 0 ? line.first(whyAt) : line;
    if (whyAt >= 0)
        r.why = QString::fromUtf8(line.sliced(whyAt + 5));
    const QList<QByteArray> fields = head.toByteArray().split(' ');
    // Six fields, or seven with `after`. A doubled or trailing space makes an empty field, which
    // fails the count or the key checks.
    if (fields.size() != 6 && fields.size() != 7)
        return std::nullopt;
    QByteArray write, bytes;
    if (!field(fields[0], "time", r.time) || !field(fields[1], "write", write) ||
        !field(fields[2], "at", r.at) || !field(fields[3], "bytes", bytes) ||
        !field(fields[4], "sha256", r.sha256) || !field(fields[5], "prev", r.prev))
        return std::nullopt;
    if (fields.size() == 7 && (!field(fields[6], "after", r.after) || r.after.isEmpty()))
        return std::nullopt;
    if (write == "append")
        r.write = TWrite::Append;
    else if (write == "rewrite")
        r.write = TWrite::Rewrite;
    else
        return std::nullopt;
    bool ok = false;
    r.bytes = bytes.toLongLong(&ok);
    // toLongLong accepts "+5", which formatRecord never writes, so the plus sign is refused
    // separately.
    if (!ok || r.bytes < 0 || bytes.startsWith('+') || !isHex64(r.sha256) ||
        (!isHex64(r.prev) && r.prev != NoPrevious) || r.time.isEmpty() || r.at.isEmpty())
        return std::nullopt;
    return r;
}

QByteArray lineDigest(QByteArrayView line) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(line);
    // The line comes without its LF, which is added here so that the digest covers the bytes as
    // stored.
    hash.addData(QByteArrayView("\n", 1));
    return hash.result().toHex();
}

QByteArray recordTime(double dayCount) {
    return DayCount::toDateTime(dayCount).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toLatin1();
}

} // namespace Seal
