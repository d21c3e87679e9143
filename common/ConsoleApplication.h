#pragma once
// The application object of every run without a window (Cardwyn's and Corvaine's
// --headless): Qt Core only, the program's name and version, Qt's own messages as report
// lines, and one end for SIGTERM, Ctrl-C (on Windows also the console's, the session's and a
// service's stop) and a fault.
// What a handler throws is caught here, as the window's error box catches it there:
// - the system's own error (EError: a port, a file, a setting) is said on standard error,
//   the handler is abandoned and the run goes on, as the window goes on after its box;
// - anything else is a fault of the program, whose state is not to be trusted: it is said,
//   the run ends in order (the port closed, the day log written, the unsaved lines rescued)
//   and the exit status is FaultStatus.
#include <QCoreApplication>
#include <QString>

#include <functional>

class TConsoleApplication : public QCoreApplication {
public:
    // The exit status of a run that a fault ended (the usage errors have 2).
    static constexpr int FaultStatus = 4;

    // `program` names the application (the report lines say it).
    TConsoleApplication(int &argc, char **argv, const QString &program);

    // The run's end: closes what is open and writes what is unsaved, and returns the exit
    // status. Given once, before exec(); the termination signals run it from then on.
    void onEnd(std::function<int()> end);
    // Ends the run through the end given: the event loop ends with its status. Once: a
    // second call ends the loop with the first status.
    void end();

    bool notify(QObject *receiver, QEvent *event) override;

private:
    // From any thread: said there, ended on the application's own.
    void fault(const QString &what);
    void endByFault();

    std::function<int()> FEnd;
    bool FEnded = false;
    int FStatus = 0;
};
