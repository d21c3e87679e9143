#pragma once
// What an action reports as EError, for tests: its message, or an empty text when it
// raised none.
#include "Errors.h"

#include <QString>
#include <functional>

inline QString errorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const EError &e) {
        return e.message();
    }
    return QString();
}
