#pragma once
// A timer that behaves like the system's own: enabling one that already runs does not
// restart its interval; disabling stops it; a handler disables it to act as a one-shot.
#include <QObject>
#include <QTimer>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(int intervalMs, QObject *parent = nullptr);
    void setEnabled(bool enabled);
    bool enabled() const { return FTimer.isActive(); }
    int interval() const { return FTimer.interval(); }
    void setInterval(int ms);

Q_SIGNALS:
    void OnTimer();

private:
    QTimer FTimer;
};
