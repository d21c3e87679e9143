/*
 * Lays one period out as a page: a caption line on top, the stacked charts in the middle, two text
 * blocks at the foot. paint() takes its texts from captions(), measures head and foot in one font
 * and gives the charts the height left over; image() only wraps it around a bitmap. The charts are
 * real widgets built for the one call, filled from the same result as the texts and gone when it
 * returns, so drawing needs the GUI thread.
 */
#include "ChartsPicture.h"

#include "ChartSet.h"
#include "Charts.h"
#include "DayCount.h"
#include "DesignedFont.h"
#include "LineNoise.h"
#include "TimeAxis.h"

#include "QCustomPlot.h"
#include <QPainter>
#include <QPicture>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Tessmoor::ChartsPicture {
namespace {
constexpr int Padding = 8;

QFont designedFont() {
    QFont font = DesignedFont::sans(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

QString lines(QString caption) {
    // Each CR becomes one LF, so paint() can count lines by LF alone.
    caption.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return caption;
}
} // namespace

TCaptions captions(const TAnalysisResult &result, const TOptions &options) {
    TCaptions c;
    c.title = QStringLiteral("Velkor TX90M - Signal Quality Analysis - from Ostwyn");
    double from = 0, to = 0;
    if (options.span) {
        std::tie(from, to) = *options.span;
    } else if (const TDaySpan days = shownDays(result); days.first != 0) {
        from = days.first;
        // Day counts stand for midnights, so the end is the midnight after the later day: 45000 to
        // 45001 gives 45000 to 45002, and a last day of 0 still gives one full day.
        to = std::max(days.first, days.last) + 1;
    }
    if (to > from)
        c.period = TimeAxis::periodText(Charts::toChartTime(from), Charts::toChartTime(to), options.locale);
    c.coverage = loadCoverageText(result.timeLines, options.utcNow != 0 ? options.utcNow : UtcNow());
    c.coverage.replace(QStringLiteral(" ("), QStringLiteral("\n("));
    if (const QString noise = lineNoise(result).brief; !noise.isEmpty())
        c.coverage += u'\n' + noise;
    c.summary = lines(result.summary.isEmpty() ? QStringLiteral("Summary") : result.summary) + u'\n' +
                lines(result.notes.isEmpty() ? QStringLiteral("Notes")
                                             : notesNamingTheLastDate(result, options.locale));
    return c;
}

void paint(QPainter &painter, const QRectF &area, const TAnalysisResult &result, const TOptions &options) {
    const TCaptions texts = captions(result, options);
    const QFont font = designedFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font);
    const double line = std::ceil(metrics.lineSpacing());

    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, Qt::white);

    // Title and period above the charts.
    const QRectF head(area.left() + Padding, area.top() + Padding / 2.0, area.width() - 2 * Padding,
                      line + 2);
    painter.setPen(Qt::black);
    painter.setFont(font);
    painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, texts.period);
    // The period comes first where the line is short.
    const double titleRoom = head.width() - metrics.horizontalAdvance(texts.period) - 2 * Padding;
    // The title gets what the period leaves, so the period is measured in the plain font and the
    // title in bold.
    painter.setFont(bold);
    painter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(bold).elidedText(texts.title, Qt::ElideRight, std::max(0.0, titleRoom)));
    painter.setFont(font);

    // Summary and notes at the left under the charts, the coverage at the right.
    const int footLines = std::max(int(texts.summary.count(u'\n')), int(texts.coverage.count(u'\n'))) + 1;
    const double footHeight = footLines * line + Padding;
    const QRectF foot(area.left() + Padding, area.bottom() - footHeight, area.width() - 2 * Padding,
                      footHeight - Padding / 2.0);
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignTop, texts.summary);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignTop, texts.coverage);

    // The charts between them, drawn by a set of their own at their own size.
    // On whole pixels of the area, so that a level line stays one crisp pixel.
    const double chartsTop = std::ceil(head.bottom() + Padding / 2.0);
    const int width = std::max(1, int(std::floor(area.width())));
    // With that foot in an area 600 high, the charts start at 24 and get (522 - 4 - 24) / 3,
    // rounded down to 164 each.
    const int height =
        std::max(1, int(std::floor((foot.top() - Padding / 2.0 - chartsTop) / double(ChartCount))));
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.setFont(font);
    host.resize(width, ChartCount * height);
    TChartSet charts(&host);
    // Sizes must be set before apply(), which lines up the plot rectangles as laid out at the
    // current size.
    charts.stack(0, 0, width, height);
    charts.apply(result);
    if (options.span) {
        for (QCustomPlot *chart : charts.charts())
            chart->xAxis->setRange(Charts::toChartTime(options.span->first),
                                   Charts::toChartTime(options.span->second));
        // The new range can change the tick labels and so the plot rectangles, which are lined up
        // again.
        charts.arrange(result.controlMode);
    }
    for (int i = 0; i < ChartCount; ++i) {
        // Recorded, then played through the caller's painter: vector output stays vector.
        QPicture picture;
        {
            // The inner block ends the recorder, completing the picture before it is played.
            QCPPainter recorder(&picture);
            charts.charts()[size_t(i)]->toPainter(&recorder, width, height);
        }
        painter.drawPicture(QPointF(std::round(area.left()), chartsTop + i * height), picture);
    }
    painter.restore();
}

QImage image(const TAnalysisResult &result, const QSize &size, const TOptions &options) {
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // One unit per pixel from the origin, so the 11 pixel font keeps that size in the image.
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), result, options);
    return picture;
}

} // namespace Tessmoor::ChartsPicture
