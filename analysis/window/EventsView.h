#pragma once
// The "Events..." view: the shown period's gaps, silences and losses of 3D fix or fine lock,
// one per row, sortable by any column and filtered by kind; choosing a row (click, arrow
// keys, N and P) shows it on the charts, opening the view moves nothing.
#include "TimeLineTrack.h"

#include <QDialog>
#include <QLocale>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace Tessmoor {

class TFormEvents : public QDialog {
    Q_OBJECT
public:
    explicit TFormEvents(QWidget *parent = nullptr);
    void setEvents(const QList<TEvent> &events);
    // Selects the row of this event, if it is listed, as a user's choice would (but quietly).
    void showChosen(const TEvent &event);
    // The events listed, in the order shown.
    QList<TEvent> listedEvents() const;
    // Writes the listed events as `Tessmoor --events` prints them; throws EFileError.
    void exportCsv(const QString &path) const;

    QTableWidget *GridEvents;
    QComboBox *ComboKind;
    QPushButton *ButtonExportCsv;
    QLabel *LabelCount;

    // The words a row shows for a kind ("Gap", "Silence", "No 3D fix", "Not fine lock").
    static QString kindTitle(TEvent::TKind kind);
    // A time as the window writes it: "2024-Mar-10 10:02:00" (UTC).
    static QString timeTitle(qint64 seconds, const QLocale &locale);

Q_SIGNALS:
    void OnEventChosen(const TEvent &event);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill();
    void GridEventsSelectionChanged();
    void ButtonExportCsvClick();
    QList<TEvent> FEvents;
    bool FQuiet = false;
};

} // namespace Tessmoor
