#pragma once
// A serial port with the settings, operations and error texts the programs rely on, over a
// byte-stream driver chosen by the name at each open: a serial device (QSerialPort), or for
// a name "tcp://HOST:PORT" a raw TCP connection (a serial device server, ser2net in raw
// mode) with the same operations, signals and errors, whose serial settings are kept and
// stored but not applied. Everything runs on the thread that owns it (the user-interface
// thread): received bytes arrive as OnRxBuf from that thread's event loop.
#include "ComSettings.h"
#include "Errors.h" // EPortError

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TByteStreamDriver;
struct TStreamSettings;

class TComPort : public QObject {
    Q_OBJECT
public:
    // Settings start as 9600 baud, 8 data bits, 1 stop bit, no parity, no flow control, DTR
    // raised while open, no port name; the owner sets its designed values. The object name
    // "ComPort" is the sub-key the settings are stored under (setObjectName changes it).
    explicit TComPort(QObject *parent = nullptr);
    explicit TComPort(const QString &port, QObject *parent = nullptr);
    ~TComPort() override;

    // Settings. Changes made while the port is open take effect at once.
    QString Port() const { return FPort; }
    void setPort(const QString &port);
    TBaudRate BaudRate() const { return FBaudRate; }
    void setBaudRate(TBaudRate rate);
    // Used when BaudRate() is Custom.
    qint32 CustomBaudRate() const { return FCustomBaudRate; }
    void setCustomBaudRate(qint32 bitsPerSecond);
    // Bits per second the port runs at: the listed rate, or CustomBaudRate() when custom.
    qint32 effectiveBaudRate() const;
    TDataBits DataBits() const { return FDataBits; }
    void setDataBits(TDataBits bits);
    TStopBits StopBits() const { return FStopBits; }
    void setStopBits(TStopBits bits);
    TParity Parity() const { return FParity; }
    void setParity(TParity parity);
    // Reads Hardware, Software or None (the handshake in force); setting Custom keeps it.
    TFlowControl FlowControl() const { return FFlowControl; }
    void setFlowControl(TFlowControl flow);
    // DTR raised while the port is open. RTS is held low unless the flow control is Hardware.
    bool DTR() const { return FDTR; }
    void setDTR(bool raised);

    // Makes the byte stream for a port name at an open. None set: a serial device, or a TCP
    // connection for a "tcp://" name. Tests plug in a stream of their own here.
    using TDriverFactory = std::function<std::unique_ptr<TByteStreamDriver>(const QString &port)>;
    void setDriverFactory(TDriverFactory factory) { FDriverFactory = std::move(factory); }

    // True exactly while the port is open.
    bool Connected() const;
    // Opens the named port with the current settings and raises DTR as set; does nothing
    // when already open. Throws EError "COM Port Error: Unable to open com port on <port>".
    // A network port waits at most connectTimeout() for the host to answer.
    void Open();
    // The system's reason for the last failed open, or for the port going away; empty when
    // none is known.
    QString LastError() const { return FLastError; }
    // The last failed open was refused for want of rights to the device.
    bool PermissionDenied() const { return FPermissionDenied; }
    // Stops delivery and closes the port; does nothing when already closed.
    void Close();
    // True when the port closed itself because its device went away, until it is opened
    // or closed again.
    bool Lost() const { return FLost; }

    // Writes the bytes and returns once they have left for the device. Throws EError when the
    // port is closed, the write fails, or no byte gets out for writeStallTimeout(); the bytes
    // not yet sent are then discarded.
    void Write(const QByteArray &bytes);
    // How long a write may get no byte out before it is given up (a stalled handshake, a
    // device that stopped reading), so the caller's thread is not held forever.
    int writeStallTimeout() const { return FWriteStallMs; }
    void setWriteStallTimeout(int ms) { FWriteStallMs = ms; }
    // How long Open may wait for a network port's host (name lookup and connection).
    int connectTimeout() const { return FConnectTimeoutMs; }
    void setConnectTimeout(int ms) { FConnectTimeoutMs = ms > 0 ? ms : 1; }

    // Store / load under "<root>\<path>\<objectName()>", e.g. the text
    // "HKEY_CURRENT_USER\Software\Ostwyn\Cardwyn". The key is created when missing.
    // Store throws EError "COM Port Error: Failed to store settings".
    void StoreSettings(const QString &registryPath);
    // Reads Port, BaudRate, CustomBaudRate (only when custom), StopBits, DataBits, Parity,
    // FlowControl in this order. Unmatched text gives the default; a value of the wrong type
    // (or a missing CustomBaudRate when custom) stops the load there, keeping what was read
    // before, and throws EError "COM Port Error: Failed to load settings".
    void LoadSettings(const QString &registryPath);

Q_SIGNALS:
    // Bytes received, in order of arrival.
    void OnRxBuf(const QByteArray &bytes);
    void OnAfterOpen();
    // After every close, also one the port made itself (device unplugged or gone).
    void OnAfterClose();

private:
    TStreamSettings streamSettings() const;
    // Applies the settings to an open stream.
    void applyOpen();
    void readAvailable();
    void streamGone(const QString &reason);
    [[noreturn]] void raise(const QString &description) const;

    // The open stream's driver; none while closed.
    std::unique_ptr<TByteStreamDriver> FDriver;
    bool FNetworkDriver = false;
    TDriverFactory FDriverFactory;
    QString FLastError;
    bool FPermissionDenied = false;
    int FConnectTimeoutMs = 3000;
    QString FPort;
    TBaudRate FBaudRate = TBaudRate::br9600;
    qint32 FCustomBaudRate = 9600;
    TDataBits FDataBits = TDataBits::db8;
    TStopBits FStopBits = TStopBits::sb1;
    TParity FParity = TParity::None;
    TFlowControl FFlowControl = TFlowControl::None;
    bool FDTR = true;
    bool FLost = false;
    int FWriteStallMs = 5000;
};
