// What the window says about itself: the status line (silent, lost, waiting, stopped, a day
// log moved aside), old data drawn greyed, the logging line, and the room the line labels
// take when the window is made larger.
#include "CardwynForm.h"
#include "EventReport.h"

#include "DayCount.h"
#include "LinkStatus.h"
#include "LoggingLine.h"
#include "Shape.h"

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTextStream>

namespace Cardwyn {

namespace {
const QColor WarningText(0x80, 0x00, 0x00);
const QColor WarningBackground(0xFF, 0xD8, 0x4D);
const QColor StaleText(0x99, 0x99, 0x99);
const QColor StaleBar(0xB0, 0xB0, 0xB0);
const QColor LiveBar(0x80, 0x00, 0x00); // maroon, as designed

void setTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}
} // namespace

void TFormMain::showLinkStatus() {
    const TLinkStatus &link = FCore->linkStatus();
    QString text = linkStatusText(link, UtcNow());
    bool warning = linkQuiet(link.state);
    // A day log moved aside is said here too while nothing more urgent is.
    if (text.isEmpty() && !FDayLogNotice.isEmpty()) {
        text = FDayLogNotice;
        warning = true;
    }
    // What is true now comes first; then a lasting trouble, or the span of the last one.
    if (text.isEmpty()) {
        text = FTroubles.text(UtcNow());
        warning = FTroubles.ongoing();
    }
    if (LabelStatus->text() != text) {
        LabelStatus->setText(text);
        LabelStatus->setToolTip(text);
    }
    setTextColour(LabelStatus, QPalette::WindowText,
                  warning ? WarningText : palette().color(QPalette::WindowText));
    LabelStatus->setVisible(!text.isEmpty());
    showStale(linkStale(link));
}

void TFormMain::showStale(bool stale) {
    if (stale == FStaleShown)
        return;
    FStaleShown = stale;
    // Old lines stay readable but do not pass for live ones.
    const QColor text = stale ? StaleText : palette().color(QPalette::WindowText);
    for (QLabel *label : {Label0, Label1, Label2, Label3, Label4, Label5, LabelSummary})
        setTextColour(label, QPalette::WindowText, text);
    for (QLabel *label : LabelSats)
        setTextColour(label, QPalette::WindowText, text);
    setTextColour(Edit6, QPalette::Text, stale ? StaleText : palette().color(QPalette::Text));
    for (TShape *shape : Shapes)
        shape->setBrushColour(stale ? StaleBar : LiveBar);
}

void TFormMain::showLoggingLine() {
    const TLoggingFacts facts = FCore->loggingFacts();
    const TLoggingLine line = loggingLine(facts);
    if (LabelLogging->text() != line.text)
        LabelLogging->setText(line.text);
    LabelLogging->setToolTip(line.toolTip);
    QPalette palette = this->palette();
    if (line.warning) {
        palette.setColor(QPalette::Window, WarningBackground);
        palette.setColor(QPalette::WindowText, WarningText);
    }
    LabelLogging->setPalette(palette);
    QFont font = LabelLogging->font();
    if (font.bold() != line.warning) {
        font.setBold(line.warning);
        LabelLogging->setFont(font);
    }
}

void TFormMain::CoreDayLogMovedAside(const QString &message) {
    FDayLogNotice = message;
    EventReport::say(stderr, EventReport::TPriority::Warning, message);
    showLinkStatus();
    showLoggingLine();
}

void TFormMain::noteEvent(const TStatusEvent &event) {
    FTroubles.note(event);
    showLinkStatus();
}

void TFormMain::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutWidth();
}

void TFormMain::layoutWidth() {
    // The bars, LEDs and buttons keep their places; the lines that can be long take the width.
    const int right = width() - 8;
    Edit6->resize(qMax(383, width() - 28), Edit6->height());
    LabelStatus->resize(right - LabelStatus->x(), LabelStatus->height());
    LabelLogging->resize(right - LabelLogging->x(), LabelLogging->height());
    showLoggingLine();
}

} // namespace Cardwyn
