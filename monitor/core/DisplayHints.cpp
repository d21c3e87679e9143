/*
 * Builds the tooltip texts for the fix-state icon and the satellite bars from plain values,
 * keeping no state between calls. The icon's text is a fixed legend followed by what the current
 * icon says, found by stripping the not-writing mark and looking up the bare name. A bar's text is
 * its PRN and level, or a note that the place is empty, above the one scale text both cases share.
 */
#include "DisplayHints.h"

#include "FixState.h"

namespace Cardwyn {

namespace {
QString meaning(const QString &base) {
    if (base == QLatin1String("REDLED"))
        return QStringLiteral("no fix");
    if (base == QLatin1String("YELLOWLED"))
        return QStringLiteral("2D fix, or 3D fix with lock mode inactive");
    if (base == QLatin1String("LIGHTGREENLED"))
        return QStringLiteral("coarse lock");
    if (base == QLatin1String("GREENLED"))
        return QStringLiteral("fine or control lock");
    if (base == QLatin1String("GREYLED"))
        return QStringLiteral("no data coming in: what is shown is old");
    // An unknown name gives an empty text, so nothing about the fix follows "Now: ".
    return QString();
}
} // namespace

QString iconToolTip(const QString &resourceName) {
    const QLatin1String mark(NotWritingIconSuffix);
    const bool notWriting = resourceName.endsWith(mark);
    // The mark is cut off first because meaning() compares whole names: REDLED-NOTWRITING is
    // looked up as REDLED, and the tooltip ends "no fix; the lines are NOT being written to the
    // day log".
    const QString base = notWriting ? resourceName.chopped(mark.size()) : resourceName;
    QString now = meaning(base);
    if (notWriting)
        now += QStringLiteral("; the lines are NOT being written to the day log");
    return QStringLiteral("The fix state, as the window's icon shows it:\n"
                          "red: no fix\n"
                          "pale yellow: 2D fix, or 3D fix with lock mode inactive\n"
                          "pale green: coarse lock\n"
                          "bright green: fine or control lock\n"
                          "grey: no data coming in (silent, port lost or not open, stopped)\n"
                          "crossed out in red: lines arrive but are not written to the day log\n"
                          "Now: ") +
           now;
}

QString barToolTip(const QString &prn, int level) {
    const QString scale =
        QStringLiteral("One bar per tracked satellite, its PRN below it: 3 pixels per level step, "
                       "a flat line at 0 or below, full height from level 32 on. A level above 0 "
                       "counts as a signal, above 3 as good.");
    // An empty place has no level to tell, so `level` is ignored here.
    if (prn == QLatin1String("--"))
        return QStringLiteral("No satellite in this place.\n") + scale;
    return QStringLiteral("PRN %1: level %2\n")
               .arg(prn.isEmpty() ? QStringLiteral("(none)") : prn)
               .arg(level) +
           scale;
}

} // namespace Cardwyn
