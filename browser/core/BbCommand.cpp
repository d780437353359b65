/*
 * By default a command has no target and is never redundant.
 */
#include "browser/core/BbCommand.h"

XpSharedPtr<BbContents> BbCommand::GetTargetContents() const {
    return XpSharedPtr<BbContents>();
}

bool BbCommand::IsSameAs(const BbCommand&) const {
    return false;
}
