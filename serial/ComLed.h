#pragma once
// A round indicator lamp, green or red, on or off; repaints itself when switched.
// Its tooltip is the widget's own (setToolTip).
#include <QWidget>

enum class TLedKind { Green, Red };

class TComLed : public QWidget {
    Q_OBJECT
public:
    explicit TComLed(TLedKind kind = TLedKind::Green, QWidget *parent = nullptr);

    TLedKind Kind() const { return FKind; }
    void setKind(TLedKind kind);
    bool State() const { return FState; }
    // Schedules a repaint when the state changes; call repaint() to paint at once.
    void setState(bool on);

    QSize sizeHint() const override { return QSize(25, 25); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TLedKind FKind;
    bool FState = false;
};
