#pragma once
// Pictures of a period for daily reports: the charts with title, period, legends, summary,
// notes and coverage, drawn (ChartsPicture), never grabbed from the window.
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace Tessmoor {

class TFormMain;

// The window's first size.
inline constexpr QSize DefaultPngSize(772, 556);

// Saves the period the window shows, over the span it shows, at the window's size to a PNG
// file; throws EFileError when it cannot be written.
void saveWindowPng(TFormMain &form, const QString &path);

// The name "Save as PNG..." offers: the first shown log's name with ".png" for ".txt",
// beside it.
QString suggestedPngName(const TFormMain &form);
// The path with ".png" appended unless it already ends so (any case).
QString withPngSuffix(const QString &path);

// Draws the given day logs (names relative to the working folder or absolute) as one period
// at this size and saves the picture. Throws EFileError when a log cannot be read or the
// picture cannot be written.
void renderLogsPng(const QStringList &files, const QString &path, const QSize &size = DefaultPngSize);

// `Tessmoor --png OUT.png [--size WIDTHxHEIGHT] FILE...` (read by parseCommandLine): draws
// on the offscreen platform (no display needed) and returns the exit status: 0 written, 1
// a file could not be read or written.
int runPngCommand(int argc, char *argv[], const QString &out, const QStringList &files,
                  const QSize &size = DefaultPngSize);

// `Tessmoor --calendar OUT.png [--size WIDTHxHEIGHT] PATH...`: the days of the logs named
// (files or folders) as a calendar coloured by logged %, drawn without a display; the size
// is the calendar's own (22-pixel cells) unless given. Exit status as runPngCommand.
int runCalendarCommand(int argc, char *argv[], const QString &out, const QStringList &paths,
                       const std::optional<QSize> &size);
// The same, in process: throws EFileError when a log cannot be read or the picture written.
void renderCalendarPng(const QStringList &paths, const QString &path, const std::optional<QSize> &size = {});

} // namespace Tessmoor
