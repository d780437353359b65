/*
 * Defines the two virtual destructors out of line, both defaulted.
 */
#include "framework/XfTransactionManager.h"

XfTransaction::~XfTransaction() = default;

XfTransactionManager::~XfTransactionManager() = default;
