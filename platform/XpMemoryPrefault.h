// Makes the pages of a new block of memory present before it is written, cheaper than taking
// them one fault at a time while it is filled (a picture of 24 megapixels has some eighteen
// thousand pages).
#pragma once

#include <cstddef>
#include <cstdint>

// Asks for large pages for a block of at least kXpPrefaultLargePageBytes (the C library maps
// such a block on its own, so the request reaches no other memory), then maps the block's pages
// in one call where the kernel offers it, else by writing a zero into each page. The contents
// of the block are left undefined.
void XpPrefaultMemory(uint8_t* memory, size_t bytes);

inline constexpr size_t kXpPrefaultLargePageBytes = size_t{32} << 20;
