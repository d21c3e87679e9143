#pragma once
// Acting on a modal dialog as a user would: the dialog runs its own loop, so the test's
// action waits on a timer for it to show.
#include <QApplication>
#include <QTimer>

#include <functional>

// Runs `act` on the dialog of type TDialog once it is the active modal window.
template <class TDialog> void whenModalShows(std::function<void(TDialog *)> act) {
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}
