// The text manager of the views: texts laid out for drawing, kept between paints, with the
// hit-test stocker that receives the regions of drawn texts. The application object owns the
// one instance and gives it its hit-test stocker's address before that stocker is constructed,
// so the address is only stored here. Used on the UI thread.
#pragma once

class BbHitTestStocker;

class BbTextManager {
  public:
    // Stores the address without using it.
    explicit BbTextManager(BbHitTestStocker* stocker);
    virtual ~BbTextManager();
    BbTextManager(const BbTextManager&) = delete;
    BbTextManager& operator=(const BbTextManager&) = delete;

    BbHitTestStocker* GetHitTestStocker() const { return m_stocker; }

  private:
    BbHitTestStocker* m_stocker;  // not owned
};
