#include "browser/view/BbTextManager.h"

BbTextCache::BbTextCache() = default;

BbTextCache::~BbTextCache() = default;

BbTextManager::BbTextManager(BbHitTestStocker* stocker)
    : m_cache(std::make_unique<BbTextCache>()), m_stocker(stocker) {}

BbTextManager::~BbTextManager() = default;
