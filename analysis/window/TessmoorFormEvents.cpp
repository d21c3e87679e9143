// The analysis window's control strip: start-up, day selection and keys, auto refresh,
// dropped files, the context menu and Close.
#include "TessmoorForm.h"

#include "CopyRow.h"
#include "DayCount.h"
#include "DayStep.h"
#include "LogFiles.h"
#include "PngExport.h"
#include "ProofReport.h"
#include "SaveNames.h"
#include "Timer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

namespace Tessmoor {

void TFormMain::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Start-up runs once, shortly after the window first appears (not on a restore).
    if (!FStarted && !event->spontaneous()) {
        FStarted = true;
        TimerRun->setEnabled(true);
    }
}

void TFormMain::setPickerDate(const QDate &date) {
    // A date set by the program starts no load of its own.
    const QSignalBlocker blocker(DateTimePicker);
    DateTimePicker->setDate(date);
}

void TFormMain::loadPickerDay(bool reread) {
    TLoadRequest request{
        {DayCount::dayLogName(DayCount::fromDate(DateTimePicker->date()))}, FDataFolder, true, {}};
    if (reread && FDropped)
        request.keptFiles = FFileList;
    FFileList = request.names;
    FDropped = false;
    startLoad(request);
}

void TFormMain::DateTimePickerChange() {
    loadPickerDay();
}

// Day logs are named by UTC date, so "today" is the UTC date, not the local one.
void TFormMain::ButtonTodayClick() {
    setPickerDate(DayCount::toDate(UtcNow()));
    loadPickerDay();
}

void TFormMain::ButtonYesterdayClick() {
    setPickerDate(DayCount::toDate(UtcNow() - 1));
    loadPickerDay();
}

void TFormMain::BitBtnDayChangeClick() {
    stepDay(sender() == BitBtnNext);
}

// Forward only up to the current UTC day; back only onto a day whose log exists. The day
// is read again in every case.
void TFormMain::stepDay(bool forward) {
    const QDate shown = DateTimePicker->date();
    setPickerDate(forward ? DayStep::next(shown, UtcNow()) : DayStep::previous(shown, FDataFolder));
    loadPickerDay(DateTimePicker->date() == shown);
}

bool TFormMain::isFirstKeyReceiver(QObject *watched, QEvent *event) {
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    // An event the focused control leaves unaccepted goes on to its parent: not again.
    const bool passedUp = event == FKeyEvent && FKeyReceiver && FKeyReceiver->parentWidget() == widget;
    FKeyEvent = event;
    FKeyReceiver = widget;
    return !passedUp;
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyRelease) {
        FKeyEvent = nullptr;
    } else if (event->type() == QEvent::KeyPress && isFirstKeyReceiver(watched, event)) {
        auto *key = static_cast<QKeyEvent *>(event);
        FormKeyDown(key);
        FormKeyPress(key);
    }
    return false; // the key goes on to the focused control
}

void TFormMain::FormKeyDown(QKeyEvent *event) {
    if (event->key() == Qt::Key_F5)
        loadPickerDay(true);
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && (event->key() == Qt::Key_N || event->key() == Qt::Key_P) &&
        !qobject_cast<QDateEdit *>(FKeyReceiver.data()))
        stepEvent(event->key() == Qt::Key_N);
    chartKeyDown(event);
}

void TFormMain::FormKeyPress(QKeyEvent *event) {
    const QString typed = event->text();
    if (typed == QLatin1String(",") || typed == QLatin1String("<"))
        stepDay(false);
    else if (typed == QLatin1String(".") || typed == QLatin1String(">"))
        stepDay(true);
}

void TFormMain::CheckBoxAutoRefreshClick() {
    TimerAutoRefresh->setEnabled(false);
    if (CheckBoxAutoRefresh->isChecked()) {
        FLastMinute = static_cast<quint16>(Clock::localNow().time().minute());
        TimerAutoRefresh->setEnabled(true);
    }
}

// Once the minute has turned, wait for the logger to have written its file, then re-read.
void TFormMain::TimerAutoRefreshTimer() {
    const auto minute = static_cast<quint16>(Clock::localNow().time().minute());
    if (minute == FLastMinute)
        return;
    FLastMinute = minute;
    // The logger writes at the minute mark: read a moment later, without holding the window.
    TimerRefreshDelay->setEnabled(true);
}

void TFormMain::TimerRefreshDelayTimer() {
    TimerRefreshDelay->setEnabled(false);
    loadPickerDay(true);
}

namespace {
QStringList droppedFiles(const QMimeData *data) {
    QStringList files;
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                files.append(QFileInfo(url.toLocalFile()).absoluteFilePath());
    return files;
}

void acceptFiles(QDropEvent *event) {
    if (droppedFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(event->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
    event->accept();
}
} // namespace

void TFormMain::dragEnterEvent(QDragEnterEvent *event) {
    acceptFiles(event);
}

void TFormMain::dragMoveEvent(QDragMoveEvent *event) {
    acceptFiles(event);
}

void TFormMain::dropEvent(QDropEvent *event) {
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    acceptFiles(event);
    openFiles(files);
}

void TFormMain::contextMenuEvent(QContextMenuEvent *event) {
    PopupMenu->popup(event->globalPos());
}

void TFormMain::PopupCopyClick() {
    // Before any load the row is the labels' words alone; after one it carries the coverage.
    QGuiApplication::clipboard()->setText(
        FShown.files.isEmpty()
            ? copyRow(summaryCaption(), notesCaption())
            : copyRow(summaryCaption(), notesCaption(), loadCoverage(FShown.timeLines, UtcNow())));
}

void TFormMain::PopupSavePngClick() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save as PNG"), suggestedPngName(*this), QStringLiteral("PNG images (*.png)"));
    if (!path.isEmpty())
        saveWindowPng(*this, withPngSuffix(path));
}

QStringList TFormMain::shownPaths() const {
    QStringList paths;
    for (const QString &name : fileList())
        paths << QFileInfo(LogFiles::resolve(name, dataFolder())).absoluteFilePath();
    return paths;
}

void TFormMain::PopupSaveProofClick() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save proof report"),
                                                      suggestedSaveName(fileList(), dataFolder(), u".pdf"),
                                                      QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    setCursor(Qt::BusyCursor);
    try {
        writeProofReport(shownPaths(), withSuffix(path, u".pdf"), QString(), UtcNow());
    } catch (...) {
        unsetCursor();
        throw;
    }
    unsetCursor();
}

void TFormMain::ButtonCloseClick() {
    close();
}

} // namespace Tessmoor
