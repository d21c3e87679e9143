// The Service Control Manager's side of Cardwyn --service, and the install and removal.
#include "WindowsService.h"

#include "EventReport.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <string>
#include <thread>

#include <windows.h>

namespace Cardwyn::WindowsService {

namespace {
// Enough for the last write and the rescue; the manager waits this long before it gives up.
constexpr DWORD StopWaitHintMs = 20000;

// Null until serviceMain() has registered onControl(); report() needs it, so nothing may be
// reported before that.
SERVICE_STATUS_HANDLE statusHandle = nullptr;
// The service's own name: wine's dispatcher hands a control only to the service of that name.
std::wstring ownName;
HANDLE started = nullptr;  // the manager has the service: the logger may run
HANDLE finished = nullptr; // the logger's loop has ended: the service reports stopped
// Written by run() before it sets `finished` and read by serviceMain() after its wait on it, so
// the event orders the two threads and no lock is needed.
DWORD exitStatus = 0;

std::wstring wide(const QString &text) {
    return text.toStdWString();
}

// Tells the manager the service's state. A nonzero exit code travels as the service's own: 3 gives
// ERROR_SERVICE_SPECIFIC_ERROR with 3 beside it, while 0 gives NO_ERROR.
void report(DWORD state, DWORD exitCode = NO_ERROR) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // Stop and shutdown are accepted in the running state alone, so the manager sends no second
    // stop while one is pending.
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = exitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = exitCode;
    status.dwWaitHint = state == SERVICE_STOP_PENDING || state == SERVICE_START_PENDING ? StopWaitHintMs : 0;
    // Kept between calls because the manager takes a rising check point as progress: the start
    // reports 1, a later stop 2. Running and stopped are not pending states and carry 0.
    static DWORD checkPoint = 0;
    status.dwCheckPoint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : ++checkPoint;
    SetServiceStatus(statusHandle, &status);
}

// Runs on the dispatcher's thread, which must be free again soon, so a stop is only requested
// here. The final SERVICE_STOPPED comes from serviceMain(), once the logger's loop has ended.
DWORD WINAPI onControl(DWORD control, DWORD, LPVOID, LPVOID) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        report(SERVICE_STOP_PENDING);
        TerminationSignals::requestTermination(); // the last write, then the loop ends
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// Runs on a thread the dispatcher makes for it. It does no logging itself: it lets run() go on
// through `started`, then stays until `finished` so that the exit status is known when the stop is
// reported.
void WINAPI serviceMain(DWORD, LPWSTR *) {
    statusHandle = RegisterServiceCtrlHandlerExW(ownName.c_str(), onControl, nullptr);
    if (!statusHandle)
        return;
    report(SERVICE_START_PENDING);
    report(SERVICE_RUNNING);
    SetEvent(started);
    WaitForSingleObject(finished, INFINITE);
    report(SERVICE_STOPPED, exitStatus);
}

void sayError(const QString &text) {
    EventReport::say(stderr, EventReport::TPriority::Error, text);
}

HANDLE eventSource = nullptr;

// The sink that reportToEventLog() installs. The priority's number doubles as the event ID, by
// which Event Viewer finds the description in the registered message file, so renumbering the
// priorities changes which description is found.
void toEventLog(EventReport::TPriority priority, const QString &text) {
    if (!eventSource)
        return;
    const WORD type = priority == EventReport::TPriority::Error     ? EVENTLOG_ERROR_TYPE
                      : priority == EventReport::TPriority::Warning ? EVENTLOG_WARNING_TYPE
                                                                    : EVENTLOG_INFORMATION_TYPE;
    // Held in a variable because `strings` points into it until ReportEventW returns.
    const std::wstring line = wide(text);
    const wchar_t *strings[] = {line.c_str()};
    ReportEventW(eventSource, type, 0, DWORD(priority), nullptr, 1, 0, strings, nullptr);
}

// Where Event Viewer finds the descriptions of the source's events: the program's message
// table (CardwynEvents.mc). Kept while the program is installed, for the events already
// logged; the uninstaller removes it.
constexpr wchar_t EventSourceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Cardwyn";

// Creates the key or opens the one already there, so installing a second port's service writes the
// same values again. The key is under HKEY_LOCAL_MACHINE, which takes administrator rights to
// write.
bool registerEventSource(QString *why) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, EventSourceKey, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const std::wstring file = wide(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
        const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
        // The size is in bytes and counts the closing null: a path of 30 characters is (30 + 1) *
        // 2 = 62 bytes.
        status = RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                                reinterpret_cast<const BYTE *>(file.c_str()),
                                DWORD((file.size() + 1) * sizeof(wchar_t)));
        if (status == ERROR_SUCCESS)
            status = RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
                                    reinterpret_cast<const BYTE *>(&types), sizeof(types));
        RegCloseKey(key);
    }
    // Registry calls return their error instead of leaving it to GetLastError(), so `status`
    // carries the first failure down to here.
    if (status != ERROR_SUCCESS)
        *why = qt_error_string(int(status));
    return status == ERROR_SUCCESS;
}
} // namespace

// May be called again: an open source is reused. When the source cannot be opened, the sink is
// left as it was.
void reportToEventLog() {
    if (!eventSource)
        eventSource = RegisterEventSourceW(nullptr, L"Cardwyn");
    if (eventSource)
        EventReport::setSink(toEventLog);
}

// Two threads take part: the dispatcher's, which blocks inside the manager's call, and the
// caller's, which runs `headless`. They meet at `started` before the logger runs and at `finished`
// after it.
int run(const QString &name, const std::function<int()> &headless) {
    ownName = wide(name);
    // Both are manual-reset events that begin unset, so a signal given before the other thread
    // waits is not lost.
    started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The dispatcher holds its thread until the service has stopped; the logger's event loop
    // stays on the program's main thread, as in --headless.
    DWORD dispatchError = 0;
    std::thread dispatcher([&dispatchError] {
        const SERVICE_TABLE_ENTRYW table[] = {{ownName.data(), serviceMain}, {nullptr, nullptr}};
        if (!StartServiceCtrlDispatcherW(table))
            dispatchError = GetLastError();
        // Wakes run() when the dispatcher failed and serviceMain() never ran. After a normal
        // service run the event is already set and this changes nothing.
        SetEvent(started);
    });
    WaitForSingleObject(started, INFINITE);
    if (dispatchError) {
        dispatcher.join();
        sayError(
            dispatchError == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT
                ? QStringLiteral("--service: not started by the Service Control Manager; install the service "
                                 "with --install-service PORT, or run --headless.")
                : QStringLiteral("--service: %1").arg(qt_error_string(int(dispatchError))));
        return 2;
    }
    TerminationSignals::keepThroughLogoff();
    // The status must be stored before `finished` is set, since serviceMain() reports it as soon
    // as it wakes.
    exitStatus = DWORD(headless());
    SetEvent(finished);
    // The dispatcher returns once the service has reported stopped; leaving earlier could end the
    // process before that report, and a std::thread destroyed unjoined terminates the program.
    dispatcher.join();
    return int(exitStatus);
}

// Creates the service, describes it, registers the event source and starts it. Failing to get the
// manager or create the service ends the install; a failed description or event source does not.
int install(const QString &port, const QStringList &extra) {
    const QString name = serviceName(port);
    const QString command = commandLine(QCoreApplication::applicationFilePath(), port, extra);
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    if (!manager) {
        sayError(QStringLiteral("--install-service: the Service Control Manager refused (%1); run as "
                                "administrator.")
                     .arg(qt_error_string(int(GetLastError()))));
        return 1;
    }
    const QString display = QStringLiteral("Cardwyn logger on %1").arg(port);
    // Starts with the system, under the LocalSystem account since no account is named. A name
    // already taken makes this fail, so an existing service of the same port is not altered.
    SC_HANDLE service = CreateServiceW(manager, wide(name).c_str(), wide(display).c_str(), SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                       wide(command).c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!service) {
        sayError(QStringLiteral("--install-service: %1 cannot be made: %2")
                     .arg(name, qt_error_string(int(GetLastError()))));
        CloseServiceHandle(manager);
        return 1;
    }
    // Not const, because SERVICE_DESCRIPTIONW takes a pointer to writable text.
    std::wstring description =
        wide(QStringLiteral("Logs the Velkor TX90M receiver on %1 into day logs, also with no one logged on.")
                 .arg(port));
    SERVICE_DESCRIPTIONW about = {description.data()};
    ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &about);
    // The service's events are said without their descriptions otherwise: said, not fatal.
    if (QString why; !registerEventSource(&why))
        sayError(QStringLiteral("--install-service: the event log source Cardwyn cannot be registered (%1); "
                                "its events show without their descriptions")
                     .arg(why));
    const bool running = StartServiceW(service, 0, nullptr);
    // Read before the handles are closed, as those calls may overwrite the last error.
    const QString why = running ? QString() : qt_error_string(int(GetLastError()));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    std::printf("%s\n",
                qPrintable(running ? QStringLiteral("Service %1 installed and started: %2").arg(name, command)
                                   : QStringLiteral("Service %1 installed, not started: %2").arg(name, why)));
    // A service that was created but did not start also gives 1, and it stays installed.
    return running ? 0 : 1;
}

int remove(const QString &port) {
    const QString name = serviceName(port);
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) {
        sayError(QStringLiteral(
                     "--remove-service: the Service Control Manager refused (%1); run as administrator.")
                     .arg(qt_error_string(int(GetLastError()))));
        return 1;
    }
    // Asks for just the rights used below: DELETE to remove it, SERVICE_STOP to stop it and
    // SERVICE_QUERY_STATUS to watch it stop.
    SC_HANDLE service =
        OpenServiceW(manager, wide(name).c_str(), DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS);
    if (!service) {
        sayError(QStringLiteral("--remove-service: no service %1: %2")
                     .arg(name, qt_error_string(int(GetLastError()))));
        CloseServiceHandle(manager);
        return 1;
    }
    // Stopped first, so its last lines are written before it goes.
    SERVICE_STATUS status = {};
    // A service that is not running refuses the stop, and the wait is skipped. Otherwise up to 300
    // looks 100 ms apart give it about 30 s, more than the 20 s of StopWaitHintMs.
    if (ControlService(service, SERVICE_CONTROL_STOP, &status))
        for (int i = 0;
             i < 300 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
            Sleep(100);
    // This marks the service for deletion; the manager drops it once it has stopped and the open
    // handles to it are closed.
    const bool removed = DeleteService(service);
    const QString why = removed ? QString() : qt_error_string(int(GetLastError()));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!removed) {
        sayError(QStringLiteral("--remove-service: %1 stays: %2").arg(name, why));
        return 1;
    }
    std::printf("Service %s stopped and removed\n", qPrintable(name));
    return 0;
}

} // namespace Cardwyn::WindowsService
