/*
 * Draws an axis' text ticks as chart items that are rebuilt on every replot. attach() hooks two
 * stages: before the replot the axis' padding is widened to fit the texts, and after the layout
 * the items are placed, when pixel positions are settled. Each item carries its axis as a
 * property, so one axis' labels can be replaced without touching another's.
 */
#include "SpacedLabels.h"

#include "QCustomPlot.h"

#include <QFontMetrics>
#include <algorithm>

namespace Tessmoor::SpacedLabels {

namespace {

const char *const LabelProperty = "tessmoorSpacedLabel";

QList<std::pair<double, QString>> labelsInRange(const QCPAxis *axis) {
    QList<std::pair<double, QString>> labels;
    if (const auto ticker = axis->ticker().dynamicCast<QCPAxisTickerText>())
        for (auto it = ticker->ticks().cbegin(); it != ticker->ticks().cend(); ++it)
            if (axis->range().contains(it.key()) || it.key() == axis->range().lower ||
                it.key() == axis->range().upper)
                labels.append({it.key(), it.value()});
    return labels;
}

void removeItems(QCustomPlot *chart, const QCPAxis *axis) {
    // Backwards, because a removal shifts the later indices down.
    for (int i = chart->itemCount() - 1; i >= 0; --i)
        if (chart->item(i)->property(LabelProperty).value<const void *>() == axis)
            chart->removeItem(i);
}

// Room for the widest label, as the axis would have kept it.
void reserveRoom(QCPAxis *axis) {
    const QFontMetrics metrics(axis->tickLabelFont());
    int widest = 0;
    if (const auto ticker = axis->ticker().dynamicCast<QCPAxisTickerText>())
        for (const QString &text : ticker->ticks())
            widest = std::max(widest, metrics.horizontalAdvance(text));
    // With its own tick labels off the axis reserves no width for them, so the padding must.
    axis->setPadding(widest + axis->tickLabelPadding() + 2);
}

void place(QCPAxis *axis) {
    QCustomPlot *chart = axis->parentPlot();
    removeItems(chart, axis);
    const QFontMetrics metrics(axis->tickLabelFont());
    const int lineHeight = metrics.height();
    const QRect rect = axis->axisRect()->rect();
    double above = std::numeric_limits<double>::infinity(); // the centre of the label below
    for (const auto &[value, text] : labelsInRange(axis)) { // ascending values: upwards
        // Pixels grow downwards. With a line height of 14, labels due at 100, 92 and 60 land at
        // 100, 86 and 60; the infinite start leaves the first unmoved.
        const double y = std::min(axis->coordToPixel(value), above - lineHeight);
        above = y;
        auto *label = new QCPItemText(chart);
        label->setProperty(LabelProperty, QVariant::fromValue<const void *>(axis));
        label->setLayer(QStringLiteral("axes"));
        // The text stands right of the axis rect, where clipping would hide it.
        label->setClipToAxisRect(false);
        label->setSelectable(false);
        label->position->setType(QCPItemPosition::ptAbsolute);
        label->position->setCoords(rect.right() + 1 + axis->tickLabelPadding(), y);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setFont(axis->tickLabelFont());
        label->setColor(axis->tickLabelColor());
        label->setText(text);
    }
}

} // namespace

void attach(QCPAxis *axis) {
    QCustomPlot *chart = axis->parentPlot();
    axis->setTickLabels(false);
    // The axis is the connections' context, so they end with it.
    QObject::connect(chart, &QCustomPlot::beforeReplot, axis, [axis] { reserveRoom(axis); });
    QObject::connect(chart, &QCustomPlot::afterLayout, axis, [axis] { place(axis); });
}

} // namespace Tessmoor::SpacedLabels
