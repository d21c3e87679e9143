#pragma once
// The system's own words for a failure, as a message that passes them on shows them: the C
// library's on POSIX systems, Windows' (FormatMessage, in the system's language) on Windows.
#include <QString>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// What a failed open of a file that is not there says.
inline QString missingFileText() {
#ifdef Q_OS_WIN
    return qt_error_string(ERROR_FILE_NOT_FOUND).trimmed();
#else
    return QStringLiteral("No such file or directory");
#endif
}
