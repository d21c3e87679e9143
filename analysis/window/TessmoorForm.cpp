#include "TessmoorForm.h"

#include "ChartSet.h"
#include "Charts.h"
#include "DayCount.h"
#include "DesignedFont.h"
#include "Errors.h"
#include "EventList.h"
#include "LatestLoad.h"
#include "Timer.h"

#include "QCustomPlot.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace Tessmoor {
namespace {
// The first client size; the control strip keeps its distance from the bottom edge.
constexpr int DesignWidth = 772;
constexpr int DesignHeight = 556;
constexpr int ChartsTop = 8;
// Below this the charts get too flat to read; the width follows the strip's texts.
constexpr int MinimumHeight = 380;
constexpr int MinimumWidth = 640;

const char *const CaptionProperty = "tessmoorCaption";

// A label's caption keeps CR as its line break (as the analysis writes it); the label
// shows it with line feeds, which is what it breaks lines at.
void setCaption(QLabel *label, const QString &caption, const QString &text = QString()) {
    label->setProperty(CaptionProperty, caption);
    QString shown = text.isEmpty() ? caption : text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    label->setText(shown);
    label->adjustSize();
}

QString caption(const QLabel *label) {
    return label->property(CaptionProperty).toString();
}

} // namespace

TFormMain::TFormMain(const QStringList &arguments, QWidget *parent)
    : QWidget(parent), FArguments(arguments),
      FLoader([](const QStringList &names, const QString &folder) { return analyseLogs(names, folder); }),
      FLoads(new TLatestLoad(this, [this] { placeStripLabels(); })) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Velkor TX90M - Signal Quality Analysis - from Ostwyn"));
    QFont tahoma = DesignedFont::sans(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    resize(DesignWidth, DesignHeight);

    createCharts();
    createControls();
    createChartInteraction();

    TimerRun = new TTimer(20, this);
    TimerAutoRefresh = new TTimer(2000, this);
    TimerRefreshDelay = new TTimer(1500, this);
    connect(TimerRun, &TTimer::OnTimer, this, &TFormMain::TimerRunTimer);
    connect(TimerAutoRefresh, &TTimer::OnTimer, this, &TFormMain::TimerAutoRefreshTimer);
    connect(TimerRefreshDelay, &TTimer::OnTimer, this, &TFormMain::TimerRefreshDelayTimer);

    PopupMenu = new QMenu(this);
    PopupOpen = PopupMenu->addAction(QStringLiteral("Open..."));
    PopupMenu->addSeparator();
    PopupCopy = PopupMenu->addAction(QStringLiteral("Copy"));
    PopupExportCsv = PopupMenu->addAction(QStringLiteral("Export CSV..."));
    PopupExportMinutes = PopupMenu->addAction(QStringLiteral("Export minutes CSV..."));
    PopupSavePng = PopupMenu->addAction(QStringLiteral("Save as PNG..."));
    PopupSaveProof = PopupMenu->addAction(QStringLiteral("Save proof report..."));
    PopupMenu->addSeparator();
    PopupEvents = PopupMenu->addAction(QStringLiteral("Events..."));
    PopupDays = PopupMenu->addAction(QStringLiteral("Days..."));
    PopupCalendar = PopupMenu->addAction(QStringLiteral("Calendar..."));
    PopupSatellites = PopupMenu->addAction(QStringLiteral("Satellites..."));
    PopupMenu->addSeparator();
    PopupShortcuts = PopupMenu->addAction(QStringLiteral("Keyboard shortcuts"));
    // The two a user reaches for first also have their keys (the window holds them, so they
    // work without the menu).
    PopupOpen->setShortcut(QKeySequence::Open);
    PopupCopy->setShortcut(QKeySequence::Copy);
    addActions({PopupOpen, PopupCopy});
    connect(PopupOpen, &QAction::triggered, this, &TFormMain::PopupOpenClick);
    connect(PopupExportCsv, &QAction::triggered, this, &TFormMain::PopupExportCsvClick);
    connect(PopupExportMinutes, &QAction::triggered, this, &TFormMain::PopupExportMinutesClick);
    connect(PopupShortcuts, &QAction::triggered, this, &TFormMain::PopupShortcutsClick);
    connect(PopupCopy, &QAction::triggered, this, &TFormMain::PopupCopyClick);
    connect(PopupSavePng, &QAction::triggered, this, &TFormMain::PopupSavePngClick);
    connect(PopupSaveProof, &QAction::triggered, this, &TFormMain::PopupSaveProofClick);
    connect(PopupEvents, &QAction::triggered, this, &TFormMain::PopupEventsClick);
    connect(PopupDays, &QAction::triggered, this, &TFormMain::PopupDaysClick);
    connect(PopupCalendar, &QAction::triggered, this, &TFormMain::PopupCalendarClick);
    connect(PopupSatellites, &QAction::triggered, this, &TFormMain::PopupSatellitesClick);

    // Files may be dropped anywhere: no child takes a drop for itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAcceptDrops(false);
    setAcceptDrops(true);
    // The window sees every key before the focused control does.
    qApp->installEventFilter(this);

    placeControls();
    FormResize();
    updateMinimumSize();
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(DesignWidth / 2, DesignHeight / 2));
}

TFormMain::~TFormMain() {
    qApp->removeEventFilter(this);
}

void TFormMain::createCharts() {
    FCharts = std::make_unique<TChartSet>(this);
    ChartStrength = FCharts->strength();
    ChartPDOP = FCharts->pdop();
    ChartMode = FCharts->mode();
    Series3 = FCharts->series(SeriesStrength);
    Series4 = FCharts->series(SeriesNumGood);
    Series1 = FCharts->series(SeriesFix);
    FastLineSeries1 = FCharts->series(SeriesPdop);
    FastLineSeries2 = FCharts->series(SeriesSignal);
    Series2 = FCharts->series(SeriesMode);
    FCharts->stack(8, ChartsTop, DesignWidth - 14, 158);
}

void TFormMain::createControls() {
    auto button = [this](const char *name, const QString &text, QRect geometry) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(geometry);
        return b;
    };
    ButtonToday = button("ButtonToday", QStringLiteral("Today"), {8, 492, 81, 25});
    ButtonYesterday = button("ButtonYesterday", QStringLiteral("Yesterday"), {8, 523, 81, 25});
    ButtonClose = button("ButtonClose", QStringLiteral("Close"), {683, 523, 81, 25});

    DateTimePicker = new QDateEdit(this);
    DateTimePicker->setObjectName(QStringLiteral("DateTimePicker"));
    DateTimePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker->setCalendarPopup(true);
    DateTimePicker->setDate(DayCount::toDate(UtcNow()));
    DateTimePicker->setGeometry(104, 492, 89, 21);

    auto arrow = [this](const char *name, Qt::ArrowType type, QRect geometry) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(type);
        b->setGeometry(geometry);
        return b;
    };
    BitBtnPrev = arrow("BitBtnPrev", Qt::LeftArrow, {104, 523, 25, 25});
    BitBtnNext = arrow("BitBtnNext", Qt::RightArrow, {135, 523, 25, 25});
    BitBtnPrev->setToolTip(QStringLiteral(
        "You may also type \"<\"  \">\" (or \",\"  \".\") to change the date backward or forwards"));
    BitBtnNext->setToolTip(BitBtnPrev->toolTip());

    CheckBoxAutoRefresh = new QCheckBox(QStringLiteral("Auto refresh"), this);
    CheckBoxAutoRefresh->setObjectName(QStringLiteral("CheckBoxAutoRefresh"));
    CheckBoxAutoRefresh->setGeometry(176, 527, 97, 17);

    LabelSummary = new QLabel(this);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    setCaption(LabelSummary, QStringLiteral("Summary"));
    LabelNotes = new QLabel(this);
    LabelNotes->setObjectName(QStringLiteral("LabelNotes"));
    setCaption(LabelNotes, QStringLiteral("Notes"));

    LabelCoverage = new QLabel(this);
    LabelCoverage->setObjectName(QStringLiteral("LabelCoverage"));
    LabelCoverage->setAlignment(Qt::AlignRight | Qt::AlignTop);
    LabelFolder = new QLabel(this);
    LabelFolder->setObjectName(QStringLiteral("LabelFolder"));
    LabelFolder->setStyleSheet(QStringLiteral("color: #606060"));
    // The views and exports live in the context menu: said where a new user looks first.
    LabelHint = new QLabel(QStringLiteral("Right-click: more views"), this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    LabelHint->setStyleSheet(QStringLiteral("color: #606060"));
    LabelHint->setToolTip(shortcutsText());
    LabelNoLog = new QLabel(this);
    LabelNoLog->setObjectName(QStringLiteral("LabelNoLog"));
    LabelNoLog->setAlignment(Qt::AlignCenter);
    LabelNoLog->setStyleSheet(
        QStringLiteral("background: white; border: 1px solid #a0a0a0; padding: 6px; color: #800000"));
    LabelNoLog->hide();

    connect(ButtonToday, &QPushButton::clicked, this, &TFormMain::ButtonTodayClick);
    connect(ButtonYesterday, &QPushButton::clicked, this, &TFormMain::ButtonYesterdayClick);
    connect(BitBtnPrev, &QToolButton::clicked, this, &TFormMain::BitBtnDayChangeClick);
    connect(BitBtnNext, &QToolButton::clicked, this, &TFormMain::BitBtnDayChangeClick);
    connect(DateTimePicker, &QDateEdit::dateChanged, this, &TFormMain::DateTimePickerChange);
    connect(CheckBoxAutoRefresh, &QCheckBox::clicked, this, &TFormMain::CheckBoxAutoRefreshClick);
    connect(ButtonClose, &QPushButton::clicked, this, &TFormMain::ButtonCloseClick);
}

// The strip keeps its distance from the bottom edge (Close from the bottom right corner);
// the charts stretch with the width, 8 pixels from the left edge and 6 from the right.
void TFormMain::placeControls() {
    const int dy = height() - DesignHeight;
    const std::pair<QWidget *, QPoint> strip[] = {
        {ButtonToday, {8, 492}},
        {ButtonYesterday, {8, 523}},
        {DateTimePicker, {104, 492}},
        {BitBtnPrev, {104, 523}},
        {BitBtnNext, {135, 523}},
        {CheckBoxAutoRefresh, {176, 527}},
        {LabelSummary, {297, 490}},
        {LabelNotes, {297, 537}},
        {ButtonClose, {683 + width() - DesignWidth, 523}},
    };
    for (const auto &[control, designed] : strip)
        control->move(designed.x(), designed.y() + dy);
    for (QCustomPlot *chart : FCharts->charts())
        chart->resize(width() - 14, chart->height());
    placeStripLabels();
}

// The coverage stands at the strip's right, above Close, clear of the summary; the folder
// in the top chart's free corner; the no-log message over the middle chart.
void TFormMain::placeStripLabels() {
    QString shown = isLoading() ? QStringLiteral("Reading day logs...") : FCoverageText;
    shown.replace(QStringLiteral(" ("), QStringLiteral("\n("));
    if (!isLoading() && !FCoverageNoise.isEmpty())
        shown += u'\n' + FCoverageNoise;
    LabelCoverage->setText(shown);
    LabelCoverage->adjustSize();
    // Level with the summary, but raised when its third line (bad lines) would reach Close.
    LabelCoverage->move(ButtonClose->geometry().right() + 1 - LabelCoverage->width(),
                        std::min(LabelSummary->y(), ButtonClose->y() - 2 - LabelCoverage->height()));
    LabelFolder->adjustSize();
    LabelFolder->move(ChartStrength->x() + 4, ChartStrength->y() + 2);
    LabelFolder->raise();
    // In the top chart's other corner, shown only where the title leaves it room.
    LabelHint->adjustSize();
    LabelHint->move(ChartStrength->geometry().right() - 4 - LabelHint->width(), ChartStrength->y() + 2);
    const int titleRight =
        ChartStrength->x() +
        (ChartStrength->width() + fontMetrics().horizontalAdvance(Charts::title(ChartStrength))) / 2;
    LabelHint->setVisible(LabelHint->x() > titleRight + 12);
    LabelHint->raise();
    LabelNoLog->adjustSize();
    LabelNoLog->move(ChartPDOP->geometry().center() -
                     QPoint(LabelNoLog->width() / 2, LabelNoLog->height() / 2));
    LabelNoLog->raise();
}

// Small enough for a small screen, but never so small that the strip's texts and buttons
// print over each other.
void TFormMain::updateMinimumSize() {
    // Close keeps its distance from the right edge at any width.
    const int rightGap = width() - ButtonClose->geometry().right() - 1;
    const int closeSpace = 8 + ButtonClose->width() + rightGap;
    int least = MinimumWidth;
    least = std::max(least, LabelSummary->x() + LabelSummary->width() + closeSpace);
    least = std::max(least, LabelNotes->x() + LabelNotes->width() + closeSpace);
    if (!FCoverageText.isEmpty())
        least = std::max(least,
                         LabelSummary->x() + LabelSummary->width() + 16 + LabelCoverage->width() + rightGap);
    setMinimumSize(least, MinimumHeight);
}

void TFormMain::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeControls();
    FormResize();
}

void TFormMain::FormResize() {
    // The charts share the height above the strip, touching, and end 8 to 10 pixels above Today.
    const int top = ChartStrength->y();
    FCharts->stack(ChartStrength->x(), top, ChartStrength->width(),
                   (ButtonToday->y() - top - 8) / ChartCount);
    ArrangeChartAxes();
}

QList<QCustomPlot *> TFormMain::charts() const {
    return {FCharts->charts().cbegin(), FCharts->charts().cend()};
}

void TFormMain::ArrangeChartAxes() {
    FCharts->arrange(FControlMode);
    chartsArranged();
}

void TFormMain::SetDayRange(QCustomPlot *chart, double firstDay, double lastDay) {
    Charts::setDayRange(chart, firstDay, lastDay);
}

void TFormMain::redrawCharts() {
    FCharts->redrawNow();
}

void TFormMain::applyAnalysis(const TAnalysisResult &result) {
    FControlMode = result.controlMode;
    setCaption(LabelNotes, result.notes, notesNamingTheLastDate(result, locale()));
    setCaption(LabelSummary, result.summary);
    FEvents = result.timeLines.sortedEvents();
    FChosenEvent.reset();
    FShown = result;
    LabelNoLog->hide();
    showCoverage(result);
    FCharts->apply(result);
    chartsArranged();
    chartsLoaded();
    placeStripLabels();
    updateMinimumSize();
}

void TFormMain::setCaptions(const QString &summary, const QString &notes) {
    setCaption(LabelSummary, summary);
    setCaption(LabelNotes, notes);
}

QString TFormMain::summaryCaption() const {
    return caption(LabelSummary);
}

QString TFormMain::notesCaption() const {
    return caption(LabelNotes);
}

} // namespace Tessmoor
