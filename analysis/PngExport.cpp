#include "PngExport.h"

#include "SaveNames.h"

#include "DayCount.h"
#include "Errors.h"
#include "LogFiles.h"
#include "TessmoorForm.h"
#include "TextFile.h"
#include "Timer.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>

#include <cstdio>

namespace Tessmoor {

void saveWindowPng(TFormMain &form, const QString &path) {
    form.redrawCharts();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    form.grab().save(&buffer, "PNG");
    TextFile::saveBytes(path, bytes);
}

QString suggestedPngName(const TFormMain &form) {
    return suggestedSaveName(form.fileList(), form.dataFolder(), u".png");
}

QString withPngSuffix(const QString &path) {
    return withSuffix(path, u".png");
}

void renderLogsPng(const QStringList &files, const QString &path) {
    QStringList names;
    for (const QString &file : files)
        names.append(QFileInfo(file).absoluteFilePath());
    const TAnalysisResult result = analyseLogs(names, QDir::currentPath() + QLatin1Char('/'));

    TFormMain form(QStringList{});
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.TimerRun->setEnabled(false); // a picture of these files, not of yesterday
    form.applyAnalysis(result);
    form.showFolder(names, QString()); // as a load in the window names it
    // The first day as the charts show it.
    if (const double firstDay = shownDays(result).first; firstDay != 0) {
        const QSignalBlocker quiet(form.DateTimePicker); // shows the day, loads nothing
        form.DateTimePicker->setDate(DayCount::toDate(firstDay));
    }
    QCoreApplication::processEvents();
    saveWindowPng(form, path);
}

int runPngCommand(int argc, char *argv[], const QString &out, const QStringList &files) {
#ifndef Q_OS_WIN
    // No display needed (a box without a screen, a cron job). Windows always has its window
    // system, and there the offscreen platform would find no fonts (nor is it installed).
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    try {
        renderLogsPng(files, out);
        return 0;
    } catch (const EError &e) {
        std::fprintf(stderr, "Tessmoor: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}

} // namespace Tessmoor
