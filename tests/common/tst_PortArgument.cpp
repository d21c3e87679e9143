// The one rule for a port named on a command line and for a network port's name: which
// names are network ports, their host and port, why a malformed one is refused, and what
// --port makes of its values.
#include "NetworkPortName.h"
#include "PortArgument.h"

#include <QDir>
#include <QTest>

class TestPortArgument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void networkNamesAreRecognisedAndParsed_data();
    void networkNamesAreRecognisedAndParsed();
    void portValuesGiveOnePortOrOneReason_data();
    void portValuesGiveOnePortOrOneReason();
};

void TestPortArgument::networkNamesAreRecognisedAndParsed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("host"); // empty: not well formed
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("problem");
    const QString number = QStringLiteral("the port must be a number from 1 to 65535");
    const QString noPort = QStringLiteral("no port after the host");
    QTest::newRow("v4") << "tcp://192.168.1.20:4001" << true << "192.168.1.20" << 4001 << "";
    // The scheme matches in any case and the host comes back in lower case.
    QTest::newRow("name, any case") << "TCP://Box.lan:2000" << true << "box.lan" << 2000 << "";
    // The brackets only separate the address from the port; the host is returned without them.
    QTest::newRow("v6 in brackets") << "tcp://[::1]:4001" << true << "::1" << 4001 << "";
    QTest::newRow("trailing slash") << "tcp://box:4001/" << true << "box" << 4001 << "";
    QTest::newRow("spaces around") << " tcp://box:1 " << true << "box" << 1 << "";
    QTest::newRow("highest port") << "tcp://box:65535" << true << "box" << 65535 << "";
    // Without a colon the port counts as missing; with a colon and nothing after it, as in the
    // next row, it counts as a bad number.
    QTest::newRow("no port") << "tcp://box" << true << "" << 0 << noPort;
    QTest::newRow("empty port") << "tcp://box:" << true << "" << 0 << number;
    QTest::newRow("port 0") << "tcp://box:0" << true << "" << 0 << number;
    // The range must be checked before narrowing to 16 bits, where 70000 would turn into 4464.
    QTest::newRow("port too big") << "tcp://box:70000" << true << "" << 0 << number;
    // Qt's number conversion accepts a leading plus, so the sign has to be refused separately.
    QTest::newRow("port with a sign") << "tcp://box:+80" << true << "" << 0 << number;
    QTest::newRow("no host") << "tcp://:4001" << true << "" << 0 << "no host";
    // Host and port are both absent here, and the missing port is the one reported. "no host"
    // appears once a port is there, as in the row above.
    QTest::newRow("nothing at all") << "tcp://" << true << "" << 0 << noPort;
    QTest::newRow("a path") << "tcp://box:4001/ttyS0" << true << "" << 0 << "nothing may follow the port";
    QTest::newRow("a query") << "tcp://box:4001?x" << true << "" << 0 << "nothing may follow the port";
    QTest::newRow("user") << "tcp://me@box:4001" << true << "" << 0
                          << "a user part (user@) has no place in it";
    QTest::newRow("unclosed bracket")
        << "tcp://[::1:4001" << true << "" << 0 << "the bracket around the IPv6 address is not closed";
    // Without brackets nothing tells whether the last group, 4001, is part of the address or the
    // port.
    QTest::newRow("v6 without brackets")
        << "tcp://::1:4001" << true << "" << 0 << "an IPv6 address goes in brackets, as in tcp://[::1]:4001";
    QTest::newRow("bad host characters")
        << "tcp://h<>:5" << true << "" << 0 << "'h<>' is no host name or address";
    // A name that is no network port gives no address and no reason either, so an empty reason
    // alone does not mean that the name was parsed.
    QTest::newRow("serial device") << "/dev/ttyUSB0" << false << "" << 0 << "";
    QTest::newRow("windows port") << "COM4" << false << "" << 0 << "";
    QTest::newRow("relative path with tcp in it") << "demo/tcp://x:1" << false << "" << 0 << "";
}

void TestPortArgument::networkNamesAreRecognisedAndParsed() {
    QFETCH(QString, name);
    QFETCH(bool, network);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, problem);
    QCOMPARE(isNetworkPortName(name), network);
    // Filled beforehand so that the comparison below also proves that the text is cleared when
    // there is nothing to complain about.
    QString why = QStringLiteral("left from before");
    const auto address = parseNetworkPortName(name, &why);
    // An empty host in the table stands for a refused name; the port is compared only when there
    // is an address.
    QCOMPARE(address.has_value(), !host.isEmpty());
    if (address) {
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
    }
    QCOMPARE(why, problem);
    // The reason is optional: leaving it out must not change whether the name is accepted.
    QCOMPARE(parseNetworkPortName(name).has_value(), address.has_value());
}

void TestPortArgument::portValuesGiveOnePortOrOneReason_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("port"); // empty: none
    QTest::addColumn<QString>("error");
    // Neither port nor error: an option that was not given is different from one that was refused.
    QTest::newRow("not given") << QStringList{} << ""
                               << "";
    // A name without a separator stays as it is and is not taken for a file in the current folder.
    QTest::newRow("a bare name") << QStringList{"ttyUSB0"} << "ttyUSB0"
                                 << "";
    QTest::newRow("a network port") << QStringList{"tcp://box:4001"} << "tcp://box:4001"
                                    << "";
#ifndef Q_OS_WIN
    QTest::newRow("an absolute path") << QStringList{"/dev/ttyS1"} << "/dev/ttyS1"
                                      << "";
    // The expected path is built from the current folder at run time, so the row holds wherever
    // the test is started.
    QTest::newRow("a relative path is meant from here")
        << QStringList{"demo/ttyA"} << QDir::current().absoluteFilePath(QStringLiteral("demo/ttyA")) << "";
#endif
    QTest::newRow("empty") << QStringList{""} << ""
                           << "The port name after --port is empty.";
    QTest::newRow("blank") << QStringList{"  "} << ""
                           << "The port name after --port is empty.";
    // Two values are refused as such; neither the first nor the last wins.
    QTest::newRow("twice") << QStringList{"a", "b"} << ""
                           << "Give --port once.";
    QTest::newRow("network port without its port") << QStringList{"tcp://box"} << ""
                                                   << "--port tcp://box: no port after the host.";
    QTest::newRow("network port with a user")
        << QStringList{"tcp://me@box:1"} << ""
        << "--port tcp://me@box:1: a user part (user@) has no place in it.";
}

void TestPortArgument::portValuesGiveOnePortOrOneReason() {
    QFETCH(QStringList, values);
    QFETCH(QString, port);
    QFETCH(QString, error);
    const PortArgument::TPortArgument result = PortArgument::read(values);
    QCOMPARE(result.port.value_or(QString()), port);
    // value_or() above makes a missing port and an empty one look alike; this check tells them
    // apart, so a refused value must leave the port unset.
    QCOMPARE(result.port.has_value(), !port.isEmpty());
    QCOMPARE(result.error, error);
}

QTEST_GUILESS_MAIN(TestPortArgument)
#include "tst_PortArgument.moc"
