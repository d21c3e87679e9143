// The live display: the line handler, the satellite bars and summary, the fix-state icon
// and the receive LED.
#include "CardwynForm.h"

#include "ComLed.h"
#include "LedIcons.h"
#include "ReceiverLines.h"
#include "Shape.h"
#include "Timer.h"
#include "qvxCheckBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace Cardwyn {

// Takes one received line. Logging, the LEDs and the watchdog restart come before the line is
// classified, so a line of no known kind still counts as reception.
void TFormMain::ComDataPacketPacket(const QString &Str) {
    using ReceiverLines::LineKind;
    FDayLog.append(Str);
    ComLedRX->setState(true);
    ComLedWatchdog->setState(false);
    // Disable, then enable: the watchdog fires 1800 ms after the last line.
    TimerWatchdog->setEnabled(false);
    TimerWatchdog->setEnabled(true);

    // The labels are mutually exclusive, so the first match is the only one.
    switch (ReceiverLines::monitorLineKind(Str)) {
    case LineKind::Time:
        setLabel(Label0, Str);
        break;
    case LineKind::Position:
        setLabel(Label1, Str);
        break;
    case LineKind::Pdop:
    case LineKind::PdopSats:
        setLabel(Label2, Str);
        break;
    case LineKind::SatPrn:
        setLabel(Label3, Str);
        // Only the decoder changes here; the bars and their labels are redrawn when a level line
        // arrives.
        FSatellites.refillPrn(Str);
        break;
    case LineKind::SatLevel:
        setLabel(Label4, Str);
        FSatellites.refillLevels(Str);
        UpdateSatelliteDisplay();
        break;
    case LineKind::FixMode:
        setLabel(Label5, Str);
        FFixState = decodeFixState(Str, FFixState);
        // The icon waits for the timer, which compares states when it fires: a fix state that has
        // changed back by then leaves the icon alone.
        TimerFixMode->setEnabled(true);
        break;
    case LineKind::AvgPosn:
        Edit6->setText(Str);
        // Shows a line too long for the field from its beginning.
        Edit6->setCursorPosition(0);
        break;
    case LineKind::None:
        break;
    }

    const bool logging = CheckBoxLogToDisk->isChecked();
    // Runs after append(), so the log already holds this line when the mark is handled.
    FDayLog.minuteMark(Str, logging);
    FDayLog.checkDay(logging);
    TimerRX->setEnabled(true);
}

void TFormMain::UpdateSatelliteDisplay() {
    const TSatelliteView view = FSatellites.view();
    for (int n = 0; n < SatSlots; ++n) {
        setLabel(LabelSats[n], view.labels[n]);
        PlaceBar(Shapes[n], view.levels[n]);
    }
    // Without a summary in the view, the one on display stays.
    if (view.summary)
        setSummary(*view.summary);
}

// The vertical limits come from the controls' present positions, the top of the first satellite
// label and the bottom of Edit6; x and width are kept.
void TFormMain::PlaceBar(TShape *Shape, int Level) {
    const TBarGeometry g = placeBar(Level, LabelSats[0]->y(), Edit6->y() + Edit6->height());
    Shape->setGeometry(Shape->x(), g.top, Shape->width(), g.height);
}

// Lines the bars up under their labels' x at level 0 before TimerRun is started.
void TFormMain::FormShow() {
    for (int n = 0; n < SatSlots; ++n) {
        Shapes[n]->move(LabelSats[n]->x(), Shapes[n]->y());
        PlaceBar(Shapes[n], 0);
    }
    TimerRun->setEnabled(true);
}

void TFormMain::TimerFixModeTimer() {
    // Disabled first, so it fires once per request from the line handler.
    TimerFixMode->setEnabled(false);
    if (FFixState == FShownFixState)
        return;
    FShownFixState = FFixState;
    const QIcon icon = ledIcon(fixStateIconName(FShownFixState));
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
}

void TFormMain::TimerRXTimer() {
    TimerRX->setEnabled(false);
    ComLedRX->setState(false);
}

} // namespace Cardwyn
