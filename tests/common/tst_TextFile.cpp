/*
 * Checks how text files are loaded, saved, appended to and created, on real files in temporary
 * folders. Most cases plant raw bytes, call the TestFiles or TextFile functions and then compare
 * the bytes on disk, so a mistake made alike in loading and saving cannot hide. Appending depends
 * on a stamp that a save returns and each append brings up to date. The limit set by setWriteLimit
 * stays in force after the call it was meant for, so it has to be set back to -1 before later
 * writes.
 */
#include "Errors.h"
#include "FileBytes.h"
#include "SystemTexts.h"
#include "TextFile.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

namespace {
// What bytes without a mark read as: the system code page on Windows (Qt's own decoder, not
// ours), Latin-1 elsewhere.
QString ansiText(const QByteArray &bytes) {
#ifdef Q_OS_WIN
    return QStringDecoder(QStringDecoder::System)(bytes);
#else
    // Latin-1 turns each byte into the character of the same number, so 0x80 becomes U+0080 and no
    // byte is lost.
    return QString::fromLatin1(bytes);
#endif
}
} // namespace

// The cases share FDir, so each uses file names of its own there. A case that lists a whole folder
// makes its own temporary folder instead.
class TestTextFile : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private Q_SLOTS:
    void loadDecodesByMarkAndSplitsEveryBreak_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // A terminator ends a line and does not begin another: two CR LF give two lines, with no
        // empty third one.
        QTest::newRow("CR LF") << QByteArray("A\r\nB\r\n") << QStringList{"A", "B"};
        QTest::newRow("lone CR and lone LF") << QByteArray("A\rB\nC") << QStringList{"A", "B", "C"};
        QTest::newRow("last line without terminator") << QByteArray("A\r\nB") << QStringList{"A", "B"};
        QTest::newRow("empty lines kept") << QByteArray("\r\n\r\nA\r\n") << QStringList{"", "", "A"};
        QTest::newRow("LF CR is two breaks") << QByteArray("A\n\rB") << QStringList{"A", "", "B"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                  "\xC3\xA9t\xC3\xA9\r\n")
                                    << QStringList{"\u00e9t\u00e9"};
        // The length is given because the text holds zero bytes, at which a plain literal would
        // end: 2 bytes of mark and 4 characters of 2 bytes make 10.
        QTest::newRow("UTF-16 LE mark") << QByteArray("\xFF\xFE"
                                                      "A\0\r\0\n\0B\0",
                                                      10)
                                        << QStringList{"A", "B"};
        QTest::newRow("UTF-16 BE mark") << QByteArray("\xFE\xFF"
                                                      "\0A\0\r\0\n\0B",
                                                      10)
                                        << QStringList{"A", "B"};
        // The mark is the file's first bytes only: a second one is a character of the first line.
        QTest::newRow("UTF-8 mark, then U+FEFF") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                               "A\r\nB")
                                                 << QStringList{QChar(0xFEFF) + QStringLiteral("A"), "B"};
        // Two marks of 2 bytes and 4 characters of 2 bytes make 12. Only the first mark is taken
        // off.
        QTest::newRow("UTF-16 LE mark, then U+FEFF") << QByteArray("\xFF\xFE\xFF\xFE"
                                                                   "A\0\r\0\n\0B\0",
                                                                   12)
                                                     << QStringList{QChar(0xFEFF) + QStringLiteral("A"), "B"};
        QTest::newRow("UTF-16 BE mark, then U+FEFF") << QByteArray("\xFE\xFF\xFE\xFF"
                                                                   "\0A\0\r\0\n\0B",
                                                                   12)
                                                     << QStringList{QChar(0xFEFF) + QStringLiteral("A"), "B"};
        // The literal is split after the mark because a hex escape takes in every hex digit that
        // follows, and the A would become part of it. The final C3 opens a two-byte character
        // whose second byte is missing; it must come out as U+FFFD, not vanish.
        QTest::newRow("UTF-8 mark, a character cut at the end") << QByteArray("\xEF\xBB\xBF"
                                                                              "A\r\n\xC3")
                                                                << QStringList{"A", "\uFFFD"};
        // These bytes are not valid UTF-8 either, so a loader that assumed UTF-8 without a mark
        // would fail here.
        QTest::newRow("no mark: the ANSI code page")
            << QByteArray("\xE9\xFF\x80\r\n") << QStringList{ansiText("\xE9\xFF\x80")};
    }
    void loadDecodesByMarkAndSplitsEveryBreak() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString path = FDir.filePath("in.txt");
        QVERIFY(writeFile(path, bytes));
        QCOMPARE(TestFiles::loadLines(path), lines);
    }

    void saveWritesCrLfWithoutMarkAndRoundTrips() {
        const QString path = FDir.filePath("out.txt");
        // The last line is the character U+00E9, which must reach the disk as the single byte E9
        // and not as the two bytes of UTF-8.
        const QStringList lines{"UTC Time  : 12:00:00 01/02/16", "", QString::fromLatin1("\xE9")};
        TestFiles::saveLines(path, lines);
        // Each line gets its own CR LF, the empty one and the last one included: three lines,
        // three terminators.
        QCOMPARE(fileBytes(path), QByteArray("UTC Time  : 12:00:00 01/02/16\r\n\r\n\xE9\r\n"));
        QCOMPARE(TestFiles::loadLines(path), lines);
    }

    // A day log's bytes go back to disk as they came, whatever the code page makes of them.
    void bytesWithoutMarkAreWrittenBackUnchanged() {
        const QString in = FDir.filePath("ansi-in.txt");
        const QString out = FDir.filePath("ansi-out.txt");
        const QByteArray bytes("Sat PRN   : 12\xE9\xFF\x80\xA0\r\n");
        QVERIFY(writeFile(in, bytes));
        // This holds only if decoding and encoding are exact inverses for each of these bytes; one
        // read as a replacement character would come back changed.
        TestFiles::saveLines(out, TestFiles::loadLines(in));
        QCOMPARE(fileBytes(out), bytes);
    }

    void aLoneCrInsideALineIsWrittenUnchangedAndLoadsAsTwoLines() {
        const QString path = FDir.filePath("cr.txt");
        // The save writes a line's text as it is and adds CR LF, without looking for breaks
        // inside. The loader does split at the CR, so one line saved becomes two lines loaded.
        TestFiles::saveLines(path, {"A\rB"});
        QCOMPARE(fileBytes(path), QByteArray("A\rB\r\n"));
        QCOMPARE(TestFiles::loadLines(path), (QStringList{"A", "B"}));
    }

    // A reader that has the old file open only delays the replace (on Windows it blocks it
    // while open); the new content is there once the save returns.
    void saveWaitsForAReaderOfTheOldFile() {
        const QString path = FDir.filePath("read.txt");
        QVERIFY(writeFile(path, "old\r\n"));
        auto reader = std::make_unique<QFile>(path);
        QVERIFY(reader->open(QIODevice::ReadOnly));
        // The thread closes the reader after 300 ms, while the save below is already under way.
        // Until the join, the main thread must leave the reader alone.
        std::thread closer([&reader] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            reader->close();
        });
        try {
            TestFiles::saveLines(path, {"new"});
        } catch (const EFileError &e) {
            // QFAIL returns from the function, and destroying a thread that is still joinable
            // would end the whole program, so the join comes first.
            closer.join();
            QFAIL(qPrintable(e.message()));
        }
        closer.join();
        QCOMPARE(fileBytes(path), QByteArray("new\r\n"));
    }

    void markedFileIsWrittenBackWithoutMark() {
        const QString path = FDir.filePath("marked.txt");
        QVERIFY(writeFile(path, "\xEF\xBB\xBFX\r\n"));
        // The load is complete before the save starts, so reading and replacing the same path do
        // not meet. The 6 bytes on disk become 3.
        TestFiles::saveLines(path, TestFiles::loadLines(path));
        QCOMPARE(fileBytes(path), QByteArray("X\r\n"));
    }

    void savingNoLinesMakesAnEmptyFile() {
        const QString path = FDir.filePath("empty.txt");
        // Old content is planted first, so a save that skips its work when there are no lines
        // would be noticed.
        QVERIFY(writeFile(path, "old\r\n"));
        TestFiles::saveLines(path, {});
        // Checked apart from the content, so that the empty bytes compared next stand for an empty
        // file and not for a missing one.
        QVERIFY(QFile::exists(path));
        QCOMPARE(fileBytes(path), QByteArray());
    }

    void missingFileThrowsWithPathAndReason() {
        const QString path = FDir.filePath("missing.txt");
        try {
            TestFiles::loadLines(path);
            QFAIL("no error");
        } catch (const EFileError &e) {
            // path() returns the path just as it was passed in, while the message shows it with
            // the platform's own separators.
            QCOMPARE(e.path(), path);
            QVERIFY(e.message().contains(QDir::toNativeSeparators(path)));
            QVERIFY2(e.message().contains(missingFileText()), qPrintable(e.message()));
        }
    }

    void failedSaveThrowsAndLeavesNoPartialFile() {
        // The folder does not exist, and a save must report that and not create it.
        const QString path = FDir.filePath("no-such-folder/out.txt");
        QVERIFY_THROWS_EXCEPTION(EFileError, TestFiles::saveLines(path, {"A"}));
        QVERIFY(!QFile::exists(path));
    }

    void saveReplacesAtomicallyLeavingNoTemporaryFile() {
        const QString path = FDir.filePath("atomic.txt");
        QVERIFY(writeFile(path, "old\r\n"));
        TestFiles::saveLines(path, {"new"});
        QCOMPARE(fileBytes(path), QByteArray("new\r\n"));
        // The wildcard also finds names made by adding an ending to the target's, and hidden files
        // are listed too, so such a leftover would appear here.
        QCOMPARE(QDir(FDir.path()).entryList({"atomic.txt*"}, QDir::Files | QDir::Hidden),
                 QStringList{"atomic.txt"});
    }

    void saveThatRunsOutOfSpaceLeavesTheOldFileWhole_data() {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("nothing fits") << qint64(0);
        QTest::newRow("first chunk fits") << qint64(4);
        QTest::newRow("all but one byte fits") << qint64(7);
    }
    void saveThatRunsOutOfSpaceLeavesTheOldFileWhole() {
        QFETCH(qint64, limit);
        // A folder of its own, because the check at the end expects the log to be the only file in
        // it.
        QTemporaryDir dir;
        const QString path = dir.filePath("log.txt");
        QVERIFY(writeFile(path, "old\r\n"));
        TextFile::setWriteLimit(limit);
        try {
            // The two chunks come to 10 bytes, more than any row's limit, so the save has to fail
            // in each row.
            TextFile::saveChunks(path, {QByteArray("new\r\n"), QByteArray("two\r\n")});
            // The limit is lifted on both ways out, before any check that could return early;
            // otherwise it would also hit the cases that follow.
            TextFile::setWriteLimit(-1);
            QFAIL("no error");
        } catch (const EFileError &e) {
            TextFile::setWriteLimit(-1);
            QVERIFY2(e.message().contains("No space left on device"), qPrintable(e.message()));
        }
        QCOMPARE(fileBytes(path), QByteArray("old\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.txt"});
    }

    void saveThroughALinkReplacesTheFileItLeadsTo() {
#ifdef Q_OS_WIN
        // QFile::link makes a shell shortcut (.lnk) there, which the file system does not follow.
        QSKIP("QFile::link makes a shortcut on Windows, not a symbolic link");
#endif
        QTemporaryDir dir;
        const QString target = dir.filePath("real.txt");
        const QString link = dir.filePath("link.txt");
        QVERIFY(writeFile(target, "old\r\n"));
        QVERIFY(QFile::link(target, link));
        TestFiles::saveLines(link, {"new"});
        // Renaming new content over the link itself would leave a plain file here and the old
        // bytes in the target; this check and the next rule that out.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileBytes(target), QByteArray("new\r\n"));
    }

    void appendGoesOnlyToTheFileLastWritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.txt");
        TextFile::TFileStamp stamp = TextFile::saveChunks(path, {QByteArray("A\r\n")});
        QVERIFY(stamp.valid);
        QCOMPARE(stamp, TextFile::fileStamp(path));
        // The stamp is passed in as the file's expected state and comes back describing the file
        // after the append, so appends can follow one another without a new save.
        QVERIFY(TextFile::appendBytes(path, "B\r\n", stamp));
        QCOMPARE(fileBytes(path), QByteArray("A\r\nB\r\n"));
        QCOMPARE(stamp, TextFile::fileStamp(path));

        // Another program's write changes the stamp: the append declines and writes nothing.
        TextFile::TFileStamp old = stamp;
        // The other content is 7 bytes against the 6 appended so far, so the file differs in
        // length and not just in its time.
        QVERIFY(writeFile(path, "other\r\n"));
        QVERIFY(!TextFile::appendBytes(path, "C\r\n", old));
        QCOMPARE(fileBytes(path), QByteArray("other\r\n"));
        // An append does not create a file: for a missing path it returns false and leaves the
        // path missing.
        QVERIFY(!TextFile::appendBytes(dir.filePath("missing.txt"), "C\r\n", old));
        QVERIFY(!QFile::exists(dir.filePath("missing.txt")));
        // A stamp that was never filled from a file must not match an existing one.
        TextFile::TFileStamp none;
        QVERIFY(!TextFile::appendBytes(path, "C\r\n", none));
    }

    void appendThatRunsOutOfSpaceIsCutBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.txt");
        TextFile::TFileStamp stamp = TextFile::saveChunks(path, {QByteArray("A\r\n")});
        // The record has 6 bytes, so a limit of 2 stops it partway. What was written by then must
        // be taken off again, back to the 3 bytes of the first line.
        TextFile::setWriteLimit(2);
        QVERIFY_THROWS_EXCEPTION(EFileError, TextFile::appendBytes(path, "BBBB\r\n", stamp));
        // Lifted before the next append, which has to succeed.
        TextFile::setWriteLimit(-1);
        QCOMPARE(fileBytes(path), QByteArray("A\r\n"));
        // The stamp describes the cut-back file, so the next append still goes on.
        QVERIFY(TextFile::appendBytes(path, "C\r\n", stamp));
        QCOMPARE(fileBytes(path), QByteArray("A\r\nC\r\n"));
    }

    void createNewNeverReplacesAFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("rescue");
        // The chunks are written one after the other with nothing added between them or at the
        // end.
        TextFile::createNew(path, {QByteArray("one"), QByteArray("two")});
        QCOMPARE(fileBytes(path), QByteArray("onetwo"));
        QVERIFY_THROWS_EXCEPTION(EFileError, TextFile::createNew(path, {QByteArray("three")}));
        QCOMPARE(fileBytes(path), QByteArray("onetwo"));
    }

    // A file the program owns by name (a day log's seal) is never reached through a link: each
    // way in refuses it, a dangling one included, and the file it leads to stays as it was.
    void anOwnFileIsNeverReachedThroughALink_data() {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a file") << false;
        QTest::newRow("dangling link") << true;
    }
    void anOwnFileIsNeverReachedThroughALink() {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut file on Windows, which no open follows");
#endif
        QFETCH(bool, dangling);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
        const QString name = dir.filePath(QStringLiteral("own.seal"));
        // In the dangling row the target is not created, so any call that followed the link and
        // created the file would be caught by the existence check below.
        if (!dangling)
            TextFile::saveBytes(target, "theirs\n");
        QVERIFY(QFile::link(target, name));
        QCOMPARE(TextFile::notOwnFileReason(name), QStringLiteral("it is a link"));
        QFile file;
        QString reason;
        QVERIFY(!TextFile::openOwnFile(file, name, QIODevice::ReadWrite, reason));
        QCOMPARE(reason, QStringLiteral("it is a link"));
        // The refusal takes a different form in each function: appendRecord throws, readTail
        // returns no value, and openOwnFile and cutTo return false.
        QVERIFY_THROWS_EXCEPTION(EFileError, TextFile::appendRecord(name, "mine\n"));
        QVERIFY(!TextFile::readTail(name, 100).has_value());
        QVERIFY(!TextFile::cutTo(name, 0));
        // One check for both rows: an existing target must still be there, and a missing one must
        // not have been created through the link.
        QCOMPARE(QFileInfo::exists(target), !dangling);
        if (!dangling)
            QCOMPARE(TestFiles::readBytes(target), QByteArray("theirs\n"));
        // A folder under the name is no file of its own either; a plain file is.
        const QString folder = dir.filePath(QStringLiteral("folder.seal"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!TextFile::openOwnFile(file, folder, QIODevice::ReadOnly, reason));
        QCOMPARE(reason, QStringLiteral("it is no regular file"));
        const QString plain = dir.filePath(QStringLiteral("plain.seal"));
        // The first record creates the file and the second is added after it. The 8 bytes are
        // fewer than the 100 asked for, so readTail returns them all.
        TextFile::appendRecord(plain, "one\n");
        TextFile::appendRecord(plain, "two\n");
        QCOMPARE(TextFile::readTail(plain, 100), std::optional<QByteArray>("one\ntwo\n"));
    }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_TextFile.moc"
