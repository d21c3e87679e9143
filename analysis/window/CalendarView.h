#pragma once
// The "Calendar..." view: the data folder's days, a year or more at a glance, coloured by a
// figure the user picks; hovering a day gives its row of the day table, a click opens it.
#include "CalendarDays.h"

#include <QDialog>

class QComboBox;
class QLabel;

namespace Tessmoor {

class TLatestLoad;

// The cells, drawn by CalendarPicture over the whole widget.
class TCalendarCells : public QWidget {
    Q_OBJECT
public:
    explicit TCalendarCells(QWidget *parent = nullptr);
    void setCalendar(TCalendar calendar, TCalendarFigure figure);
    const TCalendar &calendar() const { return FCalendar; }
    // The text a hover shows for the day under this point; empty between the cells.
    QString hoverText(const QPointF &point) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void OnDayChosen(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TCalendar FCalendar;
    TCalendarFigure FFigure = TCalendarFigure::Logged;
};

class TFormCalendar : public QDialog {
    Q_OBJECT
public:
    explicit TFormCalendar(QWidget *parent = nullptr);
    // Reads these files and folders (as `--days` does, off the window's thread when it takes
    // long) and shows their days.
    void showPaths(const QStringList &paths);
    bool isReading() const;

    QComboBox *ComboFigure;
    TCalendarCells *Cells;
    QLabel *LabelStatus;

Q_SIGNALS:
    void OnDayChosen(const QString &path);

private:
    TCalendarFigure figure() const;
    TLatestLoad *FLoads;
};

} // namespace Tessmoor
