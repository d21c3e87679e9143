#pragma once
// The "Days..." view: one row per day log, each analysed alone, with the columns of
// `Tessmoor --days`, sortable, and a chart of 3D %, fine % and logged % per day. It shows
// the logs of a chosen range of days from the data folder, or the dropped files.
#include "DayTable.h"

#include <QDialog>

class QCustomPlot;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace Tessmoor {

class TBackgroundJobs;

class TFormDays : public QDialog {
    Q_OBJECT
public:
    explicit TFormDays(QWidget *parent = nullptr);

    // The folder the range is read from, and the last day of the range shown at first.
    void setFolder(const QString &dataFolder, const QDate &lastDay);
    // Reads the logs of the days from DateFrom to DateTo that lie in the folder.
    void showRange();
    void showFiles(const QStringList &paths);
    bool isLoading() const { return FLoading; }
    const QList<TDayRow> &rows() const { return FRows; }

    QDateEdit *DateFrom;
    QDateEdit *DateTo;
    QPushButton *ButtonShow;
    QTableWidget *GridDays;
    QCustomPlot *ChartDays;
    QLabel *LabelStatus;

private:
    void setRows(const QList<TDayRow> &rows);
    QString FDataFolder;
    QList<TDayRow> FRows;
    TBackgroundJobs *FJobs;
    quint64 FGeneration = 0;
    bool FLoading = false;
};

} // namespace Tessmoor
