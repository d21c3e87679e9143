#pragma once
// What the window's status line says of the events while the link itself is fine: a trouble
// that lasts, with how long it has lasted, or once it ended the last trouble with its span
// ("Last trouble: silent from 10:20:31 to 10:24:10 UTC (3 min): ..."), never the mere last
// event, which would say "3d" or "receiving" for half an hour after anything happened.
#include "StatusBoard.h"

#include <QList>
#include <QString>
#include <optional>

namespace Cardwyn {

class TTroubleNote {
public:
    void note(const TStatusEvent &event);
    // Empty when nothing went wrong since the start.
    QString text(double now) const;
    // A trouble lasts now.
    bool ongoing() const { return !FOngoing.isEmpty(); }

private:
    struct TTrouble {
        QString name;
        QString detail;
        double start = 0;
        double end = 0;
    };
    QList<TTrouble> FOngoing; // oldest first
    std::optional<TTrouble> FLast;
};

} // namespace Cardwyn
