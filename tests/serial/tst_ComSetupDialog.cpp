// The setup dialog and the LED on the offscreen platform.
#include "ComLed.h"
#include "ComPort.h"
#include "ComSetupDialog.h"
#include "NetworkPortName.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Runs `act` on the dialog once it shows modally, as the user would.
void whenDialogShows(const std::function<void(TComSetupDialog &)> &act) {
    // Must be called before the dialog is run, because that call blocks. The zero timer fires
    // inside the dialog's own modal event loop, and `act` has to end the dialog or the blocked
    // call does not return. `act` is captured by copy, since the reference may be gone by then.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<TComSetupDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(*dialog);
    });
}

// Each of the six values differs from what monitorDesign leaves on the port, so a field that is
// not applied after OK, or is applied after Cancel, shows up.
void chooseOthers(TComSetupDialog &d) {
    d.ComboBoxPort->setEditText(QStringLiteral("/dev/serial/by-id/usb-adapter-port0"));
    d.ComboBoxBaudRate->setCurrentText(QStringLiteral("19200"));
    d.ComboBoxDataBits->setCurrentText(QStringLiteral("7"));
    d.ComboBoxStopBits->setCurrentText(QStringLiteral("2"));
    d.ComboBoxParity->setCurrentText(QStringLiteral("Even"));
    d.ComboBoxFlowControl->setCurrentText(QStringLiteral("Hardware"));
}

// Sets only three of the settings. Data bits, stop bits and parity keep the port's defaults of 8,
// 1 and None, which the Cancel test relies on.
void monitorDesign(TComPort &port) {
    port.setPort(QStringLiteral("/dev/ttyUSB0"));
    port.setBaudRate(TBaudRate::br4800);
    port.setFlowControl(TFlowControl::None);
}

// Pixel (12, 12) is the middle of a 25 by 25 widget, so the caller resizes the LED first. grab()
// renders the widget without it being shown.
QColor centreOf(TComLed &led) {
    return led.grab().toImage().pixelColor(12, 12);
}
} // namespace

// The tests work on the dialog's widgets directly. Where the modal path matters, they queue the
// user's actions with whenDialogShows, call ShowComSetupDialog, which returns after those actions
// have run, and then read the result from the port.
class TestComSetupDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDialogOpensOnThePortsSettings() {
        TComPort port;
        monitorDesign(port);
        // Neither this nor the 1.5 stop bits is a default, so a dialog that merely showed its
        // first or usual entries would fail.
        port.setParity(TParity::Mark);
        port.setStopBits(TStopBits::sb1_5);
        TComSetupDialog d(port);
        QCOMPARE(d.ComboBoxPort->currentText(), QStringLiteral("/dev/ttyUSB0"));
        QVERIFY(d.ComboBoxPort->isEditable());
        QCOMPARE(d.ComboBoxBaudRate->currentText(), QStringLiteral("4800"));
        QCOMPARE(d.ComboBoxDataBits->currentText(), QStringLiteral("8"));
        QCOMPARE(d.ComboBoxStopBits->currentText(), QStringLiteral("1.5"));
        QCOMPARE(d.ComboBoxParity->currentText(), QStringLiteral("Mark"));
        QCOMPARE(d.ComboBoxFlowControl->currentText(), QStringLiteral("None"));
        // The counts fix the choices on offer: a rate or flow control added to the lists needs a
        // change here.
        QCOMPARE(d.ComboBoxBaudRate->count(), 16);
        QCOMPARE(d.ComboBoxFlowControl->count(), 4);
    }

    void okAppliesAllSixChoices() {
        TComPort port;
        monitorDesign(port);
        // The same choices as in the Cancel test; only the button differs, so the two tests
        // together show that the button decides.
        whenDialogShows([](TComSetupDialog &d) {
            chooseOthers(d);
            QTest::mouseClick(d.ButtonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QVERIFY(ShowComSetupDialog(port));
        QCOMPARE(port.Port(), QStringLiteral("/dev/serial/by-id/usb-adapter-port0"));
        QCOMPARE(port.BaudRate(), TBaudRate::br19200);
        QCOMPARE(port.DataBits(), TDataBits::db7);
        QCOMPARE(port.StopBits(), TStopBits::sb2);
        QCOMPARE(port.Parity(), TParity::Even);
        QCOMPARE(port.FlowControl(), TFlowControl::Hardware);
    }

    void cancelAppliesNone() {
        TComPort port;
        monitorDesign(port);
        whenDialogShows([](TComSetupDialog &d) {
            chooseOthers(d);
            QTest::mouseClick(d.ButtonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        // False tells the caller that nothing was changed; the checks after it confirm that for
        // all six settings.
        QVERIFY(!ShowComSetupDialog(port));
        QCOMPARE(port.Port(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(port.BaudRate(), TBaudRate::br4800);
        QCOMPARE(port.DataBits(), TDataBits::db8);
        QCOMPARE(port.StopBits(), TStopBits::sb1);
        QCOMPARE(port.Parity(), TParity::None);
        QCOMPARE(port.FlowControl(), TFlowControl::None);
    }

    void aNetworkPortTypedIntoTheFieldIsTakenAndShownAgain() {
        TComPort port;
        monitorDesign(port);
        whenDialogShows([](TComSetupDialog &d) {
            QVERIFY(d.ComboBoxPort->toolTip().contains(QLatin1String("tcp://HOST:PORT")));
            // Selected so that the typed text replaces the current port name instead of being
            // added to it.
            d.ComboBoxPort->lineEdit()->selectAll();
            // The blanks on both sides are deliberate: the stored name below has none, so the
            // dialog must trim what was typed.
            QTest::keyClicks(d.ComboBoxPort->lineEdit(), QStringLiteral(" tcp://192.168.1.20:4001 "));
            QTest::mouseClick(d.ButtonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QVERIFY(ShowComSetupDialog(port));
        QCOMPARE(port.Port(), QStringLiteral("tcp://192.168.1.20:4001"));
        QVERIFY(isNetworkPortName(port.Port()));
        // Never shown: the constructor alone fills the fields from the port.
        TComSetupDialog again(port);
        QCOMPARE(again.ComboBoxPort->currentText(), QStringLiteral("tcp://192.168.1.20:4001"));
    }

    void okWithoutChangesKeepsACustomRate() {
        TComPort port;
        monitorDesign(port);
        port.setBaudRate(TBaudRate::Custom);
        // 31250 is not in the list of fixed rates, so it is shown by the entry at index 0.
        // Accepting must leave both the Custom choice and its number on the port.
        port.setCustomBaudRate(31250);
        whenDialogShows([](TComSetupDialog &d) {
            QCOMPARE(d.ComboBoxBaudRate->currentIndex(), 0);
            QVERIFY(d.ComboBoxBaudRate->currentText().contains(QLatin1String("31250")));
            d.accept();
        });
        QVERIFY(ShowComSetupDialog(port));
        QCOMPARE(port.BaudRate(), TBaudRate::Custom);
        QCOMPARE(port.effectiveBaudRate(), 31250);
    }

    void portNamesSortWithTheirNumbersByValue() {
        // Sorted as plain text, COM10 would come before COM2. The second COM2 is dropped: four
        // names go in and three come out.
        QCOMPARE(TComSetupDialog::sortPortNames({"COM10", "COM2", "COM1", "COM2"}),
                 (QStringList{"COM1", "COM2", "COM10"}));
        // The text before the number is compared first (ttyACM, ttyS, ttyUSB); the number decides
        // only between equal texts, so 9 comes before 10.
        QCOMPARE(
            TComSetupDialog::sortPortNames({"/dev/ttyUSB0", "/dev/ttyS10", "/dev/ttyACM0", "/dev/ttyS9"}),
            (QStringList{"/dev/ttyACM0", "/dev/ttyS9", "/dev/ttyS10", "/dev/ttyUSB0"}));
    }

    // What the port is opened by: the device path on POSIX systems, the port's own name
    // ("COM3", as the device manager shows it, no "\\.\" before it) on Windows.
    void thePortListHoldsTheNamesThePortsOpenByInOrder() {
        // The result depends on the machine, and an empty list passes too. Since sortPortNames
        // also removes duplicates, equality shows that the list is sorted and free of them.
        const QStringList ports = TComSetupDialog::availablePorts();
        QCOMPARE(ports, TComSetupDialog::sortPortNames(ports));
        for (const QString &p : ports) {
#ifdef Q_OS_WIN
            QVERIFY2(!p.isEmpty() && !p.contains(QLatin1Char('\\')) && !p.contains(QLatin1Char('/')),
                     qPrintable(p));
#else
            QVERIFY2(p.startsWith(QLatin1String("/dev/")), qPrintable(p));
#endif
        }
    }

    void theLedShowsItsKindAndState() {
        // Colours are compared with each other rather than with fixed values, so the shades may be
        // changed as long as lit is brighter than unlit and the LED's own colour dominates.
        TComLed led(TLedKind::Green);
        led.resize(25, 25);
        const QColor greenOff = centreOf(led);
        led.setState(true);
        QVERIFY(led.State());
        const QColor greenOn = centreOf(led);
        QVERIFY(greenOn.green() > greenOff.green());
        QVERIFY(greenOn.green() > greenOn.red());

        // The kind changes while the LED is lit, and it must stay lit in the new colour.
        led.setKind(TLedKind::Red);
        QCOMPARE(led.Kind(), TLedKind::Red);
        const QColor redOn = centreOf(led);
        QVERIFY(redOn.red() > redOn.green());
        led.setState(false);
        QVERIFY(centreOf(led).red() < redOn.red());

        led.setToolTip(QStringLiteral("1 retries"));
        QCOMPARE(led.toolTip(), QStringLiteral("1 retries"));
    }
};

// Widgets need a full QApplication, unlike the socket tests.
QTEST_MAIN(TestComSetupDialog)
#include "tst_ComSetupDialog.moc"
