// Readers of the maker's two 'uuid' boxes: the profile box at the top level
// (file, audio and video records; the first video record names the coding) and
// the metadata box inside 'moov' and 'trak' (tagged entries). Called by the
// walks of one parse context, on its thread.
#pragma once

#include <cstdint>

#include "libs/mp4probe/Mp4BoxWalker.h"
#include "libs/mp4probe/Mp4Tree.h"

enum class Mp4MakerBox { kNone, kProfile, kMetadata };

// Which maker box a 'uuid' box's 16-byte extended type names.
Mp4MakerBox Mp4ClassifyExtendedType(const uint8_t extendedType[16]);

// Reads the profile box whose 24-byte header (size, type, extended type) the
// walker has just passed. A box below 32 bytes is fatal; a version other than
// 0 is skipped with the unknown flag and leaves `profile` unread.
void Mp4ReadProfileBox(Mp4BoxWalker& walker, const Mp4BoxHeader& box, Mp4ProfileBox& profile);

// Reads the children of the metadata box whose 24-byte header the walker has
// just passed.
void Mp4ReadMetadataBox(Mp4BoxWalker& walker, const Mp4BoxHeader& box, Mp4MetadataBox& metadata);
