#pragma once
// A windowed program on Windows has no console of its own: what it prints (--help, a usage
// error, the headless logger's events) would go nowhere when it is started from one.

namespace ParentConsole {

// On Windows: the program joins the console it was started from, if there is one (a cmd
// prompt, or the .com front beside it); when standard output goes neither to a file nor to
// a pipe, standard output and error then write to that console.
// Elsewhere, and for a program started from the desktop, nothing changes.
void attach();

} // namespace ParentConsole
