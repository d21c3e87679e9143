#pragma once
// The analysis window in its suites: shown with its start-up load held back, and loads
// waited for.
#include "TessmoorForm.h"
#include "Timer.h"

#include <QStringList>
#include <QTest>

inline void showQuietly(Tessmoor::TFormMain &form) {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.TimerRun->setEnabled(false); // the tests choose what is loaded
}

// A load of many days (or any, on a busy machine) goes on off the window's thread: wait until
// it has been applied.
inline void load(Tessmoor::TFormMain &form, const QStringList &files) {
    form.LoadLogs(files);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isLoading(), 30000);
}
