// What the two resource-library targets share: one file of the library written into a fresh
// folder and the folder opened, then every resource of what loaded looked up. One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/OrvFuzz.h"

// `file` is the name relative to the library's folder ("menus.xml", "dialogs/1.xml").
void OrvFuzzOpenResources(const std::string& file, const uint8_t* data, size_t size);
