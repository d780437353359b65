/*
 * Defines the defaulted constructor and destructor of a manager without state.
 */
#include "framework/FfExporterModuleManager.h"

FfExporterModuleManager::FfExporterModuleManager() = default;

FfExporterModuleManager::~FfExporterModuleManager() = default;
