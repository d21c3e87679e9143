// Tessmoor --proof as a user runs it, on generated days with a hole and events: the PDF
// passes qpdf's check, its headline figures read back (pdftotext) equal to what --days and
// --events print, every page renders (pdftoppm), and the charts are drawn, not pasted in.
#include "ProgramRun.h"
#include "SealRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
using TestPrograms::TRun;

// No display: the report needs none.
TRun run(const QString &program, const QStringList &arguments) {
    return TestPrograms::run(program, arguments,
                             TestPrograms::environment(TestPrograms::TDisplay::NoPlatform));
}

// Gives the data rows without the header. Quotes are not interpreted: a comma inside a quoted
// field would shift the fields after it, so callers may use an index only ahead of such a field,
// or just count the rows.
QList<QList<QByteArray>> csvRows(const QByteArray &csv) {
    QList<QList<QByteArray>> rows;
    const QList<QByteArray> lines = csv.split('\n');
    // Starts at 1 to pass over the header; the empty piece after the last line end is dropped
    // below.
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            rows << lines[i].split(',');
    return rows;
}

// Hours are not wrapped at a day, and minutes always have two digits: 65 gives "1:05" and 4260
// gives "71:00".
QString minutesText(qint64 minutes) {
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

// The logs and the PDF are made once in initTestCase, and the tests that follow only read them.
// When that preparation fails or skips, Qt Test runs none of the others.
class TestProof : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void theReportPassesQpdfAndHoldsTheFiguresOfDaysAndEvents();
    void everyPageRendersAndTheChartsAreDrawnNotPasted();
    void aBadCommandLineIsAUsageError_data();
    void aBadCommandLineIsAUsageError();

private:
    QTemporaryDir FTemp;
    QString FLogs, FPdf;
};

void TestProof::initTestCase() {
    for (const char *tool : {"qpdf", "pdftotext", "pdftoppm", "pdfinfo", "pdfimages"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP("qpdf and poppler-utils are not installed here (scripts/setup installs them)");
    QVERIFY(FTemp.isValid());
    FLogs = FTemp.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(FLogs));
    // Two whole days, then a third with an hour missing at 10:00.
    QCOMPARE(run(QStringLiteral(RXGEN_EXE),
                 {"--start", "2026-12-01T00:00:00", "--duration", "2d", "--days-dir", FLogs})
                 .status,
             0);
    // Ends at 10:00, and the evening part begins at 11:00 and runs 13 hours to midnight. Joined in
    // one file they leave a hole of exactly 60 minutes, which the longest gap is checked against
    // later.
    const QByteArray morning =
        run(QStringLiteral(RXGEN_EXE), {"--start", "2026-12-03T00:00:00", "--duration", "10h", "--out", "-"})
            .out;
    const QByteArray evening =
        run(QStringLiteral(RXGEN_EXE), {"--start", "2026-12-03T11:00:00", "--duration", "13h", "--out", "-"})
            .out;
    // A generator that gave nothing for one half would otherwise leave a day with quite another
    // gap, and the failure would show far from its cause.
    QVERIFY(!morning.isEmpty() && !evening.isEmpty());
    const QString third = QDir(FLogs).filePath(QStringLiteral("2026-12-03_rx_data.txt"));
    {
        // The inner scope closes the file, so its bytes are on disk before Tessmoor reads them.
        QFile f(third);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(morning + evening);
    }
    // The third day sealed, one record for its whole content.
    Seal::TRecord r;
    r.time = "2026-12-03T23:59:59.000Z";
    r.at = "stop";
    // Length and digest must both be taken over the two parts in the order written above;
    // otherwise the report would not call this day intact.
    r.bytes = morning.size() + evening.size();
    r.sha256 = QCryptographicHash::hash(morning + evening, QCryptographicHash::Sha256).toHex();
    // This record begins a chain: the two days before it have no seal to follow on from.
    r.prev = Seal::NoPrevious;
    r.after = Seal::NoPrevious;
    {
        QFile f(QDir(FLogs).filePath(QStringLiteral("2026-12-03_rx_data.seal")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Seal::formatRecord(r) + '\n');
    }
    FPdf = FTemp.filePath(QStringLiteral("proof.pdf"));
    const TRun proof = run(QStringLiteral(TESSMOOR_EXE),
                           {"--proof", FPdf, "--title", "December proof for the auditor", FLogs});
    QVERIFY2(proof.status == 0, proof.err.constData());
}

void TestProof::theReportPassesQpdfAndHoldsTheFiguresOfDaysAndEvents() {
    // qpdf ends with 0 only when it finds neither errors nor warnings, so a mere warning fails
    // this too.
    const TRun check = run(QStringLiteral("qpdf"), {"--check", FPdf});
    QVERIFY2(check.status == 0, check.out.constData());
    const TRun fonts = run(QStringLiteral("pdffonts"), {FPdf});
    // Every font embedded: the "emb" column says yes on each font line.
    const QList<QByteArray> fontLines = fonts.out.split('\n').mid(2);
    // Counted because the loop alone would also pass on a listing with no fonts in it. The two
    // heading lines of the listing have been dropped already.
    int embedded = 0;
    for (const QByteArray &line : fontLines)
        if (!line.trimmed().isEmpty()) {
            QVERIFY2(line.contains(" yes "), line.constData());
            ++embedded;
        }
    QVERIFY(embedded > 0);

    // The layout mode keeps a label and its value on one line, which the figure lookup below
    // depends on.
    const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {"-layout", FPdf, "-"}).out);
    QVERIFY(text.contains(QStringLiteral("December proof for the auditor")));
    QVERIFY(text.contains(QStringLiteral("Period: 2026-12-01 to 2026-12-03")));

    // The figures as --days and --events give them for the same logs.
    const QStringList logs{QDir(FLogs).filePath("2026-12-01_rx_data.txt"),
                           QDir(FLogs).filePath("2026-12-02_rx_data.txt"),
                           QDir(FLogs).filePath("2026-12-03_rx_data.txt")};
    const auto days = csvRows(run(QStringLiteral(TESSMOOR_EXE), QStringList{"--days"} + logs).out);
    const auto events = csvRows(run(QStringLiteral(TESSMOOR_EXE), QStringList{"--events"} + logs).out);
    // One row for each log given.
    QCOMPARE(days.size(), 3);
    QVERIFY(events.size() > 0);
    // Sums over the three days, except the gap, which is the largest of any day.
    qint64 logged = 0, fix3d = 0, fixAll = 0, fine = 0, modeAll = 0, gap = 0;
    double pdop = 0;
    for (const auto &d : days) {
        // file,date,lines,fix_none,fix_2d,fix_3d,control_inactive,control_coarse,control_fine,pdop_average,
        // seeking_percent,logged_minutes,longest_gap_minutes,...
        fixAll += d[3].toLongLong() + d[4].toLongLong() + d[5].toLongLong();
        fix3d += d[5].toLongLong();
        modeAll += d[6].toLongLong() + d[7].toLongLong() + d[8].toLongLong();
        fine += d[8].toLongLong();
        // Adds up the daily averages. Divided by 3 below, they give a mean in which each day
        // weighs the same, however many lines it has.
        pdop += d[9].toDouble();
        logged += d[11].toLongLong();
        gap = std::max(gap, d[12].toLongLong());
    }
    QCOMPARE(gap, 60); // the hole
    // Finds the first place where the label is followed by spaces and returns the rest of that
    // line. The label is escaped because some hold parentheses. A label that is absent gives an
    // empty string, so the comparison fails instead of passing unseen.
    const auto figure = [&text](const QString &label) {
        const QRegularExpression line(QRegularExpression::escape(label) + QStringLiteral(" +(.+)"));
        return line.match(text).captured(1).trimmed();
    };
    // Three days are 72 hours or 4320 minutes. With just the one hour missing, 4260 logged minutes
    // would read "71:00 of 72:00 (98.6 %)".
    QCOMPARE(
        figure(QStringLiteral("Coverage (logged, h:mm)")),
        QStringLiteral("%1 of 72:00 (%2 %)").arg(minutesText(logged)).arg(100.0 * logged / 4320, 0, 'f', 1));
    // Only the two counts are compared, not what follows them. The space at the end of the pattern
    // makes the second number match whole, so 12 cannot pass for 123.
    QVERIFY(figure(QStringLiteral("Fix lines with 3D"))
                .startsWith(QStringLiteral("%1 of %2 ").arg(fix3d).arg(fixAll)));
    QVERIFY(figure(QStringLiteral("Mode lines Fine/Control"))
                .startsWith(QStringLiteral("%1 of %2 ").arg(fine).arg(modeAll)));
    QCOMPARE(figure(QStringLiteral("Longest gap (minutes)")), QString::number(gap));
    // The cover's count must equal the number of rows that --events prints.
    QCOMPARE(figure(QStringLiteral("Events")), QString::number(events.size()));
    QCOMPARE(figure(QStringLiteral("Average PDOP")), QString::number(pdop / 3, 'f', 2));
    // Every day's seal, the sealed one's digest with it.
    QVERIFY(text.contains(QStringLiteral("2026-12-03_rx_data.txt: intact")));
    // No seal was written for this day, and the report has to say so rather than leave it out.
    QVERIFY(text.contains(QStringLiteral("2026-12-01_rx_data.txt: unsealed")));
    QVERIFY(text.contains(QStringLiteral("Tessmoor --verify")));
}

void TestProof::everyPageRendersAndTheChartsAreDrawnNotPasted() {
    const TRun info = run(QStringLiteral("pdfinfo"), {FPdf});
    // Output without a page count gives 0, which the check below rejects.
    const int pages = QRegularExpression(QStringLiteral("Pages: +(\\d+)"))
                          .match(QString::fromLatin1(info.out))
                          .captured(1)
                          .toInt();
    // Cover, charts, days and events, satellites, seals at the least.
    QVERIFY2(pages >= 5, info.out.constData());
    const QString prefix = FTemp.filePath(QStringLiteral("page"));
    // A low resolution is enough, since the pictures are only counted.
    QCOMPARE(run(QStringLiteral("pdftoppm"), {"-r", "20", "-png", FPdf, prefix}).status, 0);
    // pdftoppm writes one file for each page under the prefix, so an equal count means that no
    // page was left out.
    QCOMPARE(QDir(FTemp.path()).entryList({QStringLiteral("page*.png")}).size(), pages);
    const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {FPdf, "-"}).out);
    // The total stands in each page's text too, so it has to agree with what pdfinfo counted.
    for (int page = 1; page <= pages; ++page)
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)),
                 qPrintable(QString::number(page)));
    // No picture in the whole file: the charts and the heat strip are vector paths, and their
    // titles are text.
    const TRun images = run(QStringLiteral("pdfimages"), {"-list", FPdf});
    // The listing begins with two heading lines; with those gone, anything left would be an
    // embedded picture.
    QCOMPARE(images.out.split('\n').mid(2).join().trimmed(), QByteArray());
    // Limited to page 2, so the title has to be on the charts page and not just somewhere in the
    // report.
    const QString charts =
        QString::fromUtf8(run(QStringLiteral("pdftotext"), {"-f", "2", "-l", "2", FPdf, "-"}).out);
    QVERIFY2(charts.contains(QStringLiteral("Dilution of precision")), qPrintable(charts));
}

// Each row breaks one rule of the command line: a missing path, an option without its value, no
// output name, or two outputs at once.
void TestProof::aBadCommandLineIsAUsageError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no PATH") << QStringList{"--proof", "out.pdf"};
    QTest::newRow("--title without TEXT") << QStringList{"--proof", "out.pdf", "logs", "--title"};
    QTest::newRow("no OUT.pdf") << QStringList{"--proof"};
    QTest::newRow("--proof with --png") << QStringList{"--proof", "out.pdf", "--png", "out.png", "logs"};
}

void TestProof::aBadCommandLineIsAUsageError() {
    QFETCH(QStringList, arguments);
    const TRun r = run(QStringLiteral(TESSMOOR_EXE), arguments);
    QCOMPARE(r.status, 2);
    // The message has to name an option, not just report a failure.
    QVERIFY(r.err.contains("--"));
}

QTEST_GUILESS_MAIN(TestProof)
#include "tst_Proof.moc"
