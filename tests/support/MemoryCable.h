#pragma once
// A serial cable in memory, for tests of what sits above the port (the link session) where
// a pseudo-terminal adds nothing: the test is the device at the far end. It sends bytes,
// reads what the port wrote, sees the settings the port opened with, pulls the cable (an
// open port ends as if its device went away; opening fails as for a missing device) and
// puts it back, and jams it (a write fails while the port stays open). Needs no
// operating-system device, so it runs everywhere.
#include "ByteStreamDriver.h"
#include "ComPort.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <memory>
#include <utility>

class TMemoryCable {
public:
    // The drivers for TLinkDesign::drivers or TComPort::setDriverFactory.
    TComPort::TDriverFactory drivers() const {
        return [state = FState](const QString &) { return std::make_unique<TMemoryDriver>(state); };
    }
    // The far end sends: the bytes arrive at the port from the event loop.
    void send(const QByteArray &bytes) {
        if (FState->open)
            FState->open->deliver(bytes);
    }
    // What the port wrote, in order.
    QByteArray received() const { return FState->received; }
    // The settings of the last open.
    const TStreamSettings &settings() const { return FState->settings; }
    int opens() const { return FState->opens; }
    bool plugged() const { return FState->plugged; }
    void pull() {
        FState->plugged = false;
        if (FState->open)
            FState->open->goAway();
    }
    void plugIn() { FState->plugged = true; }
    // The device stops taking bytes (or takes them again): a write fails while the port is open.
    void jam(bool on) { FState->jammed = on; }

private:
    class TMemoryDriver;
    struct TState {
        bool plugged = true;
        bool jammed = false;
        QByteArray received;
        TStreamSettings settings;
        int opens = 0;
        TMemoryDriver *open = nullptr;
    };

    class TMemoryDriver : public TByteStreamDriver {
    public:
        explicit TMemoryDriver(std::shared_ptr<TState> state) : FState(std::move(state)) {}
        ~TMemoryDriver() override { detach(); }

        bool open(const TStreamSettings &settings, QString &reason, bool &permissionDenied) override {
            permissionDenied = false;
            if (!FState->plugged) {
                reason = QStringLiteral("No such file or directory");
                return false;
            }
            FState->settings = settings;
            ++FState->opens;
            FState->open = this;
            return true;
        }
        void close() override {
            detach();
            FIncoming.clear();
        }
        bool isOpen() const override { return FState->open == this; }
        void apply(const TStreamSettings &settings) override { FState->settings = settings; }
        bool queue(const QByteArray &bytes) override {
            if (!isOpen())
                return false;
            if (FState->jammed) {
                FError = QStringLiteral("the device takes no bytes");
                return false;
            }
            FState->received += bytes;
            return true;
        }
        qint64 bytesToWrite() const override { return 0; }
        bool waitWritten(int) override { return isOpen(); }
        bool dropQueued() override { return false; }
        QString errorString() const override { return FError; }
        QByteArray readAll() override { return std::exchange(FIncoming, QByteArray()); }

        void deliver(const QByteArray &bytes) {
            FIncoming += bytes;
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT OnReadyRead(); }, Qt::QueuedConnection);
        }
        void goAway() {
            detach();
            FError = QStringLiteral("the device went away");
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT OnGone(FError); }, Qt::QueuedConnection);
        }

    private:
        void detach() {
            if (FState->open == this)
                FState->open = nullptr;
        }
        std::shared_ptr<TState> FState;
        QByteArray FIncoming;
        QString FError;
    };

    std::shared_ptr<TState> FState = std::make_shared<TState>();
};
