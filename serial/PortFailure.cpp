#include "PortFailure.h"

QString describeOpenFailure(const QString &message, const TPortFailure &failure) {
    // The reason carries its own hint (the device's group, another program holding it), so
    // that the status line and the journal give it as the error box does.
    if (failure.reason.isEmpty())
        return message;
    return message + QStringLiteral(". ") + failure.reason;
}
