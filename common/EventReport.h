#pragma once
// One line on a report stream (standard error) for each event of a program that runs
// unattended. Under systemd, whose journal takes standard error (JOURNAL_STREAM names it),
// the journal adds the program's name and wants the priority: a line is then "<N>text",
// N being the syslog priority, so `journalctl -p warning` shows what matters. Elsewhere it
// reads "Program: text".
#include <QString>

#include <cstdio>

namespace EventReport {

enum class TPriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// True when `stream` is the journal's stream: JOURNAL_STREAM holds its "device:inode".
bool isJournal(std::FILE *stream);

// The line as it goes out (without its line end).
QString format(const QString &program, TPriority priority, const QString &text, bool journal);

// Writes the line and flushes it; a stream that cannot be written loses the line, nothing else.
// `text` goes out with its control characters made visible (see visible), so it is always one
// line and moves no terminal's cursor. On standard error the line is queued for a writer of
// its own (TReportQueue): a standard error nobody reads never stops the caller.
void say(std::FILE *stream, TPriority priority, const QString &text);

// Where every line goes instead of its stream, when set (the Windows event log of a service,
// which has no standard error); nullptr gives the streams back.
using TSink = void (*)(TPriority priority, const QString &text);
void setSink(TSink sink);
// Text from outside as it may be shown: CR, LF and TAB as \r, \n and \t, any other control
// character (ESC, DEL, C1) as \xHH.
QString visible(const QString &text);
// Bytes as received, the same way; bytes outside printable ASCII, and the backslash, as \xHH.
QString visible(QByteArrayView bytes);

// Qt's own messages (warnings of its classes) as report lines: one line each, visible, queued.
void routeQtMessages();

// Waits up to `timeoutMs` for the queued lines of standard error to go out.
void drain(int timeoutMs);

} // namespace EventReport
