/*
 * Shows a list of events in a read-only table and emits OnEventChosen when the user picks a row.
 * setEvents keeps its own copy of the list and fills one table row per entry, so a row number is
 * also an index into FEvents. Clicks and moves of the current cell both end in
 * GridEventsCellClicked, which relies on that match; sorting the table alone would break it.
 */
#include "EventsView.h"

#include "EventList.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Tessmoor {

TFormEvents::TFormEvents(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEvents"));
    setWindowTitle(QStringLiteral("Events"));
    GridEvents = new QTableWidget(0, 4, this);
    GridEvents->setObjectName(QStringLiteral("GridEvents"));
    GridEvents->setHorizontalHeaderLabels(
        {QStringLiteral("kind"), QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("minutes")});
    GridEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    GridEvents->verticalHeader()->hide();
    GridEvents->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    LabelCount = new QLabel(this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GridEvents);
    layout->addWidget(LabelCount);
    resize(440, 360);
    // Both signals are needed: a click on the cell that is already current changes no current
    // cell, and moving with the keyboard makes no click. A click on another cell raises both, so
    // receivers of OnEventChosen must put up with the same event twice.
    connect(GridEvents, &QTableWidget::cellClicked, this,
            [this](int row, int) { GridEventsCellClicked(row); });
    connect(GridEvents, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { GridEventsCellClicked(row); });
}

void TFormEvents::setEvents(const QList<TEvent> &events) {
    FEvents = events;
    // Replacing the rows can change the current cell, which would otherwise announce an event that
    // nobody chose. The signals stay blocked until this method returns.
    const QSignalBlocker quiet(GridEvents);
    GridEvents->clearContents();
    GridEvents->setRowCount(int(events.size()));
    for (int row = 0; row < events.size(); ++row) {
        const TEvent &e = events[row];
        // The cells follow the order of the header labels set in the constructor; column 3 is the
        // minutes.
        const QStringList cells{eventKindText(e.kind), eventTimeText(e.start), eventTimeText(e.end),
                                QString::number(e.minutes())};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            if (column == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridEvents->setItem(row, column, item);
        }
    }
    LabelCount->setText(
        events.isEmpty()
            ? QStringLiteral("No gap or silence, and no loss of 3D fix or fine lock of a minute or more.")
            : QStringLiteral("%1 events; choose one to show it on the charts.").arg(events.size()));
}

void TFormEvents::GridEventsCellClicked(int row) {
    // The row is -1 when the table has no current cell, so the range is checked before the lookup.
    if (row >= 0 && row < FEvents.size())
        Q_EMIT OnEventChosen(FEvents[row]);
}

} // namespace Tessmoor
