/*
 * Checks how an error message becomes the text of a box and that errors thrown in handlers end up
 * there. No box opens during the run: init() installs a presenter that records title and text, and
 * the tests read those records.
 */
#include "ErrorBox.h"
#include "Errors.h"

#include <QPushButton>
#include <QTest>

class TestErrorBox : public QObject {
    Q_OBJECT
    QStringList FShown;
    QString FTitle;

private Q_SLOTS:
    // Runs before each test function and data row, so FShown holds only what the current one
    // caused.
    void init() {
        FShown.clear();
        ErrorBox::setPresenter([this](const QString &title, const QString &text) {
            FTitle = title;
            FShown << text;
        });
    }

    void fullStopFollowsALetterOrDigitOnly_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Unable to open com port on COM4"
                                << "Unable to open com port on COM4.";
        QTest::newRow("digit") << "Error 5"
                               << "Error 5.";
        QTest::newRow("full stop already") << "Done."
                                           << "Done.";
        QTest::newRow("bracket") << "failed (x)"
                                 << "failed (x)";
        // Letters are judged by Unicode, not just A to Z.
        QTest::newRow("accented letter") << "Fehler \u00e4"
                                         << "Fehler \u00e4.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStopFollowsALetterOrDigitOnly() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBox::text(message), shown);
    }

    void guardShowsTheErrorAndReportsFailure() {
        QVERIFY(!ErrorBox::guard([] { throw EError("COM Port Error: Failed to store settings"); }));
        QCOMPARE(FShown, QStringList{"COM Port Error: Failed to store settings."});
        QCOMPARE(FTitle, QApplication::applicationName());
        QVERIFY(ErrorBox::guard([] {}));
        // Still one entry: a guarded call that succeeds shows nothing.
        QCOMPARE(FShown.size(), 1);
    }

    void anErrorEscapingAHandlerReachesTheBoxAndTheProgramCarriesOn() {
        QPushButton button;
        int runs = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++runs;
            throw EError("Handler failed");
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        // The second click shows that the error of the first left event handling intact, so the
        // handler runs again.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 2);
        QCOMPARE(FShown, (QStringList{"Handler failed.", "Handler failed."}));
    }
};

int main(int argc, char **argv) {
    // Qt does not support exceptions passing through its event delivery, so the button test
    // depends on this application class instead of a plain QApplication.
    TApplication app(argc, argv);
    app.setApplicationName("ErrorBoxTest");
    TestErrorBox test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ErrorBox.moc"
