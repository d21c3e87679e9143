/*
 * Computes each control's geometry from its designed rectangle, not its current position, so
 * repeated resizes add up no drift.
 */
#include "Anchors.h"

namespace Corvaine {

namespace {
// One axis: the start and length of a control for the client's length on that axis.
struct TSpan {
    int start, length;
};
// The far gap is fixed by the design. With start 16, length 497 and designed client 527 it is 14;
// anchored to both edges at client 627, the length becomes 627 - 16 - 14 = 597.
TSpan follow(int start, int length, int designedClient, int client, bool nearEdge, bool farEdge) {
    const int farGap = designedClient - (start + length);
    if (nearEdge && farEdge)
        return {start, qMax(0, client - start - farGap)};
    if (farEdge)
        return {client - farGap - length, length};
    // Anchored to neither edge, a control stays put as if anchored to the near one.
    return {start, length};
}
} // namespace

void TAnchors::place(QWidget *control, const QRect &designed, Qt::Edges anchors) {
    QRect rect = designed;
    if (rect.isEmpty())
        rect.setSize(control->size());
    control->setGeometry(rect);
    // The designed rectangle is stored even when empty, so apply() reads the control's own size
    // each time.
    FControls.append({control, designed, anchors});
}

void TAnchors::apply(QSize client) const {
    for (const TAnchored &a : FControls) {
        const QSize own = a.designed.isEmpty() ? a.control->size() : a.designed.size();
        const TSpan x = follow(a.designed.x(), own.width(), FDesigned.width(), client.width(),
                               a.anchors.testFlag(Qt::LeftEdge), a.anchors.testFlag(Qt::RightEdge));
        const TSpan y = follow(a.designed.y(), own.height(), FDesigned.height(), client.height(),
                               a.anchors.testFlag(Qt::TopEdge), a.anchors.testFlag(Qt::BottomEdge));
        a.control->setGeometry(x.start, y.start, x.length, y.length);
    }
}

} // namespace Corvaine
