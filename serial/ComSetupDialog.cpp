/*
 * Lets the user edit a port's settings in a modal dialog. The constructor copies the port's
 * current settings into the drop-down lists and keeps no reference to the port; applyTo() later
 * reads the lists back into whichever port it is given. ShowComSetupDialog() joins the two and
 * writes only after OK. Except for the port name, a setting travels as a list index, so the lists
 * must stay in enumeration order.
 */
#include "ComSetupDialog.h"

#include "ComPort.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QComboBox *listOf(const QStringList &texts, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->addItems(texts);
    return box;
}

} // namespace

QStringList TComSetupDialog::availablePorts() {
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
#ifdef Q_OS_WIN
        names << info.portName();
#else
        names << info.systemLocation();
#endif
    }
    return sortPortNames(names);
}

QStringList TComSetupDialog::sortPortNames(QStringList names) {
    // Numbers inside names compare by value, so COM2 comes before COM10.
    auto digitRun = [](const QString &s, qsizetype from) {
        qsizetype end = from;
        while (end < s.size() && s.at(end).isDigit())
            ++end;
        return end;
    };
    auto less = [&digitRun](const QString &a, const QString &b) {
        qsizetype i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            if (a.at(i).isDigit() && b.at(j).isDigit()) {
                const qsizetype ie = digitRun(a, i), je = digitRun(b, j);
                // Skips leading zeros but leaves the last digit, so a run of zeros still counts as
                // one digit "0".
                while (i + 1 < ie && a.at(i) == u'0')
                    ++i;
                while (j + 1 < je && b.at(j) == u'0')
                    ++j;
                // Without leading zeros the longer run is the larger number, so no conversion is
                // needed and long runs cannot overflow. For COM2 and COM10 the runs are 1 and 2
                // digits long, which puts COM2 first.
                if (ie - i != je - j)
                    return ie - i < je - j;
                // Runs of equal length order by value when compared as text: "12" comes before
                // "15".
                const int c = QStringView(a).sliced(i, ie - i).compare(QStringView(b).sliced(j, je - j));
                if (c != 0)
                    return c < 0;
                i = ie;
                j = je;
                continue;
            }
            if (a.at(i) != b.at(j))
                return a.at(i) < b.at(j);
            ++i;
            ++j;
        }
        // One name has run out, or both have: the one with less left comes first, so "COM"
        // precedes "COM1".
        if (a.size() - i != b.size() - j)
            return a.size() - i < b.size() - j;
        // Names equal by value but spelt differently, such as COM02 and COM2, still need a fixed
        // order; the plain comparison puts COM02 first.
        return a < b;
    };
    std::sort(names.begin(), names.end(), less);
    names.removeDuplicates();
    return names;
}

TComSetupDialog::TComSetupDialog(TComPort &port, QWidget *parent) : QDialog(parent) {
    setWindowTitle(tr("Serial port settings"));

    ComboBoxPort = listOf(availablePorts(), this);
    ComboBoxPort->setEditable(true);
    ComboBoxPort->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxPort->setMinimumContentsLength(16);
    // Set after the list is filled, since the first item added becomes the current one. The port's
    // own name thus shows even when the system does not list it.
    ComboBoxPort->setEditText(port.Port());
    ComboBoxPort->setToolTip(tr("A serial device, or tcp://HOST:PORT for a serial device server "
                                "(raw TCP); the settings below then do not apply."));

    ComboBoxBaudRate = listOf(ComSettings::baudRateTexts(), this);
    ComboBoxDataBits = listOf(ComSettings::dataBitsTexts(), this);
    ComboBoxStopBits = listOf(ComSettings::stopBitsTexts(), this);
    ComboBoxParity = listOf(ComSettings::parityTexts(), this);
    ComboBoxFlowControl = listOf(ComSettings::flowControlTexts(), this);
    // The lists hold every choice in enumeration order, so the index is the setting.
    ComboBoxBaudRate->setCurrentIndex(static_cast<int>(port.BaudRate()));
    ComboBoxDataBits->setCurrentIndex(static_cast<int>(port.DataBits()));
    ComboBoxStopBits->setCurrentIndex(static_cast<int>(port.StopBits()));
    ComboBoxParity->setCurrentIndex(static_cast<int>(port.Parity()));
    ComboBoxFlowControl->setCurrentIndex(static_cast<int>(port.FlowControl()));
    // Changes only what entry 0 shows. The index stays 0, which applyTo() reads as Custom, so the
    // altered text never has to be parsed.
    if (port.BaudRate() == TBaudRate::Custom)
        ComboBoxBaudRate->setItemText(0, tr("Custom (%1)").arg(port.CustomBaudRate()));

    ButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(tr("Port"), ComboBoxPort);
    form->addRow(tr("Baud rate"), ComboBoxBaudRate);
    form->addRow(tr("Data bits"), ComboBoxDataBits);
    form->addRow(tr("Stop bits"), ComboBoxStopBits);
    form->addRow(tr("Parity"), ComboBoxParity);
    form->addRow(tr("Flow control"), ComboBoxFlowControl);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ButtonBox);
}

void TComSetupDialog::applyTo(TComPort &port) const {
    // Custom keeps the port's own custom rate.
    port.setPort(ComboBoxPort->currentText().trimmed());
    // These five lists are filled and not editable, so their current index is a valid enum value.
    // The port name above is taken as text because a typed name has no index.
    port.setBaudRate(static_cast<TBaudRate>(ComboBoxBaudRate->currentIndex()));
    port.setDataBits(static_cast<TDataBits>(ComboBoxDataBits->currentIndex()));
    port.setStopBits(static_cast<TStopBits>(ComboBoxStopBits->currentIndex()));
    port.setParity(static_cast<TParity>(ComboBoxParity->currentIndex()));
    port.setFlowControl(static_cast<TFlowControl>(ComboBoxFlowControl->currentIndex()));
}

bool ShowComSetupDialog(TComPort &port, QWidget *parent) {
    TComSetupDialog dialog(port, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The closed dialog is only hidden, so its lists still hold the choices here.
    dialog.applyTo(port);
    return true;
}
