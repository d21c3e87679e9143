#pragma once
// The analysis window: three time charts over one period, the summary and notes under them,
// and the strip of controls that decides which day logs are shown. The analysis itself is
// analyseLogs(); this window only applies its result.
#include "LogAnalysis.h"
#include "SealCheck.h"
#include "WindowSystemOptions.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QCPGraph;
class QCustomPlot;
class QKeyEvent;
class QDateEdit;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QToolButton;
class TTimer;

namespace Tessmoor {

class TChartSet;
class TLatestLoad;
class TFormCalendar;
class TFormDays;
class TFormEvents;
class TFormSatellites;

// What a load reads, and what came of it.
struct TLoadRequest {
    QStringList names;
    QString dataFolder;
    bool dayPick = false; // the picker's day: a missing log clears the view with a message
    // A re-read of the picker's day over an opened or dropped period: those files, which stay
    // shown when the day cannot be read.
    QStringList keptFiles;
};
struct TLoadOutcome {
    TAnalysisResult result;
    QList<TSealVerdict> seals; // of the files read
};
template <class T> struct TLoaded;
class TChartLink;

class TFormMain : public QWidget {
    Q_OBJECT
public:
    // `arguments` are the command-line arguments after the program's name.
    explicit TFormMain(
        const QStringList &arguments = WindowSystemOptions::without(QCoreApplication::arguments().mid(1)),
        QWidget *parent = nullptr);
    ~TFormMain() override;

    // The charts, series and controls, as on a designed form.
    QList<QCustomPlot *> charts() const; // top to bottom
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
    QLabel *LabelCoverage; // how much of the shown days the log covers
    QLabel *LabelFolder;   // where the logs are read from
    QLabel *LabelHint;     // that the menu and the keys hold more
    QLabel *LabelNoLog;    // over the charts when the picked day has no log
    QLabel *LabelPeriod;   // the span the charts show, named by its days
    QPushButton *ButtonClose;
    TTimer *TimerRun;
    TTimer *TimerAutoRefresh;
    TTimer *TimerRefreshDelay; // the auto refresh reads 1.5 s after the minute has turned
    QMenu *PopupMenu;
    QAction *PopupOpen;
    QAction *PopupCopy;
    QAction *PopupExportCsv;
    QAction *PopupExportMinutes;
    QAction *PopupSavePng;
    QAction *PopupSaveProof;
    QAction *PopupEvents;
    QAction *PopupDays;
    QAction *PopupCalendar;
    QAction *PopupShortcuts;
    QAction *PopupSatellites;

    // Reads the named day logs and shows them; when a file cannot be read nothing changes.
    // A load that takes longer than a moment goes on off the window's thread, with a busy
    // indication, and its result is applied in one step when it ends.
    void LoadLogs(const QStringList &names);
    bool isLoading() const;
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

    // Names the folder the shown logs were read from.
    void showFolder(const QStringList &names, const QString &dataFolder);

    // Shows the day-log files as one period, as a drop does.
    void openFiles(const QStringList &paths);
    // Reads the picker's day, and the days after, from this folder.
    void openFolder(const QString &folder);
    // A day log chosen in the days view: the picker's day when it is a log of the data
    // folder, else shown alone.
    void openDay(const QString &path);
    // Writes the shown period's points as `Tessmoor --csv` gives them; throws EFileError.
    void exportCsv(const QString &path) const;
    // The name "Export CSV..." offers: the first shown log's name with ".csv", beside it.
    QString suggestedCsvName() const;
    // Writes the shown period's minutes as `Tessmoor --minutes` gives them; throws EFileError.
    void exportMinutes(const QString &path) const;
    // The name "Export minutes CSV..." offers: the first shown log's name with "_minutes.csv".
    QString suggestedMinutesName() const;
    struct TShortcut {
        QString Keys;
        QString Action;
    };
    static QList<TShortcut> shortcuts();
    // The shortcuts as a two-column table: the keys, then what they do.
    static QString shortcutsText();
    QMessageBox *shortcutsBox() const { return FShortcutsBox; }

    // How a load reads its files; tests put in a slow one.
    using Loader = std::function<TAnalysisResult(const QStringList &names, const QString &dataFolder)>;
    void setLoader(Loader loader) { FLoader = std::move(loader); }

    // The events of the shown period, and the gaps drawn as bands.
    const QList<TEvent> &events() const { return FEvents; }
    // The analysis shown (empty before the first load and for a day without a log).
    const TAnalysisResult &shownResult() const { return FShown; }
    TFormEvents *eventsView() const { return FEventsView; }
    TFormDays *daysView() const { return FDaysView; }
    TFormCalendar *calendarView() const { return FCalendarView; }
    TFormSatellites *satellitesView() const { return FSatellitesView; }

public Q_SLOTS:
    void TimerRunTimer();
    void ButtonTodayClick();
    void ButtonYesterdayClick();
    void BitBtnDayChangeClick();
    void DateTimePickerChange();
    void CheckBoxAutoRefreshClick();
    void TimerAutoRefreshTimer();
    void TimerRefreshDelayTimer();
    void PopupOpenClick();
    void PopupCopyClick();
    void PopupExportCsvClick();
    void PopupExportMinutesClick();
    void PopupShortcutsClick();
    void PopupSavePngClick();
    void PopupSaveProofClick();
    // The shown day logs' full paths (what "Save proof report..." reports on).
    QStringList shownPaths() const;
    void PopupEventsClick();
    void PopupDaysClick();
    void PopupCalendarClick();
    void PopupSatellitesClick();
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
    // `reread`: the day is read again where it stands (F5, the auto refresh, a day step that
    // did not move), not chosen.
    void loadPickerDay(bool reread = false);
    void stepDay(bool forward);
    void startLoad(const TLoadRequest &request);
    void finishLoad(const TLoadRequest &request, TLoaded<TLoadOutcome> &loaded);
    void showNoLog(const QString &name);
    void showCoverage(const TAnalysisResult &result);
    void placeStripLabels();
    void setCaptions(const QString &summary, const QString &notes);
    void updateMinimumSize();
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
    // The "Satellites..." view (TessmoorFormSatellites.cpp).
    void followInSatellitesView();
    // The events: one chosen on the charts, and N and P to step from one to the next.
    void chooseEvent(const TEvent &event);
    void stepEvent(bool forward);

    QStringList FArguments;
    QString FDataFolder;
    QStringList FFileList;
    quint16 FLastMinute = 0;
    bool FControlMode = false;
    bool FStarted = false;
    bool FDropped = false; // the shown period came from dropped files
    Loader FLoader;
    TLatestLoad *FLoads;
    QString FCoverageText;
    QString FCoverageNoise;     // bad time lines, cut lines, files set aside: a line of its own
    QList<TSealVerdict> FSeals; // the shown logs' seals, checked with each load
    QList<TEvent> FEvents;
    TAnalysisResult FShown; // the result shown, for "Export CSV..."
    QMessageBox *FShortcutsBox = nullptr;
    TFormEvents *FEventsView = nullptr;
    TFormDays *FDaysView = nullptr;
    TFormCalendar *FCalendarView = nullptr;
    TFormSatellites *FSatellitesView = nullptr;
    // A key event travels up from the focused control; the window acts on it once.
    const QEvent *FKeyEvent = nullptr;
    QPointer<QWidget> FKeyReceiver;
    TChartLink *FChartLink = nullptr;
    std::optional<TEvent> FChosenEvent;
    std::unique_ptr<TChartSet> FCharts;
    bool FHasPeriod = false;
};

} // namespace Tessmoor
