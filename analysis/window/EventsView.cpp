/*
 * Lists events in a sortable table, filters them by kind and signals which one was chosen. The
 * full list is kept apart from the table; fill() rebuilds the rows from it when the list or the
 * filter changes, and each row carries its event in its first cell. Choosing and exporting then
 * read the rows back in their shown order. A quiet flag is raised while fill() and showChosen()
 * change the selection, so that these changes are not signalled as choices.
 */
#include "EventsView.h"

#include "DayCount.h"
#include "EventList.h"
#include "TextFile.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Tessmoor {
namespace {
// Each row's event, stored with its first cell so that it follows a sort.
constexpr int EventRole = Qt::UserRole + 1;
constexpr int SortRole = Qt::UserRole + 2;

// Sorts by the value behind the text (seconds, minutes), not by the text.
class TSortedItem : public QTableWidgetItem {
public:
    TSortedItem(const QString &text, qint64 key) : QTableWidgetItem(text) { setData(SortRole, key); }
    // As text, 2024-Apr would come before 2024-Mar and 10 minutes before 9. Each cell fill() adds
    // has a key, since one without it would compare as 0.
    bool operator<(const QTableWidgetItem &other) const override {
        return data(SortRole).toLongLong() < other.data(SortRole).toLongLong();
    }
};

const TEvent::TKind Kinds[] = {TEvent::Gap, TEvent::Silence, TEvent::No3D, TEvent::NotFine};
} // namespace

QString TFormEvents::kindTitle(TEvent::TKind kind) {
    switch (kind) {
    case TEvent::Gap:
        return QStringLiteral("Gap");
    case TEvent::Silence:
        return QStringLiteral("Silence");
    case TEvent::No3D:
        return QStringLiteral("No 3D fix");
    case TEvent::NotFine:
        return QStringLiteral("Not fine lock");
    }
    return QString();
}

QString TFormEvents::timeTitle(qint64 seconds, const QLocale &locale) {
    // Splits the time into a day and the seconds within it: 36125 s into a day gives 36125 / 3600
    // = 10, 602 % 60 = 2 and 36125 % 60 = 5, shown as 10:02:05. Only the month name follows the
    // locale.
    const QDate date = DayCount::epoch().addDays(DayCount::dayOfSeconds(seconds));
    const qint64 s = DayCount::secondOfDay(seconds);
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(locale.monthName(date.month(), QLocale::ShortFormat))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

TFormEvents::TFormEvents(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEvents"));
    setWindowTitle(QStringLiteral("Events"));
    GridEvents = new QTableWidget(0, 4, this);
    GridEvents->setObjectName(QStringLiteral("GridEvents"));
    GridEvents->setHorizontalHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Start (UTC)"),
                                           QStringLiteral("End (UTC)"), QStringLiteral("Minutes")});
    // The CSV's own column names, for those who read both.
    const QStringList columns{QStringLiteral("kind"), QStringLiteral("start"), QStringLiteral("end"),
                              QStringLiteral("minutes")};
    for (int c = 0; c < 4; ++c)
        GridEvents->horizontalHeaderItem(c)->setToolTip(columns[c]);
    GridEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    GridEvents->verticalHeader()->hide();
    GridEvents->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GridEvents->setSortingEnabled(true);
    GridEvents->sortByColumn(1, Qt::AscendingOrder);

    ComboKind = new QComboBox(this);
    ComboKind->setObjectName(QStringLiteral("ComboKind"));
    // The data -1 turns the filter off in fill(); the other entries carry their kind's number.
    ComboKind->addItem(QStringLiteral("All kinds"), -1);
    for (TEvent::TKind kind : Kinds)
        ComboKind->addItem(kindTitle(kind), int(kind));
    ButtonExportCsv = new QPushButton(QStringLiteral("Export CSV..."), this);
    ButtonExportCsv->setObjectName(QStringLiteral("ButtonExportCsv"));
    LabelCount = new QLabel(this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Show"), this));
    top->addWidget(ComboKind);
    top->addStretch(1);
    top->addWidget(ButtonExportCsv);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GridEvents);
    layout->addWidget(LabelCount);
    resize(560, 380);
    // A choice is a selection the user makes; the current cell that focus gives is none.
    connect(GridEvents, &QTableWidget::itemSelectionChanged, this, &TFormEvents::GridEventsSelectionChanged);
    // Connected after the items are added: the first one already changes the current index, and
    // fill() needs LabelCount to exist.
    connect(ComboKind, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(ButtonExportCsv, &QPushButton::clicked, this, &TFormEvents::ButtonExportCsvClick);
}

void TFormEvents::setEvents(const QList<TEvent> &events) {
    FEvents = events;
    fill();
}

void TFormEvents::fill() {
    const int kind = ComboKind->currentData().toInt();
    // Removing rows can change the selection, which must not reach the charts as a choice.
    FQuiet = true;
    // Sorting stays off while rows are added, since a row that moved after its first cell was set
    // would leave the later cells in another row. Turning it on again sorts by the column chosen
    // last.
    GridEvents->setSortingEnabled(false);
    GridEvents->clearContents();
    GridEvents->setRowCount(0);
    for (const TEvent &e : std::as_const(FEvents)) {
        if (kind >= 0 && int(e.kind) != kind)
            continue;
        const int row = GridEvents->rowCount();
        GridEvents->insertRow(row);
        auto *kindItem = new TSortedItem(kindTitle(e.kind), int(e.kind));
        // Kind, start and end in this order; listedEvents() reads them back by position.
        kindItem->setData(EventRole, QVariant::fromValue(QList<qint64>{int(e.kind), e.start, e.end}));
        GridEvents->setItem(row, 0, kindItem);
        GridEvents->setItem(row, 1, new TSortedItem(timeTitle(e.start, locale()), e.start));
        GridEvents->setItem(row, 2, new TSortedItem(timeTitle(e.end, locale()), e.end));
        auto *minutes = new TSortedItem(QString::number(e.minutes()), e.minutes());
        minutes->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        GridEvents->setItem(row, 3, minutes);
    }
    GridEvents->setSortingEnabled(true);
    GridEvents->clearSelection();
    FQuiet = false;
    const int shown = GridEvents->rowCount();
    // An empty list is told apart from a filter that matches nothing, which reads "0 of 5 events".
    LabelCount->setText(
        FEvents.isEmpty()
            ? QStringLiteral("No gap or silence, and no loss of 3D fix or fine lock of a minute or more.")
            : QStringLiteral("%1 of %2 events; choose one (or N, P) to show it on the charts.")
                  .arg(shown)
                  .arg(FEvents.size()));
}

// An event's index in the result is its row in the table, which showChosen() and the selection
// handler rely on.
QList<TEvent> TFormEvents::listedEvents() const {
    QList<TEvent> listed;
    for (int row = 0; row < GridEvents->rowCount(); ++row) {
        const QList<qint64> e = GridEvents->item(row, 0)->data(EventRole).value<QList<qint64>>();
        listed.append({TEvent::TKind(e[0]), e[1], e[2]});
    }
    return listed;
}

void TFormEvents::showChosen(const TEvent &event) {
    const QList<TEvent> listed = listedEvents();
    // This is -1 when the filter hides the event; the selection is then cleared, so that no other
    // event looks chosen.
    const qsizetype row = listed.indexOf(event);
    // Quiet, because the choice came from the caller and would otherwise be signalled back.
    FQuiet = true;
    if (row >= 0)
        GridEvents->selectRow(int(row));
    else
        GridEvents->clearSelection();
    FQuiet = false;
}

void TFormEvents::GridEventsSelectionChanged() {
    if (FQuiet)
        return;
    const QList<QTableWidgetItem *> items = GridEvents->selectedItems();
    if (items.isEmpty())
        return;
    const QList<TEvent> listed = listedEvents();
    const int row = items.constFirst()->row();
    if (row >= 0 && row < listed.size())
        Q_EMIT OnEventChosen(listed[row]);
}

void TFormEvents::keyPressEvent(QKeyEvent *event) {
    // N and P step through the rows as listed, as they step through the events in the window.
    if ((event->key() == Qt::Key_N || event->key() == Qt::Key_P) && GridEvents->rowCount() > 0) {
        const QList<QTableWidgetItem *> items = GridEvents->selectedItems();
        // With nothing selected this is -1: N gives min(0, last row) = 0 and P gives max(-2, 0) =
        // 0, so both start at the first row. At either end the same row is selected again, which
        // changes nothing and signals nothing; other steps pass through the selection handler as a
        // click does.
        const int current = items.isEmpty() ? -1 : items.constFirst()->row();
        const int next = event->key() == Qt::Key_N ? std::min(current + 1, GridEvents->rowCount() - 1)
                                                   : std::max(current - 1, 0);
        GridEvents->selectRow(next);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormEvents::exportCsv(const QString &path) const {
    // Events the filter hides are left out of the file.
    QList<TEvent> listed = listedEvents();
    // In the order --events prints them, whatever the sort shown.
    std::stable_sort(listed.begin(), listed.end(), eventOrder);
    TextFile::saveBytes(path, eventsCsv(listed));
}

void TFormEvents::ButtonExportCsvClick() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export events CSV"), QStringLiteral("events.csv"),
                                     QStringLiteral("CSV files (*.csv)"));
    // A cancelled dialog gives an empty path. An ending in capitals is kept: EVENTS.CSV stays as
    // it is, while events becomes events.csv.
    if (!path.isEmpty())
        exportCsv(path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? path
                                                                             : path + QStringLiteral(".csv"));
}

} // namespace Tessmoor
