// A year at a glance: the calendar of a year of day logs with missing and noisy days, read
// as --days reads them, drawn by --calendar and shown by the "Calendar..." view.
#include "CalendarDays.h"
#include "CalendarPicture.h"
#include "CalendarView.h"
#include "DayCount.h"
#include "DaysView.h"
#include "ProgramRun.h"
#include "TessmoorForm.h"
#include "TestLogs.h"
#include "TextFiles.h"
#include "Timer.h"

#include <QComboBox>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

namespace {
// Also the base for indexes into calendar.days: a date's cell is First.daysTo(date), which holds
// while the calendar starts on 1 January and skips no date.
const QDate First(2025, 1, 1);
bool isMissing(const QDate &d) {
    return d.dayOfYear() % 10 == 3; // the 3rd, 13th, 23rd... day of the year
}
// Days 7, 37, 67 and so on end in 7 while missing days end in 3, so no date is both and each noisy
// day has a log to carry its noise.
bool isNoisy(const QDate &d) {
    return d.dayOfYear() % 30 == 7;
}
// Logged minutes grow through the year: 1 in January up to 12 in December.
int minutesOf(const QDate &d) {
    return d.month();
}
} // namespace

// The tests share FDir, the year of logs that initTestCase writes before any of them runs. They
// must leave its logs as they are, since several tests check the same dates; a test that needs
// other logs puts them in a temporary folder of its own.
class TestCalendar : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        QLocale::setDefault(QLocale::c());
        for (QDate d = First; d.year() == 2025; d = d.addDays(1)) {
            if (isMissing(d))
                continue;
            TestLogs::TLogShape shape;
            shape.minutes = minutesOf(d);
            QStringList lines = TestLogs::dayLines(d, shape);
            // Ten bad lines must be enough for the longest day too: 12 minutes of 5 lines a second
            // are 3600 lines, so 10 in 3610 is still above one in a thousand. The hour "1x" cannot
            // be read, so the logged minutes stay as they were.
            if (isNoisy(d))
                for (int i = 0; i < 10; ++i)
                    lines.insert(i * 5, QStringLiteral("UTC Time  : 1x:00:00 01/01/25"));
            TestLogs::writeLines(
                QDir(FDir.path()).filePath(d.toString(u"yyyy-MM-dd") + QStringLiteral("_rx_data.txt")),
                lines);
        }
    }

    void theYearHasADayForEveryDateWithTheMissingAndNoisyOnesMarked() {
        const TCalendar calendar = buildCalendar({FDir.path()});
        // Days 1 and 365 both have logs, so the range reaches both ends of the year, and the
        // missing dates between them still take a cell, one without a row.
        QCOMPARE(calendar.days.size(), 365);
        QCOMPARE(calendar.months(), 12);
        for (const TCalendarDay &day : calendar.days) {
            QCOMPARE(day.row.has_value(), !isMissing(day.date));
            if (!day.row)
                continue;
            QCOMPARE(isNoisyDay(*day.row), isNoisy(day.date));
            QCOMPARE(day.row->loggedMinutes, qint64(minutesOf(day.date)));
            // Every burst keeps the fixture's 3D fix line, so the share is 100 whatever the length
            // of the day. The figure is optional and is read only once the day is known to have a
            // row.
            QCOMPARE(*calendarFigure(*day.row, TCalendarFigure::ThreeD), 100.0);
        }
    }

    // Noisy is more than one line in a thousand not taken as written, each line counted once:
    // an unreadable time line is one of the bad time lines, not a second line beside it.
    void aNoisyDayCountsEachLineOnce_data() {
        QTest::addColumn<QString>("broken"); // inserted into a day of 2000 lines
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("noisy");
        // Two in 2000 is exactly one in a thousand, which is not yet noisy, and three is. If an
        // unreadable time line were counted twice, these two would make four and the day would
        // turn noisy.
        QTest::newRow("two unreadable times")
            << QStringLiteral("UTC Time  : 1x:00:00 01/01/25") << 2 << false;
        QTest::newRow("three unreadable times")
            << QStringLiteral("UTC Time  : 1x:00:00 01/01/25") << 3 << true;
        QTest::newRow("two invalid dates") << QStringLiteral("UTC Time  : 12:00:00 31/02/25") << 2 << false;
        QTest::newRow("two misshapen times") << QStringLiteral("UTC Time  :  1:00:00 01/01/25") << 2 << false;
        QTest::newRow("three unreadable PDOPs") << QStringLiteral("PDOP      : 3.") << 3 << true;
    }
    void aNoisyDayCountsEachLineOnce() {
        QFETCH(QString, broken);
        QFETCH(int, copies);
        QFETCH(bool, noisy);
        TestLogs::TLogShape shape;
        shape.minutes = 7; // 5 lines a second
        // Seven minutes give 7 * 60 * 5 = 2100 lines, enough to cut from. Room is left for the
        // broken copies, so that the file has exactly 2000 lines whatever their number.
        QStringList lines = TestLogs::dayLines(First, shape).mid(0, 2000 - copies);
        QCOMPARE(lines.size(), 2000 - copies);
        for (int i = 0; i < copies; ++i)
            lines.insert(100 + i * 7, broken);
        QTemporaryDir dir;
        const QString path = TestLogs::writeLines(
            dir.filePath(First.toString(u"yyyy-MM-dd") + QStringLiteral("_rx_data.txt")), lines);
        const QList<TDayRow> rows = analyseDays({path});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].lines, qint64(2000));
        QCOMPARE(isNoisyDay(rows[0]), noisy);
    }

    void figuresLieOnTheirScales_data() {
        QTest::addColumn<int>("figure");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("goodness");
        QTest::newRow("all logged") << int(TCalendarFigure::Logged) << 100.0 << 1.0;
        QTest::newRow("half 3D") << int(TCalendarFigure::ThreeD) << 50.0 << 0.5;
        QTest::newRow("no gap") << int(TCalendarFigure::LongestGap) << 0.0 << 1.0;
        // The gap scale runs downwards and is not linear: an hour already costs half, where a
        // straight line from 0 to 1440 minutes would still give about 0.96.
        QTest::newRow("an hour's gap") << int(TCalendarFigure::LongestGap) << 60.0 << 0.5;
        QTest::newRow("a day's gap") << int(TCalendarFigure::LongestGap) << 1440.0 << 0.0;
    }
    void figuresLieOnTheirScales() {
        QFETCH(int, figure);
        QFETCH(double, value);
        QFETCH(double, goodness);
        QCOMPARE(calendarGoodness(value, TCalendarFigure(figure)), goodness);
    }

    void theCommandDrawsTheYearWithoutADisplay() {
        const QString out = FDir.filePath("year.png");
        // The program runs as a separate process with no display platform, so drawing the picture
        // must not depend on a window.
        const auto env = TestPrograms::environment(TestPrograms::TDisplay::NoPlatform);
        QCOMPARE(
            TestPrograms::run(QStringLiteral(TESSMOOR_EXE), {"--calendar", out, FDir.path()}, env).status, 0);
        const QImage picture(out);
        const TCalendar calendar = buildCalendar({FDir.path()});
        // The cells below are worked out from the picture's own size, so they match the drawn ones
        // only if the command used the preferred size for this calendar.
        QCOMPARE(picture.size(), CalendarPicture::preferredSize(calendar));
        const QRectF area(QPointF(0, 0), QSizeF(picture.size()));
        for (qsizetype i = 0; i < calendar.days.size(); i += 1) {
            const TCalendarDay &day = calendar.days[i];
            const QRectF cell = CalendarPicture::cellRect(area, calendar, i);
            const QPoint inside = (cell.topLeft() + QPointF(3, 3)).toPoint();
            if (!day.row) {
                QCOMPARE(picture.pixelColor(inside), CalendarPicture::NoLogColour);
                continue;
            }
            const QColor expected = CalendarPicture::scaleColour(calendarGoodness(
                *calendarFigure(*day.row, TCalendarFigure::Logged), TCalendarFigure::Logged));
            // The command line names no figure, and the colours are expected to be those of the
            // logged share.
            QCOMPARE(picture.pixelColor(cell.center().toPoint()), expected);
            // One pixel in from the left edge, at mid height, is where a noisy day's frame shows.
            // The comparison works both ways: a clean day must not have the frame there.
            const QColor edge = picture.pixelColor(QPoint(int(cell.left()) + 1, int(cell.center().y())));
            QCOMPARE(edge == CalendarPicture::NoisyFrame, isNoisy(day.date));
        }
        // A missing folder: said, exit 1.
        QCOMPARE(TestPrograms::run(QStringLiteral(TESSMOOR_EXE),
                                   {"--calendar", out, FDir.filePath("none_rx_data.txt")}, env)
                     .status,
                 1);
    }

    // One cell a day: a second log of a date (another folder) is not drawn, and is said to be
    // set aside rather than vanishing, in the cell's hover and on --calendar's error output.
    void aSecondLogOfADateIsSaidToBeSetAside() {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        // Day 64 of the year is neither missing nor noisy, so FDir already holds a clean log of
        // this date and the noisy one becomes its double.
        const QDate date(2025, 3, 5);
        QStringList lines = TestLogs::dayLines(date, TestLogs::TLogShape());
        for (int i = 0; i < 10; ++i)
            lines.insert(i * 5, QStringLiteral("UTC Time  : 1x:00:00 01/01/25"));
        const QString noisy = QDir(other.path()).filePath(QStringLiteral("2025-03-05_rx_data.txt"));
        TestLogs::writeLines(noisy, lines);
        const QStringList paths{other.path(), FDir.path()};
        const TCalendar calendar = buildCalendar(paths);
        const TCalendarDay &day = calendar.days[First.daysTo(date)];
        // The later in reading order stands (as a day opens one file); the other is named.
        const QString clean = QFileInfo(FDir.filePath("2025-03-05_rx_data.txt")).absoluteFilePath();
        const QString noisyPath = QFileInfo(noisy).absoluteFilePath();
        QCOMPARE(day.setAside.size(), 1);
        // Either file may be the one shown, as long as the other is the one set aside; a file
        // named twice or not at all fails.
        QVERIFY((day.path == clean && day.setAside[0] == noisyPath) ||
                (day.path == noisyPath && day.setAside[0] == clean));
        // Only this date is doubled, so the rest of the year must add no note.
        QCOMPARE(calendar.setAsideNotes().size(), 1);

        TCalendarCells cells;
        // The widget is never shown, so it needs a size by hand: the hover point is computed from
        // the same rectangle that hoverText uses to find the cell.
        cells.resize(900, 600);
        cells.setCalendar(calendar, TCalendarFigure::Logged);
        const QString hover = cells.hoverText(
            CalendarPicture::cellRect(QRectF(cells.rect()), calendar, First.daysTo(date)).center());
        QVERIFY2(hover.contains(QStringLiteral("another log of this day, not shown: ") +
                                QDir::toNativeSeparators(day.setAside[0])),
                 qPrintable(hover));

        const auto env = TestPrograms::environment(TestPrograms::TDisplay::NoPlatform);
        const TestPrograms::TRun run =
            TestPrograms::run(QStringLiteral(TESSMOOR_EXE),
                              {"--calendar", other.filePath("both.png"), other.path(), FDir.path()}, env);
        // A log set aside is no failure: the exit status stays 0 and the message goes to the error
        // output.
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("2025-03-05: shown ") && run.err.contains("set aside: "),
                 run.err.constData());
    }

    void theDaysViewOfFilesNamesTheirDaysAsFromAndTo() {
        TFormDays view;
        // A date far from the files' days, so that the checks below pass only if showFiles sets
        // the range itself.
        view.DateFrom->setDate(QDate(2030, 1, 1));
        // The files are given out of date order, March, June, February: the range must come from
        // the earliest and latest day, not from the first and last file.
        view.showFiles({FDir.filePath("2025-03-05_rx_data.txt"), FDir.filePath("2025-06-01_rx_data.txt"),
                        FDir.filePath("2025-02-01_rx_data.txt")});
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 10000);
        QCOMPARE(view.GridDays->rowCount(), 3);
        QCOMPARE(view.DateFrom->date(), QDate(2025, 2, 1));
        QCOMPARE(view.DateTo->date(), QDate(2025, 6, 1));
    }

    void theViewHoversADaysRowAndAClickOpensIt() {
        TFormMain form({FDir.path()});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The start-up timer is stopped and its handler called by hand, so the load begins at a
        // known point and not a second time during the test.
        form.TimerRun->setEnabled(false);
        form.TimerRunTimer();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isLoading(), 10000);
        form.PopupCalendar->trigger();
        TFormCalendar *view = form.calendarView();
        QVERIFY(view && view->isVisible());
        // The view reads the logs in the background, so its calendar can be checked only once
        // reading has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!view->isReading(), 20000);
        const TCalendar &calendar = view->Cells->calendar();
        QCOMPARE(calendar.days.size(), 365);
        const QRectF area(view->Cells->rect());
        const qsizetype march5 = First.daysTo(QDate(2025, 3, 5));
        const QString hover =
            view->Cells->hoverText(CalendarPicture::cellRect(area, calendar, march5).center());
        QVERIFY2(hover.contains(QStringLiteral("date: 2025-03-05")) &&
                     hover.contains(QStringLiteral("logged_minutes: 3")),
                 qPrintable(hover));
        // 3 January is index 2, the first missing date; its cell still answers the hover, with the
        // date alone.
        const qsizetype missing = First.daysTo(QDate(2025, 1, 3));
        QCOMPARE(view->Cells->hoverText(CalendarPicture::cellRect(area, calendar, missing).center()),
                 QStringLiteral("2025-01-03: no log"));

        // Another figure recolours the cells.
        view->ComboFigure->setCurrentIndex(view->ComboFigure->findText(QStringLiteral("3D %")));
        const QImage cells = view->Cells->grab().toImage();
        QCOMPARE(cells.pixelColor(CalendarPicture::cellRect(area, calendar, march5).center().toPoint()),
                 CalendarPicture::scaleColour(1.0));

        // A click opens the day in the window.
        QSignalSpy chosen(view, &TFormCalendar::OnDayChosen);
        // The spy is already connected and the signal comes during the click, so its count is
        // checked at once. The main window loads the day afterwards, hence the waits on its date
        // and caption.
        QTest::mouseClick(view->Cells, Qt::LeftButton, {},
                          CalendarPicture::cellRect(area, calendar, march5).center().toPoint());
        QCOMPARE(chosen.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(form.DateTimePicker->date(), QDate(2025, 3, 5), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(form.notesCaption().startsWith(QStringLiteral("2025-Mar-05")), 10000);
    }
};

// The test class is declared in this source file, so the moc output has to be included after it
// for the class's meta-object to be built.
QTEST_MAIN(TestCalendar)
#include "tst_Calendar.moc"
