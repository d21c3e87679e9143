/*
 * Finds the running program's folder, loads a shared library from there or from a second folder,
 * and returns the address of one function in it. The folder comes from the operating system where
 * possible, else from argv0. A failed load or lookup yields null, so the caller must test the
 * result before calling it.
 */
#include "WindowModule.h"

#include <QFileInfo>
#include <QLibrary>

#include <cstdio>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace WindowModule {

namespace {
// The folder of the running program, found without an application object.
QString programFolder(const char *argv0) {
#ifdef Q_OS_WIN
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    // A length equal to the array size means the path was cut off; argv0 then decides.
    if (n > 0 && n < std::size(path))
        return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
#else
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // Resolving the link gives the real binary's folder, even when the program was started through
    // a symbolic link.
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
#endif
    return QFileInfo(QString::fromLocal8Bit(argv0 ? argv0 : "")).absolutePath();
}
} // namespace

QFunctionPointer load(const char *argv0, const QString &program, const QString &moduleName,
                      const QString &installedDir, const char *entry) {
    const QString folder = programFolder(argv0);
    const QString installed = folder + QLatin1Char('/') + installedDir;
    // Never unloaded: the window runs until the program ends.
    QLibrary module;
    bool loaded = false;
    // The program's own folder comes first, so a module there wins over an installed one.
    for (const QString &dir : {folder, installed}) {
        module.setFileName(dir + QLatin1Char('/') + moduleName);
        if (module.load()) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        std::fprintf(stderr, "%s: cannot load its window module %s from %s or %s: %s\n", qPrintable(program),
                     qPrintable(moduleName), qPrintable(folder), qPrintable(installed),
                     qPrintable(module.errorString()));
        return nullptr;
    }
    const QFunctionPointer resolved = module.resolve(entry);
    if (!resolved)
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(module.errorString()));
    return resolved;
}

} // namespace WindowModule
