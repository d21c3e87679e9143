// The live display: the core's lines on their labels, the satellite bars and summary, the
// application's icon, and the status line shown while no data comes in.
#include "CardwynForm.h"

#include "DisplayHints.h"
#include "LedIcons.h"
#include "Shape.h"
#include "Timer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace Cardwyn {

void TFormMain::CoreLine(ReceiverLines::LineKind kind, const QString &line) {
    using ReceiverLines::LineKind;
    switch (kind) {
    case LineKind::Time:
        setLabel(Label0, line);
        break;
    case LineKind::Position:
        setLabel(Label1, line);
        // A long position runs past the window's edge: the whole line is in the tooltip.
        Label1->setToolTip(line);
        break;
    case LineKind::Pdop:
    case LineKind::PdopSats:
        setLabel(Label2, line);
        break;
    case LineKind::SatPrn:
        setLabel(Label3, line);
        break;
    case LineKind::SatLevel:
        setLabel(Label4, line);
        break;
    case LineKind::FixMode:
        setLabel(Label5, line);
        break;
    case LineKind::AvgPosn:
        Edit6->setText(line);
        Edit6->setCursorPosition(0);
        Edit6->setToolTip(line);
        break;
    case LineKind::None:
        break;
    }
}

void TFormMain::UpdateSatelliteDisplay(const TSatelliteView &view) {
    for (int n = 0; n < SatSlots; ++n) {
        setLabel(LabelSats[n], view.labels[n]);
        PlaceBar(Shapes[n], view.levels[n]);
        Shapes[n]->setToolTip(barToolTip(view.labels[n], view.levels[n]));
    }
    if (view.summary)
        setSummary(*view.summary);
}

void TFormMain::PlaceBar(TShape *Shape, int Level) {
    const TBarGeometry g = placeBar(Level, LabelSats[0]->y(), Edit6->y() + Edit6->height());
    Shape->setGeometry(Shape->x(), g.top, Shape->width(), g.height);
}

void TFormMain::FormShow() {
    for (int n = 0; n < SatSlots; ++n) {
        Shapes[n]->move(LabelSats[n]->x(), Shapes[n]->y());
        PlaceBar(Shapes[n], 0);
    }
    TimerRun->setEnabled(true);
}

void TFormMain::CoreIcon(const QString &resourceName) {
    if (resourceName == FShownIcon)
        return;
    FShownIcon = resourceName;
    const QIcon icon = ledIcon(resourceName);
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
    // The same icon on the logging line, where a tooltip can explain it.
    LabelLogIcon->setPixmap(icon.pixmap(LedIconSize, LedIconSize));
    LabelLogIcon->setToolTip(iconToolTip(resourceName));
}

} // namespace Cardwyn
