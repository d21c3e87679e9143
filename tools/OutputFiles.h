#pragma once
// Writes generated receiver output to disk: one capture file, or day logs
// "yyyy-mm-dd_rx_data.txt" cut at UTC midnight. Failures throw EFileError.
#include "ReceiverOutput.h"

#include <QString>
#include <QStringList>

namespace RxGen {

// The whole output into one file; "-" writes to standard output.
TGeneratorStats writeCapture(const TGeneratorOptions &options, const QString &path);

// One day log per UTC day in `folder` (created when missing), each replacing any file of
// that name; `files` receives their full paths in date order.
TGeneratorStats writeDayLogs(const TGeneratorOptions &options, const QString &folder,
                             QStringList *files = nullptr);

} // namespace RxGen
