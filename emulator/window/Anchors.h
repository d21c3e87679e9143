#pragma once
// Controls placed at designed pixel positions that keep their distance to the edges they
// are anchored to when the window is resized; anchored to two opposite edges, a control
// stretches with the window.
#include <QList>
#include <QPoint>
#include <QSize>
#include <QWidget>

namespace Corvaine {

class TAnchors {
public:
    explicit TAnchors(QSize designedClient) : FDesigned(designedClient) {}

    // Places the control at its designed rectangle (an empty size keeps the control's own,
    // as for a label that sizes to its text) and remembers its anchors.
    void place(QWidget *control, const QRect &designed, Qt::Edges anchors);
    // Lays every control out again for the client size.
    void apply(QSize client) const;

private:
    struct TAnchored {
        QWidget *control;
        QRect designed;
        Qt::Edges anchors;
    };
    QSize FDesigned;
    QList<TAnchored> FControls;
};

} // namespace Corvaine
