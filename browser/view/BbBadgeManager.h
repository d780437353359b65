// The badges drawn on thumbnails (ranking, movie, edited and similar marks). The application object
// owns the one instance, made without arguments with the application and destroyed with it; it only
// hands it out. Used on the UI thread.
#pragma once

class BbBadgeManager {
  public:
    BbBadgeManager();
    virtual ~BbBadgeManager();
    BbBadgeManager(const BbBadgeManager&) = delete;
    BbBadgeManager& operator=(const BbBadgeManager&) = delete;
};
