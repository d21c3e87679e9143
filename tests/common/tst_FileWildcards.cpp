// A file argument with * or ? becomes the day logs it names, as a shell would have made it.
#include "FileWildcards.h"

#include <QtTest>

class TestFileWildcards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wildcardsBecomeTheMatchingFilesOfTheirFolder_data();
    void wildcardsBecomeTheMatchingFilesOfTheirFolder();

private:
    // Lives as long as the test object; QTemporaryDir then deletes the folder with everything in
    // it.
    QTemporaryDir FFolder;
};

void TestFileWildcards::initTestCase() {
    QVERIFY(FFolder.isValid());
    QVERIFY(QDir(FFolder.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QDir(FFolder.path()).mkdir(QStringLiteral("2024-03-09_rx_data.txt"))); // a folder: no match
    // The upper-case name checks matching without regard to case. The file in sub fits
    // *_rx_data.txt too, but must not turn up for it, as only the pattern's own folder is
    // searched.
    for (const char *name :
         {"2024-03-08_rx_data.txt", "2024-03-07_RX_DATA.TXT", "notes.txt", "sub/2024-01-01_rx_data.txt"}) {
        QFile f(FFolder.filePath(QString::fromLatin1(name)));
        // Opening for writing creates the file; it stays empty, since only names matter here.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Relative patterns such as n*.txt are looked up from the current folder, so it has to be the
    // prepared one before any row runs.
    QVERIFY(QDir::setCurrent(FFolder.path()));
}

void TestFileWildcards::wildcardsBecomeTheMatchingFilesOfTheirFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expanded");
    const QString d = FFolder.path();
    QTest::newRow("star, in name order ignoring case, files only")
        << QStringList{"*_rx_data.txt"} << QStringList{"2024-03-07_RX_DATA.TXT", "2024-03-08_rx_data.txt"};
    QTest::newRow("question marks") << QStringList{"2024-03-0?_rx_data.txt"}
                                    << QStringList{"2024-03-07_RX_DATA.TXT", "2024-03-08_rx_data.txt"};
    // Each result keeps the separator its pattern was written with.
    QTest::newRow("the folder as written, with either separator")
        << QStringList{"sub\\*.txt", "sub/*.txt"}
        << QStringList{"sub\\2024-01-01_rx_data.txt", "sub/2024-01-01_rx_data.txt"};
    QTest::newRow("an absolute folder") << QStringList{d + "/n*"} << QStringList{d + "/notes.txt"};
    // missing.txt has no wildcard and passes through although no such file exists. n*.txt gives
    // notes.txt, and the notes.txt given by name stays beside it: duplicates are not merged.
    QTest::newRow("plain names and their places kept")
        << QStringList{"missing.txt", "n*.txt", "notes.txt"}
        << QStringList{"missing.txt", "notes.txt", "notes.txt"};
    QTest::newRow("no match: the pattern stays, for the reader to report")
        << QStringList{"*.csv", "none/*.txt"} << QStringList{"*.csv", "none/*.txt"};
    // s* would fit sub, yet only the last part of a path is matched.
    QTest::newRow("a wildcard in the folder part is not expanded")
        << QStringList{"s*/2024-01-01_rx_data.txt"} << QStringList{"s*/2024-01-01_rx_data.txt"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
}

void TestFileWildcards::wildcardsBecomeTheMatchingFilesOfTheirFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expanded);
#ifndef Q_OS_WIN
    // Folders with a backslash do not exist here: that row is Windows' own.
    if (arguments.value(0).contains(u'\\'))
        QSKIP("a backslash is a folder separator on Windows only");
#endif
    QCOMPARE(FileWildcards::expand(arguments), expanded);
#ifdef Q_OS_WIN
    // On Windows both functions must agree; elsewhere expandOnWindows() hands the arguments back
    // untouched, as the shell there has already expanded them.
    QCOMPARE(FileWildcards::expandOnWindows(arguments), expanded);
#else
    QCOMPARE(FileWildcards::expandOnWindows(arguments), arguments);
#endif
}

QTEST_GUILESS_MAIN(TestFileWildcards)
#include "tst_FileWildcards.moc"
