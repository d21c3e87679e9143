/*
 * Shows day logs as a calendar in a dialog and lets the user pick a day. showPaths has the
 * calendar built through FLoads, then hands the result to the cells widget, which keeps it
 * together with the chosen figure. Painting, hovering and clicking all use that stored copy and
 * the widget's full rectangle, so the day under the mouse is the one drawn there. Choosing another
 * figure recolours the stored calendar without reading the logs again. A click on a day with a log
 * travels from the cells through the dialog's own signal to whoever opens it.
 */
#include "CalendarView.h"

#include "CalendarPicture.h"
#include "LatestLoad.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace Tessmoor {

TCalendarCells::TCalendarCells(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CalendarCells"));
    // Without tracking, Qt reports mouse moves only while a button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
}

void TCalendarCells::setCalendar(TCalendar calendar, TCalendarFigure figure) {
    FCalendar = std::move(calendar);
    FFigure = figure;
    // The size hint depends on the number of months, so the layout has to ask for it again;
    // update() alone would only repaint.
    updateGeometry();
    update();
}

QSize TCalendarCells::sizeHint() const {
    return CalendarPicture::preferredSize(FCalendar);
}

QString TCalendarCells::hoverText(const QPointF &point) const {
    const std::optional<qsizetype> day = CalendarPicture::dayAt(QRectF(rect()), FCalendar, point);
    if (!day)
        return QString();
    const TCalendarDay &d = FCalendar.days[*day];
    if (!d.row)
        return d.date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(": no log");
    // The day's row of the day table, a column to a line.
    const QStringList columns = dayColumns(), fields = dayFields(*d.row);
    QStringList lines;
    for (qsizetype i = 0; i < columns.size(); ++i)
        lines << columns[i] + QStringLiteral(": ") + fields.value(i);
    if (isNoisyDay(*d.row))
        lines << QStringLiteral("(noisy: more than one line in a thousand unread)");
    for (const QString &other : d.setAside)
        lines << QStringLiteral("(another log of this day, not shown: %1)")
                     .arg(QDir::toNativeSeparators(other));
    return lines.join(u'\n');
}

void TCalendarCells::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    CalendarPicture::paint(painter, QRectF(rect()), FCalendar, FFigure, locale());
}

void TCalendarCells::mouseMoveEvent(QMouseEvent *event) {
    const QString text = hoverText(event->position());
    // An empty text means no day is under the mouse; the tip is then hidden so that the last day's
    // text does not linger.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void TCalendarCells::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<qsizetype> day = CalendarPicture::dayAt(QRectF(rect()), FCalendar, event->position());
    // A day without a log has no file to open, so a click on it does nothing.
    if (day && FCalendar.days[*day].row)
        Q_EMIT OnDayChosen(FCalendar.days[*day].path);
}

TFormCalendar::TFormCalendar(QWidget *parent) : QDialog(parent), FLoads(new TLatestLoad(this)) {
    setObjectName(QStringLiteral("FormCalendar"));
    setWindowTitle(QStringLiteral("Calendar"));
    ComboFigure = new QComboBox(this);
    ComboFigure->setObjectName(QStringLiteral("ComboFigure"));
    // The enum's number travels as the item's data and figure() reads it back, so the order of the
    // list does not matter.
    for (TCalendarFigure f : {TCalendarFigure::Logged, TCalendarFigure::ThreeD, TCalendarFigure::Fine,
                              TCalendarFigure::LongestGap})
        ComboFigure->addItem(calendarFigureTitle(f), int(f));
    Cells = new TCalendarCells(this);
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Colour by"), this));
    top->addWidget(ComboFigure);
    top->addWidget(LabelStatus, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Cells, 1);
    // Connected after the list is filled, because adding the first item already changes the
    // current index. setCalendar takes its calendar by value, so passing the widget its own
    // calendar works on a copy.
    connect(ComboFigure, &QComboBox::currentIndexChanged, this,
            [this] { Cells->setCalendar(Cells->calendar(), figure()); });
    connect(Cells, &TCalendarCells::OnDayChosen, this, &TFormCalendar::OnDayChosen);
}

TCalendarFigure TFormCalendar::figure() const {
    return TCalendarFigure(ComboFigure->currentData().toInt());
}

bool TFormCalendar::isReading() const {
    return FLoads->isLoading();
}

void TFormCalendar::showPaths(const QStringList &paths) {
    LabelStatus->setText(QStringLiteral("Reading day logs..."));
    // The paths are captured by value, since the reading may go on after this call has returned.
    FLoads->start<TCalendar>(
        [paths] { return buildCalendar(paths); },
        [this](TLoaded<TCalendar> &loaded) {
            // Counted before the calendar is moved into the cells further down; after that,
            // loaded.value can no longer be relied on.
            qsizetype logs = 0, setAside = 0;
            for (const TCalendarDay &d : std::as_const(loaded.value.days)) {
                logs += d.row.has_value();
                setAside += d.setAside.size();
            }
            QString status =
                QStringLiteral("%1 day logs; hover a day for its row, click to open it.").arg(logs);
            if (setAside > 0)
                status +=
                    QStringLiteral(" %1 more of days already shown set aside (hover the day).").arg(setAside);
            // A failed load shows its error here, yet the cells still take whatever calendar came
            // with it, replacing the one shown before.
            LabelStatus->setText(loaded.ok ? status : loaded.error);
            Cells->setCalendar(std::move(loaded.value), figure());
            // More months need more height, so the dialog is fitted again to the new size hint.
            adjustSize();
        });
}

} // namespace Tessmoor
