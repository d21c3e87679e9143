#pragma once
// The analysis window: three time charts over one period, the summary and notes under them,
// and the strip of controls that decides which day logs are shown. The analysis itself is
// analyseLogs(); this window only applies its result.
#include "LogAnalysis.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QCPGraph;
class QCustomPlot;
class QKeyEvent;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TTimer;

namespace Tessmoor {

class TChartLink;

class TFormMain : public QWidget {
    Q_OBJECT
public:
    // `arguments` are the command-line arguments after the program's name.
    explicit TFormMain(const QStringList &arguments = QCoreApplication::arguments().mid(1),
                       QWidget *parent = nullptr);
    ~TFormMain() override;

    // The charts, series and controls, as on a designed form.
    QCustomPlot *ChartStrength;
    QCustomPlot *ChartPDOP;
    QCustomPlot *ChartMode;
    QCPGraph *Series3;         // "Strength"
    QCPGraph *Series4;         // "Num good"
    QCPGraph *Series1;         // "2D/3D fix"
    QCPGraph *FastLineSeries1; // "PDOP"
    QCPGraph *FastLineSeries2; // "Signal"
    QCPGraph *Series2;         // "Mode"
    QPushButton *ButtonToday;
    QPushButton *ButtonYesterday;
    QDateEdit *DateTimePicker;
    QToolButton *BitBtnPrev;
    QToolButton *BitBtnNext;
    QCheckBox *CheckBoxAutoRefresh;
    QLabel *LabelSummary;
    QLabel *LabelNotes;
    QLabel *LabelPeriod; // the span the charts show, named by its days
    QPushButton *ButtonClose;
    TTimer *TimerRun;
    TTimer *TimerAutoRefresh;
    QMenu *PopupMenu;
    QAction *PopupCopy;
    QAction *PopupSavePng;

    // Reads the named day logs and shows them; when a file cannot be read nothing changes.
    void LoadLogs(const QStringList &names);
    // Shows an analysis result on the charts and labels (what a successful load does).
    void applyAnalysis(const TAnalysisResult &result);
    void FormResize();
    void ArrangeChartAxes();
    void SetDayRange(QCustomPlot *chart, double firstDay, double lastDay);
    // Lays out and draws the three charts at once (before a picture is taken).
    void redrawCharts();
    // Shows the span between two day counts on all three charts (their time axes move
    // together); reversed ends are swapped, and a span shorter than the charts' smallest
    // zoom widens about its middle. Double-click or Home returns to the loaded days.
    void zoomCharts(double fromDayCount, double toDayCount);

    const QString &dataFolder() const { return FDataFolder; }
    const QStringList &fileList() const { return FFileList; }
    bool controlMode() const { return FControlMode; }
    // The labels' captions as the analysis made them (lines separated by CR).
    QString summaryCaption() const;
    QString notesCaption() const;
    // The span the charts show, named by its days (LabelPeriod's whole text).
    QString periodCaption() const;

    // The auto refresh's wait before it re-reads; tests put in one that does not sleep.
    using Wait = std::function<void(int milliseconds)>;
    void setWait(Wait wait) { FWait = std::move(wait); }

public Q_SLOTS:
    void TimerRunTimer();
    void ButtonTodayClick();
    void ButtonYesterdayClick();
    void BitBtnDayChangeClick();
    void DateTimePickerChange();
    void CheckBoxAutoRefreshClick();
    void TimerAutoRefreshTimer();
    void PopupCopyClick();
    void PopupSavePngClick();
    void ButtonCloseClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createCharts();
    void createControls();
    void placeControls();
    void setPickerDate(const QDate &date);
    void loadPickerDay();
    void stepDay(bool forward);
    void FormKeyDown(QKeyEvent *event);
    void FormKeyPress(QKeyEvent *event);
    bool isFirstKeyReceiver(QObject *watched, QEvent *event);
    // The charts' interaction (TessmoorFormCharts.cpp).
    void createChartInteraction();
    void chartsLoaded();
    void chartsArranged();
    void chartKeyDown(QKeyEvent *event);
    void showPeriod();
    void placePeriodLabel();

    QStringList FArguments;
    QString FDataFolder;
    QStringList FFileList;
    quint16 FLastMinute = 0;
    bool FControlMode = false;
    bool FStarted = false;
    Wait FWait;
    // A key event travels up from the focused control; the window acts on it once.
    const QEvent *FKeyEvent = nullptr;
    QPointer<QWidget> FKeyReceiver;
    TChartLink *FChartLink = nullptr;
    bool FHasPeriod = false;
};

} // namespace Tessmoor
