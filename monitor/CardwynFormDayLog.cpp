// The day log's place in the window: the last write at close, and the sign that logging
// is failing.
#include "CardwynForm.h"

#include "ErrorBox.h"
#include "qvxCheckBox.h"

namespace Cardwyn {

bool TFormMain::FormClose() {
    // A failed write shows the error box and keeps the window open with every line; closing
    // again tries again.
    return ErrorBox::guard([this] { FDayLog.close(CheckBoxLogToDisk->isChecked()); });
}

void TFormMain::showLogStatus() {
    // A failing minute-mark write must not stop reception with a modal box: the check box
    // turns red and says why, until a write succeeds.
    if (FDayLog.failing()) {
        QPalette palette = CheckBoxLogToDisk->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        CheckBoxLogToDisk->setPalette(palette);
        CheckBoxLogToDisk->setToolTip(QStringLiteral("Logging is failing; the lines are kept and the write is "
                                                     "retried at the next minute mark.\n") +
                                      FDayLog.failure());
    } else {
        CheckBoxLogToDisk->setPalette(QPalette()); // back to the window's own colours
        CheckBoxLogToDisk->setToolTip(QString());
    }
}

} // namespace Cardwyn
