#include "browser/view/BbHitTestStocker.h"

BbHitTestStocker::BbHitTestStocker() = default;

BbHitTestStocker::~BbHitTestStocker() = default;
