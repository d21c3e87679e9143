#pragma once
// Pictures of the analysis window for daily reports: the charts, summary and notes as the
// window shows them.
#include <QString>
#include <QStringList>

namespace Tessmoor {

class TFormMain;

// Saves the window as it stands to a PNG file; throws EFileError when it cannot be written.
void saveWindowPng(TFormMain &form, const QString &path);

// The name "Save as PNG..." offers: the first shown log's name with ".png" for ".txt",
// beside it.
QString suggestedPngName(const TFormMain &form);
// The path with ".png" appended unless it already ends so (any case).
QString withPngSuffix(const QString &path);

// Shows the given day logs (names relative to the working folder or absolute) in a window
// at its first size that never appears on screen, and saves that picture. Throws
// EFileError when a log cannot be read or the picture cannot be written.
void renderLogsPng(const QStringList &files, const QString &path);

// `Tessmoor --png OUT.png FILE...` (read by parseCommandLine): renders on the offscreen
// platform (no display needed) and returns the exit status: 0 written, 1 a file could not
// be read or written.
int runPngCommand(int argc, char *argv[], const QString &out, const QStringList &files);

} // namespace Tessmoor
