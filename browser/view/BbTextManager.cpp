#include "browser/view/BbTextManager.h"

BbTextManager::BbTextManager(BbHitTestStocker* stocker) : m_stocker(stocker) {}

BbTextManager::~BbTextManager() = default;
