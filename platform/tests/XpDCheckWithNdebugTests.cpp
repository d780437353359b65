// The debug checks as a release build compiles them: this file alone is compiled with NDEBUG,
// so XP_DCHECK and XP_DCHECK_ON_THREAD must compile to nothing that runs. Used by
// XpDCheckTests.cpp.
#ifndef NDEBUG
#define NDEBUG 1
#endif

#include <thread>

#include "platform/XpDCheck.h"
#include "platform/XpThreadChecker.h"

bool XpDCheckIsOnWithNdebug() {
    return XP_DCHECK_IS_ON != 0;
}

// How often the conditions of failing checks were evaluated: 0 when they are compiled away.
int XpDCheckEvaluationsWithNdebug() {
    int evaluations = 0;
    XP_DCHECK(++evaluations < 0);
    XP_DCHECK(false);
    XpThreadChecker checker;
    std::thread([&] { XP_DCHECK_ON_THREAD(checker); }).join();  // would bind that thread
    XP_DCHECK_ON_THREAD(checker);
    return evaluations;
}
