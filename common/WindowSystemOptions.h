#pragma once
// The window system's own command-line options ("-platform offscreen", "-geometry +0+0"),
// which the application object takes. A program that reads its command line before that
// object exists (so that --help and a wrong option answer without a display) declares
// them with this, so they pass.
class QCommandLineParser;

#include <QStringList>

namespace WindowSystemOptions {
void addTo(QCommandLineParser &parser);
// The arguments without the window system's options and their values ("-platform
// offscreen", "--geometry=+0+0", "-reverse"), for a program that reads its arguments by
// position. Arguments in `ours` are the program's own, though the window system has a
// like-named one (Tessmoor --proof's "--title TEXT", not a window's title).
QStringList without(const QStringList &arguments, const QStringList &ours = {});
} // namespace WindowSystemOptions
