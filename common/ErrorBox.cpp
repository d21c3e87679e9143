/*
 * Turns exceptions into error boxes: notify runs each event delivery through guard, guard passes a
 * caught message to show, and show hands it to the installed presenter or else opens a modal box.
 */
#include "ErrorBox.h"

#include "Errors.h"

#include <QMessageBox>

namespace ErrorBox {
namespace {
// The function-local static is built on first use, so a presenter can be set at any point during
// start-up.
Presenter &presenter() {
    static Presenter p;
    return p;
}
} // namespace

QString text(const QString &message) {
    if (!message.isEmpty() && message.back().isLetterOrNumber())
        return message + QLatin1Char('.');
    return message;
}

void show(const QString &message) {
    const QString title = QApplication::applicationDisplayName().isEmpty()
                              ? QApplication::applicationName()
                              : QApplication::applicationDisplayName();
    if (presenter()) {
        presenter()(title, text(message));
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), title, text(message), QMessageBox::Ok);
}

void setPresenter(Presenter p) {
    presenter() = std::move(p);
}

bool guard(const std::function<void()> &f) {
    try {
        f();
        return true;
    } catch (const EError &e) {
        show(e.message());
    } catch (const std::exception &e) {
        show(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
} // namespace ErrorBox

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

// If the handler throws, handled keeps its initial false.
bool TApplication::notify(QObject *receiver, QEvent *event) {
    bool handled = false;
    ErrorBox::guard([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
