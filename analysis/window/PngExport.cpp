/*
 * Draws a period's charts or a calendar of logged days into an image and saves it as a PNG, from
 * the open window or from a command line. The render functions build their data from the logs,
 * paint and save, and let failures travel up as exceptions. The two run functions wrap them for
 * the command line and turn an EError into a line on stderr and exit status 1. Every picture ends
 * in savePng.
 */
#include "PngExport.h"

#include "SaveNames.h"

#include "CalendarPicture.h"
#include "Charts.h"
#include "ChartsPicture.h"
#include "Errors.h"
#include "TessmoorForm.h"
#include "TextFile.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace Tessmoor {

namespace {
// The picture is encoded in memory first, so that the path is touched by one call with all the
// bytes.
void savePng(const QImage &picture, const QString &path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    TextFile::saveBytes(path, bytes);
}
} // namespace

void saveWindowPng(TFormMain &form, const QString &path) {
    ChartsPicture::TOptions options;
    options.span = Charts::dayRange(form.ChartStrength);
    options.locale = form.locale();
    savePng(ChartsPicture::image(form.shownResult(), form.size(), options), path);
}

QString suggestedPngName(const TFormMain &form) {
    return suggestedSaveName(form.fileList(), form.dataFolder(), u".png");
}

QString withPngSuffix(const QString &path) {
    return withSuffix(path, u".png");
}

void renderLogsPng(const QStringList &files, const QString &path, const QSize &size) {
    QStringList names;
    for (const QString &file : files)
        names.append(QFileInfo(file).absoluteFilePath());
    const TAnalysisResult result = analyseLogs(names, QDir::currentPath() + QLatin1Char('/'));
    savePng(ChartsPicture::image(result, size), path);
}

void renderCalendarPng(const QStringList &paths, const QString &path, const std::optional<QSize> &size) {
    const TCalendar calendar = buildCalendar(paths);
    // One cell a day: a second log of a date would vanish without a word.
    for (const QString &note : calendar.setAsideNotes())
        std::fprintf(stderr, "Tessmoor: %s\n", note.toLocal8Bit().constData());
    // The calendar's own size depends on its days, so it can only be asked for once the calendar
    // is built.
    const QSize shown = size.value_or(CalendarPicture::preferredSize(calendar));
    QImage picture(shown, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels; whatever the calendar leaves unpainted would show
    // them.
    picture.fill(Qt::white);
    {
        // The block ends the painter before savePng reads the picture.
        QPainter painter(&picture);
        CalendarPicture::paint(painter, QRectF(QPointF(0, 0), QSizeF(shown)), calendar,
                               TCalendarFigure::Logged);
    }
    savePng(picture, path);
}

int runCalendarCommand(int argc, char *argv[], const QString &out, const QStringList &paths,
                       const std::optional<QSize> &size) {
#ifndef Q_OS_WIN
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Qt chooses its platform while this object is made, so the variable has to be set before it,
    // and drawing text needs the object in place first.
    QGuiApplication app(argc, argv);
    try {
        renderCalendarPng(paths, out, size);
        return 0;
    } catch (const EError &e) {
        std::fprintf(stderr, "Tessmoor: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}

int runPngCommand(int argc, char *argv[], const QString &out, const QStringList &files, const QSize &size) {
#ifndef Q_OS_WIN
    // No display needed (a box without a screen, a cron job). Windows always has its window
    // system, and there the offscreen platform would find no fonts (nor is it installed).
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    try {
        renderLogsPng(files, out, size);
        return 0;
    } catch (const EError &e) {
        std::fprintf(stderr, "Tessmoor: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}

} // namespace Tessmoor
