#pragma once
// A program whose window lives in a module beside it (Tessmoor, Cardwyn): the program links
// Qt Core only, so its command-line and headless modes start without the window system's
// libraries, and a package without the window can carry the program.
#include <QFunctionPointer>
#include <QString>

namespace WindowModule {
// Loads `moduleName` from the program's own folder (the build tree, and Windows), else from
// `installedDir` relative to it (<libdir>/velkor-suite/<program> when installed), and resolves `entry`.
// Returns null after naming the program, both folders and the reason on standard error.
QFunctionPointer load(const char *argv0, const QString &program, const QString &moduleName,
                      const QString &installedDir, const char *entry);
} // namespace WindowModule
