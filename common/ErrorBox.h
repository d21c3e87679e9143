#pragma once
// The application's standard error box, and the one place that catches errors escaping
// an event handler.
#include <QApplication>
#include <QString>
#include <functional>

namespace ErrorBox {
// The message as shown: a full stop is appended when it ends in a letter or a digit.
QString text(const QString &message);

// Shows the modal box: the program's title as caption, an error icon, OK.
void show(const QString &message);

// Replaces what show() does (tests read the message; nothing may block on a modal box).
// An empty function restores the real box.
using Presenter = std::function<void(const QString &title, const QString &text)>;
void setPresenter(Presenter presenter);

// Runs f; an EError or any std::exception it throws ends f and reaches the error box.
// Returns false when f failed.
bool guard(const std::function<void()> &f);
} // namespace ErrorBox

// The application object: any exception that escapes an event handler ends that handler
// and is shown in the standard error box; the program carries on.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
