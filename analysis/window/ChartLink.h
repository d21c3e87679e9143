#pragma once
// Keeps time charts on one time span: a range set on one (by the user or the program) is
// set on the others, and their bottom axes share one width for their ticks, so they read
// alike. It also holds the span that the last load showed ("home"), to which Home and a
// double-click return, and fits the span to the data on request.
#include "QCustomPlot.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>

namespace Tessmoor {

class TTimeChart;

class TChartLink : public QObject {
    Q_OBJECT
public:
    // The user's zoom stops at this span, and at twice the home span (or two days) outwards.
    static constexpr double MinimumSpan = 300; // seconds

    TChartLink(const QList<TTimeChart *> &charts, QObject *parent);

    // Takes the first chart's present range as the home span (after a load). A reload of
    // the same span keeps the view that the user chose, if `keepView`.
    void takeHome(bool keepView);
    QCPRange home() const { return FHome; }
    void goHome();
    // From the first to the last point of all series about the home span; nothing when
    // there are none.
    void fitData();
    // Shows this range (chart seconds) on every chart, within the zoom's limits.
    void zoomTo(double lower, double upper);
    // Home: back to the home span; F: fit the data. True when the key was one of them.
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // After the charts' plot rectangles have been lined up: their common width spaces the
    // ticks of all of them.
    void arranged();

Q_SIGNALS:
    void rangeShown(const QCPRange &range);

private:
    void follow(const QCustomPlot *source, const QCPRange &range);
    void userChanged(TTimeChart *source);
    void reset();
    QCPRange withinLimits(QCPRange range) const;
    void show(const QCPRange &range);

    QList<TTimeChart *> FCharts;
    QCPRange FHome;
    std::optional<QCPRange> FChosen; // the view the user chose, while it is not home
    std::shared_ptr<int> FTickRoom = std::make_shared<int>(0);
    bool FFollowing = false;
};

} // namespace Tessmoor
