// Tessmoor: analysis of the receiver's day logs. The program itself needs only Qt Core:
// the command-line modes start at once; the window comes from a module beside it.
#include "ReportCommand.h"

#include <QFileInfo>
#include <QLibrary>
#include <QString>

#include <cstdio>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The folder of the running program, found without an application object.
QString programFolder(const char *argv0) {
#ifdef Q_OS_WIN
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    if (n > 0 && n < std::size(path))
        return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
#else
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
#endif
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

} // namespace

int main(int argc, char *argv[]) {
    // --report, --csv, --days, --events, --satellites, --help and --version run without a window or display.
    if (const std::optional<int> status = Tessmoor::runCommandLine(argc, argv))
        return *status;

    // Beside the program when built; beside it or in <libdir>/tessmoor when installed.
    const QString folder = programFolder(argc > 0 ? argv[0] : "");
    QLibrary window;
    bool loaded = false;
    for (const QString &path : {folder + QStringLiteral("/TessmoorWindow"),
                                folder + QStringLiteral("/" TESSMOOR_MODULE_DIR "/TessmoorWindow")}) {
        window.setFileName(path);
        if (window.load()) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        std::fprintf(stderr, "Tessmoor: cannot load its window module TessmoorWindow from %s or %s: %s\n",
                     qPrintable(folder), qPrintable(folder + QStringLiteral("/" TESSMOOR_MODULE_DIR)),
                     qPrintable(window.errorString()));
        return 1;
    }
    using TWindowMain = int (*)(int, char *[]);
    const auto windowMain = reinterpret_cast<TWindowMain>(window.resolve("tessmoorWindowMain"));
    if (!windowMain) {
        std::fprintf(stderr, "Tessmoor: %s\n", qPrintable(window.errorString()));
        return 1;
    }
    return windowMain(argc, argv);
}
