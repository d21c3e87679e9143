/*
 * Keeps a fill colour that the next scheduled repaint draws.
 */
#include "Shape.h"

#include <QPainter>

namespace Cardwyn {

TShape::TShape(QWidget *parent) : QWidget(parent) {}

void TShape::setBrushColour(const QColor &colour) {
    FBrush = colour;
    update();
}

void TShape::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(FBrush);
    // Qt's outline adds a pixel: width 10 needs 9.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace Cardwyn
