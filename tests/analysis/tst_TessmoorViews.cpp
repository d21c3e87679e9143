// The analysis window beyond the charts' layout: gaps drawn as bands, the coverage label,
// the events and days views, loads off the window's thread, the minimum size, the picture's
// name and Qt's own window options.
#include "BackgroundJobs.h"
#include "Charts.h"
#include "DayCount.h"
#include "DaysView.h"
#include "Errors.h"
#include "EventList.h"
#include "EventsView.h"
#include "FormFixture.h"
#include "GapBands.h"
#include "MinuteTable.h"
#include "PngExport.h"
#include "ProofReport.h"
#include "QCustomPlot.h"
#include "ReportCommand.h"
#include "SealRecord.h"
#include "TessmoorForm.h"
#include "TestLogs.h"
#include "TextFile.h"
#include "TextFiles.h"
#include "Timer.h"

#include <QAbstractTextDocumentLayout>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

using namespace Tessmoor;
using TestLogs::TLogShape;

namespace {
// The one date that logs, picker settings and expected texts are built from. Expected strings such
// as 2024-Mar-10 and 2024-03-10_rx_data spell it out by hand, so a change here must be carried
// into them.
const QDate Day(2024, 3, 10);

// Top to bottom in the window, the charts that must agree on range, bands and shading. Tests loop
// over this list so that a change reaching one chart but not the others fails.
QList<QCustomPlot *> chartsOf(const TFormMain &form) {
    return {form.ChartStrength, form.ChartPDOP, form.ChartMode};
}

// A moment as a day count: whole days for the date plus a fraction for the time, so 12:00 adds
// 0.5. The charts' axes use another scale, so comparisons with axis values go through
// Charts::toChartTime or Charts::toDayCount.
double at(int h, int m, int s, const QDate &date = Day) {
    return DayCount::fromDate(date) + DayCount::fromTime(h, m, s);
}

// 10:00 to 10:05 and 10:20 to 10:25: a silence of 15 minutes between them.
QStringList linesWithAGap() {
    // The second piece keeps the default length of five minutes and moves just its start, so the
    // joined lines stay in time order.
    TLogShape second;
    second.startMinute = 20;
    return TestLogs::dayLines(Day) + TestLogs::dayLines(Day, second);
}

// The same, with the fix lost (2D) from 10:02:00 to 10:03:30: two events, the loss and the gap.
QStringList linesWithAGapAndALostFix() {
    // Each second of a log is a block of five lines headed by its time line, and the fix line is
    // the fifth, hence i + 4. The prefixes match all 60 seconds of 10:02 and seconds 00 to 29 of
    // 10:03, so 90 seconds lose the fix and 10:03:30 is the first with it back. Lines are replaced
    // in place, so the line count and the gap stay as in linesWithAGap.
    QStringList lines = linesWithAGap();
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(u"UTC Time  : 10:02:") || lines[i].startsWith(u"UTC Time  : 10:03:0") ||
            lines[i].startsWith(u"UTC Time  : 10:03:1") || lines[i].startsWith(u"UTC Time  : 10:03:2"))
            lines[i + 4] = QStringLiteral("Fix, Mode : 2D , Fine");
    return lines;
}

// The days view of the window's folder, up to Day.
TFormDays *openDays(TFormMain &form) {
    // The order matters: the start timer is run by hand instead of being waited for, then the
    // picker is set, and only then is the view opened, as it takes its range from the window. The
    // view loads in the background, so callers wait for isLoading() to turn false before reading
    // the grid.
    showQuietly(form);
    form.TimerRunTimer();
    form.DateTimePicker->setDate(Day);
    form.PopupDays->trigger();
    return form.daysView();
}

// Whether two widgets overlap on screen. A widget's geometry is relative to its parent, so the
// answer means something just for widgets with the same parent. A hidden widget takes no room and
// clashes with nothing.
template <class A, class B> bool clash(const A *a, const B *b) {
    return !a->isHidden() && !b->isHidden() && a->geometry().intersects(b->geometry());
}
} // namespace

// Each test builds its own window, writes synthetic logs, loads them and reads the result from the
// public widgets. FDir is shared by the tests and lives as long as this object, and several of
// them write the same day's file name there, so a test writes its log just before loading it.
// Tests that depend on what else lies in the folder take a QTemporaryDir of their own.
class TestTessmoorViews : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private Q_SLOTS:
    // Qt Test runs this once before the other slots and skips them if it fails, so they can use
    // FDir without checking it.
    void initTestCase() { QVERIFY(FDir.isValid()); }

    // Follows one gap from the loaded lines to the band's ends, its layer, the coverage label and
    // at last a pixel of the drawn picture, then loads a day without a gap to see the bands go.
    void aGapIsABandOnAllThreeChartsAndTheCoverageSaysHowMuchWasLogged() {
        TFormMain form(QStringList{});
        showQuietly(form);
        // The result is read straight after the call, with no wait: a load this short is applied
        // before LoadLogs returns. The slow load further down shows the other case, where the call
        // returns with isLoading() true.
        form.LoadLogs({TestLogs::writeLines(FDir.filePath("gap_rx_data.txt"), linesWithAGap())});
        // The band runs from the last second logged to the first one after the silence, so it is
        // 15 minutes and 1 second long, not 15 minutes.
        const QList<std::pair<double, double>> band{{at(10, 4, 59), at(10, 20, 0)}};
        for (QCustomPlot *chart : chartsOf(form)) {
            const auto shown = GapBands::shown(chart);
            QCOMPARE(shown.size(), 1);
            // Day counts are sums of fractions, so they are compared with a tolerance. 1e-9 of a
            // day is about 0.09 milliseconds, far below the one-second step of the log.
            QVERIFY(qAbs(shown[0].first - band[0].first) < 1e-9);
            QVERIFY(qAbs(shown[0].second - band[0].second) < 1e-9);
            // Behind the series: on a layer drawn before theirs.
            QCPAbstractItem *band = nullptr;
            // The chart also holds text items, for which the cast gives null, so the loop goes on
            // until it meets the first rectangle. From here to the end of the loop body this
            // pointer hides the list of the same name above.
            for (int i = 0; i < chart->itemCount() && !band; ++i)
                band = qobject_cast<QCPItemRect *>(chart->item(i));
            QVERIFY(band);
            QVERIFY(band->layer()->index() < chart->graph(0)->layer()->index());
        }
        // Silent before 10:00, for 15 minutes between the pieces, and after 10:25.
        QCOMPARE(form.LabelCoverage->text(), QStringLiteral("Logged 0:10 of 24:00\n(3 gaps, longest 13:35)"));
        // The notes and the summary stay as they were.
        QVERIFY(form.notesCaption().endsWith(QStringLiteral(", %1 lines").arg(2 * 5 * 60 * 5)));

        // The picture shows the band in its colour between the pieces.
        form.redrawCharts();
        // Without a size given, toPixmap draws at the chart's own size, so the pixel positions
        // from the axis rectangle and from coordToPixel can be used on the image as they are.
        const QImage picture = form.ChartPDOP->toPixmap().toImage();
        const QRect plot = form.ChartPDOP->axisRect()->rect();
        // 10:12 lies well inside the band, several minutes from either edge, so rounding to a
        // whole pixel cannot move the sample out of it.
        const int x = int(form.ChartPDOP->xAxis->coordToPixel(Charts::toChartTime(at(10, 12, 0))));
        QCOMPARE(picture.pixelColor(x, plot.top() + plot.height() / 4), GapBands::GapColour);

        // A day without a gap takes the bands away.
        form.LoadLogs({TestLogs::writeDayLog(FDir.path(), Day)});
        for (QCustomPlot *chart : chartsOf(form))
            QVERIFY(GapBands::shown(chart).isEmpty());
    }

    // The same log is loaded twice, first matching its seal and then with one byte changed, so the
    // warning is shown to come from the change and not from the mere presence of a seal.
    void anAlteredLogSaysAlteredInTheCoverageAndTheDaysSealColumn() {
        QTemporaryDir dir;
        const QString path = TestLogs::writeDayLog(dir.path(), Day);
        // A seal of one record for the log as written, then one byte changed.
        QByteArray content = TestFiles::readBytes(path);
        // The record describes the file exactly as it now lies on disk, by size and hash. It is
        // the only one in its seal, so both links to other records are set to NoPrevious.
        Seal::TRecord record;
        record.time = "2024-03-10T23:59:00.000Z";
        record.at = "stop";
        record.bytes = content.size();
        record.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        record.prev = Seal::NoPrevious;
        record.after = Seal::NoPrevious;
        const QString seal = dir.filePath(Seal::sealNameFor(QFileInfo(path).fileName()));
        TextFile::saveBytes(seal, Seal::formatRecord(record) + '\n');
        TFormMain form({dir.path()});
        showQuietly(form);
        form.LoadLogs({path});
        QVERIFY2(!form.LabelCoverage->text().contains(QStringLiteral("ALTERED")),
                 qPrintable(form.LabelCoverage->text()));
        // One character is swapped for a digit it is sure not to be: a 5 becomes 6, anything else
        // becomes 5. The length stays the same, so the recorded size still fits and the hash alone
        // gives the change away.
        content[content.size() / 2] = content[content.size() / 2] == '5' ? '6' : '5';
        TextFile::saveBytes(path, content);
        form.LoadLogs({path});
        QVERIFY2(form.LabelCoverage->text().startsWith(QStringLiteral("ALTERED: Logged ")),
                 qPrintable(form.LabelCoverage->text()));
        QVERIFY(form.LabelCoverage->toolTip().contains(QStringLiteral("altered: the content differs")));

        // The days view is used here without a main window, given its files directly. It reaches
        // its own verdict on the seal, which has to agree with the coverage label's.
        TFormDays view;
        view.showFiles({path});
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 5000);
        // The seal comes after the CSV columns, so it is found from the end and stays right if a
        // column is added before it.
        const int sealColumn = view.GridDays->columnCount() - 1;
        QCOMPARE(view.GridDays->item(0, sealColumn)->text(), QStringLiteral("altered"));
        QVERIFY(view.GridDays->item(0, sealColumn)->toolTip().contains(QStringLiteral("differs")));
        QVERIFY(view.LabelStatus->text().contains(QStringLiteral("1 whose seal does not hold")));
    }

    // The menu entry is checked for its presence and text but not triggered. The report is then
    // written by calling writeProofReport with the window's shownPaths().
    void theContextMenuSavesAProofReportOfTheShownLogs() {
        QTemporaryDir dir;
        const QString path = TestLogs::writeDayLog(dir.path(), Day);
        TFormMain form({dir.path()});
        showQuietly(form);
        form.TimerRunTimer();
        form.DateTimePicker->setDate(Day);
        QVERIFY(form.PopupMenu->actions().contains(form.PopupSaveProof));
        QCOMPARE(form.PopupSaveProof->text(), QStringLiteral("Save proof report..."));
        // shownPaths() gives absolute paths, so the log's path is made absolute before the two are
        // compared.
        QCOMPARE(form.shownPaths(), QStringList{QFileInfo(path).absoluteFilePath()});
        const QString pdf = dir.filePath(QStringLiteral("proof.pdf"));
        writeProofReport(form.shownPaths(), pdf, QString(), UtcNow());
        const QByteArray bytes = TestFiles::readBytes(pdf);
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.contains("/Title"));
    }

    // If the blank-padded line were taken as a time, 0:53:23 in the middle of a log from 10:00
    // would throw the clock back by hours and leave false silences around it. The cut line, coming
    // first, could likewise move the day the axis starts on.
    void badTimeLinesFakeNoGapAndTheCoverageCountsThem() {
        // A time line cut in its year and one with a blank-padded hour, in the middle and
        // first of all: no band, the day stays the day, and the label counts the lines.
        TFormMain form(QStringList{});
        showQuietly(form);
        QStringList lines = TestLogs::dayLines(Day);
        // The middle is inserted first, while the list still has its clean 1500 lines. Index 750
        // is then a multiple of five, so the bad line falls between two seconds' blocks and splits
        // neither.
        lines.insert(lines.size() / 2, QStringLiteral("UTC Time  :  0:53:23 10/03/24"));
        lines.insert(0, QStringLiteral("UTC Time  : 10:00:00 10/03/"));
        const QString path = TestLogs::writeLines(FDir.filePath("2024-03-10_rx_data.txt"), lines);
        // A file with the log's name plus this suffix counts as set aside, whatever it holds. It
        // adds the third line's last part to the label and its name to the tooltip.
        TextFile::saveBytes(path + QStringLiteral(".unreadable-1"), "x\r\n");
        form.LoadLogs({path});
        for (QCustomPlot *chart : chartsOf(form)) {
            QVERIFY(GapBands::shown(chart).isEmpty());
            QCOMPARE(chart->xAxis->range().lower, Charts::toChartTime(at(0, 0, 0)));
        }
        // Neither bad line adds a gap: the two left are the 10 hours before 10:00 and the 13:55
        // from 10:05 to 24:00.
        QCOMPARE(form.LabelCoverage->text(),
                 QStringLiteral(
                     "Logged 0:05 of 24:00\n(2 gaps, longest 13:55)\n2 bad time lines, 1 file set aside"));
        const QString tip = form.LabelCoverage->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("2 bad time lines (cut short or garbled on the serial line)")),
                 qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("2 time lines not written as hh:nn:ss dd/mm/yy")),
                 qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("2024-03-10_rx_data.txt.unreadable-1 lies beside the log")),
                 qPrintable(tip));
        // Its third line stays clear of Close and of the summary.
        QVERIFY(!clash(form.LabelCoverage, form.ButtonClose));
        QVERIFY(!clash(form.LabelCoverage, form.LabelSummary));
        // Events lists no gap either.
        for (const TEvent &e : form.events())
            QVERIFY(e.kind != TEvent::Gap);
        // FDir is shared and later tests write a log of this same name, whose label would
        // otherwise also speak of a file set aside.
        QFile::remove(path + QStringLiteral(".unreadable-1"));
    }

    // Walks through the menu's entries by calling the methods that take a path, with no file
    // dialog, and holds each export against what the matching function of the command line gives
    // for the same logs.
    void theMenuOffersOpenExportAndShortcuts() {
        QTemporaryDir dir;
        const QString first = TestLogs::writeDayLog(dir.path(), Day.addDays(-1));
        const QString second = TestLogs::writeDayLog(dir.path(), Day);
        TFormMain form({dir.path()});
        showQuietly(form);
        form.TimerRunTimer();
        QStringList items;
        for (const QAction *action : form.PopupMenu->actions())
            if (!action->isSeparator())
                items.append(action->text());
        // The whole list is compared, so an entry that is added, renamed or moved has to be
        // changed here too.
        QCOMPARE(items, (QStringList{"Open...", "Copy", "Export CSV...", "Export minutes CSV...",
                                     "Save as PNG...", "Save proof report...", "Events...", "Days...",
                                     "Calendar...", "Satellites...", "Keyboard shortcuts"}));

        // Files open as one period, as a drop; Export CSV writes what --csv gives for them.
        form.openFiles({second, first});
        QTRY_COMPARE_WITH_TIMEOUT(form.fileList(), (QStringList{second, first}), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(form.notesCaption().startsWith(QStringLiteral("2024-Mar-09")), 5000);
        QCOMPARE(form.suggestedCsvName(), QDir(dir.path()).filePath("2024-03-10_rx_data.csv"));
        const QString csv = dir.filePath("period.csv");
        form.exportCsv(csv);
        QCOMPARE(TestFiles::readBytes(csv), seriesCsv(analyseLogs({first, second}, QString())));
        // A folder that does not exist makes the write fail, and the failure must reach the caller
        // as an EFileError instead of passing in silence.
        QVERIFY_THROWS_EXCEPTION(EFileError, form.exportCsv(dir.filePath("none/x.csv")));
        // And the minutes as --minutes gives them.
        QCOMPARE(form.suggestedMinutesName(), QDir(dir.path()).filePath("2024-03-10_rx_data_minutes.csv"));
        const QString minutes = dir.filePath("minutes.csv");
        form.exportMinutes(minutes);
        QCOMPARE(TestFiles::readBytes(minutes), minutesCsv(analyseLogs({first, second}, QString())));
        // Two empty files would also compare equal, so this makes sure that there are rows behind
        // the match above.
        QVERIFY(TestFiles::readBytes(minutes).count('\n') > 2);

        // A folder opens on the picker's day.
        QTemporaryDir other;
        // Three minutes from 11:00. Logs in the first folder start at 10:00, so the hour in the
        // caption tells which folder the shown log came from, though the day is the same.
        TestLogs::writeDayLog(other.path(), Day, TLogShape{11, 0, 3});
        form.DateTimePicker->setDate(Day);
        form.openFolder(other.path());
        QCOMPARE(form.dataFolder(), other.path() + u'/');
        QTRY_VERIFY_WITH_TIMEOUT(form.notesCaption().startsWith(QStringLiteral("2024-Mar-10 from 11:00")),
                                 5000);

        // The box is not modal, so trigger() returns and the test can look at it while it is open.
        form.PopupShortcuts->trigger();
        QVERIFY(form.shortcutsBox() && form.shortcutsBox()->isVisible());
        QVERIFY(!form.shortcutsBox()->isModal());
        QVERIFY(form.shortcutsBox()->text().contains(QStringLiteral("F5")));
        QCOMPARE(form.shortcutsBox()->textFormat(), Qt::RichText);
    }

    // The list is laid out in a text document set up like the message box, because the box itself
    // gives no access to the positions of its words.
    void theShortcutsListHasItsKeysInOneColumnAndTheirActionsInTheNext() {
        // Laid out in the box's own font, every action starts at one x, to the right of every key.
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Keyboard shortcuts"),
                        TFormMain::shortcutsText());
        QTextDocument document;
        document.setDefaultFont(box.font());
        document.setHtml(TFormMain::shortcutsText());
        QTextTable *table = nullptr;
        // The table is a child of the document's root frame. The cast gives null for any other
        // kind of frame, so the pointer is null after the loop if there was no table.
        for (QTextFrame *frame : document.rootFrame()->childFrames())
            if ((table = qobject_cast<QTextTable *>(frame)))
                break;
        QVERIFY(table);
        const QList<TFormMain::TShortcut> shortcuts = TFormMain::shortcuts();
        QCOMPARE(table->rows(), shortcuts.size());
        QCOMPARE(table->columns(), 2);
        // The rectangle of the first block in a cell. Asking the layout for it also makes sure the
        // text is laid out that far, which the line counts read below rely on.
        const auto rectOf = [&](int row, int column) {
            return document.documentLayout()->blockBoundingRect(
                table->cellAt(row, column).firstCursorPosition().block());
        };
        const qreal actionsLeft = rectOf(0, 1).left();
        for (int row = 0; row < table->rows(); ++row) {
            const QTextBlock keys = table->cellAt(row, 0).firstCursorPosition().block();
            // The keys are written with no-break spaces so that they cannot wrap. These are turned
            // into plain spaces before the comparison with the list.
            QCOMPARE(keys.text().replace(QChar::Nbsp, u' '), shortcuts[row].Keys);
            QCOMPARE(rectOf(row, 1).left(), actionsLeft);
            // The keys stay on one line, and end before the actions begin.
            QCOMPARE(keys.layout()->lineCount(), 1);
            // The block can be as wide as its cell, so its right edge says little. The left edge
            // plus the line's natural width gives where the last letter ends.
            const qreal keysRight = rectOf(row, 0).left() + keys.layout()->lineAt(0).naturalTextWidth();
            QVERIFY2(keysRight < actionsLeft, qPrintable(shortcuts[row].Keys));
        }
    }

    // A click on a row of the events view must zoom the three charts to one common range around
    // the event and shade it, while opening the view must change nothing.
    void choosingAnEventZoomsAllThreeCharts() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.LoadLogs(
            {TestLogs::writeLines(FDir.filePath("events_rx_data.txt"), linesWithAGapAndALostFix())});
        // Kept from before the view is opened, to show that the range does not move until a row is
        // clicked.
        const QCPRange loaded = form.ChartStrength->xAxis->range();
        form.PopupEvents->trigger();
        TFormEvents *view = form.eventsView();
        QVERIFY(view && view->isVisible());
        // A table that gets the focus may pick a current cell by itself. Focus is given and the
        // waiting events are handled here, so that a zoom set off by that would show in the next
        // check.
        view->activateWindow();
        view->GridEvents->setFocus();
        QCoreApplication::processEvents();
        // Opening the view, and the focus it takes, move nothing.
        QCOMPARE(form.ChartStrength->xAxis->range(), loaded);
        QCOMPARE(view->GridEvents->rowCount(), 2);
        QCOMPARE(view->GridEvents->horizontalHeaderItem(1)->text(), QStringLiteral("Start (UTC)"));
        QCOMPARE(view->GridEvents->item(0, 0)->text(), QStringLiteral("No 3D fix"));
        QCOMPARE(view->GridEvents->item(0, 1)->text(), QStringLiteral("2024-Mar-10 10:02:00"));
        // The loss ends with the first second that has its 3D fix again, 10:03:30, not with the
        // last one lacking it.
        QCOMPARE(view->GridEvents->item(0, 2)->text(), QStringLiteral("2024-Mar-10 10:03:30"));
        QCOMPARE(view->GridEvents->item(1, 0)->text(), QStringLiteral("Gap"));
        // The gap is 15 minutes and 1 second, about 15.02 minutes, which the column shows as 15.
        QCOMPARE(view->GridEvents->item(1, 3)->text(), QStringLiteral("15"));

        // visualItemRect answers in the viewport's coordinates, so the click goes to the viewport
        // and not to the table, whose headers would shift it.
        const QRect row = view->GridEvents->visualItemRect(view->GridEvents->item(1, 1));
        QTest::mouseClick(view->GridEvents->viewport(), Qt::LeftButton, {}, row.center());
        const QCPRange range = form.ChartStrength->xAxis->range();
        for (QCustomPlot *chart : chartsOf(form))
            QCOMPARE(chart->xAxis->range(), range);
        const double from = Charts::toDayCount(range.lower);
        const double to = Charts::toDayCount(range.upper);
        // The range must reach beyond the gap on both sides, so that its edges can be seen, and
        // yet stay under one hour in all.
        QVERIFY2(from < at(10, 4, 59) && to > at(10, 20, 0), qPrintable(QString::number(from, 'f', 6)));
        QVERIFY(to - from < 1.0 / 24); // well inside the day
        // The chosen event is shaded on all three charts; a new load takes the shading away.
        for (QCustomPlot *chart : chartsOf(form)) {
            const auto shaded = GapBands::chosen(chart);
            QVERIFY(shaded);
            QVERIFY(qAbs(shaded->first - at(10, 4, 59)) < 1e-9 &&
                    qAbs(shaded->second - at(10, 20, 0)) < 1e-9);
        }
        form.LoadLogs({TestLogs::writeDayLog(FDir.path(), Day)});
        for (QCustomPlot *chart : chartsOf(form))
            QVERIFY(!GapBands::chosen(chart));
    }

    // The grid's sort and filter, the exported file and the stepping by keys all work on the same
    // list of events. The test checks what each takes from the others: a filter narrows the
    // export, a sort leaves it alone.
    void theEventsSortFilterExportAndStepWithNAndP() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.LoadLogs(
            {TestLogs::writeLines(FDir.filePath("events_rx_data.txt"), linesWithAGapAndALostFix())});
        QCOMPARE(form.events().size(), 2);
        form.PopupEvents->trigger();
        TFormEvents *view = form.eventsView();

        // By minutes, longest first: the gap, then the loss of fix.
        view->GridEvents->sortByColumn(3, Qt::DescendingOrder);
        QCOMPARE(view->GridEvents->item(0, 0)->text(), QStringLiteral("Gap"));
        QCOMPARE(view->GridEvents->item(1, 0)->text(), QStringLiteral("No 3D fix"));
        // Exported in --events' order whatever the sort, then filtered to gaps.
        const QString all = FDir.filePath("events.csv");
        view->exportCsv(all);
        QCOMPARE(TestFiles::readBytes(all), eventsCsv(form.events()));
        view->ComboKind->setCurrentIndex(view->ComboKind->findText(QStringLiteral("Gap")));
        QCOMPARE(view->GridEvents->rowCount(), 1);
        QVERIFY(view->LabelCount->text().startsWith(QStringLiteral("1 of 2 events")));
        view->exportCsv(all);
        // Index 1 is the gap, as events() is in order of time and the loss of fix at 10:02 comes
        // first.
        QCOMPARE(TestFiles::readBytes(all), eventsCsv({form.events()[1]}));
        // The first entry filters nothing, so both events are listed again for the steps below.
        view->ComboKind->setCurrentIndex(0);

        // N and P in the main window, with nothing chosen: from the middle of the span shown
        // (09:15, before both events) P finds none, N the first; then N the next, P back.
        view->hide();
        // With nothing chosen, stepping starts from the middle of the span shown. 09:15 lies
        // before both events, which gives P nothing to go back to and makes N take the first.
        form.zoomCharts(at(9, 0, 0), at(9, 30, 0));
        QTest::keyClick(&form, Qt::Key_P);
        QVERIFY(!GapBands::chosen(form.ChartMode));
        QTest::keyClick(&form, Qt::Key_N);
        QCOMPARE(GapBands::chosen(form.ChartMode)->first, eventDayCount(form.events()[0].start));
        QTest::keyClick(&form, Qt::Key_N);
        QCOMPARE(GapBands::chosen(form.ChartMode)->first, eventDayCount(form.events()[1].start));
        QTest::keyClick(&form, Qt::Key_N); // no event after the last: the choice stays
        QCOMPARE(GapBands::chosen(form.ChartMode)->first, eventDayCount(form.events()[1].start));
        QTest::keyClick(&form, Qt::Key_P);
        QCOMPARE(GapBands::chosen(form.ChartMode)->first, eventDayCount(form.events()[0].start));
        // The view, opened again, has that event's row selected.
        form.PopupEvents->trigger();
        // listedEvents() is in the order of the rows, so an event's index there is the row it
        // should be selected in.
        QCOMPARE(view->GridEvents->selectedItems().value(0)->row(),
                 int(view->listedEvents().indexOf(form.events()[0])));
        // And N in the view steps its rows.
        QTest::keyClick(view, Qt::Key_N);
        QCOMPARE(GapBands::chosen(form.ChartMode)->first, eventDayCount(view->listedEvents()[1].start));
    }

    // The loader is replaced by one that sleeps, which makes a load long enough to be seen
    // half-way. Checked are the busy state, a load that succeeds, one that fails and one that is
    // overtaken.
    void aSlowLoadRunsOffTheWindowsThreadAndIsAppliedInOneStep() {
        TFormMain form(QStringList{});
        showQuietly(form);
        const QString first = TestLogs::writeDayLog(FDir.path(), Day);
        form.LoadLogs({first});
        const QString notes = form.notesCaption();
        TLogShape longer;
        // Seven minutes instead of five, so the line counts (2100 against 1500) tell which of the
        // two logs is applied.
        longer.minutes = 7;
        const QString second = TestLogs::writeDayLog(FDir.path(), Day.addDays(1), longer);
        form.setLoader([](const QStringList &names, const QString &folder) {
            // Longer than the 600 milliseconds allowed for LoadLogs below, so a call that waited
            // for the whole load could not pass.
            QThread::msleep(700);
            return analyseLogs(names, folder);
        });

        QElapsedTimer held;
        held.start();
        form.LoadLogs({second});
        QVERIFY2(held.elapsed() < 600, "the window waited for the whole load");
        QVERIFY(form.isLoading());
        QCOMPARE(form.cursor().shape(), Qt::BusyCursor);
        QCOMPARE(form.LabelCoverage->text(), QStringLiteral("Reading day logs..."));
        QCOMPARE(form.notesCaption(), notes); // nothing half-applied
        QTRY_VERIFY_WITH_TIMEOUT(!form.isLoading(), 5000);
        QVERIFY(form.notesCaption().endsWith(QStringLiteral("%1 lines").arg(7 * 60 * 5)));
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);

        // A slow load that fails changes nothing, and the busy sign goes.
        const QString now = form.notesCaption();
        const int points = form.Series3->dataCount();
        // The file does not exist, so the loader fails, but not before its sleep. The window is
        // therefore busy first and learns of the failure later.
        form.LoadLogs({FDir.filePath("missing_rx_data.txt")});
        QVERIFY(form.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!form.isLoading(), 5000);
        QCOMPARE(form.notesCaption(), now);
        QCOMPARE(form.Series3->dataCount(), points);
        QVERIFY(form.LabelNoLog->isHidden());
        // The label said that logs were being read. After the failure it has to go back to the
        // coverage of the log still shown, the one of seven minutes.
        QVERIFY(form.LabelCoverage->text().startsWith(QStringLiteral("Logged 0:07 of 24:00")));

        // A load overtaken by a later one shows only the later one.
        form.LoadLogs({second});
        form.setLoader(
            [](const QStringList &names, const QString &folder) { return analyseLogs(names, folder); });
        // The first log's quick load starts while the second's slow one may still be running. Its
        // result is there at once, and the slow one must not replace it when it ends.
        form.LoadLogs({first});
        QCOMPARE(form.notesCaption(), notes);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isLoading(), 5000);
        QTest::qWait(50);
        QCOMPARE(form.notesCaption(), notes);
    }

    void aWindowClosedDuringALoadEndsOnceTheLoadHas() {
        // The window's end waits for the worker of a load under way (a worker left running
        // can keep the process from ending), and the late result reaches nothing.
        auto *form = new TFormMain(QStringList{});
        showQuietly(*form);
        // Shared, so that the flag lives on in the loader's copy whatever becomes of the window,
        // and atomic because the worker writes it while this thread reads it.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        form->setLoader([ended](const QStringList &names, const QString &folder) {
            QThread::msleep(500);
            TAnalysisResult result = analyseLogs(names, folder);
            *ended = true;
            return result;
        });
        form->LoadLogs({TestLogs::writeDayLog(FDir.path(), Day.addDays(3))});
        QVERIFY(form->isLoading());
        QVERIFY(!*ended);
        form->close();
        // The flag is set after the sleep and the analysis. Finding it true right after the delete
        // shows that closing and deleting together waited for the loader to finish.
        delete form;
        QVERIFY(*ended);
        // Its hand-over, had it been queued, would meet the deleted window now.
        QTest::qWait(50);
    }

    // On the strength chart the three fix labels must be at least one text line apart, even where
    // the values they name are closer together on the axis.
    void theFixLabelsStandApart() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.LoadLogs({TestLogs::writeDayLog(FDir.path(), Day)});
        form.redrawCharts();
        // The labels' places depend on the axis as drawn, so the chart is drawn once more before
        // their pixel positions are read.
        form.ChartStrength->replot();
        QList<QCPItemText *> labels;
        for (int i = 0; i < form.ChartStrength->itemCount(); ++i)
            if (auto *text = qobject_cast<QCPItemText *>(form.ChartStrength->item(i)))
                labels.append(text);
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels[0]->text(), QStringLiteral("  No fix"));
        QCOMPARE(labels[2]->text(), QStringLiteral("  3D"));
        const int lineHeight = QFontMetrics(form.ChartStrength->yAxis2->tickLabelFont()).height();
        // Pixel rows count downward and the labels come from the bottom up, so each label's y is
        // smaller than that of the one before it. Half a pixel is allowed for rounding.
        for (int i = 1; i < 3; ++i)
            QVERIFY(labels[i - 1]->position->pixelPosition().y() - labels[i]->position->pixelPosition().y() >=
                    lineHeight - 0.5);
        // "No fix" stays level with 0, in the series' colour.
        QCOMPARE(labels[0]->position->pixelPosition().y(), form.ChartStrength->yAxis2->coordToPixel(0));
        QCOMPARE(labels[0]->color(), QColor(0, 128, 0));
    }

    void theRightAxisLabelsStandApartAtTheSmallestSize_data() {
        QTest::addColumn<bool>("controlMode");
        QTest::addColumn<QStringList>("strengthLabels");
        QTest::addColumn<QStringList>("modeLabels");
        QTest::newRow("fine and coarse")
            << false << QStringList{"No fix", "2D", "3D"} << QStringList{"Inactive", "Coarse", "Fine"};
        // A log in control mode has two mode labels instead of three. Both rows have the same fix
        // labels.
        QTest::newRow("control") << true << QStringList{"No fix", "2D", "3D"}
                                 << QStringList{"Inactive", "Control"};
    }

    void theRightAxisLabelsStandApartAtTheSmallestSize() {
        QFETCH(bool, controlMode);
        QFETCH(QStringList, strengthLabels);
        QFETCH(QStringList, modeLabels);
        TFormMain form(QStringList{});
        showQuietly(form);
        TLogShape shape;
        shape.controlMode = controlMode;
        form.LoadLogs({TestLogs::writeDayLog(FDir.path(), Day, shape)});
        // The least height leaves the charts the least room for their labels, so this is the size
        // at which they would first run into each other.
        form.resize(form.minimumSize());
        QTest::qWait(20);
        QCOMPARE(form.size(), form.minimumSize());
        form.redrawCharts();
        // The middle chart has no worded labels, which its empty list stands for. It is then free
        // to draw its own tick labels.
        const QList<std::pair<QCustomPlot *, QStringList>> charts{
            {form.ChartStrength, strengthLabels}, {form.ChartPDOP, {}}, {form.ChartMode, modeLabels}};
        for (const auto &[chart, expected] : charts) {
            chart->replot();
            // Where the axis has labels of its own words, it does not draw them itself as well.
            QVERIFY2(expected.isEmpty() || !chart->yAxis2->tickLabels(), qPrintable(chart->objectName()));
            // The drawn labels in the chart's pixels, from the bottom up.
            QStringList texts;
            QList<QRectF> boxes;
            for (int i = 0; i < chart->itemCount(); ++i)
                if (auto *text = qobject_cast<QCPItemText *>(chart->item(i));
                    text && text->position->pixelPosition().x() > chart->axisRect()->rect().right()) {
                    texts.append(text->text().trimmed());
                    // The ink of the text, centred on its position as the label draws it.
                    const QFontMetricsF metrics(text->font());
                    const QPointF at = text->position->pixelPosition();
                    // The label is centred on its position, while the tight rectangle is measured
                    // from the baseline. Half the height up gives the top, and the ascent down
                    // from there the baseline: with height 16, ascent 12 and y 100 it lies at 104.
                    const QPointF baseline(at.x(), at.y() - metrics.height() / 2 + metrics.ascent());
                    boxes.append(metrics.tightBoundingRect(text->text()).translated(baseline));
                }
            QCOMPARE(texts, expected);
            for (int i = 0; i < boxes.size(); ++i) {
                QVERIFY2(QRectF(chart->rect()).contains(boxes[i]), qPrintable(texts[i]));
                for (int j = i + 1; j < boxes.size(); ++j)
                    QVERIFY2(!boxes[i].intersects(boxes[j]), qPrintable(texts[i] + u'/' + texts[j]));
            }
        }
    }

    // Asks for a window smaller than the minimum and checks that the size it gets leaves the
    // strip's labels and button clear of each other and the charts a usable height.
    void theMinimumSizeKeepsTheStripClearOfItself() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.LoadLogs({TestLogs::writeLines(FDir.filePath("min_rx_data.txt"), linesWithAGap())});
        form.resize(520, 330);
        QTest::qWait(20);
        QVERIFY(form.width() >= form.minimumWidth() && form.height() >= form.minimumHeight());
        QVERIFY(form.minimumHeight() >= 330);
        // 520 was asked for, so a greater width shows that the minimum took hold.
        QVERIFY(form.width() > 520);
        for (QWidget *label :
             {static_cast<QWidget *>(form.LabelSummary), static_cast<QWidget *>(form.LabelNotes),
              static_cast<QWidget *>(form.LabelCoverage)})
            QVERIFY2(!clash(form.ButtonClose, label), qPrintable(label->objectName()));
        QVERIFY(!clash(form.LabelSummary, form.LabelCoverage));
        QVERIFY(!clash(form.LabelSummary, form.LabelNotes));
        QVERIFY(form.ChartMode->geometry().bottom() < form.ButtonToday->y());
        QVERIFY(form.ChartStrength->height() >= 80);
    }

    // Three logs that differ in mode or length, so that each figure checked can be traced to one
    // day: the oldest is plain, the next in control mode, the last nine minutes long.
    void theDaysViewListsEachDayAloneSortableWithItsChart() {
        QTemporaryDir dir;
        TLogShape control;
        control.controlMode = true;
        TLogShape longer;
        longer.minutes = 9;
        TestLogs::writeDayLog(dir.path(), Day.addDays(-2));
        TestLogs::writeDayLog(dir.path(), Day.addDays(-1), control);
        TestLogs::writeDayLog(dir.path(), Day, longer);
        TFormMain form({dir.path()});
        TFormDays *view = openDays(form);
        QVERIFY(view && view->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 5000);
        QCOMPARE(view->GridDays->rowCount(), 3);
        // Titles a person reads, each naming its CSV column in its tooltip.
        QStringList headers, columns;
        for (int c = 0; c < view->GridDays->columnCount(); ++c) {
            headers.append(view->GridDays->horizontalHeaderItem(c)->text());
            columns.append(view->GridDays->horizontalHeaderItem(c)->toolTip());
        }
        QCOMPARE(headers, TFormDays::columnTitles());
        // The --days columns, then the seal as --verify says it (these logs have none).
        QCOMPARE(columns, dayColumns() << QStringLiteral("seal (Tessmoor --verify)"));
        QCOMPARE(headers.size(), columns.size());
        QCOMPARE(view->GridDays->item(0, columns.size() - 1)->text(), QStringLiteral("unsealed"));
        QCOMPARE(view->GridDays->item(0, 0)->text(), QStringLiteral("2024-03-08_rx_data.txt"));
        // One reading a second for five minutes makes 300, all in the control column and none in
        // the one before it.
        QCOMPARE(view->GridDays->item(1, 8)->data(Qt::DisplayRole).toInt(), 5 * 60); // control
        QCOMPARE(view->GridDays->item(1, 7)->data(Qt::DisplayRole).toInt(), 0);

        // Sorted by lines, descending: the long day first.
        view->GridDays->sortByColumn(2, Qt::DescendingOrder);
        QCOMPARE(view->GridDays->item(0, 0)->text(), QStringLiteral("2024-03-10_rx_data.txt"));
        // Nine minutes give 2700 lines, the other two days 1500 each.
        QCOMPARE(view->GridDays->item(0, 2)->data(Qt::DisplayRole).toInt(), 9 * 60 * 5);

        // 3D %, fine % and logged % for each day.
        for (int g = 0; g < 3; ++g)
            QCOMPARE(view->ChartDays->graph(g)->dataCount(), 3);
        QCOMPARE(view->ChartDays->graph(0)->data()->at(0)->value, 100.0);
        // The points lie in order of date, whatever the grid's sort, so index 2 is the nine-minute
        // day: 9 of 1440 minutes, or 0.625 %.
        QCOMPARE(view->ChartDays->graph(2)->data()->at(2)->value, 100.0 * 9 / 1440);
        // The legend hides no point: it names all three, and none is drawn under it.
        view->ChartDays->replot(QCustomPlot::rpImmediateRefresh);
        QCOMPARE(view->ChartDays->legend->itemCount(), 3);
        const QRect legend = view->ChartDays->legend->outerRect();
        QVERIFY(legend.isValid());
        // Outside the plot, where a point of any day could lie, and inside the chart.
        QVERIFY(!legend.intersects(view->ChartDays->axisRect()->rect()));
        QVERIFY(view->ChartDays->rect().contains(legend));
        for (int g = 0; g < 3; ++g) {
            const QCPGraph *graph = view->ChartDays->graph(g);
            for (auto point = graph->data()->constBegin(); point != graph->data()->constEnd(); ++point) {
                const QPointF at = graph->coordsToPixels(point->key, point->value);
                // Three pixels of margin allow for a point on the very edge of the plot, such as
                // one at 100 %. The legend is widened by the same amount in the next check.
                QVERIFY2(view->ChartDays->axisRect()->rect().adjusted(-3, -3, 3, 3).contains(at.toPoint()),
                         qPrintable(graph->name()));
                QVERIFY2(!legend.adjusted(-3, -3, 3, 3).contains(at.toPoint()), qPrintable(graph->name()));
            }
        }

        // Export CSV gives what --days gives for the same files.
        const QString csv = dir.filePath("days.csv");
        view->exportCsv(csv);
        // The grid is still sorted by lines, longest first, yet the export comes in order of date.
        QCOMPARE(TestFiles::readBytes(csv), daysCsv(analyseDays({dir.filePath("2024-03-08_rx_data.txt"),
                                                                 dir.filePath("2024-03-09_rx_data.txt"),
                                                                 dir.filePath("2024-03-10_rx_data.txt")})));

        // A double-click opens that day in the window, sorted as the grid is.
        QSignalSpy chosen(view, &TFormDays::OnDayChosen);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // The two shorter days have equal line counts, so which of them is in the second row is
        // left open. The checks below read the name from the grid instead of expecting a fixed
        // one.
        const QPoint second = view->GridDays->visualItemRect(view->GridDays->item(1, 0)).center();
        QTest::mousePress(view->GridDays->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseRelease(view->GridDays->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(view->GridDays->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), dir.filePath(view->GridDays->item(1, 0)->text()));
        QTRY_COMPARE_WITH_TIMEOUT(form.fileList(), QStringList{view->GridDays->item(1, 0)->text()}, 5000);
        // The first ten characters of the file name are its date, as in 2024-03-09.
        QCOMPARE(form.DateTimePicker->date(),
                 QDate::fromString(view->GridDays->item(1, 0)->text().left(10), Qt::ISODate));

        // A shorter range shows fewer days.
        view->DateFrom->setDate(Day);
        // Setting the date alone does not reload. The button starts a new load, which again has to
        // be waited for.
        view->ButtonShow->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 5000);
        QCOMPARE(view->GridDays->rowCount(), 1);
    }

    // A day without a log has no figures: no line of the days chart runs across it as if it
    // had been logged like its neighbours.
    void theDaysChartBreaksItsLinesAtADayWithoutALog() {
        QTemporaryDir dir;
        TestLogs::writeDayLog(dir.path(), Day.addDays(-3));
        TestLogs::writeDayLog(dir.path(), Day.addDays(-2));
        TestLogs::writeDayLog(dir.path(), Day);
        TFormMain form({dir.path()});
        TFormDays *view = openDays(form);
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 5000);
        QCOMPARE(view->GridDays->rowCount(), 3);
        // The day between the second and the third log, as a place on the chart's axis. A line
        // from a point before it to a point after it would cross the day without a log.
        const double missing = Charts::toChartTime(DayCount::fromDate(Day.addDays(-1)));
        for (int g = 0; g < 3; ++g) {
            const QCPGraph *graph = view->ChartDays->graph(g);
            int days = 0;
            bool broken = false;
            std::optional<double> before;
            for (auto point = graph->data()->constBegin(); point != graph->data()->constEnd(); ++point) {
                // A graph breaks its line at a point whose value is NaN, so the points before and
                // after it are not joined. Forgetting the last key here does the same for the
                // walk.
                if (std::isnan(point->value)) {
                    before.reset();
                    continue;
                }
                ++days;
                if (before && *before < missing && point->key > missing)
                    QFAIL(qPrintable(graph->name() + QStringLiteral(" runs across the day without a log")));
                // A point with no neighbour before it, though not the first one, starts a new
                // piece of the line. With logs on March 7, 8 and 10, the first two are joined, the
                // NaN clears the key, and the third sets this flag.
                if (!before && days > 1)
                    broken = true;
                before = point->key;
            }
            QCOMPARE(days, 3);
            QVERIFY2(broken, qPrintable(graph->name()));
        }
    }

    void savingAPictureSuggestsANameAndEndsInPng() {
        QTemporaryDir dir;
        TFormMain form({dir.path()});
        showQuietly(form);
        // Written after the window is built but before TimerRunTimer, which is when the window is
        // made to look at its folder.
        TestLogs::writeDayLog(dir.path(), Day);
        form.TimerRunTimer();
        form.DateTimePicker->setDate(Day);
        QCOMPARE(suggestedPngName(form), QDir(dir.path()).filePath(QStringLiteral("2024-03-10_rx_data.png")));
        QCOMPARE(withPngSuffix(QStringLiteral("/tmp/day")), QStringLiteral("/tmp/day.png"));
        // A suffix in capitals counts as one already there, so no second one is added.
        QCOMPARE(withPngSuffix(QStringLiteral("/tmp/day.PNG")), QStringLiteral("/tmp/day.PNG"));
    }

    void theFolderBeingReadIsShown() {
        QTemporaryDir dir;
        TestLogs::writeDayLog(dir.path(), Day);
        TFormMain form({dir.path()});
        showQuietly(form);
        form.TimerRunTimer();
        form.DateTimePicker->setDate(Day);
        QVERIFY(form.LabelFolder->isVisible());
        QCOMPARE(form.LabelFolder->toolTip(), QDir::toNativeSeparators(dir.path()));
        // Just the start of the text is checked, while the tooltip has to hold the whole path.
        QVERIFY(form.LabelFolder->text().startsWith(QStringLiteral("Folder: ")));
    }

    // Runs the built program itself, as these options are handled while it starts up, before there
    // is a window to test.
    void qtsOwnWindowOptionsAreAccepted() {
        QTemporaryDir dir;
        const QString logPath = TestLogs::writeDayLog(dir.path(), Day);
        QProcess tessmoor;
        // Qt's option comes first and with two dashes. The report must still find its own option
        // and the log behind it.
        tessmoor.start(QStringLiteral(TESSMOOR_EXE), {"--platform", "offscreen", "--report", logPath});
        QVERIFY(tessmoor.waitForFinished(20000));
        QCOMPARE(tessmoor.exitCode(), 0);
        QVERIFY(tessmoor.readAllStandardOutput().endsWith("lines\r\n"));

        // The window with Qt's options before the data folder: it runs until it is ended.
        tessmoor.start(QStringLiteral(TESSMOOR_EXE),
                       {"-platform", "offscreen", "-geometry", "640x480+0+0", dir.path()});
        QVERIFY(tessmoor.waitForStarted(5000));
        // Here false is the good answer: the program has not ended within 1.5 seconds, so it took
        // the options and stayed open. If it did end, its error output is shown as the reason.
        QVERIFY2(!tessmoor.waitForFinished(1500), tessmoor.readAllStandardError().constData());
        tessmoor.kill();
        // Waits until the killed process is gone, so that it no longer runs when the QProcess and
        // the temporary folder are destroyed.
        tessmoor.waitForFinished(5000);
    }
};

// Supplies main() with an application object, which the widgets need, and runs the private slots
// as tests. The class is declared in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestTessmoorViews)
#include "tst_TessmoorViews.moc"
