// The analysis window's loads: run off the window's thread when they take longer than a
// moment, applied in one step; the coverage, the folder, the message for a day without a
// log, and the events and days views.
#include "TessmoorForm.h"

#include "CalendarView.h"
#include "ChartLink.h"
#include "ChartSet.h"
#include "Charts.h"
#include "DayCount.h"
#include "DayStep.h"
#include "DaysView.h"
#include "Errors.h"
#include "EventList.h"
#include "EventsView.h"
#include "GapBands.h"
#include "LatestLoad.h"
#include "LineNoise.h"
#include "LogFiles.h"
#include "SealCheck.h"
#include "TimeChart.h"

#include "QCustomPlot.h"
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace Tessmoor {

void TFormMain::LoadLogs(const QStringList &names) {
    startLoad({names, FDataFolder, false, {}});
}

bool TFormMain::isLoading() const {
    return FLoads->isLoading();
}

void TFormMain::startLoad(const TLoadRequest &request) {
    const Loader loader = FLoader;
    FLoads->start<TLoadOutcome>(
        [request, loader] {
            TLoadOutcome outcome{loader(request.names, request.dataFolder), {}};
            QStringList paths;
            for (const QString &name : request.names)
                paths << LogFiles::resolve(name, request.dataFolder);
            outcome.seals = verifyPaths(paths);
            return outcome;
        },
        [this, request](TLoaded<TLoadOutcome> &loaded) { finishLoad(request, loaded); });
}

void TFormMain::finishLoad(const TLoadRequest &request, TLoaded<TLoadOutcome> &loaded) {
    if (!loaded.ok && !request.keptFiles.isEmpty()) {
        // Reading the picker's day again found no log: the opened or dropped period stays.
        FFileList = request.keptFiles;
        FDropped = true;
        return;
    }
    if (loaded.ok) {
        FSeals = loaded.value.seals;
        applyAnalysis(loaded.value.result);
        showFolder(request.names, request.dataFolder);
        followInSatellitesView();
    } else if (request.dayPick && request.names.size() == 1 &&
               !QFileInfo::exists(LogFiles::resolve(request.names[0], request.dataFolder))) {
        // Only a day without any log clears the view; a log that exists but cannot be read
        // now leaves the view as it was.
        showNoLog(request.names.value(0));
    }
}

// The picked day has no log: the previous day's charts must not stand under the new date.
void TFormMain::showNoLog(const QString &name) {
    FCharts->clear(DayCount::fromDate(DateTimePicker->date()));
    chartsLoaded(); // Home returns to the empty day
    FEvents.clear();
    FChosenEvent.reset();
    FShown = TAnalysisResult();
    if (FEventsView)
        FEventsView->setEvents(FEvents);
    setCaptions(QStringLiteral("Summary"), QStringLiteral("Notes"));
    FCoverageText.clear();
    FSeals.clear();
    QString message =
        QStringLiteral("No day log for %1:\n%2 is not in %3")
            .arg(DateTimePicker->date().toString(QStringLiteral("yyyy-MM-dd")), name,
                 QDir::toNativeSeparators(FDataFolder.isEmpty() ? QDir::currentPath() : FDataFolder));
    // The monitor moves a log it cannot continue aside: that day's lines are there.
    TAnalysisResult none;
    none.setAside = LogFiles::setAsideFiles({LogFiles::resolve(name, FDataFolder)}).value(0);
    const TLineNoise noise = lineNoise(none);
    FCoverageNoise = noise.brief;
    LabelCoverage->setToolTip(noise.details);
    if (!none.setAside.isEmpty())
        message += QStringLiteral("\n(%1 set aside by the monitor lies there; it is not read)")
                       .arg(QFileInfo(none.setAside.constFirst()).fileName());
    LabelNoLog->setText(message);
    LabelNoLog->show();
    showFolder({name}, FDataFolder);
    placeStripLabels();
}

void TFormMain::showCoverage(const TAnalysisResult &result) {
    FCoverageText = loadCoverageText(result.timeLines, UtcNow());
    const TLineNoise noise = lineNoise(result);
    FCoverageNoise = noise.brief;
    // An altered log comes first: every figure beside it rests on that file.
    const TSealAlarm alarm = sealAlarm(FSeals);
    if (!alarm.brief.isEmpty())
        FCoverageText = alarm.brief + QStringLiteral(": ") + FCoverageText;
    QStringList tips{alarm.details, noise.details};
    tips.removeAll(QString());
    LabelCoverage->setToolTip(tips.join(QStringLiteral("\n\n")));
}

// Where the shown logs come from: the data folder, or the folder of dropped files.
void TFormMain::showFolder(const QStringList &names, const QString &dataFolder) {
    QStringList folders;
    for (const QString &name : names) {
        const QString folder = QFileInfo(LogFiles::resolve(name, dataFolder)).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    const QString text = folders.size() == 1 ? QDir::toNativeSeparators(folders[0])
                                             : QStringLiteral("%1 folders").arg(folders.size());
    LabelFolder->setToolTip(folders.size() == 1 ? text : folders.join(u'\n'));
    // In the corner left of the chart's centred title.
    const int room = std::max(
        60,
        (ChartStrength->width() - fontMetrics().horizontalAdvance(Charts::title(ChartStrength))) / 2 - 24);
    LabelFolder->setText(fontMetrics().elidedText(QStringLiteral("Folder: ") + text, Qt::ElideMiddle, room));
    placeStripLabels();
}

void TFormMain::chooseEvent(const TEvent &event) {
    FChosenEvent = event;
    // The event with a little time either side, at least a quarter of an hour in all.
    const double length = eventDayCount(event.end) - eventDayCount(event.start);
    const double margin = std::max(length * 0.1, (15.0 / 1440.0 - length) / 2);
    zoomCharts(eventDayCount(event.start) - margin, eventDayCount(event.end) + margin);
    for (QCustomPlot *chart : FCharts->charts())
        GapBands::showChosen(chart, event);
}

// N and P: the next or previous event in time after the one chosen, or after the middle of
// the span shown when none is.
void TFormMain::stepEvent(bool forward) {
    if (FEvents.isEmpty())
        return;
    qsizetype at = FChosenEvent ? FEvents.indexOf(*FChosenEvent) : -1;
    if (at < 0) {
        const auto [from, to] = Charts::dayRange(ChartStrength);
        const double middle = (from + to) / 2;
        at = 0;
        while (at < FEvents.size() && eventDayCount(FEvents[at].start) < middle)
            ++at;
        at = forward ? at : at - 1;
    } else {
        at += forward ? 1 : -1;
    }
    if (at < 0 || at >= FEvents.size())
        return;
    chooseEvent(FEvents[at]);
    if (FEventsView)
        FEventsView->showChosen(FEvents[at]);
}

void TFormMain::PopupEventsClick() {
    if (!FEventsView) {
        FEventsView = new TFormEvents(this);
        connect(FEventsView, &TFormEvents::OnEventChosen, this, &TFormMain::chooseEvent);
    }
    FEventsView->setEvents(FEvents);
    if (FChosenEvent)
        FEventsView->showChosen(*FChosenEvent);
    FEventsView->show();
    FEventsView->raise();
}

void TFormMain::openDay(const QString &path) {
    // A log of the data folder opens as its day, so the day keys step on from it; any other
    // file opens alone, as a drop would.
    if (const std::optional<QDate> date = DayStep::dayOfLog(path, FDataFolder)) {
        setPickerDate(*date);
        loadPickerDay();
        FChartLink->goHome();
    } else {
        openFiles({path});
    }
    activateWindow();
    raise();
}

void TFormMain::PopupCalendarClick() {
    if (!FCalendarView) {
        FCalendarView = new TFormCalendar(this);
        connect(FCalendarView, &TFormCalendar::OnDayChosen, this, &TFormMain::openDay);
    }
    // The dropped files, else every log of the data folder.
    FCalendarView->showPaths(
        FDropped ? FFileList : QStringList{FDataFolder.isEmpty() ? QDir::currentPath() : FDataFolder});
    FCalendarView->show();
    FCalendarView->raise();
}

void TFormMain::PopupDaysClick() {
    if (!FDaysView) {
        FDaysView = new TFormDays(this);
        connect(FDaysView, &TFormDays::OnDayChosen, this, &TFormMain::openDay);
    }
    FDaysView->setFolder(FDataFolder, DateTimePicker->date());
    if (FDropped)
        FDaysView->showFiles(FFileList);
    else
        FDaysView->showRange();
    FDaysView->show();
    FDaysView->raise();
}

} // namespace Tessmoor
