// What the viewer's rotate command needs of its controller: the content on screen, the flag
// with which the controller's rotation handler confirms that the browser core turned the file,
// and the event it sets when the core's rotation has ended. Implemented by the viewer
// controller; called on the viewer's command thread, the flag and the event also on the
// browser core's sender thread, so both are safe from any thread.
#pragma once

#include "browser/core/BbContents.h"
#include "platform/XpSharedPtr.h"

class FfContentsViewerControllerEvent;

class IFfContentsViewerRotationTarget {
  public:
    virtual ~IFfContentsViewerRotationTarget() = default;

    // The content on screen; empty when there is none.
    virtual XpSharedPtr<BbContents> GetCurrentContents() = 0;
    virtual void SetRotationConfirmed(bool confirmed) = 0;
    // The confirmation as it stood when the core's rotation ended: a later rotation's begin,
    // heard before the waiting command woke, does not take it back.
    virtual bool IsRotationConfirmed() = 0;
    // Set when the browser core's rotation has ended, confirmed or not.
    virtual FfContentsViewerControllerEvent& GetRotationEvent() = 0;
};
