/*
 * Checks how options are kept in the registry: where their key lies for a given executable name,
 * how a stored value is read as a boolean, and when a check box or variable writes its state back.
 * RegistryVariables::initialise sets state that the code under test shares (company, root and key
 * path), and some cases change it, so init empties the stores and initialises again before each
 * case. Cases plant values with writeRaw, past the code under test, then let a variable or check
 * box read them. Saving happens when that object is destroyed, which is why many objects sit in a
 * block of their own.
 */
#include "RegistryAccess.h"
#include "RegistryVariables.h"
#include "qvxCheckBox.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestRegistry : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // The QSettings object dies on return and writes its pending change then, so the value is
    // stored before the caller goes on. The names are fixed: the code under test finds the value
    // only while initialised as Cardwyn.
    void writeRaw(const QString &name, const QVariant &value) {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Ostwyn", "Cardwyn");
        s.setValue(name, value);
    }

private Q_SLOTS:
    void initTestCase() {
        // setPath affects only QSettings objects made after it, so this has to come before the
        // first case touches a setting.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FDir.filePath("system"));
    }
    void init() {
        QDir(FDir.filePath("user")).removeRecursively();
        QDir(FDir.filePath("system")).removeRecursively();
#ifdef Q_OS_WIN
        // The native store is the registry itself, which setPath does not move: each case
        // starts from none of the keys the cases write (this suite's wine prefix, or a test
        // machine: a user's own Cardwyn options would go too).
        for (const char *program : {"Cardwyn", "Cardwyn2", "Cardwyn.test"})
            QSettings(QSettings::NativeFormat, QSettings::UserScope, "Ostwyn", program).clear();
        QSettings(QSettings::NativeFormat, QSettings::SystemScope, "Orvanex", "QUINTARO").clear();
#endif
        // Undoes what the previous case did to the shared root, company and program name.
        RegistryVariables::initialise("/opt/velkor/Cardwyn");
    }

    void settingsKeyFollowsTheExecutableName() {
        QCOMPARE(RegistryVariables::settingsKeyPath(), QString("\\Software\\Ostwyn\\Cardwyn"));
        // Only the .exe ending is dropped: Cardwyn.test.exe gives Cardwyn.test, not Cardwyn.
        RegistryVariables::initialise("/opt/velkor/Cardwyn.test.exe");
        QCOMPARE(RegistryVariables::settingsKeyPath(), QString("\\Software\\Ostwyn\\Cardwyn.test"));
    }

    void firstRunKeepsTheDesignedStateAndCloseStoresIt() {
        QVERIFY(!RegistryValueExists("LogToDisk"));
        {
            TqvxCheckBox box;
            box.setObjectName("CheckBoxLogToDisk");
            box.setNamedAs("LogToDisk");
            box.setChecked(true);
            // NamedAs is set before Loaded because it names the value that Loaded looks for. With
            // none stored, the checked state set above has to survive.
            box.Loaded();
            QVERIFY(box.isChecked());
            QVERIFY(!RegistryValueExists("LogToDisk")); // nothing is written at start-up
            box.setChecked(false);
        }
        QVERIFY(RegistryValueExists("LogToDisk"));
        // The default is the opposite of the expected value, so a failed read would give true and
        // show up.
        TRegistryBoolean stored("LogToDisk", true);
        QCOMPARE(stored.FValue, false);
    }

    // Where the value is readable, the default is the opposite of the result; where it is
    // unreadable, the result is the default. A number counts as true unless it is 0.
    void storedValuesAreReadByTheirType_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("number 2 is true") << QVariant(2) << false << true;
        QTest::newRow("number 0 is false") << QVariant(0) << true << false;
        QTest::newRow("negative number is true") << QVariant(-1) << false << true;
        QTest::newRow("binary value is unreadable") << QVariant(QByteArray("\x01", 1)) << false << false;
        QTest::newRow("list value is unreadable") << QVariant(QStringList{"1", "2"}) << true << true;
        QTest::newRow("non-numeric text is unreadable") << QVariant(QString("yes")) << false << false;
#ifndef Q_OS_WIN
        // An INI file keeps no types: an integer text is a number there.
        QTest::newRow("integer text counts as a number in INI") << QVariant(QString("1")) << false << true;
#endif
    }
    void storedValuesAreReadByTheirType() {
        QFETCH(QVariant, stored);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        writeRaw("Opt", stored);
        TRegistryBoolean b("Opt", defaultValue);
        QCOMPARE(b.FValue, expected);
    }

    // The text "yes" cannot be read, so the variable takes its default, true, and writes it back
    // as the number 1 at the end of its block.
    void saveReplacesAnUnreadableValueWithANumber() {
        writeRaw("Opt", QString("yes"));
        { TRegistryBoolean b("Opt", true); }
        auto key = Registry::Key::open(TRegistryRoot::CurrentUser, "Software\\Ostwyn\\Cardwyn", false);
        QVERIFY(key);
        QCOMPARE(key->readNumber("Opt"), std::optional<qint32>(1));
    }

    void emptyNamedAsUsesTheComponentName() {
        {
            TqvxCheckBox box;
            box.setObjectName("CheckBoxOther");
            // Loaded fills in the empty name from the object name, and the box then stores its
            // state under that name when it is destroyed.
            box.Loaded();
            QCOMPARE(box.NamedAs(), QString("CheckBoxOther"));
        }
        QVERIFY(RegistryValueExists("CheckBoxOther"));
    }

    void restoringTheStoredStateRunsNoClickHandler() {
        writeRaw("LogToDisk", 0);
        TqvxCheckBox box;
        box.setNamedAs("LogToDisk");
        box.setChecked(true);
        // The spies are attached after setChecked(true), so they count only what Loaded emits. The
        // stored 0 makes Loaded really change the state.
        QSignalSpy clicked(&box, &QCheckBox::clicked);
        QSignalSpy toggled(&box, &QCheckBox::toggled);
        box.Loaded();
        QVERIFY(!box.isChecked());
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(toggled.count(), 0);
    }

    void anotherExecutableNameStartsWithFreshOptions() {
        writeRaw("LogToDisk", 1);
        QVERIFY(RegistryValueExists("LogToDisk"));
        // The value written above stays under Cardwyn; the same lookup now goes to the key of
        // Cardwyn2.
        RegistryVariables::initialise("/opt/velkor/Cardwyn2");
        QVERIFY(!RegistryValueExists("LogToDisk"));
    }

    void customerEditionIsRecognisedByItsExactFileName_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("edition");
        QTest::newRow("upper") << "QUINTARO.EXE" << true;
        QTest::newRow("lower") << "quintaro.exe" << true;
        QTest::newRow("mixed") << "Quintaro.Exe" << true;
        QTest::newRow("only begins with it") << "QUINTARO2.EXE" << false;
        QTest::newRow("further extension") << "QUINTARO.EXE.BAK" << false;
        QTest::newRow("no extension") << "QUINTARO" << false;
        QTest::newRow("monitor") << "Cardwyn" << false;
    }
    void customerEditionIsRecognisedByItsExactFileName() {
        QFETCH(QString, fileName);
        QFETCH(bool, edition);
        QCOMPARE(RegistryVariables::isCustomerEdition(fileName), edition);
    }

    void customerEditionKeepsItsOptionsUnderTheMachineKey() {
        RegistryVariables::initialise("C:/Program Files/QUINTARO.EXE");
        QCOMPARE(RegistryCompany, QString("Orvanex"));
        QVERIFY(RegistryRootKey == TRegistryRoot::LocalMachine);
        QCOMPARE(RegistryVariables::settingsKeyPath(), QString("\\Software\\Orvanex\\QUINTARO"));
        { TRegistryBoolean b("LogToDisk", true); }
        QVERIFY(RegistryValueExists("LogToDisk"));
        // The value must be under the machine root alone, with no key made under the user's root
        // as well.
        QVERIFY(!Registry::Key::exists(TRegistryRoot::CurrentUser, "Software\\Orvanex\\QUINTARO"));
    }

    void aVariableKeepsTheRootItWasMadeWith() {
        TRegistryBoolean b("Opt", true);
        // The shared root changes while b exists, yet Save must still write where b was made. It
        // is set back below so that the lookup searches the user's root.
        RegistryRootKey = TRegistryRoot::LocalMachine;
        b.Save();
        RegistryRootKey = TRegistryRoot::CurrentUser;
        QVERIFY(RegistryValueExists("Opt"));
    }

    void rootPathTextIsParsedInAnyLetterCase() {
        const auto a = Registry::parseRootPath("hkey_current_user\\Software\\Ostwyn\\Cardwyn");
        // The path comes back without the root's name and without the backslash after it.
        QVERIFY(a && a->root == TRegistryRoot::CurrentUser && a->path == "Software\\Ostwyn\\Cardwyn");
        const auto b = Registry::parseRootPath("HKEY_LOCAL_MACHINE\\Software\\X");
        QVERIFY(b && b->root == TRegistryRoot::LocalMachine);
        QVERIFY(!Registry::parseRootPath("HKEY_USERS\\Software\\X"));
    }
};

// The check box is a widget, so these tests need the full QApplication that this macro creates.
QTEST_MAIN(TestRegistry)
#include "tst_Registry.moc"
