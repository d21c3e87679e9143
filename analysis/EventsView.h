#pragma once
// The "Events..." view: the shown period's gaps and losses of 3D fix or fine lock, one
// per row; choosing one shows it on the charts.
#include "TimeLineTrack.h"

#include <QDialog>

class QTableWidget;
class QLabel;

namespace Tessmoor {

class TFormEvents : public QDialog {
    Q_OBJECT
public:
    explicit TFormEvents(QWidget *parent = nullptr);
    void setEvents(const QList<TEvent> &events);

    QTableWidget *GridEvents;
    QLabel *LabelCount;

Q_SIGNALS:
    void OnEventChosen(const TEvent &event);

private:
    void GridEventsCellClicked(int row);
    QList<TEvent> FEvents;
};

} // namespace Tessmoor
