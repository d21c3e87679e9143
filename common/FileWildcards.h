#pragma once
// On Windows a program expands its own wildcards: cmd passes `*_rx_data.txt` as it was typed.
#include <QStringList>

namespace FileWildcards {

// Each argument whose file name (not its folder) holds `*` or `?` becomes the regular files of
// that folder it matches, ignoring case, in ascending name order ignoring case, each with the
// folder as it was written; an argument that matches nothing stays as it is, so that the
// reader reports it. Other arguments are kept as they are, in their places.
QStringList expand(const QStringList &arguments);

// expand() on Windows; elsewhere the shell has done it, and a `*` in a name is a `*`.
QStringList expandOnWindows(const QStringList &arguments);

} // namespace FileWildcards
