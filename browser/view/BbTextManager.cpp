#include "browser/view/BbTextManager.h"

BbTextCache::BbTextCache() = default;

BbTextCache::~BbTextCache() = default;

BbTextManager::BbTextManager(BbHitTestStocker* stocker)
    : cache_(std::make_unique<BbTextCache>()), stocker_(stocker) {}

BbTextManager::~BbTextManager() = default;
