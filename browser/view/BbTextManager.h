// The text manager of the views: texts laid out for drawing, kept between paints, with the
// hit-test stocker that receives the regions of drawn texts. The application object owns the
// one instance and gives it its hit-test stocker's address before that stocker is constructed,
// so the address is only stored here. Used on the UI thread.
#pragma once

#include <memory>

class BbHitTestStocker;

// The measured texts and the fonts of each size, kept for the manager's life.
class BbTextCache {
  public:
    BbTextCache();
    ~BbTextCache();
    BbTextCache(const BbTextCache&) = delete;
    BbTextCache& operator=(const BbTextCache&) = delete;
};

class BbTextManager {
  public:
    // Creates the text cache and stores the address without using it.
    explicit BbTextManager(BbHitTestStocker* stocker);
    virtual ~BbTextManager();
    BbTextManager(const BbTextManager&) = delete;
    BbTextManager& operator=(const BbTextManager&) = delete;

    BbHitTestStocker* GetHitTestStocker() const { return stocker_; }

  private:
    std::unique_ptr<BbTextCache> cache_;
    BbHitTestStocker* stocker_;  // not owned
};
