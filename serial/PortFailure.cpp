/*
 * Joins the port's message and the system's reason into one text and, for missing rights, adds the
 * platform's hint; an empty reason returns the message alone, whatever `permission` says.
 */
#include "PortFailure.h"

QString describeOpenFailure(const QString &message, const TPortFailure &failure) {
    if (failure.reason.isEmpty())
        return message;
    QString text = message + QStringLiteral(". ") + failure.reason;
    if (failure.permission) {
#ifdef Q_OS_WIN
        text += QStringLiteral(". Another program may hold the port");
#else
        text += QStringLiteral(". Serial devices belong to the dialout group: join it with "
                               "\"sudo usermod -aG dialout $USER\" and log in again");
#endif
    }
    return text;
}
