#pragma once
// The "Days..." view: one row per day log, each analysed alone, with the columns of
// `Tessmoor --days`, sortable, and a chart of 3D %, fine % and logged % per day. It shows
// the logs of a chosen range of days from the data folder, or the dropped files.
#include "DayTable.h"
#include "SealCheck.h"

#include <QDialog>

class QCustomPlot;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace Tessmoor {

class TLatestLoad;

class TFormDays : public QDialog {
    Q_OBJECT
public:
    explicit TFormDays(QWidget *parent = nullptr);

    // The folder the range is read from, and the last day of the range shown at first.
    void setFolder(const QString &dataFolder, const QDate &lastDay);
    // Reads the logs of the days from DateFrom to DateTo that lie in the folder.
    void showRange();
    void showFiles(const QStringList &paths);
    bool isLoading() const;
    const QList<TDayRow> &rows() const { return FRows; }
    // The rows as `Tessmoor --days` prints them; throws EFileError.
    void exportCsv(const QString &path) const;
    // Column titles for a person; each header's tooltip is the CSV column's name.
    static QStringList columnTitles();

    QDateEdit *DateFrom;
    QDateEdit *DateTo;
    QPushButton *ButtonShow;
    QPushButton *ButtonExportCsv;
    QTableWidget *GridDays;
    QCustomPlot *ChartDays;
    QLabel *LabelStatus;

Q_SIGNALS:
    // A row was double-clicked: the full path of its day log.
    void OnDayChosen(const QString &path);

private:
    void setRows(const QList<TDayRow> &rows);
    void ButtonExportCsvClick();
    void GridDaysCellDoubleClicked(int row);
    QString FDataFolder;
    QList<TDayRow> FRows;
    QStringList FPaths;         // the full path of each row's file, in the rows' order
    QList<TSealVerdict> FSeals; // each row's seal, in the rows' order
    TLatestLoad *FLoads;
};

} // namespace Tessmoor
