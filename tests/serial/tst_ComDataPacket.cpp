// Received bytes become lines: through a real pseudo-terminal and the port, and fed
// directly where the exact chunking matters.
#include "ComDataPacket.h"
#include "ComPort.h"
#include "Errors.h"
#include "PtyPair.h"
#include "TextFile.h"

#include <QSignalSpy>
#include <QTest>

using Chunks = QList<QByteArray>;

// Checks how received bytes are cut into lines at CR LF. In the first tests bytes go from the
// master end through TComPort to the packet; the later ones call feed, where the test alone
// decides what comes in one piece. Between them they fix what waits in the buffer, what a close
// does with it, how a line over the bound is shortened and counted, and in which order handlers
// are called. In the port tests the pair is built first, then the port, then the packet, so they
// are destroyed in reverse.
class TestComDataPacket : public QObject {
    Q_OBJECT

    // Writes each chunk at the far end and waits until the port has handed all of it over,
    // so every chunk arrives in reads of its own.
    static bool sendChunks(TPtyPair &pty, TComPort &port, const Chunks &chunks) {
        qsizetype sent = 0, received = 0;
        // Lives as long as this call and takes the connection with it. Without it the lambda would
        // stay connected and write to a local that no longer exists.
        QObject guard;
        QObject::connect(&port, &TComPort::OnRxBuf, &guard,
                         [&received](const QByteArray &b) { received += b.size(); });
        for (const QByteArray &chunk : chunks) {
            if (!pty.write(chunk))
                return false;
            sent += chunk.size();
            QDeadlineTimer deadline(5000);
            // The port delivers through the event loop, so it has to run here; the 5 s apply to
            // each chunk anew.
            while (received < sent && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Fails on bytes missing at the deadline and on surplus ones alike.
            if (received != sent)
                return false;
        }
        return true;
    }

    static QStringList packets(const QSignalSpy &spy) {
        QStringList list;
        for (const auto &args : spy)
            list << args.at(0).toString();
        return list;
    }

private Q_SLOTS:
    // leftOver is the number of bytes still waiting for a line end once all chunks are in.
    void bytesAtTheFarEndBecomeLines_data() {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qsizetype>("leftOver");

        QTest::newRow("one line") << Chunks{"UTC Time  : 12:00:00\r\n"} << QStringList{"UTC Time  : 12:00:00"}
                                  << qsizetype(0);
        QTest::newRow("several lines in one read")
            << Chunks{"UTC Time  : 12:00:00\r\nPDOP      : 1.8\r\nFix, Mode : 3D\r\n"}
            << QStringList{"UTC Time  : 12:00:00", "PDOP      : 1.8", "Fix, Mode : 3D"} << qsizetype(0);
        // A CR at the end of a read cannot be judged yet: it has to wait for the next byte, here
        // the LF that ends "abc".
        QTest::newRow("CR LF split across reads")
            << Chunks{"abc\r", "\ndef\r\n"} << QStringList{"abc", "def"} << qsizetype(0);
        QTest::newRow("line split across three reads") << Chunks{"Sat PR", "N   : 12,0", "0,05\r\n"}
                                                       << QStringList{"Sat PRN   : 12,00,05"} << qsizetype(0);
        // Each CR LF with nothing before it is a line too, and none may be swallowed.
        QTest::newRow("empty lines") << Chunks{"\r\n\r\n", "x\r\n\r\n"} << QStringList{"", "", "x", ""}
                                     << qsizetype(0);
        QTest::newRow("lone CR and LF stay inside the line")
            << Chunks{"a\rb\nc\r\n"} << QStringList{"a\rb\nc"} << qsizetype(0);
        // The second CR pairs with the LF, so the first one is text. A search that gave up after
        // the first CR would miss this line end.
        QTest::newRow("CR before CR LF stays")
            << Chunks{"a\r", "\r", "\n"} << QStringList{"a\r"} << qsizetype(0);
        QTest::newRow("LF CR LF") << Chunks{"\n\r\n"} << QStringList{"\n"} << qsizetype(0);
        // The 6 bytes of "UTC Ti" stay in the buffer.
        QTest::newRow("tail of a line under way counts as a line, unfinished text waits")
            << Chunks{"   : 1.8\r\nUTC Ti"} << QStringList{"   : 1.8"} << qsizetype(6);
        QTest::newRow("bytes above 127 decode in the ANSI code page")
            << Chunks{"Position  : 51\xB0 30'\r\n"}
            << QStringList{TextFile::fromAnsi("Position  : 51\xB0 30'")} << qsizetype(0);
    }

    void bytesAtTheFarEndBecomeLines() {
        QFETCH(Chunks, chunks);
        QFETCH(QStringList, lines);
        QFETCH(qsizetype, leftOver);

        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        TComDataPacket packet(&port);
        // Spy and packet are in place before the port opens, so no early line can be missed.
        QSignalSpy spy(&packet, &TComDataPacket::OnPacket);
        port.Open();
        QVERIFY(sendChunks(pty, port, chunks));
        QCOMPARE(packets(spy), lines);
        QCOMPARE(packet.bufferedSize(), leftOver);
    }

    // A close ends the line under way, so text from before it cannot run into text from after the
    // reopen.
    void unfinishedTextIsALineOfItsOwnAtAClose() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        TComDataPacket packet(&port);
        QSignalSpy spy(&packet, &TComDataPacket::OnPacket);
        QSignalSpy cuts(&packet, &TComDataPacket::OnPacketCut);
        port.Open();
        QVERIFY(sendChunks(pty, port, {"first\r\nUTC Time  : 12:0"}));
        port.Close();
        QVERIFY(!port.Connected());
        // Ended at the close, as received, and counted as cut with no byte lost.
        QCOMPARE(packets(spy), (QStringList{"first", "UTC Time  : 12:0"}));
        QCOMPARE(cuts.size(), 1);
        // The signal carries the number of bytes lost. A line ended by a close lost none, yet it
        // still counts in packetsCut.
        QCOMPARE(cuts[0][0].toLongLong(), 0);
        QCOMPARE(packet.packetsCut(), 1);
        QCOMPARE(packet.bufferedSize(), 0);
        // What comes after the reopen is never joined to it.
        port.Open();
        // Joined to the old text this would read 12:00:01, a line that looks real although the
        // connection was broken in between.
        QVERIFY(sendChunks(pty, port, {"0:01\r\n"}));
        QCOMPARE(packets(spy), (QStringList{"first", "UTC Time  : 12:0", "0:01"}));
        // A close with nothing unfinished hands over nothing.
        port.Close();
        // Still the three lines from before: an empty buffer must not yield an empty line at the
        // close.
        QCOMPARE(spy.size(), 3);
        QCOMPARE(packet.packetsCut(), 1);
    }

    // Here the port notices the loss by itself, with no call to Close, and the waiting text has to
    // come out all the same. Lost tells this end from a wanted one.
    void unfinishedTextEndsWhenTheFarEndGoes() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        TComDataPacket packet(&port);
        QSignalSpy spy(&packet, &TComDataPacket::OnPacket);
        port.Open();
        QVERIFY(sendChunks(pty, port, {"Position  : 52"}));
        pty.closeMaster();
        QTRY_VERIFY(!port.Connected());
        QVERIFY(port.Lost());
        QCOMPARE(packets(spy), QStringList{"Position  : 52"});
    }

    void aStreamWithoutLineEndsStaysBoundedAndLaterLinesSurvive() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TComPort port(pty.slavePath());
        TComDataPacket packet(&port);
        QSignalSpy spy(&packet, &TComDataPacket::OnPacket);
        port.Open();
        qsizetype largest = 0;
        // Looks at the buffer at each delivery, as a check at the end alone would miss a peak in
        // between.
        QObject::connect(&port, &TComPort::OnRxBuf, &packet,
                         [&] { largest = qMax(largest, packet.bufferedSize()); });
        const QByteArray garbage(4096, '\x55');
        for (int i = 0; i < 64; ++i) // 256 KiB with no line end
            QVERIFY(sendChunks(pty, port, {garbage}));
        // No line end came before this, so the first text here belongs to the runaway line and
        // just the second is a line of its own.
        QVERIFY(sendChunks(pty, port, {"UTC Time  : 12:00:00\r\nPDOP      : 1.8\r\n"}));

        // A received line is kept up to 64 KiB, its last 65,536 bytes.
        constexpr qsizetype longest = 65536;
        QVERIFY(largest > 0);
        // One byte over the bound is allowed for a CR that may turn out to be half of a line end.
        QVERIFY(largest <= longest + 1);
        QCOMPARE(spy.size(), 2);
        const QString runaway = spy.at(0).at(0).toString();
        // The newest bytes are kept: 65,516 of filler and the 20 of the time text.
        QCOMPARE(runaway.size(), longest);
        QVERIFY(runaway.endsWith(QLatin1String("\x55UTC Time  : 12:00:00")));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("PDOP      : 1.8"));
        QCOMPARE(packet.bufferedSize(), 0);
    }

    // The bound also holds for a line that comes whole in a single feed. Of its 1,004 bytes the
    // last 100 remain, 96 g and "tail".
    void aRunawayLineInOneChunkIsHandedOverAsItsLastBytes() {
        TComDataPacket packet;
        QSignalSpy spy(&packet, &TComDataPacket::OnPacket);
        packet.setMaxBufferSize(100);
        packet.feed(QByteArray(1000, 'g') + "tail\r\nnext");
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString(QByteArray(96, 'g') + "tail"));
        QCOMPARE(packet.bufferedSize(), 4);
        packet.feed(QByteArray(500, 'h'));
        // "next" and 500 more bytes make 504, cut down to the bound of 100 and the one spare byte.
        QCOMPARE(packet.bufferedSize(), 101);
    }

    void noLimitAsked_data() {
        QTest::addColumn<qsizetype>("asked");
        QTest::newRow("zero") << qsizetype(0);
        QTest::newRow("negative") << qsizetype(-1);
    }
    // A limit of zero taken literally would cut lines down to nothing, so zero and negative values
    // select the default.
    void noLimitAsked() {
        // "No limit" keeps the default bound: real lines whole, garbage bounded.
        QFETCH(qsizetype, asked);
        TComDataPacket packet;
        QSignalSpy spy(&packet, &TComDataPacket::OnPacket);
        packet.setMaxBufferSize(asked);
        QCOMPARE(packet.MaxBufferSize(), TComDataPacket::DefaultMaxBufferSize);
        const QByteArray line = "Sat level : 1,2,3,4,5,6,7,8";
        packet.feed(line + "\r\n");
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString::fromLatin1(line));
    }

    void aLineOfExactlyTheBoundIsNotCut() {
        TComDataPacket packet;
        QSignalSpy spy(&packet, &TComDataPacket::OnPacket);
        packet.setMaxBufferSize(100);
        const QByteArray line(100, 'x');
        packet.feed(line.left(60));
        // 60 and 40 bytes reach the bound, and the CR makes 101. Trimming to 100 at this point
        // would lose the first x of a line that fits.
        packet.feed(line.mid(60) + "\r");
        packet.feed("\n");
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString::fromLatin1(line));
    }

    // The exception leaves feed and reaches the caller, but the lines behind the bad one stay
    // queued.
    void aHandlerThatThrowsDoesNotStopLaterLines() {
        TComDataPacket packet;
        QStringList seen;
        QObject::connect(&packet, &TComDataPacket::OnPacket, &packet, [&seen](const QString &s) {
            seen << s;
            if (s == QLatin1String("bad"))
                throw EError(QStringLiteral("handler failed"));
        });
        QVERIFY_THROWS_EXCEPTION(EError, packet.feed("one\r\nbad\r\nafter\r\n"));
        QCOMPARE(seen, (QStringList{"one", "bad"}));
        packet.feed("more\r\n");
        // The next feed first hands over "after", left from the failed call, and then its own
        // line.
        QCOMPARE(seen, (QStringList{"one", "bad", "after", "more"}));
    }

    // The nested feed comes while "b" is still waiting. Its line has to go behind "b", or lines
    // would be logged out of the order received.
    void bytesArrivingInsideAHandlerQueueBehindTheWaitingLines() {
        TComDataPacket packet;
        QStringList seen;
        QObject::connect(&packet, &TComDataPacket::OnPacket, &packet, [&](const QString &s) {
            seen << s;
            if (s == QLatin1String("a"))
                packet.feed("c\r\n"); // as if the handler ran an event loop
        });
        packet.feed("a\r\nb\r\n");
        QCOMPARE(seen, (QStringList{"a", "b", "c"}));
    }

    void rawPacketsAreTheReceivedBytesAndComeBeforeTheText() {
        TComDataPacket packet;
        QList<QByteArray> order;
        QObject::connect(&packet, &TComDataPacket::OnPacketBytes, &packet,
                         [&order](const QByteArray &b) { order << "bytes:" + b; });
        // Turned back into bytes, so that text and raw form can be compared, high bytes and NUL
        // included.
        QObject::connect(&packet, &TComDataPacket::OnPacket, &packet,
                         [&order](const QString &s) { order << "text:" + TextFile::toAnsi(s); });
        // Bytes above 127, a lone CR, a NUL and an empty line, split across reads.
        packet.feed(QByteArray("Position  : 45m \xB0\xE9\x00z\r", 21));
        // The LF completes the CR held from the read before; then come a line with a lone CR
        // inside and an empty one.
        packet.feed("\nx\ry\r\n\r\n");
        // The lengths are given because a C string would end at the NUL: 20 bytes of text and 6
        // for "bytes:" make 26, with "text:" 25.
        const QList<QByteArray> expected{QByteArray("bytes:Position  : 45m \xB0\xE9\x00z", 26),
                                         QByteArray("text:Position  : 45m \xB0\xE9\x00z", 25),
                                         "bytes:x\ry",
                                         "text:x\ry",
                                         "bytes:",
                                         "text:"};
        QCOMPARE(order, expected);
        QCOMPARE(packet.packetsCut(), 0);
    }

    // The signal reports the bytes lost for one line, while bytesDropped adds them up over all
    // lines.
    void packetsCutByTheBoundAreCounted() {
        TComDataPacket packet;
        packet.setMaxBufferSize(100);
        QSignalSpy cuts(&packet, &TComDataPacket::OnPacketCut);
        QSignalSpy raw(&packet, &TComDataPacket::OnPacketBytes);
        // Cut inside one read, then cut across reads while the text waits for its end.
        packet.feed(QByteArray(130, 'a') + "\r\n");
        packet.feed(QByteArray(80, 'b'));
        packet.feed(QByteArray(80, 'c'));
        packet.feed("\r\nwhole\r\n");
        QCOMPARE(raw.size(), 3);
        QCOMPARE(raw.at(0).at(0).toByteArray(), QByteArray(100, 'a'));
        // 160 bytes against a bound of 100: the first 60 b go, and 20 b and 80 c remain.
        QCOMPARE(raw.at(1).at(0).toByteArray(), QByteArray(20, 'b') + QByteArray(80, 'c'));
        QCOMPARE(raw.at(2).at(0).toByteArray(), QByteArray("whole"));
        QCOMPARE(cuts.size(), 2);
        QCOMPARE(cuts.at(0).at(0).toLongLong(), 30);
        // One report for the line with its full loss, even though the trimming is spread over
        // several feeds.
        QCOMPARE(cuts.at(1).at(0).toLongLong(), 60);
        QCOMPARE(packet.packetsCut(), 2);
        // 30 from the first line and 60 from the second; "whole" adds nothing.
        QCOMPARE(packet.bytesDropped(), 90);
    }
};

// The port and the pseudo-terminal need an event loop but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestComDataPacket)
#include "tst_ComDataPacket.moc"
