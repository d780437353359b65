/*
 * Holds on to the first failure handed to Fail until ClearFailure, and puts a general SQLITE_ERROR
 * in place of an unset one, so that HasFailed turns true either way.
 */
#include "contentdb/HxContentTask.h"

#include "contentdb/HxContentNotifications.h"

void HxContentTask::Fail(const HxDBFailure& failure) {
    if (!failure_.IsSet()) {
        failure_ = failure.IsSet() ? failure : HxDBFailure{SQLITE_ERROR, "the command failed"};
    }
}

void HxContentTask::ReportFailure() {
    if (!failure_.IsSet() || failureReported_) {
        return;
    }
    failureReported_ = true;
    HxContentTaskPostFailure(XpFromUtf8(failure_.message));
}

void HxContentTask::ClearFailure() {
    failure_ = HxDBFailure();
    failureReported_ = false;
}
