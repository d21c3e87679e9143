// Compiled into every Windows program and suite that links the core (an interface source, so
// no linker drops it). Qt's PCRE2 JIT keeps its stack in a thread_local that every JIT match
// touches; once worker threads have done so (the seal check matches day-log names on them,
// and Qt matches QDir name filters the same way), the process hangs at its end in the unload
// of MinGW's libstdc++, its thread-exit list. Without the JIT no match touches it. Set before
// main, so before Qt first reads it; a value set by the user stays.
#include <QtGlobal>

namespace {
void interpretRegularExpressions() {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
}
Q_CONSTRUCTOR_FUNCTION(interpretRegularExpressions)
} // namespace
