// The process-wide path converter of the content database: commands store file and folder paths
// in their volume-independent form and turn them back into local paths whenever a row is read.
// The database manager sets the converter when it opens the file; without one, paths pass
// unchanged. The slot may be set and read from any thread.
#pragma once

#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// What the content database needs of the platform's stored-path converter.
class IHxPathConverter {
  public:
    virtual ~IHxPathConverter() = default;
    // The path with its volume's leading part replaced by the stored form; unchanged when the
    // converter knows no volume for it.
    virtual XpStringT ToStoredPath(const XpStringT& path) const = 0;
    // The text with a leading stored form replaced by the volume's current location; any other
    // text unchanged.
    virtual XpStringT ToLocalPath(const XpStringT& text) const = 0;
};

// The converter set last, empty before.
XpSharedPtr<IHxPathConverter> HxGetPathConverter();
// The same without a lock for a reader that asks once per row: the calling thread's copy of the
// converter, taken again only after HxSetPathConverter changed it. Valid until the thread's next
// call.
const XpSharedPtr<IHxPathConverter>& HxCurrentPathConverter();
void HxSetPathConverter(const XpSharedPtr<IHxPathConverter>& converter);

// Through the converter of the slot, or unchanged without one.
XpStringT HxToStoredPath(const XpStringT& path);
XpStringT HxToLocalPath(const XpStringT& text);
