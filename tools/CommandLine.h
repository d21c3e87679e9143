#pragma once
// The generator's command line. Bad arguments throw EError with a message for the user.
#include "ReceiverOutput.h"

#include <QString>
#include <QStringList>

namespace RxGen {

struct TCommandLine {
    TGeneratorOptions options;
    QString outFile; // capture file, "-" for standard output
    QString daysDir; // folder for day logs
    bool help = false;
    bool version = false;
};

// `arguments` without the program name.
TCommandLine parseCommandLine(const QStringList &arguments);

// "yyyy-mm-ddThh:nn:ss", optionally ending in "Z"; UTC.
QDateTime parseStart(const QString &text);
// Seconds, or a number followed by s, m, h or d.
qint64 parseDuration(const QString &text);
// "PRN@TIME[/DURATION]" items separated by commas.
QList<TGeneratorOptions::TWeakening> parseWeakenings(const QString &text);

QString usageText();

} // namespace RxGen
