#include "viewer/FfImageFilterManager.h"

FfImageFilterManager::FfImageFilterManager() = default;

FfImageFilterManager::~FfImageFilterManager() = default;
