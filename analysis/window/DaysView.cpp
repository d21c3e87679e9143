/*
 * Loads a set of day logs and shows them as table rows, three chart lines and a status text. A
 * range of dates and a given list of files both end in showFiles(), which gathers rows, seals and
 * paths into one outcome. On success the paths and seals are stored before setRows() runs, because
 * it matches all three by index. The table can be sorted afterwards, so a row's path travels with
 * its first cell, while the stored rows keep their loaded order for the CSV.
 */
#include "DaysView.h"

#include "Charts.h"
#include "DayCount.h"
#include "DayStep.h"
#include "LatestLoad.h"
#include "LogFiles.h"

#include "QCustomPlot.h"
#include "SaveNames.h"
#include "TextFile.h"

#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <limits>
#include <map>
#include <optional>

namespace Tessmoor {

namespace {

// Numbers sort as numbers; an empty cell sorts first.
QTableWidgetItem *cell(const QString &text, bool number) {
    // A number is stored as a double so that Qt compares values: 9 sorts before 10, which text
    // would reverse. Qt's display of a double can drop trailing zeros (2.50 becomes 2.5), so the
    // tooltip keeps the text as it came.
    auto *item = new QTableWidgetItem;
    if (number && !text.isEmpty()) {
        item->setData(Qt::DisplayRole, text.toDouble());
        item->setData(Qt::ToolTipRole, text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else {
        item->setText(text);
    }
    return item;
}

// What one load brings back. The lists are parallel: an index stands for the same day log in each,
// which setRows() relies on.
struct TDaysOutcome {
    QList<TDayRow> rows;
    QList<TSealVerdict> seals;
    QStringList paths;
};

// Each row's file, its full path stored with the row's first cell so that it follows a sort.
constexpr int PathRole = Qt::UserRole + 1;

// The column after those of --days: the day log against its seal, as --verify says it.
const QString SealColumnTip = QStringLiteral("seal (Tessmoor --verify)");

} // namespace

TFormDays::TFormDays(QWidget *parent) : QDialog(parent), FLoads(new TLatestLoad(this)) {
    setObjectName(QStringLiteral("FormDays"));
    setWindowTitle(QStringLiteral("Days"));
    DateFrom = new QDateEdit(this);
    DateFrom->setObjectName(QStringLiteral("DateFrom"));
    DateTo = new QDateEdit(this);
    DateTo->setObjectName(QStringLiteral("DateTo"));
    for (QDateEdit *edit : {DateFrom, DateTo}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    ButtonShow = new QPushButton(QStringLiteral("Show"), this);
    ButtonShow->setObjectName(QStringLiteral("ButtonShow"));
    ButtonExportCsv = new QPushButton(QStringLiteral("Export CSV..."), this);
    ButtonExportCsv->setObjectName(QStringLiteral("ButtonExportCsv"));
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));

    GridDays = new QTableWidget(0, int(dayColumns().size()) + 1, this);
    GridDays->setObjectName(QStringLiteral("GridDays"));
    GridDays->setHorizontalHeaderLabels(columnTitles());
    // columnTitles() must give a title for each column, since a column without one has no header
    // item to carry the tooltip. The seal column lies one past the end of dayColumns(), so value()
    // falls back to its own text.
    for (int c = 0; c < GridDays->columnCount(); ++c)
        GridDays->horizontalHeaderItem(c)->setToolTip(dayColumns().value(c, SealColumnTip));
    GridDays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDays->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDays->verticalHeader()->hide();
    GridDays->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GridDays->setSortingEnabled(true);
    GridDays->sortByColumn(0, Qt::AscendingOrder); // name order, as the command line gives

    ChartDays = new QCustomPlot(this);
    ChartDays->setObjectName(QStringLiteral("ChartDays"));
    ChartDays->setMinimumHeight(180);
    // Row 0 is freed for the title, which moves the plot itself to row 1; the legend later takes
    // row 2.
    ChartDays->plotLayout()->insertRow(0);
    ChartDays->plotLayout()->addElement(
        0, 0,
        new QCPTextElement(ChartDays, QStringLiteral("Per day: 3D fix, fine lock and time logged (%)")));
    // The order of these graphs is the order of the shares in setRows(), which fills them by
    // index.
    const std::pair<const char *, QColor> graphs[] = {
        {"3D %", QColor(0, 128, 0)}, {"fine %", QColor(0, 128, 192)}, {"logged %", QColor(128, 128, 128)}};
    for (const auto &[name, colour] : graphs) {
        QCPGraph *graph = ChartDays->addGraph();
        graph->setName(QString::fromLatin1(name));
        graph->setPen(QPen(colour, 1.5));
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 5));
    }
    // The legend in a row of its own under the plot: inside, a 100 % day's points would sit beneath it.
    ChartDays->legend->setVisible(true);
    ChartDays->axisRect()->insetLayout()->take(ChartDays->legend);
    ChartDays->plotLayout()->addElement(2, 0, ChartDays->legend);
    ChartDays->plotLayout()->setRowStretchFactor(2, 0.001);
    ChartDays->legend->setFillOrder(QCPLegend::foColumnsFirst);
    ChartDays->legend->setMargins(QMargins(4, 2, 4, 2));
    ChartDays->legend->setBorderPen(Qt::NoPen);
    ChartDays->yAxis->setRange(0, 100);
    // setRows() casts this ticker back to the text type to set its labels; with another kind of
    // ticker the cast would give a null pointer.
    ChartDays->xAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());

    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("From"), this));
    range->addWidget(DateFrom);
    range->addWidget(new QLabel(QStringLiteral("to"), this));
    range->addWidget(DateTo);
    range->addWidget(ButtonShow);
    range->addWidget(LabelStatus, 1);
    range->addWidget(ButtonExportCsv);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(GridDays, 1);
    layout->addWidget(ChartDays, 1);
    resize(900, 560);

    connect(ButtonShow, &QPushButton::clicked, this, &TFormDays::showRange);
    connect(ButtonExportCsv, &QPushButton::clicked, this, &TFormDays::ButtonExportCsvClick);
    connect(GridDays, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { GridDaysCellDoubleClicked(row); });
}

// The order must follow dayColumns(), with the seal last, since titles, tooltips and cells are
// matched by column number.
QStringList TFormDays::columnTitles() {
    return {QStringLiteral("File"),
            QStringLiteral("Date"),
            QStringLiteral("Lines"),
            QStringLiteral("No fix"),
            QStringLiteral("2D"),
            QStringLiteral("3D"),
            QStringLiteral("Inactive"),
            QStringLiteral("Coarse"),
            QStringLiteral("Fine/Control"),
            QStringLiteral("Average PDOP"),
            QStringLiteral("Seeking %"),
            QStringLiteral("Logged min"),
            QStringLiteral("Longest gap min"),
            QStringLiteral("Bad time lines"),
            QStringLiteral("Cut lines"),
            QStringLiteral("Unreadable time"),
            QStringLiteral("Invalid date"),
            QStringLiteral("Unreadable PDOP"),
            QStringLiteral("Short silences"),
            QStringLiteral("Short silence min"),
            QStringLiteral("Misshapen time"),
            QStringLiteral("Seal")};
}

// Writes the rows in the order they were loaded: sorting the table does not reorder them, and the
// seals are not handed on.
void TFormDays::exportCsv(const QString &path) const {
    TextFile::saveBytes(path, daysCsv(FRows));
}

void TFormDays::ButtonExportCsvClick() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                                      QDir(FDataFolder).filePath(QStringLiteral("days.csv")),
                                                      QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty())
        exportCsv(withSuffix(path, u".csv"));
}

// The path comes from the cell, not from FPaths by row number, because a sort moves the table's
// rows but not that list.
void TFormDays::GridDaysCellDoubleClicked(int row) {
    if (const QTableWidgetItem *item = GridDays->item(row, 0))
        Q_EMIT OnDayChosen(item->data(PathRole).toString());
}

// Only sets the folder and the dates; nothing is read until showRange() is called. The first day
// lies DaysBefore days before the last one.
void TFormDays::setFolder(const QString &dataFolder, const QDate &lastDay) {
    FDataFolder = dataFolder;
    DateTo->setDate(lastDay);
    DateFrom->setDate(lastDay.addDays(-DayStep::DaysBefore));
}

void TFormDays::showRange() {
    showFiles(DayStep::dayLogs(FDataFolder, DateFrom->date(), DateTo->date()));
}

bool TFormDays::isLoading() const {
    return FLoads->isLoading();
}

void TFormDays::showFiles(const QStringList &paths) {
    LabelStatus->setText(QStringLiteral("Reading %1 day logs...").arg(paths.size()));
    // The first function works on its own copy of the paths and touches no member or widget; all
    // changes to the window are left to the second.
    FLoads->start<TDaysOutcome>(
        [paths] {
            TDaysOutcome outcome;
            outcome.paths = LogFiles::readingOrder(paths);
            outcome.rows = analyseDays(paths);
            outcome.seals = verifyPaths(outcome.paths);
            return outcome;
        },
        [this](TLoaded<TDaysOutcome> &loaded) {
            if (!loaded.ok) {
                LabelStatus->setText(loaded.error); // the table keeps what it showed
                return;
            }
            TDaysOutcome &outcome = loaded.value;
            // setRows() reads both lists, so they must be replaced first; otherwise new rows would
            // show the paths and seals of the previous load.
            FPaths = outcome.paths;
            FSeals = outcome.seals;
            setRows(outcome.rows);
            // From and To name the files' days, not a range they were never chosen from.
            QDate first, last;
            for (const TDayRow &row : std::as_const(outcome.rows))
                if (const QDate d = QDate::fromString(row.date, QStringLiteral("yyyy-MM-dd")); d.isValid()) {
                    // An invalid date means none was found yet, so the first readable one starts
                    // both ends: logs of March 5, 3 and 9 give March 3 to March 9.
                    first = first.isValid() ? std::min(first, d) : d;
                    last = last.isValid() ? std::max(last, d) : d;
                }
            if (first.isValid()) {
                const QSignalBlocker quietFrom(DateFrom), quietTo(DateTo);
                DateFrom->setDate(first);
                DateTo->setDate(last);
            }
        });
}

void TFormDays::setRows(const QList<TDayRow> &rows) {
    FRows = rows;
    // With sorting on, setting a cell of the sort column could move the row at once, and the
    // remaining cells would land in another row.
    GridDays->setSortingEnabled(false);
    GridDays->clearContents();
    GridDays->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList fields = dayFields(rows[r]);
        for (int c = 0; c < fields.size(); ++c)
            GridDays->setItem(r, c, cell(c == 0 ? rows[r].file : fields[c], c >= 2));
        GridDays->item(r, 0)->setData(PathRole, FPaths.value(r));
        if (r < FSeals.size()) {
            const TSealVerdict &seal = FSeals[r];
            QTableWidgetItem *item = cell(sealStateName(seal.state), false);
            item->setToolTip(seal.detail.isEmpty() ? sealStateName(seal.state) : seal.detail);
            if (seal.fault())
                item->setForeground(Qt::red);
            GridDays->setItem(r, int(fields.size()), item);
        }
        if (!rows[r].setAside.isEmpty()) {
            QStringList names;
            for (const QString &path : rows[r].setAside)
                names.append(QFileInfo(path).fileName());
            GridDays->item(r, 0)->setToolTip(
                QStringLiteral("The monitor set an earlier file of this day aside (%1); its lines are not "
                               "in this row.")
                    .arg(names.join(QStringLiteral(", "))));
        }
    }
    GridDays->setSortingEnabled(true);

    // In date order (the files may come from several folders; of two logs of a date the later is
    // drawn, as in the calendar); a day without a log between two that have one breaks each line
    // (a NaN point), so no line claims the missing day's figures.
    std::map<double, const TDayRow *> dated;
    // The map orders the rows by day and holds pointers into `rows`, which outlives it. Rows
    // without a date stay in the table but not on the chart.
    for (const TDayRow &row : rows)
        if (!row.date.isEmpty())
            dated.insert_or_assign(
                Charts::toChartTime(DayCount::fromDate(QDate::fromString(row.date, Qt::ISODate))), &row);
    constexpr double Day = 86400;
    std::array<QVector<double>, 3> keys, values;
    std::optional<double> previous;
    for (const auto &[x, row] : dated) {
        // The limit lies between one day and two: neighbours are 86400 s apart and stay joined,
        // while logs of the 10th and the 13th are 259200 s apart and get a NaN point at the 12th.
        // One such point breaks the line however many days are absent, and it keeps the keys
        // ascending.
        const bool dayMissed = previous && x - *previous > Day * 1.5;
        previous = x;
        const std::optional<double> shares[] = {row->percent3D(), row->percentFine(), row->percentLogged()};
        for (int g = 0; g < 3; ++g) {
            if (dayMissed) {
                keys[g].append(x - Day);
                values[g].append(std::numeric_limits<double>::quiet_NaN());
            }
            if (shares[g]) {
                keys[g].append(x);
                values[g].append(*shares[g]);
            }
        }
    }
    for (int g = 0; g < 3; ++g)
        ChartDays->graph(g)->setData(keys[g], values[g], true);
    // One label a day, thinned to about a dozen.
    auto ticker = ChartDays->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    ticker->clear();
    // A twelfth of the points, rounded up: 12 points give step 1 and 12 labels, 13 give step 2 and
    // 7 labels, 30 give step 3 and 10 labels. The logged line's keys are used, its NaN days
    // included.
    const qsizetype step = std::max<qsizetype>(1, (keys[2].size() + 11) / 12);
    for (qsizetype i = 0; i < keys[2].size(); i += step)
        ticker->addTick(keys[2][i],
                        QDateTime::fromSecsSinceEpoch(qint64(keys[2][i]), Qt::UTC).toString(u"MM-dd"));
    // Half a day (43200 s) on either side keeps the end points off the edge and gives a single day
    // a range wider than zero. With no points the old range stays.
    if (!keys[2].isEmpty())
        ChartDays->xAxis->setRange(keys[2].constFirst() - 43200, keys[2].constLast() + 43200);
    ChartDays->replot(QCustomPlot::rpQueuedReplot);
    // A day whose earlier file the monitor set aside is said, so its lines are not missed.
    qsizetype setAside = 0;
    for (const TDayRow &row : rows)
        setAside += !row.setAside.isEmpty();
    QString status = setAside == 0 ? QStringLiteral("%1 day logs").arg(rows.size())
                                   : QStringLiteral("%1 day logs; %2 with a file set aside by the monitor "
                                                    "(not read, see the file's tooltip)")
                                         .arg(rows.size())
                                         .arg(setAside);
    // The same fault() test colours the seal cells red, so the count and the column go by one
    // rule.
    const qsizetype faults =
        std::count_if(FSeals.begin(), FSeals.end(), [](const TSealVerdict &v) { return v.fault(); });
    if (faults > 0)
        status += QStringLiteral("; %1 whose seal does not hold (see the Seal column)").arg(faults);
    LabelStatus->setText(status);
}

} // namespace Tessmoor
