// The store of hit-test regions that the views' drawing leaves behind for the mouse. The
// application object owns the one instance, made without arguments with the application and
// destroyed with it; it only hands it out. Used on the UI thread.
#pragma once

class BbHitTestStocker {
  public:
    BbHitTestStocker();
    virtual ~BbHitTestStocker();
    BbHitTestStocker(const BbHitTestStocker&) = delete;
    BbHitTestStocker& operator=(const BbHitTestStocker&) = delete;
};
