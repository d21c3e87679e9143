// The port over a real pseudo-terminal, and its settings in a temporary settings folder.
#include "ComPort.h"
#include "ErrorOf.h"
#include "Errors.h"
#include "PtyPair.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The form in which the port takes its settings path. cardwynSettings() opens the same place
// directly through QSettings, so that the tests can check and prepare what is stored.
const QString CardwynPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostwyn\\Cardwyn");

// The port as the monitor designs it.
void designed(TComPort &port) {
    // Everything except the custom baud rate is set, so a test that needs one has to set it as
    // well.
    port.setPort(QStringLiteral("COM4"));
    port.setBaudRate(TBaudRate::br4800);
    port.setDataBits(TDataBits::db8);
    port.setStopBits(TStopBits::sb1);
    port.setParity(TParity::None);
    port.setFlowControl(TFlowControl::None);
}

// A port's settings as one value, so that a single comparison covers them all and a data row can
// state the expected result.
struct TPortValues {
    QString port;
    TBaudRate baud;
    qint32 custom;
    TStopBits stop;
    TDataBits data;
    TParity parity;
    TFlowControl flow;
    // Compares member by member; a member added later is included without further work.
    bool operator==(const TPortValues &) const = default;
};
TPortValues valuesOf(const TComPort &p) {
    // The braces fill the members in the order of their declaration, so this list must follow
    // TPortValues.
    return {p.Port(),     p.BaudRate(), p.CustomBaudRate(), p.StopBits(),
            p.DataBits(), p.Parity(),   p.FlowControl()};
}
} // namespace

// Needed for TPortValues to travel in a QVariant, which is how the data columns and QFETCH pass
// it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TPortValues)
using Stored = QVariantMap;

// All cases share one temporary settings folder. initTestCase() points QSettings at it and init()
// empties it, so no case sees what another has stored and the user's own settings stay untouched.
class TestComPort : public QObject {
    Q_OBJECT
    QTemporaryDir FSettingsDir;

    // Opens the settings anew at each call. Values set through the returned object are written out
    // at the latest when it is destroyed, so a caller must let go of it before the port is to read
    // them.
    static std::unique_ptr<QSettings> cardwynSettings() {
        auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Ostwyn"), QStringLiteral("Cardwyn"));
        // Keys are relative to this group from here on: "Port" means "ComPort/Port".
        s->beginGroup(QStringLiteral("ComPort"));
        return s;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FSettingsDir.isValid());
        // Must come before the first QSettings is made, as the path does not change for objects
        // that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettingsDir.path());
        // A lookup in the user scope falls back to the system scope, so without this a file of the
        // machine could supply values that a test expects to be missing.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettingsDir.path());
    }
    // Qt Test runs this before every test function and before every data row.
    void init() {
        // Takes the folder itself away too, hence the mkpath() after it. It also removes the
        // folder that one test puts in place of the settings file.
        QDir(FSettingsDir.path()).removeRecursively();
        QDir().mkpath(FSettingsDir.path());
    }

    void openingAMissingDeviceNamesThePort() {
        TComPort port(QStringLiteral("/dev/no-such-tty"));
        QSignalSpy opened(&port, &TComPort::OnAfterOpen);
        // errorOf() gives the text of the error raised by the call, and an empty string when there
        // was none.
        QCOMPARE(errorOf([&] { port.Open(); }),
                 QStringLiteral("COM Port Error: Unable to open com port on /dev/no-such-tty"));
        QVERIFY(!port.Connected());
        QCOMPARE(opened.size(), 0);
    }

    void openingWithNoPortNameFails() {
        TComPort port;
        // The port name is empty, so the message ends right after "on ".
        QCOMPARE(errorOf([&] { port.Open(); }),
                 QStringLiteral("COM Port Error: Unable to open com port on "));
    }

    void openAndCloseDoNothingWhenAlreadyInThatState() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        QSignalSpy opened(&port, &TComPort::OnAfterOpen);
        QSignalSpy closed(&port, &TComPort::OnAfterClose);
        // Closing a port that was never opened must not report a close.
        port.Close();
        QCOMPARE(closed.size(), 0);
        port.Open();
        port.Open();
        QVERIFY(port.Connected());
        // The second Open() neither raised an error nor reported another opening.
        QCOMPARE(opened.size(), 1);
        port.Close();
        port.Close();
        QVERIFY(!port.Connected());
        QCOMPARE(closed.size(), 1);
    }

    void writeDeliversTheExactBytesToTheFarEnd() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        port.Open();
        QByteArray bytes;
        // All 256 values, among them the ones a terminal treats specially. If the device were left
        // with its usual output processing, an LF would reach the far end as CR LF.
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        bytes.append("UTC Time  : 12:00:00\r\n\n\r");
        port.Write(bytes);
        // The read also returns surplus bytes that came along with the last ones, so an added byte
        // shows as well as a missing one.
        QCOMPARE(pty.read(bytes.size()), bytes);
    }

    void writeReturnsOnlyOnceALongBlockHasGoneOut() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        port.Open();
        // Nobody reads at the far end until Write() is back, so the block must be small enough for
        // the system's buffer.
        const QByteArray block(2000, 'x');
        port.Write(block);
        // Nothing is left queued inside the port: all of it can be read at the far end.
        QCOMPARE(pty.read(block.size(), 2000), block);
    }

    void writingToAClosedPortRaises() {
        // The port is never opened here; the name only has to turn up in the message.
        TComPort port(QStringLiteral("/dev/ttyS0"));
        QCOMPARE(errorOf([&] { port.Write("x"); }),
                 QStringLiteral("COM Port Error: Port not open on /dev/ttyS0"));
    }

    void aWriteThatCannotGetOutGivesUpAndLeavesNothingQueued() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        // Shortens the wait, as this test has to sit through the whole stall.
        port.setWriteStallTimeout(300);
        port.Open();
        // Nobody reads the far end: the system's buffer fills and the write stalls.
        QCOMPARE(errorOf([&] { port.Write(QByteArray(1 << 20, 'x')); }),
                 QStringLiteral("COM Port Error: Write timed out on %1").arg(pty.slavePath()));
        // A stalled write leaves a serial port open. On a network connection the same error closes
        // the port.
        QVERIFY(port.Connected());
        pty.read(1 << 20, 300); // drain what reached the system's buffer
        port.Write("after\r\n");
        // Any 'x' still on its way would come before this text and spoil the comparison.
        QCOMPARE(pty.read(7), QByteArray("after\r\n"));
    }

    void writingAfterTheFarEndWentAwayRaises() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        port.Open();
        pty.closeMaster();
        // No event loop has run since the far end closed, so the port can learn of it only through
        // this write. Just the fact that an error is raised is checked, not its text.
        QVERIFY(!errorOf([&] { port.Write("UTC Time  : 12:00:00\r\n"); }).isEmpty());
    }

    void theFarEndGoingAwayClosesThePort() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        QSignalSpy closed(&port, &TComPort::OnAfterClose);
        port.Open();
        pty.closeMaster();
        // The port notices the loss while events are processed, so the test has to keep the event
        // loop running.
        QTRY_VERIFY_WITH_TIMEOUT(!port.Connected(), 3000);
        QCOMPARE(closed.size(), 1);
        QVERIFY(port.Lost());
        port.Close();
        // An explicit Close() also clears the mark of a loss, even though the port was no longer
        // open.
        QVERIFY(!port.Lost());
    }

    void aPortClosedByItsOwnerIsNotLost() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        port.Open();
        port.Close();
        QVERIFY(!port.Lost());
    }

    void receivedBytesArriveInOrder() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        QByteArray got;
        // Reads may split the stream anywhere, so the pieces are joined and only the whole is
        // compared.
        connect(&port, &TComPort::OnRxBuf, this, [&got](const QByteArray &b) { got += b; });
        port.Open();
        QByteArray sent;
        // Each line has its own number, so a lost or swapped piece changes the result.
        for (int i = 0; i < 50; ++i)
            sent += QByteArray::number(i) + "\r\n";
        QVERIFY(pty.write(sent));
        QTRY_COMPARE(got, sent);
    }

    void firstStoreWritesTheDesignedValuesWithoutCustomBaudRate() {
        TComPort port;
        designed(port);
        port.StoreSettings(CardwynPath);
        auto s = cardwynSettings();
        QCOMPARE(s->value("Port").toString(), QStringLiteral("COM4"));
        QCOMPARE(s->value("BaudRate").toString(), QStringLiteral("4800"));
        QCOMPARE(s->value("StopBits").toString(), QStringLiteral("1"));
        QCOMPARE(s->value("DataBits").toString(), QStringLiteral("8"));
        QCOMPARE(s->value("Parity").toString(), QStringLiteral("None"));
        QCOMPARE(s->value("FlowControl").toString(), QStringLiteral("None"));
        // The custom rate is stored only when the baud rate is Custom.
        QVERIFY(!s->contains("CustomBaudRate"));
    }

    void aCustomBaudRateSurvivesStoreAndLoad() {
        TComPort port;
        designed(port);
        port.setBaudRate(TBaudRate::Custom);
        port.setCustomBaudRate(250000);
        port.setParity(TParity::Mark);
        port.setFlowControl(TFlowControl::Hardware);
        port.StoreSettings(CardwynPath);
        // The baud rate holds the word and the number goes into a value of its own.
        QCOMPARE(cardwynSettings()->value("BaudRate").toString(), QStringLiteral("Custom"));
        QCOMPARE(cardwynSettings()->value("CustomBaudRate").toInt(), 250000);

        // A second port that has none of the values yet, so whatever matches must come from the
        // store.
        TComPort loaded;
        loaded.LoadSettings(CardwynPath);
        QCOMPARE(valuesOf(loaded), valuesOf(port));
        // With Custom chosen, the custom rate is the one in effect.
        QCOMPARE(loaded.effectiveBaudRate(), 250000);
    }

    void eachProgramKeepsItsOwnKey() {
        TComPort port;
        designed(port);
        port.StoreSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostwyn\\Corvaine"));
        // The last part of the path selects the settings file, so storing for one program must
        // leave the other's empty.
        QVERIFY(!cardwynSettings()->contains("Port"));
        QSettings corvaine(QSettings::NativeFormat, QSettings::UserScope, "Ostwyn", "Corvaine");
        QCOMPARE(corvaine.value("ComPort/Port").toString(), QStringLiteral("COM4"));
    }

    void loadingReadsTheStoredValuesByTheirRules_data() {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<TPortValues>("expected");
        QTest::addColumn<bool>("fails");

        // Every load starts from COM9, 57600 (custom 1234), 2 stop, 7 data, odd, software flow,
        // so the values a load leaves alone show.
        const Stored all{{"Port", "COM3"},  {"BaudRate", "19200"}, {"StopBits", "2"},
                         {"DataBits", "7"}, {"Parity", "Even"},    {"FlowControl", "Hardware"}};

        QTest::newRow("every value read")
            << all << TPortValues{"COM3",        TBaudRate::br19200,    1234, TStopBits::sb2, TDataBits::db7,
                                  TParity::Even, TFlowControl::Hardware}
            << false;
        // Besides the mixed case, this row covers a custom rate stored as a number and 1.5 stop
        // bits.
        Stored mixedCase{{"Port", "/dev/ttyUSB1"}, {"BaudRate", "CUSTOM"}, {"CustomBaudRate", 31250},
                         {"StopBits", "1.5"},      {"DataBits", "5"},      {"Parity", "sPaCe"},
                         {"FlowControl", "none"}};
        QTest::newRow("texts compared without letter case")
            << mixedCase
            << TPortValues{"/dev/ttyUSB1", TBaudRate::Custom, 31250, TStopBits::sb1_5, TDataBits::db5,
                           TParity::Space, TFlowControl::None}
            << false;
        Stored unmatched{{"Port", "COM3"},  {"BaudRate", "4800 "}, {"StopBits", "3"},
                         {"DataBits", "9"}, {"Parity", "Nothing"}, {"FlowControl", "RTS"}};
        // The results differ from the starting values: 57600 becomes 9600, two stop bits one,
        // seven data bits eight and odd parity none. The custom rate stays 1234 because the baud
        // rate is not Custom.
        QTest::newRow("unmatched texts give the defaults, a trailing space included")
            << unmatched
            << TPortValues{"COM3",        TBaudRate::br9600,     1234, TStopBits::sb1, TDataBits::db8,
                           TParity::None, TFlowControl::Software}
            << false;
        // An absent port name is not left alone either: COM9 becomes empty.
        QTest::newRow("missing values read as empty text") << Stored{} << TPortValues{"",
                                                                                      TBaudRate::br9600,
                                                                                      1234,
                                                                                      TStopBits::sb1,
                                                                                      TDataBits::db8,
                                                                                      TParity::None,
                                                                                      TFlowControl::Software}
                                                           << false;
        Stored custom{{"FlowControl", "Custom"}};
        QTest::newRow("flow control Custom keeps the handshake")
            << custom << TPortValues{"",
                                     TBaudRate::br9600,
                                     1234,
                                     TStopBits::sb1,
                                     TDataBits::db8,
                                     TParity::None,
                                     TFlowControl::Software}
            << false;

        Stored wrongType = all;
        // Port and baud rate are applied before this value is reached, and they stay. Parity and
        // flow control come after it and keep Odd and Software instead of taking Even and
        // Hardware.
        wrongType["DataBits"] = QByteArray("\x01\x02");
        QTest::newRow("a value of the wrong type stops the load there")
            << wrongType
            << TPortValues{"COM3",       TBaudRate::br19200,    1234, TStopBits::sb2, TDataBits::db7,
                           TParity::Odd, TFlowControl::Software}
            << true;
        Stored listType = all;
        // The port name is read first, so a failure here leaves all the starting values in place.
        listType["Port"] = QStringList{"COM1", "COM2"};
        QTest::newRow("a list where text belongs stops before anything is applied")
            << listType
            << TPortValues{"COM9",       TBaudRate::br57600,    1234, TStopBits::sb2, TDataBits::db7,
                           TParity::Odd, TFlowControl::Software}
            << true;
        Stored noCustom = all;
        noCustom["BaudRate"] = "Custom";
        // Differs from the starting two stop bits on purpose. The expected sb2 shows that the load
        // stopped before this value, while the baud rate had already become Custom.
        noCustom["StopBits"] = "1";
        QTest::newRow("Custom without CustomBaudRate stops the load")
            << noCustom
            << TPortValues{"COM3",       TBaudRate::Custom,     1234, TStopBits::sb2, TDataBits::db7,
                           TParity::Odd, TFlowControl::Software}
            << true;
        Stored textCustom = all;
        textCustom["BaudRate"] = "Custom";
        // Cannot be turned into a number, so the custom rate keeps its starting 1234.
        textCustom["CustomBaudRate"] = "fast";
        QTest::newRow("a CustomBaudRate that is no number stops the load")
            << textCustom
            << TPortValues{"COM3",       TBaudRate::Custom,     1234, TStopBits::sb2, TDataBits::db7,
                           TParity::Odd, TFlowControl::Software}
            << true;
    }

    void loadingReadsTheStoredValuesByTheirRules() {
        QFETCH(Stored, stored);
        QFETCH(TPortValues, expected);
        QFETCH(bool, fails);
        {
            // The inner block destroys the settings object, which writes the values out before the
            // port loads them.
            auto s = cardwynSettings();
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                s->setValue(it.key(), it.value());
        }
        TComPort port(QStringLiteral("COM9"));
        port.setBaudRate(TBaudRate::br57600);
        port.setCustomBaudRate(1234);
        port.setStopBits(TStopBits::sb2);
        port.setDataBits(TDataBits::db7);
        port.setParity(TParity::Odd);
        port.setFlowControl(TFlowControl::Software);

        const QString error = errorOf([&] { port.LoadSettings(CardwynPath); });
        QCOMPARE(error, fails ? QStringLiteral("COM Port Error: Failed to load settings") : QString());
        // Compared after a failed load too, since what was read before the failure remains
        // applied.
        QCOMPARE(valuesOf(port), expected);
    }

    void loadingCreatesTheKeyWhenMissing() {
        TComPort port;
        port.LoadSettings(CardwynPath);
        // init() has emptied the folder, so the file can only come from the load.
        QVERIFY(QFileInfo::exists(cardwynSettings()->fileName()));
    }

    void storeAndLoadFailWithTheirMessagesWhenTheStoreIsUnusable() {
        // A folder where the settings file belongs: nothing can be read or written there.
        QVERIFY(QDir().mkpath(cardwynSettings()->fileName()));
        TComPort port;
        designed(port);
        QCOMPARE(errorOf([&] { port.StoreSettings(CardwynPath); }),
                 QStringLiteral("COM Port Error: Failed to store settings"));
        QCOMPARE(errorOf([&] { port.LoadSettings(CardwynPath); }),
                 QStringLiteral("COM Port Error: Failed to load settings"));
        // The failed load must not have replaced the port name, not even with an empty one.
        QCOMPARE(port.Port(), QStringLiteral("COM4"));
    }

    void aPathWithAnUnknownRootFails() {
        TComPort port;
        // The rest of the path is the same as in CardwynPath, so the root alone makes the
        // difference.
        QCOMPARE(
            errorOf([&] { port.StoreSettings(QStringLiteral("HKEY_SOMEWHERE\\Software\\Ostwyn\\Cardwyn")); }),
            QStringLiteral("COM Port Error: Failed to store settings"));
    }
};

// Runs the slots under a QCoreApplication, whose event loop the port needs to receive and to
// notice a loss.
QTEST_GUILESS_MAIN(TestComPort)
#include "tst_ComPort.moc"
