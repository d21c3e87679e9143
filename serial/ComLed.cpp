/*
 * Draws a round lamp from its stored kind and state; the setters only record a changed value and
 * schedule the repaint that shows it.
 */
#include "ComLed.h"

#include <QPainter>
#include <QRadialGradient>

TComLed::TComLed(TLedKind kind, QWidget *parent) : QWidget(parent), FKind(kind) {
    resize(25, 25);
}

void TComLed::setKind(TLedKind kind) {
    if (FKind == kind)
        return;
    FKind = kind;
    update();
}

void TComLed::setState(bool on) {
    if (FState == on)
        return;
    FState = on;
    update();
}

void TComLed::paintEvent(QPaintEvent *) {
    const QColor lit = FKind == TLedKind::Green ? QColor(0, 230, 0) : QColor(240, 0, 0);
    const QColor dark = FKind == TLedKind::Green ? QColor(0, 90, 0) : QColor(100, 0, 0);
    const QColor face = FState ? lit : dark;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 3 spare pixels leave room for the outline, half of which falls outside the disc: a
    // 25-pixel widget gives a 22-pixel disc inset by 1.5.
    const qreal side = qMin(width(), height()) - 3.0;
    const QRectF disc((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // Off-centre to the upper left, so the lamp looks lit from there.
    QRadialGradient shine(disc.center() - QPointF(side / 5, side / 5), side * 0.7);
    shine.setColorAt(0.0, FState ? face.lighter(170) : face.lighter(130));
    shine.setColorAt(1.0, face);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(shine);
    p.drawEllipse(disc);
}
