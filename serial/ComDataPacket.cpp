#include "ComDataPacket.h"

#include "ComPort.h"
#include "TextFile.h"

#include <QMetaMethod>

TComDataPacket::TComDataPacket(TComPort *port, QObject *parent) : QObject(parent) {
    setStopString(QStringLiteral("\r\n"));
    setComPort(port);
}

void TComDataPacket::setComPort(TComPort *port) {
    if (FComPort == port)
        return;
    if (FComPort) {
        disconnect(FComPort, &TComPort::OnRxBuf, this, &TComDataPacket::feed);
        disconnect(FComPort, &TComPort::OnAfterClose, this, &TComDataPacket::endUnfinished);
    }
    FComPort = port;
    if (port) {
        connect(port, &TComPort::OnRxBuf, this, &TComDataPacket::feed);
        // The bytes after a reopen are no continuation of those before the close.
        connect(port, &TComPort::OnAfterClose, this, &TComDataPacket::endUnfinished);
    }
}

void TComDataPacket::setStopString(const QString &stop) {
    FStopString = stop;
    FStopBytes = TextFile::toAnsi(stop);
}

// 0 (or less) asks for "no limit"; garbage must still not exhaust memory, so it gives the
// default bound, which no real line reaches.
void TComDataPacket::setMaxBufferSize(qsizetype bytes) {
    FMaxBufferSize = bytes > 0 ? bytes : DefaultMaxBufferSize;
}

void TComDataPacket::feed(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return;
    // Lines are cut from the bytes and each decoded on its own, so a multi-byte character of
    // the code page split across two reads still decodes whole.
    auto take = [this](QByteArrayView line, qint64 dropped) {
        if (line.size() > FMaxBufferSize) {
            dropped += line.size() - FMaxBufferSize;
            line = line.last(FMaxBufferSize);
        }
        FPending.append(TPending{line.toByteArray(), dropped});
    };
    if (FStopBytes.isEmpty()) {
        take(bytes, 0);
    } else {
        // A stop string may straddle two reads: look again from just before the new bytes.
        qsizetype from = qMax<qsizetype>(0, FBuffer.size() - (FStopBytes.size() - 1));
        FBuffer.append(bytes);
        qsizetype start = 0;
        for (qsizetype at; (at = FBuffer.indexOf(FStopBytes, from)) >= 0;) {
            take(QByteArrayView(FBuffer).sliced(start, at - start), FDroppedFromBuffer);
            FDroppedFromBuffer = 0;
            start = at + FStopBytes.size();
            from = start;
        }
        if (start > 0)
            FBuffer.remove(0, start);
        // A stream with no stop string must not grow without end: keep its newest bytes,
        // enough to end the next real line whole (and a stop string begun at its end).
        const qsizetype keep = FMaxBufferSize + FStopBytes.size() - 1;
        if (FBuffer.size() > keep) {
            FDroppedFromBuffer += FBuffer.size() - keep;
            FBuffer.remove(0, FBuffer.size() - keep);
        }
    }
    deliverPending();
}

void TComDataPacket::endUnfinished() {
    if (FBuffer.isEmpty() || FStopBytes.isEmpty())
        return;
    TPending packet{FBuffer, FDroppedFromBuffer, true};
    if (packet.bytes.size() > FMaxBufferSize) {
        packet.dropped += packet.bytes.size() - FMaxBufferSize;
        packet.bytes.remove(0, packet.bytes.size() - FMaxBufferSize);
    }
    FBuffer.clear();
    FDroppedFromBuffer = 0;
    FPending.append(std::move(packet));
    deliverPending();
}

void TComDataPacket::deliverPending() {
    // A handler that runs an event loop may receive more bytes meanwhile: those lines queue
    // behind the ones still waiting, so lines are always handed over in order of arrival.
    if (FDelivering)
        return;
    // A handler that throws ends this round; the lines behind it go out with the next bytes.
    struct Guard {
        QPointer<TComDataPacket> self;
        ~Guard() {
            if (self)
                self->FDelivering = false;
        }
    } guard{this};
    FDelivering = true;
    static const QMetaMethod packetSignal = QMetaMethod::fromSignal(&TComDataPacket::OnPacket);
    while (!FPending.isEmpty()) {
        const TPending packet = FPending.takeFirst();
        if (packet.dropped > 0 || packet.unfinished) {
            ++FPacketsCut;
            FBytesDropped += packet.dropped;
            Q_EMIT OnPacketCut(packet.dropped);
            if (!guard.self)
                return;
        }
        Q_EMIT OnPacketBytes(packet.bytes);
        if (!guard.self)
            return;
        if (isSignalConnected(packetSignal)) {
            Q_EMIT OnPacket(TextFile::fromAnsi(packet.bytes));
            if (!guard.self)
                return;
        }
    }
}
