#include "browser/view/BbBadgeManager.h"

BbBadgeManager::BbBadgeManager() = default;

BbBadgeManager::~BbBadgeManager() = default;
