// The analysis window's ways to point it at data and take data out: the command line's
// folder or files, "Open..." (day logs or a folder), "Export CSV..." of the shown period,
// and the list of keyboard shortcuts.
#include "TessmoorForm.h"

#include "DataFolder.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "LogFiles.h"
#include "MinuteTable.h"
#include "ReportCommand.h"
#include "SaveNames.h"
#include "TextFile.h"
#include "Timer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace Tessmoor {

// Runs once: showEvent enables the timer and the first line here switches it off. FDataFolder is
// set before the branches because the loads resolve names against it. A choice with an error shows
// its message and loads nothing, files open as one period, and otherwise yesterday's log is
// loaded.
void TFormMain::TimerRunTimer() {
    TimerRun->setEnabled(false);
    const TStartChoice choice = startChoice(FArguments, QCoreApplication::applicationDirPath());
    FDataFolder = choice.dataFolder;
    if (!choice.error.isEmpty()) {
        // Said where a person looks, and where a script looks, instead of silently opening
        // on another folder.
        std::fprintf(stderr, "Tessmoor: %s\n", qPrintable(choice.error));
        LabelNoLog->setText(
            choice.error +
            QStringLiteral("\nChoose a day, drop day logs here, or use Open... in the context menu."));
        LabelNoLog->show();
        placeStripLabels();
        return;
    }
    if (!choice.files.isEmpty()) {
        openFiles(choice.files);
        return;
    }
    ButtonYesterdayClick();
}

// FFileList and FDropped change together: the flag says that the list is not the picker's day. F5
// then passes the list on as keptFiles, and finishLoad puts it back if that load fails. An empty
// list returns before either changes.
void TFormMain::openFiles(const QStringList &paths) {
    if (paths.isEmpty())
        return;
    FFileList = paths;
    FDropped = true;
    LoadLogs(FFileList);
}

// The picker keeps its date, and that day is looked for in the new folder. The assignment must
// come first, since loadPickerDay copies FDataFolder into its request. That call also clears
// FDropped, so files opened before give way to the day.
void TFormMain::openFolder(const QString &folder) {
    FDataFolder = withTrailingDelimiter(folder);
    loadPickerDay();
}

void TFormMain::PopupOpenClick() {
    // One dialog for both: files chosen open as one period; "Open this folder" takes the
    // folder shown as the data folder.
    QFileDialog dialog(
        this, QStringLiteral("Open day logs or a folder"),
        QFileInfo(FDataFolder.isEmpty() ? QDir::currentPath() : FDataFolder).absoluteFilePath(),
        QStringLiteral("Day logs (*_rx_data.txt);;All files (*)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Qt's own widget dialog is needed: a native one has no button box for findChild to return, so
    // the folder button could not be added.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    bool folderChosen = false;
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
        QPushButton *folderButton =
            buttons->addButton(QStringLiteral("Open this folder"), QDialogButtonBox::ActionRole);
        connect(folderButton, &QPushButton::clicked, &dialog, [&] {
            folderChosen = true;
            // done() is protected in QFileDialog but public in QDialog, hence the cast; being
            // virtual, it still runs QFileDialog's version. It bypasses accept(), which wants a
            // file selected, so a folder can be taken with nothing marked.
            static_cast<QDialog &>(dialog).done(QDialog::Accepted);
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (folderChosen)
        openFolder(dialog.directory().absolutePath());
    else
        openFiles(dialog.selectedFiles());
}

QString TFormMain::suggestedCsvName() const {
    return suggestedSaveName(FFileList, FDataFolder, u".csv");
}

// Writes the result last applied, held in FShown, without reading the logs again. The path is used
// as given; the menu handler adds the suffix.
void TFormMain::exportCsv(const QString &path) const {
    TextFile::saveBytes(path, seriesCsv(FShown));
}

QString TFormMain::suggestedMinutesName() const {
    return suggestedSaveName(FFileList, FDataFolder, u"_minutes.csv");
}

void TFormMain::exportMinutes(const QString &path) const {
    TextFile::saveBytes(path, minutesCsv(FShown));
}

void TFormMain::PopupExportMinutesClick() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export minutes CSV"), suggestedMinutesName(),
                                     QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty())
        exportMinutes(withSuffix(path, u".csv"));
}

void TFormMain::PopupExportCsvClick() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"), suggestedCsvName(),
                                                      QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty())
        exportCsv(withSuffix(path, u".csv"));
}

// Text for the list only: the keys are handled elsewhere, such as in FormKeyDown and FormKeyPress,
// so a key changed there has to be changed here too.
QList<TFormMain::TShortcut> TFormMain::shortcuts() {
    return {
        {QStringLiteral("Today, Yesterday, the date picker"), QStringLiteral("choose the day")},
        {QStringLiteral(", or <"), QStringLiteral("the day before (when its log exists)")},
        {QStringLiteral(". or >"), QStringLiteral("the day after (up to today)")},
        {QStringLiteral("F5"), QStringLiteral("read the shown day again")},
        {QStringLiteral("Mouse wheel"), QStringLiteral("zoom the time axis about the cursor")},
        {QStringLiteral("Drag"), QStringLiteral("move the time axis")},
        {QStringLiteral("Home, double-click"), QStringLiteral("the loaded days again")},
        {QStringLiteral("F, double-click at home"), QStringLiteral("fit the time axis to the data")},
        {QStringLiteral("N, P"),
         QStringLiteral("the next or previous event (gap, silence, loss of fix or lock)")},
        {QStringLiteral("Ctrl+O, Ctrl+C"), QStringLiteral("Open... and Copy")},
        {QStringLiteral("Right-click"),
         QStringLiteral("this menu: Open..., Copy, Export CSV..., Export minutes CSV...,\n"
                        "Save as PNG..., Events..., Days..., Calendar..., Satellites...")},
        {QStringLiteral("Drop day logs"), QStringLiteral("show them as one period")},
    };
}

QString TFormMain::shortcutsText() {
    // A table, since tab stops in a proportional font leave the second column ragged.
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    // Escaping comes before the line breaks are put in: it keeps the key < from being read as
    // markup, and in the other order it would turn the break tags into visible text.
    for (const TShortcut &shortcut : shortcuts())
        html += QStringLiteral("<tr style=\"white-space:nowrap\"><td "
                               "style=\"padding-right:12px\"><b>%1</b></td><td>%2</td></tr>")
                    .arg(shortcut.Keys.toHtmlEscaped(),
                         shortcut.Action.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    return html + QStringLiteral("</table>");
}

// Built on first use, then kept and shown again; the window is its parent and deletes it.
void TFormMain::PopupShortcutsClick() {
    if (!FShortcutsBox) {
        FShortcutsBox = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Keyboard shortcuts"),
                                        shortcutsText(), QMessageBox::Close, this);
        FShortcutsBox->setTextFormat(Qt::RichText);
        FShortcutsBox->setObjectName(QStringLiteral("BoxShortcuts"));
        // A QMessageBox starts out modal; without this the window would take no keys while the
        // list of them stands open.
        FShortcutsBox->setModal(false);
    }
    FShortcutsBox->show();
    FShortcutsBox->raise();
}

} // namespace Tessmoor
