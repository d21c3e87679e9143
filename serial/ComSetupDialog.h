#pragma once
// The port settings dialog: six drop-down lists (port, baud rate, data bits, stop bits,
// parity, flow control) opening on the port's current settings. The port list is editable,
// so a device the system does not list can be typed; the dialog opens with no port listed.
#include "ComSettings.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class TComPort;

class TComSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TComSetupDialog(TComPort &port, QWidget *parent = nullptr);

    // The serial ports the system lists, sorted by name: "COMn" on Windows, the full device
    // path (e.g. "/dev/ttyUSB0") elsewhere so it can be opened as it stands.
    static QStringList availablePorts();
    // Sorted by name, numbers inside names by value ("COM2" before "COM10").
    static QStringList sortPortNames(QStringList names);

    // Applies all six choices to the port at once.
    void applyTo(TComPort &port) const;

    QComboBox *ComboBoxPort;
    QComboBox *ComboBoxBaudRate;
    QComboBox *ComboBoxDataBits;
    QComboBox *ComboBoxStopBits;
    QComboBox *ComboBoxParity;
    QComboBox *ComboBoxFlowControl;
    QDialogButtonBox *ButtonBox;
};

// Shows the dialog modally; "OK" applies all six choices to the port and returns true,
// "Cancel" applies none and returns false.
bool ShowComSetupDialog(TComPort &port, QWidget *parent = nullptr);
