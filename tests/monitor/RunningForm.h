#pragma once
// The monitor's window in its suites once it runs: shown, and its port open after TimerRun has
// pressed Run (20 ms after the first show).
#include "CardwynForm.h"

#include <QTest>

#include <memory>

// The window shown and running; null when it is not shown or its port is not open within 2 s.
inline std::unique_ptr<Cardwyn::TFormMain> shownAndRunning(std::unique_ptr<Cardwyn::TFormMain> form) {
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    if (!QTest::qWaitFor([&] { return form->core().port().Connected(); }, 2000))
        return nullptr;
    return form;
}
