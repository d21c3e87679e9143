// The day log's place in the window: the last write at close, the sign that logging is
// failing, and the rescue of the unsaved lines when the program is told to end.
#include "CardwynForm.h"
#include "EventReport.h"

#include "ErrorBox.h"
#include "qvxCheckBox.h"

#include <QCoreApplication>

namespace Cardwyn {

bool TFormMain::FormClose() {
    // A failed write shows the error box and keeps the window open with every line; closing
    // again tries again.
    FClosing = true;
    const bool written = ErrorBox::guard([this] { FCore->closeDayLog(); });
    FClosing = false;
    return written;
}

void TFormMain::terminate() {
    ++FTerminations;
    // Nobody may be there to answer the error box: the lines are saved elsewhere and the
    // program ends rather than wait.
    if (FClosing || FTerminations > 1) {
        rescueAndQuit();
        return;
    }
    close();
}

void TFormMain::rescueAndQuit() {
    FCore->closePort();
    if (const QString path = FCore->rescueUnsaved(stderr); !path.isEmpty())
        EventReport::say(
            stderr, EventReport::TPriority::Warning,
            QStringLiteral("the day log could not be written; the unsaved lines are in %1").arg(path));
    QCoreApplication::exit(1);
}

void TFormMain::showLogStatus() {
    // A failing minute-mark write must not stop reception with a modal box: the check box
    // turns red and says why, until a write succeeds.
    const TDayLog &log = FCore->dayLog();
    if (log.failing()) {
        QPalette palette = CheckBoxLogToDisk->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        CheckBoxLogToDisk->setPalette(palette);
        CheckBoxLogToDisk->setToolTip(
            !log.lockedBy().isEmpty()
                ? log.lockedBy()
                : QStringLiteral("Logging is failing; the lines are kept and the write is "
                                 "retried at the next minute mark.\n") +
                      log.failure());
    } else {
        CheckBoxLogToDisk->setPalette(QPalette()); // back to the window's own colours
        CheckBoxLogToDisk->setToolTip(QString());
    }
    showLoggingLine();
}

} // namespace Cardwyn
