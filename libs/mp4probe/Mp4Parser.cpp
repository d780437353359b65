/*
 * Reads an MP4 file's boxes into a tree owned by a parse context, then answers questions about it.
 * A caller creates a context, attaches a file, runs the quick or the full walk, queries the tree
 * and destroys the context. Each walk puts a stream and a TreeReader over the file; they share the
 * context's flag word, and the flags at the end decide the result. A full walk of a fragmented
 * file takes two passes, the first leaving sample tables in the file, the second holding them in
 * memory. A walk that runs and fails leaves an empty tree.
 */
#include "libs/mp4probe/Mp4Parser.h"

// Operation states of a parse context. Each operation looks up its row in the
// transition table, fails with kMp4ErrState when the entry is not allowed,
// runs, and commits the state it leads to only when it succeeds:
//
//   state 0 (created) --quick walk--> 1 --quick walk--> 1
//   state 0 or 1      --full walk---> 2 (3 when a fragmented file was read
//                                        again in a second pass)
//   states 2 and 3 allow neither walk again.
//
// The states above 3 belong to writing operations that this reader does not
// offer; their rows stay empty.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "libs/mp4probe/Mp4BoxWalker.h"
#include "libs/mp4probe/Mp4MakerBoxes.h"
#include "libs/mp4probe/Mp4SampleTable.h"
#include "libs/mp4probe/Mp4Tree.h"

// What lives between calls. The context owns the tree but not the file, which is never closed
// here.
struct Mp4ParserContext {
    FILE* file = nullptr;
    bool attached = false;
    // The box walker holds a reference to this word and checks it after reads, so a flag raised
    // deep in a walk stops the outer loops too.
    uint32_t flags = 0;
    bool fragments = false;
    // Row of kTransitions, 0 to 9. Written only at the end of a walk that succeeded, so a failed
    // one leaves the allowed operations as they were.
    int state = 0;
    std::unique_ptr<Mp4Tree> tree;
    Mp4SampleTableLimits limits;
};

namespace {

constexpr int kOperationFullWalk = 7;
constexpr int kOperationQuickWalk = 9;
constexpr int kStates = 10;
constexpr int kOperations = 12;

// Next state of each (state, operation); -1 where the operation is not allowed.
constexpr int8_t kTransitions[kStates][kOperations] = {
    /* 0 */ {-1, -1, -1, -1, -1, -1, -1, 2, -1, 1, -1, -1},
    /* 1 */ {-1, -1, -1, -1, -1, -1, -1, 2, -1, 1, -1, -1},
    /* 2 */ {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    /* 3 */ {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    /* 4 */ {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    /* 5 */ {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    /* 6 */ {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    /* 7 */ {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    /* 8 */ {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    /* 9 */ {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
};

// The state that a running operation advances to (the full walk's second pass).
int Advance(int state) {
    if (state == 2 || state == 3) {
        return 3;
    }
    if (state >= 4 && state <= 7) {
        return 7;
    }
    if (state == 8 || state == 9) {
        return 9;
    }
    return state;
}

// Caps on how many entries of each kind are kept; further ones raise kMp4FlagTooMany instead of
// growing the tree.
constexpr uint32_t kMaxTrackExtends = 127;
constexpr uint32_t kMaxTrackFragments = 127;
constexpr uint32_t kMaxFragmentedTracks = 127;
// Flags that a full walk may end with and still succeed.
constexpr uint32_t kFullWalkAllowed = 0x4 | 0x10000 | 0x20000 | 0x40000 | 0x80000;

// The result of a walk whose flags hold a fatal one, by precedence.
Mp4Result FatalResult(uint32_t flags) {
    // With several fatal flags set, the read error wins over lack of memory, and what remains is
    // reported as too small.
    if (flags & kMp4FlagReadError) {
        return kMp4ErrRead;
    }
    if (flags & kMp4FlagNoMemory) {
        return kMp4ErrNoMemory;
    }
    return kMp4ErrTooSmall;
}

// Reads one walk's boxes into a tree. One instance per pass.
class TreeReader {
  public:
    // `flags` must be the word the stream reports into, or a read error would not stop the walk.
    // With `windowed`, ReadTable notes where a table lies instead of loading it.
    TreeReader(Mp4Stream& stream, uint32_t& flags, Mp4Tree& tree, bool windowed)
        : stream_(stream), w_(stream, flags), tree_(tree), windowed_(windowed) {}

    Mp4BoxWalker& Walker() { return w_; }

    // Quick walk: the top level until both the file type and the profile are had.
    void QuickWalk(uint64_t fileSize);
    // Full walk of the top level. `firstPass` stops at the first fragment.
    void FullWalk(uint64_t fileSize, bool firstPass, Mp4ReadMode mode, bool& movieRead);

  private:
    bool ReadExtendedType(const Mp4BoxHeader& box, uint8_t extendedType[16]);
    void ReadFileType(const Mp4BoxHeader& box);
    void ReadProfile(const Mp4BoxHeader& box, bool quick);
    void ReadMovie(const Mp4BoxHeader& box);
    void ReadMovieHeader(const Mp4BoxHeader& box);
    void ReadTrack(const Mp4BoxHeader& box);
    void ReadTrackHeader(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadTrackReferences(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadEdits(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadMedia(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadMediaHeader(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadHandler(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadMediaInformation(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadDataReferences(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadSampleTableBox(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadSampleDescriptions(const Mp4BoxHeader& box, Mp4Track& track);
    void ReadSampleDescription(const Mp4BoxHeader& entry, Mp4Track& track);
    void ReadDescriptionChildren(uint64_t end, bool video, Mp4SampleDescription& d);
    void ReadAvcConfiguration(const Mp4BoxHeader& box, Mp4SampleDescription& d);
    void ReadTable(const Mp4BoxHeader& box, Mp4TableBox& table, bool& seen, uint32_t entrySize,
                   bool sizes);
    void ReadMovieExtends(const Mp4BoxHeader& box);
    void ReadMetadataExtension(const Mp4BoxHeader& box, bool& seen, Mp4MetadataBox& metadata);
    void ReadFragment(const Mp4BoxHeader& box);
    void ReadTrackFragment(const Mp4BoxHeader& box, Mp4TrackFragment& fragment);
    void ReadTrackFragmentHeader(const Mp4BoxHeader& box, Mp4TrackFragment& fragment);
    void ReadTrackRun(const Mp4BoxHeader& box, Mp4TrackFragment& fragment);
    void LinkDataReferences(Mp4Track& track);
    void AssignTrackId(Mp4Track& track);

    Mp4Stream& stream_;
    Mp4BoxWalker w_;
    Mp4Tree& tree_;
    bool windowed_;
    // These four catch repeats within one pass; they start false again because each pass builds a
    // new TreeReader.
    bool profileRead_ = false;
    bool movieHeaderSeen_ = false;
    bool movieExtendsSeen_ = false;
    bool movieMetadataSeen_ = false;
};

// The 16 bytes follow the 8-byte header, so the box needs 24. When this returns false a fatal flag
// is set, and the callers end their walk.
bool TreeReader::ReadExtendedType(const Mp4BoxHeader& box, uint8_t extendedType[16]) {
    if (box.size < 24) {
        w_.Flag(kMp4FlagTooSmall);
        return false;
    }
    stream_.Read(extendedType, 16);
    return !w_.Fatal();
}

void TreeReader::ReadFileType(const Mp4BoxHeader& box) {
    // 16 bytes are the header, the major brand and the minor version; every further 4 are one
    // compatible brand. A size of 30 is cut to 28, giving (28 - 16) / 4 = 3 brands, and the 2
    // bytes left over are passed by the walk's FinishBox.
    if (box.size < 16) {
        w_.Flag(kMp4FlagTooSmall);
        return;
    }
    Mp4FileTypeBox& f = tree_.fileType;
    uint32_t size = box.size;
    if (size % 4 != 0) {
        w_.Flag(kMp4FlagInconsistent);
        size -= size % 4;
    }
    f.size = size;
    f.majorBrand = stream_.U32();
    f.minorVersion = stream_.U32();
    const uint32_t brands = (size - 16) / 4;
    f.compatibleBrands.reserve(brands);
    for (uint32_t i = 0; i < brands && !w_.Fatal(); ++i) {
        f.compatibleBrands.push_back(stream_.U32());
    }
}

void TreeReader::ReadProfile(const Mp4BoxHeader& box, bool quick) {
    if (profileRead_) {
        w_.Flag(kMp4FlagDuplicate);
        w_.Skip(box);
        return;
    }
    profileRead_ = true;
    // Remembered so that only what this box adds is filtered below; flags from earlier boxes or an
    // earlier quick walk stay set.
    const uint32_t before = w_.Flags();
    Mp4ReadProfileBox(w_, box, tree_.profile);
    if (quick) {
        // Unknown record types do not fail the quick walk: of what the profile
        // box raised, only the fatal flags and sizes and counts that do not add
        // up are kept.
        const uint32_t raised = w_.Flags() & ~before;
        const uint32_t kept =
            kMp4FatalFlags | kMp4FlagInconsistent | kMp4FlagCountMismatch | kMp4FlagDuplicate;
        w_.Flags() = before | (raised & kept);
    }
}

// The callback returns false once both boxes were met, so the walk can end near the start of the
// file without passing the rest. Boxes of other types are skipped without the unknown flag, unlike
// in FullWalk.
void TreeReader::QuickWalk(uint64_t fileSize) {
    bool wantFileType = true;
    bool wantProfile = true;
    w_.WalkChildren(fileSize, [&](const Mp4BoxHeader& box) {
        if (box.type == Mp4FourCc("ftyp")) {
            if (wantFileType) {
                ReadFileType(box);
                wantFileType = false;
            } else {
                w_.Flag(kMp4FlagDuplicate);
                w_.Skip(box);
            }
        } else if (box.type == Mp4FourCc("uuid")) {
            uint8_t extendedType[16];
            if (!ReadExtendedType(box, extendedType)) {
                return false;
            }
            if (Mp4ClassifyExtendedType(extendedType) == Mp4MakerBox::kProfile) {
                if (wantProfile) {
                    ReadProfile(box, true);
                    wantProfile = false;
                } else {
                    w_.Flag(kMp4FlagDuplicate);
                }
            }
            w_.Skip(box);
        } else {
            w_.Skip(box);
        }
        return wantFileType || wantProfile;
    });
}

// Walks the top level once. With `firstPass` the first 'moof' ends the walk after noting that the
// file is fragmented and where; the second pass starts on a new tree, notes it again and counts
// the fragments. `movieRead` is set by Once when the 'moov' is met, before its content is read.
void TreeReader::FullWalk(uint64_t fileSize, bool firstPass, Mp4ReadMode mode, bool& movieRead) {
    bool fileTypeSeen = false;
    Mp4Fragment* previous = nullptr;
    w_.WalkChildren(fileSize, [&](const Mp4BoxHeader& box) {
        switch (box.type) {
            case Mp4FourCc("ftyp"):
                if (w_.Once(box, fileTypeSeen)) {
                    ReadFileType(box);
                }
                break;
            case Mp4FourCc("moov"):
                if (w_.Once(box, movieRead)) {
                    tree_.movie.start = box.start;
                    ReadMovie(box);
                }
                break;
            case Mp4FourCc("uuid"): {
                uint8_t extendedType[16];
                if (!ReadExtendedType(box, extendedType)) {
                    return false;
                }
                if (Mp4ClassifyExtendedType(extendedType) == Mp4MakerBox::kProfile) {
                    ReadProfile(box, false);
                } else {
                    w_.Flag(kMp4FlagUnknown);
                }
                w_.Skip(box);
                break;
            }
            case Mp4FourCc("mdat"):
            case Mp4FourCc("free"):
                w_.Skip(box);
                break;
            case Mp4FourCc("moof"):
                if (!tree_.fragmented) {
                    tree_.fragmented = true;
                    tree_.firstFragment = box.start;
                }
                if (firstPass) {
                    w_.Skip(box);
                    return false;
                }
                ++tree_.fragmentCount;
                if (mode == kMp4ReadFragments) {
                    // Must come before emplace_back: growing the list can move the fragments and
                    // leave `previous` dangling. The pointer is taken afresh below, once the new
                    // fragment is filled. The last fragment keeps its initial `nextStart`.
                    if (previous != nullptr) {
                        previous->nextStart = box.start;
                    }
                    tree_.fragments.emplace_back();
                    tree_.fragments.back().start = box.start;
                    ReadFragment(box);
                    previous = &tree_.fragments.back();
                } else if (mode == kMp4ReadSkipFragments) {
                    w_.Flag(kMp4FlagUnknown);
                }
                w_.Skip(box);
                break;
            default:
                w_.Flag(kMp4FlagUnknown);
                w_.Skip(box);
                break;
        }
        return true;
    });
}

void TreeReader::ReadMovie(const Mp4BoxHeader& box) {
    Mp4Movie& movie = tree_.movie;
    movie.size = box.size;
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        switch (child.type) {
            case Mp4FourCc("mvhd"):
                if (w_.Once(child, movieHeaderSeen_)) {
                    ReadMovieHeader(child);
                }
                break;
            // No Once here: a movie holds one 'trak' per track, and ReadTrack appends each to the
            // list.
            case Mp4FourCc("trak"):
                ReadTrack(child);
                break;
            case Mp4FourCc("mvex"):
                if (w_.Once(child, movieExtendsSeen_)) {
                    ReadMovieExtends(child);
                }
                break;
            case Mp4FourCc("uuid"):
                ReadMetadataExtension(child, movieMetadataSeen_, movie.metadata);
                break;
            default:
                w_.Flag(kMp4FlagUnknown);
                w_.Skip(child);
                break;
        }
        return true;
    });
}

// Fixed layout: 12 bytes of header, version and flags, then 96 of fields, 108 in all. The reserved
// and pre-defined fields have to be read to keep the reader in step; leaving one out would shift
// every later value.
void TreeReader::ReadMovieHeader(const Mp4BoxHeader& box) {
    Mp4MovieHeader& h = tree_.movie.header;
    uint32_t flags = 0;
    if (!w_.FullBoxV0(box, 108, &flags)) {
        return;
    }
    h.flags = flags;
    h.creationTime = stream_.U32();
    h.modificationTime = stream_.U32();
    h.timeScale = stream_.U32();
    h.duration = stream_.U32();
    h.rate = stream_.U32();
    h.volume = stream_.U16();
    stream_.U16();  // reserved
    stream_.U32();
    stream_.U32();
    for (uint32_t& m : h.matrix) {
        m = stream_.U32();
    }
    for (int i = 0; i < 6; ++i) {
        stream_.U32();  // pre-defined
    }
    h.nextTrackId = stream_.U32();
    // Set last and only after a version 0 header: Mp4ParserGetMovieDates takes a size of 0 to mean
    // no header.
    h.size = 108;
}

// Gives each track a number unique in the movie. A header value of 0 or one already taken is
// replaced by the lowest free number: with 1 and 2 taken, a second 2 becomes 3.
// `track.header.trackId` keeps the file's value. The track must not be in the list yet, or it
// could find its own number taken.
void TreeReader::AssignTrackId(Mp4Track& track) {
    std::vector<Mp4Track>& tracks = tree_.movie.tracks;
    auto taken = [&](uint32_t id) {
        return std::any_of(tracks.begin(), tracks.end(),
                           [id](const Mp4Track& t) { return t.trackId == id; });
    };
    track.trackId = track.header.trackId;
    if (track.trackId == 0 || taken(track.trackId)) {
        uint32_t id = 1;
        while (taken(id)) {
            ++id;
        }
        track.trackId = id;
    }
}

// Builds the track in a local and appends it only when its box was read without a fatal flag. The
// order at the end matters: data references are checked once all children are in, as 'dinf' and
// 'stbl' may come in either order, and the number is assigned before the track joins the list.
void TreeReader::ReadTrack(const Mp4BoxHeader& box) {
    Mp4Track track;
    track.size = box.size;
    bool headerSeen = false;
    bool metadataSeen = false;
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        switch (child.type) {
            case Mp4FourCc("tkhd"):
                if (w_.Once(child, headerSeen)) {
                    ReadTrackHeader(child, track);
                }
                break;
            case Mp4FourCc("tref"):
                if (w_.Once(child, track.hasTrackReferences)) {
                    ReadTrackReferences(child, track);
                }
                break;
            case Mp4FourCc("edts"):
                if (w_.Once(child, track.hasEdits)) {
                    ReadEdits(child, track);
                }
                break;
            case Mp4FourCc("mdia"):
                if (w_.Once(child, track.hasMedia)) {
                    ReadMedia(child, track);
                }
                break;
            case Mp4FourCc("uuid"):
                ReadMetadataExtension(child, metadataSeen, track.metadata);
                break;
            default:
                w_.Flag(kMp4FlagUnknown);
                w_.Skip(child);
                break;
        }
        return true;
    });
    if (w_.Fatal()) {
        return;
    }
    LinkDataReferences(track);
    AssignTrackId(track);
    std::vector<Mp4Track>& tracks = tree_.movie.tracks;
    tracks.push_back(std::move(track));
    // Worked out again after each track as the lowest unused number, whatever the header's
    // `nextTrackId` says: tracks 1 and 3 give 2.
    uint32_t next = 1;
    while (std::any_of(tracks.begin(), tracks.end(),
                       [next](const Mp4Track& t) { return t.trackId == next; })) {
        ++next;
    }
    tree_.movie.nextFreeTrackId = next;
}

// Data reference indexes count from 1, so with 2 references the values 1 and 2 are good and 0 or 3
// raise the flag. The description is kept either way.
void TreeReader::LinkDataReferences(Mp4Track& track) {
    for (const Mp4SampleDescription& d : track.descriptions) {
        if (d.dataReferenceIndex == 0 || d.dataReferenceIndex > track.dataReferences.size()) {
            w_.Flag(kMp4FlagBadDataReference);
        }
    }
}

// As with the movie header, the 92 bytes are a fixed layout: 12 of header, version and flags and
// 80 of fields, the reserved ones read and dropped. A longer box ends with an inconsistent flag
// from FinishBox.
void TreeReader::ReadTrackHeader(const Mp4BoxHeader& box, Mp4Track& track) {
    Mp4TrackHeader& h = track.header;
    uint32_t flags = 0;
    if (!w_.FullBoxV0(box, 92, &flags)) {
        return;
    }
    h.flags = flags;
    h.creationTime = stream_.U32();
    h.modificationTime = stream_.U32();
    h.trackId = stream_.U32();
    stream_.U32();  // reserved
    h.duration = stream_.U32();
    stream_.U32();
    stream_.U32();
    h.layer = stream_.U16();
    h.alternateGroup = stream_.U16();
    h.volume = stream_.U16();
    stream_.U16();
    for (uint32_t& m : h.matrix) {
        m = stream_.U32();
    }
    h.width = stream_.U32();
    h.height = stream_.U32();
    h.size = 92;
}

// Only 'sync' references are kept. WalkChildren guarantees a size of at least 8, so the
// subtraction cannot wrap. A size of 22 holds 14 bytes: 3 track numbers, with the odd 2 bytes
// flagged and then skipped.
void TreeReader::ReadTrackReferences(const Mp4BoxHeader& box, Mp4Track& track) {
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        if (child.type != Mp4FourCc("sync")) {
            w_.Flag(kMp4FlagUnknown);
            w_.Skip(child);
            return true;
        }
        if (!w_.Once(child, track.hasSyncReferences)) {
            return true;
        }
        if ((child.size - 8) % 4 != 0) {
            w_.Flag(kMp4FlagCountMismatch);
        }
        const uint32_t ids = (child.size - 8) / 4;
        track.syncTrackIds.reserve(ids);
        for (uint32_t i = 0; i < ids && !w_.Fatal(); ++i) {
            track.syncTrackIds.push_back(stream_.U32());
        }
        w_.Skip(child);
        return true;
    });
}

void TreeReader::ReadEdits(const Mp4BoxHeader& box, Mp4Track& track) {
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        if (child.type != Mp4FourCc("elst")) {
            w_.Flag(kMp4FlagUnknown);
            w_.Skip(child);
            return true;
        }
        if (!w_.Once(child, track.hasEditList) || !w_.FullBoxV0(child, 16)) {
            return true;
        }
        uint32_t count = stream_.U32();
        // The count in the file is cut to what fits before memory is reserved for it: a size of 40
        // has room for (40 - 16) / 12 = 2 edits, whatever the count says.
        const uint32_t room = (child.size - 16) / 12;
        if (count > room) {
            w_.Flag(kMp4FlagCountMismatch);
            count = room;
        }
        track.editList.reserve(count);
        for (uint32_t i = 0; i < count && !w_.Fatal(); ++i) {
            Mp4EditEntry e;
            e.segmentDuration = stream_.U32();
            e.mediaTime = stream_.U32();
            e.mediaRate = stream_.U32();
            track.editList.push_back(e);
        }
        return true;
    });
}

// 'hdlr' has to come before 'minf': ReadSampleDescription picks the layout of its entries by the
// handler type read so far.
void TreeReader::ReadMedia(const Mp4BoxHeader& box, Mp4Track& track) {
    bool headerSeen = false;
    bool handlerSeen = false;
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        switch (child.type) {
            case Mp4FourCc("mdhd"):
                if (w_.Once(child, headerSeen)) {
                    ReadMediaHeader(child, track);
                }
                break;
            case Mp4FourCc("hdlr"):
                if (w_.Once(child, handlerSeen)) {
                    ReadHandler(child, track);
                }
                break;
            case Mp4FourCc("minf"):
                if (w_.Once(child, track.hasMediaInformation)) {
                    ReadMediaInformation(child, track);
                }
                break;
            default:
                w_.Flag(kMp4FlagUnknown);
                w_.Skip(child);
                break;
        }
        return true;
    });
}

void TreeReader::ReadMediaHeader(const Mp4BoxHeader& box, Mp4Track& track) {
    if (!w_.FullBoxV0(box, 32)) {
        return;
    }
    Mp4MediaHeader& h = track.mediaHeader;
    h.creationTime = stream_.U32();
    h.modificationTime = stream_.U32();
    h.timeScale = stream_.U32();
    h.duration = stream_.U32();
    h.language = stream_.U16();
    h.quality = stream_.U16();
    h.size = 32;
}

void TreeReader::ReadHandler(const Mp4BoxHeader& box, Mp4Track& track) {
    // The fixed part ends at byte 32, so a minimum of 33 guarantees at least one byte of name;
    // `name.back()` below relies on it.
    if (!w_.FullBoxV0(box, 33)) {
        return;
    }
    Mp4HandlerBox& h = track.handler;
    h.preDefined = stream_.U32();
    h.handlerType = stream_.U32();
    for (int i = 0; i < 3; ++i) {
        stream_.U32();
    }
    // The name is the rest of the box, at most 64 bytes of it. Not ending in
    // a zero, it is a counted text: the leading length byte is dropped.
    const uint32_t length = std::min<uint32_t>(box.size - 32, 64);
    std::string name(length, '\0');
    stream_.Read(name.data(), length);
    // The bytes 5, 'V', 'i', 'd', 'e', 'o' lose the 5 and give "Video"; the same word followed by
    // a zero keeps its letters, and the resize below cuts it at that zero.
    if (name.back() != '\0') {
        name.erase(0, 1);
    }
    name.resize(std::strlen(name.c_str()));
    h.name = std::move(name);
    h.size = std::min<uint32_t>(box.size, 96);
    w_.Skip(box);
}

void TreeReader::ReadMediaInformation(const Mp4BoxHeader& box, Mp4Track& track) {
    bool videoSeen = false;
    bool soundSeen = false;
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        switch (child.type) {
            case Mp4FourCc("vmhd"):
                // Once has to come first: it moves the reader past a repeated box, and FullBoxV0
                // would then take its version and flags from whatever follows.
                if (w_.Once(child, videoSeen) && w_.FullBoxV0(child, 20)) {
                    for (uint16_t& v : track.videoMediaHeader) {
                        v = stream_.U16();
                    }
                    track.videoMediaHeaderSize = 20;
                }
                break;
            case Mp4FourCc("smhd"):
                if (w_.Once(child, soundSeen) && w_.FullBoxV0(child, 16)) {
                    for (uint16_t& v : track.soundMediaHeader) {
                        v = stream_.U16();
                    }
                    track.soundMediaHeaderSize = 16;
                }
                break;
            case Mp4FourCc("dinf"):
                if (w_.Once(child, track.hasDataInformation)) {
                    w_.WalkChildren(child.End(), [&](const Mp4BoxHeader& grandchild) {
                        if (grandchild.type == Mp4FourCc("dref")) {
                            if (w_.Once(grandchild, track.hasDataReferenceBox)) {
                                ReadDataReferences(grandchild, track);
                            }
                        } else {
                            w_.Flag(kMp4FlagUnknown);
                            w_.Skip(grandchild);
                        }
                        return true;
                    });
                }
                break;
            case Mp4FourCc("stbl"):
                if (w_.Once(child, track.hasSampleTableBox)) {
                    ReadSampleTableBox(child, track);
                }
                break;
            default:
                w_.Flag(kMp4FlagUnknown);
                w_.Skip(child);
                break;
        }
        return true;
    });
}

// An entry takes at least 12 bytes, so a box of 40 has room for (40 - 16) / 12 = 2 and a larger
// count is cut to that. The loop applies the same size rules as WalkChildren, but also stops at
// the count. Fewer entries than counted, or bytes left after the last, raise the count mismatch.
void TreeReader::ReadDataReferences(const Mp4BoxHeader& box, Mp4Track& track) {
    if (!w_.FullBoxV0(box, 16)) {
        return;
    }
    uint32_t count = stream_.U32();
    const uint32_t room = (box.size - 16) / 12;
    if (count > room) {
        w_.Flag(kMp4FlagCountMismatch);
        count = room;
    }
    uint32_t read = 0;
    while (read < count && w_.Left(box.End()) >= 8) {
        Mp4BoxHeader entry;
        entry.start = stream_.Tell();
        const uint64_t left = box.End() - entry.start;
        entry.size = stream_.U32();
        entry.type = stream_.U32();
        if (w_.Fatal()) {
            return;
        }
        if (entry.size < 8) {
            w_.Flag(kMp4FlagInconsistent);
            break;
        }
        if (entry.size > left) {
            w_.Flag(kMp4FlagInconsistent);
            entry.size = static_cast<uint32_t>(left);
        }
        // Every entry keeps its place, so that descriptions name the right one.
        Mp4DataReference ref;
        ref.size = entry.size;
        ref.type = entry.type;
        if (entry.type == Mp4FourCc("url ")) {
            uint32_t flags = 0;
            // A version other than 0 skips the entry and leaves only its size and type in `ref`,
            // which is still added.
            if (w_.FullBoxV0(entry, 12, &flags)) {
                ref.flags = flags;
                if (flags == 0 && entry.size > 12) {
                    std::string location(entry.size - 12, '\0');
                    stream_.Read(location.data(), location.size());
                    location.resize(std::strlen(location.c_str()));
                    ref.location = std::move(location);
                }
            }
        } else {
            w_.Flag(kMp4FlagUnknown);
        }
        if (w_.Fatal()) {
            return;
        }
        w_.Skip(entry);
        track.dataReferences.push_back(std::move(ref));
        ++read;
    }
    if (read < count) {
        w_.Flag(kMp4FlagCountMismatch);
    }
    if (w_.Left(box.End()) > 0) {
        w_.Flag(kMp4FlagCountMismatch);
        w_.Skip(box);
    }
}

// The descriptions are read in full; the six tables go through ReadTable with their row size in
// bytes, 12 for 'stsc' with its three columns. `true` marks 'stsz', whose header has one field
// more.
void TreeReader::ReadSampleTableBox(const Mp4BoxHeader& box, Mp4Track& track) {
    bool timeSeen = false, compositionSeen = false, chunkMapSeen = false, syncSeen = false,
         sizesSeen = false, offsetsSeen = false;
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        switch (child.type) {
            case Mp4FourCc("stsd"):
                if (w_.Once(child, track.hasSampleDescriptions)) {
                    ReadSampleDescriptions(child, track);
                }
                break;
            case Mp4FourCc("stts"):
                ReadTable(child, track.timeToSample, timeSeen, 8, false);
                break;
            case Mp4FourCc("ctts"):
                ReadTable(child, track.compositionOffsets, compositionSeen, 8, false);
                break;
            case Mp4FourCc("stsc"):
                ReadTable(child, track.sampleToChunk, chunkMapSeen, 12, false);
                break;
            case Mp4FourCc("stss"):
                ReadTable(child, track.syncSamples, syncSeen, 4, false);
                break;
            case Mp4FourCc("stco"):
                ReadTable(child, track.chunkOffsets, offsetsSeen, 4, false);
                break;
            case Mp4FourCc("stsz"):
                ReadTable(child, track.sampleSizes, sizesSeen, 4, true);
                break;
            default:
                w_.Flag(kMp4FlagUnknown);
                w_.Skip(child);
                break;
        }
        return true;
    });
}

void TreeReader::ReadTable(const Mp4BoxHeader& box, Mp4TableBox& table, bool& seen,
                           uint32_t entrySize, bool sizes) {
    const uint32_t header = sizes ? 20 : 16;
    if (!w_.Once(box, seen) || !w_.FullBoxV0(box, header)) {
        return;
    }
    table.commonSize = sizes ? stream_.U32() : 0;
    table.count = stream_.U32();
    if (w_.Fatal()) {
        return;
    }
    table.size = box.size;
    table.headerLength = header;
    table.entrySize = entrySize;
    table.firstEntry = stream_.Tell();
    // A common size other than 0 stands for all samples, and no list follows: `count` then says
    // how many samples there are and is not held against the box's room.
    const bool listed = !(sizes && table.commonSize != 0);
    // With 12-byte rows, a 52-byte box has room for (52 - 16) / 12 = 3; a count of 5 is cut to 3
    // and flagged.
    const uint32_t room = (box.size - header) / entrySize;
    if (listed && table.count > room) {
        w_.Flag(kMp4FlagCountMismatch);
        table.count = room;
    }
    const uint32_t entries = listed ? table.count : 0;
    // The rows stay in the file, with `firstEntry`, `count` and `entrySize` telling where they
    // are. The size is checked here because the skip hides leftover bytes from FinishBox, which
    // finds them in the other branch. The sum is done in 64 bits so that it cannot wrap.
    if (windowed_) {
        if (uint64_t{header} + uint64_t{entries} * entrySize != box.size) {
            w_.Flag(kMp4FlagInconsistent);
        }
        w_.Skip(box);
        return;
    }
    // Held whole: read in blocks of up to 1000 rows.
    const uint32_t columns = entrySize / 4;
    std::vector<uint8_t> block;
    // Enough for the widest table passed in, 'stsc' with three columns; a row size above 16 would
    // overrun it.
    uint32_t row[4];
    for (uint32_t done = 0; done < entries && !w_.Fatal();) {
        const uint32_t n = std::min<uint32_t>(entries - done, 1000);
        block.resize(size_t{n} * entrySize);
        stream_.Read(block.data(), block.size());
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = block.data() + size_t{i} * entrySize;
            for (uint32_t c = 0; c < columns; ++c, p += 4) {
                row[c] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
            }
            table.rows.Append(row);
        }
        done += n;
    }
    table.whole = true;
}

// Each entry is a box with 8 more bytes in front of its own fields, hence the 16 used both for the
// room and as the least size. A smaller entry is fatal; one larger than what is left is cut. Bytes
// after the last entry raise the count mismatch and are skipped.
void TreeReader::ReadSampleDescriptions(const Mp4BoxHeader& box, Mp4Track& track) {
    if (!w_.FullBoxV0(box, 16)) {
        return;
    }
    uint32_t count = stream_.U32();
    const uint32_t room = (box.size - 16) / 16;
    if (count > room) {
        w_.Flag(kMp4FlagCountMismatch);
        count = room;
    }
    for (uint32_t i = 0; i < count && !w_.Fatal(); ++i) {
        const uint64_t left = w_.Left(box.End());
        if (left < 16) {
            w_.Flag(kMp4FlagCountMismatch);
            break;
        }
        Mp4BoxHeader entry;
        entry.start = stream_.Tell();
        entry.size = stream_.U32();
        entry.type = stream_.U32();
        if (entry.size < 16) {
            w_.Flag(kMp4FlagTooSmall);
            return;
        }
        if (entry.size > left) {
            w_.Flag(kMp4FlagInconsistent);
            entry.size = static_cast<uint32_t>(left);
        }
        ReadSampleDescription(entry, track);
        if (w_.Fatal()) {
            return;
        }
        w_.FinishBox(entry);
    }
    if (w_.Left(box.End()) > 0) {
        w_.Flag(kMp4FlagCountMismatch);
        w_.Skip(box);
    }
}

// The handler type, read earlier from 'hdlr', decides the layout. The video and sound layouts
// check their fixed part with Need before reading it, then hand the rest of the entry to
// ReadDescriptionChildren; under another handler the bytes are kept raw. An entry joins the track
// only if no fatal flag is set.
void TreeReader::ReadSampleDescription(const Mp4BoxHeader& entry, Mp4Track& track) {
    Mp4SampleDescription d;
    d.size = entry.size;
    d.format = entry.type;
    uint8_t reserved[6];
    stream_.Read(reserved, sizeof reserved);
    d.dataReferenceIndex = stream_.U16();
    const uint32_t handler = track.handler.handlerType;
    if (handler == Mp4FourCc("vide")) {
        // 86 counts from the entry's start; 16 of it, the header, the 6 reserved bytes and the
        // data reference index, are already read, so 70 more must be there.
        if (!w_.Need(entry, 86 - 16)) {
            return;
        }
        stream_.U16();  // pre-defined
        stream_.U16();  // reserved
        for (int i = 0; i < 3; ++i) {
            stream_.U32();
        }
        d.width = stream_.U16();
        d.height = stream_.U16();
        d.horizontalResolution = stream_.U32();
        d.verticalResolution = stream_.U32();
        stream_.U32();
        d.frameCount = stream_.U16();
        stream_.Read(d.compressorName.data(), d.compressorName.size());
        d.depth = stream_.U16();
        stream_.U16();
        ReadDescriptionChildren(entry.End(), true, d);
    } else if (handler == Mp4FourCc("soun")) {
        if (!w_.Need(entry, 36 - 16)) {
            return;
        }
        d.soundVersion = stream_.U16();
        stream_.U16();  // revision
        stream_.U32();  // vendor
        d.channelCount = stream_.U16();
        d.sampleSize = stream_.U16();
        stream_.U16();  // compression id
        stream_.U16();  // packet size
        d.sampleRate = stream_.U32();
        // Versions other than 0 carry 16 more bytes before the child boxes; without reading them
        // the walk would take them for a box header.
        if (d.soundVersion != 0) {
            if (!w_.Need(entry, 16)) {
                return;
            }
            for (uint32_t& v : d.soundExtension) {
                v = stream_.U32();
            }
        }
        ReadDescriptionChildren(entry.End(), false, d);
    } else {
        w_.Flag(kMp4FlagUnknown);
        d.otherBytes.resize(w_.Left(entry.End()));
        stream_.Read(d.otherBytes.data(), d.otherBytes.size());
    }
    if (!w_.Fatal()) {
        track.descriptions.push_back(std::move(d));
    }
}

void TreeReader::ReadDescriptionChildren(uint64_t end, bool video, Mp4SampleDescription& d) {
    bool avcSeen = false;
    w_.WalkChildren(end, [&](const Mp4BoxHeader& child) {
        if (video && child.type == Mp4FourCc("avcC")) {
            if (w_.Once(child, avcSeen)) {
                ReadAvcConfiguration(child, d);
            }
        } else if (child.type == Mp4FourCc("esds")) {
            if (w_.Once(child, d.hasEsds) && w_.FullBoxV0(child, 12)) {
                // A box of exactly 12 bytes passes FullBoxV0 and gives an empty `esds`, while
                // `hasEsds` still says it was there.
                d.esds.resize(child.size - 12);
                stream_.Read(d.esds.data(), d.esds.size());
            }
        } else {
            // Unknown children are kept while there is room for them; beyond
            // that they are only skipped. Either way they are unknown boxes,
            // which alone never fail a walk.
            w_.Flag(kMp4FlagUnknown);
            if (d.keptBoxes.size() < 3) {
                Mp4KeptBox kept;
                kept.size = child.size;
                kept.type = child.type;
                kept.bytes.resize(child.size - 8);
                stream_.Read(kept.bytes.data(), kept.bytes.size());
                d.keptBoxes.push_back(std::move(kept));
            }
            w_.Skip(child);
        }
        return true;
    });
}

void TreeReader::ReadAvcConfiguration(const Mp4BoxHeader& box, Mp4SampleDescription& d) {
    // 15 bytes are the 8-byte header, five bytes up to the length size and one count for each of
    // the two lists: the least a box without any sets has.
    if (box.size < 15) {
        w_.Flag(kMp4FlagTooSmall);
        return;
    }
    const uint8_t version = stream_.U8();
    if (version != 1) {
        w_.Flag(kMp4FlagUnknown);
        w_.Skip(box);
        return;
    }
    Mp4AvcConfiguration& c = d.avcConfiguration;
    c.profile = stream_.U8();
    c.compatibility = stream_.U8();
    c.level = stream_.U8();
    // Kept as stored, one less than the number of bytes: 3 stands for 4-byte lengths.
    c.lengthSize = stream_.U8() & 0x3;
    // Reads `sets` blocks, each a 16-bit length and that many bytes. Both parts are checked
    // against the box's end first, so a wrong length turns into a fatal flag and not into a read
    // past the box. A length of 0 gives an empty set.
    auto readSets = [&](uint32_t sets, std::vector<std::vector<uint8_t>>& out) {
        for (uint32_t i = 0; i < sets; ++i) {
            if (!w_.Need(box, 2)) {
                return false;
            }
            const uint16_t length = stream_.U16();
            if (!w_.Need(box, length)) {
                return false;
            }
            std::vector<uint8_t> set(length);
            stream_.Read(set.data(), length);
            out.push_back(std::move(set));
        }
        return !w_.Fatal();
    };
    // Evaluation runs left to right and stops at the first failure, so the second count is read
    // only after the first list is complete and a byte is known to be left. The first count sits
    // in the low five bits: 0xE1 gives 1.
    if (!readSets(stream_.U8() & 0x1F, c.sequenceParameterSets) || !w_.Need(box, 1) ||
        !readSets(stream_.U8(), c.pictureParameterSets)) {
        return;
    }
    c.size = box.size;
    w_.Skip(box);  // extensions after the parameter sets are not read
}

// A "uuid" child of a movie or track box: the maker's metadata box once, anything else unknown.
void TreeReader::ReadMetadataExtension(const Mp4BoxHeader& box, bool& seen,
                                       Mp4MetadataBox& metadata) {
    // Not fatal here, unlike at the top level: the short box is flagged and skipped, and the movie
    // or track goes on.
    if (box.size < 24) {
        w_.Flag(kMp4FlagInconsistent);
        w_.Skip(box);
        return;
    }
    uint8_t extendedType[16];
    stream_.Read(extendedType, 16);
    if (Mp4ClassifyExtendedType(extendedType) == Mp4MakerBox::kMetadata) {
        if (w_.Once(box, seen)) {
            Mp4ReadMetadataBox(w_, box, metadata);
        }
    } else {
        w_.Flag(kMp4FlagUnknown);
        w_.Skip(box);
    }
}

void TreeReader::ReadMovieExtends(const Mp4BoxHeader& box) {
    Mp4MovieExtends& x = tree_.movie.extends;
    x.size = box.size;
    bool durationSeen = false;
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        if (child.type == Mp4FourCc("mehd")) {
            if (w_.Once(child, durationSeen) && w_.FullBoxV0(child, 16)) {
                x.fragmentDuration = stream_.U32();
                x.hasFragmentDuration = true;
            }
        } else if (child.type == Mp4FourCc("trex")) {
            // A 'trex' box has one fixed form: 8 bytes of header, 4 of version and flags, 20 of
            // fields. Version and flags are read together and dropped, so another version is read
            // the same way.
            if (child.size < 32) {
                w_.Flag(kMp4FlagTooSmall);
                return false;
            }
            if (x.trackExtends.size() >= kMaxTrackExtends) {
                w_.Flag(kMp4FlagTooMany);
                w_.Skip(child);
                return true;
            }
            stream_.U32();  // version and flags
            Mp4TrackExtends t;
            t.trackId = stream_.U32();
            t.descriptionIndex = stream_.U32();
            t.duration = stream_.U32();
            t.size = stream_.U32();
            t.flags = stream_.U32();
            x.trackExtends.push_back(t);
        } else {
            w_.Flag(kMp4FlagUnknown);
            w_.Skip(child);
        }
        return true;
    });
}

// FullWalk has just appended the fragment, so back() is the one to fill; nothing may be added to
// the list while this reference is in use.
void TreeReader::ReadFragment(const Mp4BoxHeader& box) {
    Mp4Fragment& fragment = tree_.fragments.back();
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        if (child.type == Mp4FourCc("mfhd")) {
            if (w_.Once(child, fragment.hasHeader) && w_.FullBoxV0(child, 16)) {
                fragment.sequenceNumber = stream_.U32();
            }
        } else if (child.type == Mp4FourCc("traf")) {
            if (fragment.trackFragments.size() >= kMaxTrackFragments) {
                w_.Flag(kMp4FlagTooMany);
                w_.Skip(child);
                return true;
            }
            Mp4TrackFragment traf;
            ReadTrackFragment(child, traf);
            fragment.trackFragments.push_back(std::move(traf));
        } else {
            w_.Flag(kMp4FlagUnknown);
            w_.Skip(child);
        }
        return true;
    });
}

void TreeReader::ReadTrackFragment(const Mp4BoxHeader& box, Mp4TrackFragment& fragment) {
    bool headerSeen = false;
    w_.WalkChildren(box.End(), [&](const Mp4BoxHeader& child) {
        if (child.type == Mp4FourCc("tfhd")) {
            if (w_.Once(child, headerSeen)) {
                ReadTrackFragmentHeader(child, fragment);
            }
        } else if (child.type == Mp4FourCc("trun")) {
            // A track fragment may hold several runs, so 'trun' has no Once; each is appended in
            // file order.
            ReadTrackRun(child, fragment);
        } else {
            w_.Flag(kMp4FlagUnknown);
            w_.Skip(child);
        }
        return true;
    });
}

// The flag bits say which optional fields follow the track number, and they must be read in this
// order. With flags 0x09 an 8-byte offset and a 4-byte duration follow, for a box of 16 + 8 + 4 =
// 28 bytes. A field that no longer fits raises the fatal flag instead of being read from the next
// box.
void TreeReader::ReadTrackFragmentHeader(const Mp4BoxHeader& box, Mp4TrackFragment& f) {
    uint32_t flags = 0;
    if (!w_.FullBoxV0(box, 16, &flags)) {
        return;
    }
    f.flags = flags;
    f.trackId = stream_.U32();
    auto field32 = [&](uint32_t bit, uint32_t& value) {
        if ((flags & bit) && w_.Need(box, 4)) {
            value = stream_.U32();
        }
    };
    if ((flags & 0x01) && w_.Need(box, 8)) {
        f.baseDataOffset = stream_.U64();
    }
    field32(0x02, f.descriptionIndex);
    field32(0x08, f.defaultDuration);
    field32(0x10, f.defaultSize);
    field32(0x20, f.defaultFlags);
}

// `fixed` grows from 16 with the optional fields, and `perSample` is 4 for each of four flag bits.
// Flags 0x301 give 20 and 8, so a 60-byte box has room for (60 - 20) / 8 = 5 samples; a count of 9
// is cut to 5 and flagged, while `sampleCount` stays 9. With no per-sample bit set, the sample
// list stays empty and only the count is kept.
void TreeReader::ReadTrackRun(const Mp4BoxHeader& box, Mp4TrackFragment& fragment) {
    uint32_t flags = 0;
    if (!w_.FullBoxV0(box, 16, &flags)) {
        return;
    }
    Mp4TrackRun run;
    run.flags = flags;
    run.sampleCount = stream_.U32();
    const uint32_t fixed = 16 + ((flags & 0x01) ? 4 : 0) + ((flags & 0x04) ? 4 : 0);
    if (box.size < fixed) {
        w_.Flag(kMp4FlagTooSmall);
        return;
    }
    if (flags & 0x01) {
        run.dataOffset = static_cast<int32_t>(stream_.U32());
    }
    if (flags & 0x04) {
        run.firstSampleFlags = stream_.U32();
    }
    const uint32_t perSample = ((flags & 0x100) ? 4 : 0) + ((flags & 0x200) ? 4 : 0) +
                               ((flags & 0x400) ? 4 : 0) + ((flags & 0x800) ? 4 : 0);
    if (perSample > 0) {
        // Only what the box holds is read; a count that runs past it stops there.
        uint64_t n = run.sampleCount;
        const uint64_t room = w_.Left(box.End()) / perSample;
        if (n > room) {
            w_.Flag(kMp4FlagInconsistent);
            n = room;
        }
        run.samples.resize(n);
        for (Mp4TrackRunSample& s : run.samples) {
            if (flags & 0x100)
                s.duration = stream_.U32();
            if (flags & 0x200)
                s.size = stream_.U32();
            if (flags & 0x400)
                s.flags = stream_.U32();
            if (flags & 0x800)
                s.compositionOffset = stream_.U32();
        }
    }
    if (!w_.Fatal()) {
        fragment.runs.push_back(std::move(run));
    }
    w_.Skip(box);
}

// Only looks the operation up; the caller stores `next` in the context once its work has
// succeeded. The lookup relies on `state` staying within 0 to 9.
Mp4Result BeginOperation(Mp4ParserContext* context, int operation, int& next) {
    if (context == nullptr) {
        return kMp4ErrNoContext;
    }
    next = kTransitions[context->state][operation];
    return next < 0 ? kMp4ErrState : kMp4Ok;
}

}  // namespace

Mp4Track::Mp4Track() = default;
Mp4Track::Mp4Track(Mp4Track&&) noexcept = default;
Mp4Track& Mp4Track::operator=(Mp4Track&&) noexcept = default;
Mp4Track::~Mp4Track() = default;

// Counts from the start of 1904 and takes off whole years, then whole months; what remains gives
// day and time. 2082844800 seconds are 24107 days, exactly the 66 years 1904 to 1969 with their 17
// leap days, so the result is 1970-01-01 00:00:00. The largest value falls on 2040-02-06, so the
// loops are short.
Mp4CalendarDate Mp4SecondsToDate(uint32_t seconds) {
    constexpr uint32_t kDay = 86400;
    auto leap = [](uint32_t year) {
        // The Gregorian rule written out by remainders: 2000 leaves 0 and is a leap year, 1900
        // would leave 300 and is not.
        return year % 4 == 0 && year % 400 != 100 && year % 400 != 200 && year % 400 != 300;
    };
    uint32_t rest = seconds;
    uint32_t year = 1904;
    for (;;) {
        const uint32_t length = (leap(year) ? 366 : 365) * kDay;
        if (rest < length) {
            break;
        }
        rest -= length;
        ++year;
    }
    static constexpr uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    uint32_t month = 0;
    for (;; ++month) {
        const uint32_t days = kMonthDays[month] + (month == 1 && leap(year) ? 1 : 0);
        // December is taken without a test, which keeps the index within the table.
        if (month == 11 || rest < days * kDay) {
            break;
        }
        rest -= days * kDay;
    }
    Mp4CalendarDate date;
    date.year = static_cast<uint16_t>(year);
    date.month = static_cast<uint16_t>(month + 1);
    date.day = static_cast<uint16_t>(rest / kDay + 1);
    date.hour = static_cast<uint16_t>(rest % kDay / 3600);
    date.minute = static_cast<uint16_t>(rest % 3600 / 60);
    date.second = static_cast<uint16_t>(rest % 60);
    return date;
}

Mp4Result Mp4ParserCreate(Mp4ParserContext** context) {
    if (context == nullptr) {
        return kMp4ErrBadArgument;
    }
    *context = new (std::nothrow) Mp4ParserContext;
    return *context == nullptr ? kMp4ErrNoMemory : kMp4Ok;
}

// A null file detaches. The state and the tree stay as they are, so after a successful full walk a
// new file cannot be walked in this context.
Mp4Result Mp4ParserAttachFile(Mp4ParserContext* context, FILE* file) {
    if (context == nullptr) {
        return kMp4ErrNoContext;
    }
    context->file = file;
    context->attached = file != nullptr;
    return kMp4Ok;
}

// Quick walk for file type and profile, allowed until a full walk has succeeded. The state is
// checked before the file, so a context past its full walk reports kMp4ErrState even without a
// file.
Mp4Result Mp4ParserReadHeader(Mp4ParserContext* context, uint32_t* flags) {
    int next = 0;
    if (const Mp4Result r = BeginOperation(context, kOperationQuickWalk, next); r != kMp4Ok) {
        return r;
    }
    if (!context->attached) {
        return kMp4ErrRead;
    }
    // The flags of an earlier quick walk stay: a repeated walk reports them too.
    try {
        context->tree = std::make_unique<Mp4Tree>();
        Mp4Stream stream(context->file, context->flags);
        const uint64_t size = stream.Size();
        if (stream.Seek(0)) {
            TreeReader reader(stream, context->flags, *context->tree, true);
            reader.QuickWalk(size);
        }
    } catch (const std::bad_alloc&) {
        context->flags |= kMp4FlagNoMemory;
    }
    // The flags are copied out before they are judged, so the caller learns them even when the
    // walk fails. The empty tree then left behind makes later queries answer kMp4ErrNotRead rather
    // than kMp4ErrNoContext.
    const uint32_t f = context->flags;
    if (flags != nullptr) {
        *flags = f;
    }
    if (f & kMp4FatalFlags) {
        context->tree = std::make_unique<Mp4Tree>();
        return FatalResult(f);
    }
    // Sizes or counts that do not add up, and duplicates, fail the quick walk; an unknown flag
    // alone does not.
    if (f & (kMp4FlagInconsistent | kMp4FlagCountMismatch | kMp4FlagDuplicate)) {
        context->tree = std::make_unique<Mp4Tree>();
        return kMp4ErrNotRead;
    }
    context->state = next;
    return kMp4Ok;
}

// Full walk. The first pass stops at the first fragment; if it met one, everything is read again
// from the start into a new tree. Sample tables are attached after the last pass, and then fatal
// flags or flags outside kFullWalkAllowed fail the call. `walk` steers the steps in between; of
// its error values only kMp4ErrNoMovie is returned as such.
Mp4Result Mp4ParserReadMovie(Mp4ParserContext* context, uint32_t* flags, Mp4ReadMode mode) {
    int next = 0;
    if (const Mp4Result r = BeginOperation(context, kOperationFullWalk, next); r != kMp4Ok) {
        return r;
    }
    if (!context->attached) {
        return kMp4ErrRead;
    }
    // Starts from zero, so flags left by an earlier quick walk have no say in this result.
    context->flags = 0;
    context->fragments = false;
    Mp4Result walk = kMp4Ok;
    try {
        context->tree = std::make_unique<Mp4Tree>();
        Mp4Stream stream(context->file, context->flags);
        const uint64_t size = stream.Size();
        bool movieRead = false;
        // Each pass starts at the file's beginning with its own TreeReader, hence with no memory
        // of boxes already seen. `first` sets both the windowed tables and the stop at the first
        // fragment.
        auto pass = [&](bool first) {
            movieRead = false;
            if (!stream.Seek(0)) {
                return;
            }
            TreeReader reader(stream, context->flags, *context->tree, first);
            reader.FullWalk(size, first, mode, movieRead);
        };
        // Fatal flags rank first, then those in the low byte, and a missing movie counts only when
        // fragments are wanted.
        auto result = [&]() -> Mp4Result {
            const uint32_t f = context->flags;
            if (f & kMp4FatalFlags) {
                return kMp4ErrWalk;
            }
            if (f & 0xFF) {
                return kMp4ErrWalkFlags;
            }
            if (mode == kMp4ReadFragments && !movieRead) {
                return kMp4ErrNoMovie;
            }
            return kMp4Ok;
        };
        pass(true);
        walk = result();
        // An unknown box as the only complaint does not stop the work, even where `result` reports
        // an error for it.
        if (walk == kMp4Ok || context->flags == kMp4FlagUnknown) {
            if (context->tree->fragmented) {
                // Fragments were seen: read the whole file again, tables held whole.
                context->fragments = true;
                next = Advance(next);
                context->flags = 0;
                // The tree must be new as well: the tracks of the first pass would otherwise be
                // joined by a second set.
                context->tree = std::make_unique<Mp4Tree>();
                pass(false);
                walk = result();
            }
        }
        if (walk == kMp4Ok || context->flags == kMp4FlagUnknown) {
            Mp4Tree& tree = *context->tree;
            // Beyond 127 tracks the rest is dropped, and the movie's duration becomes the longest
            // one left, because the old value may stem from a dropped track.
            if (context->fragments && tree.movie.tracks.size() > kMaxFragmentedTracks) {
                context->flags |= kMp4FlagTooMany;
                tree.movie.tracks.resize(kMaxFragmentedTracks);
                uint32_t longest = 0;
                for (const Mp4Track& t : tree.movie.tracks) {
                    longest = std::max(longest, t.header.duration);
                }
                tree.movie.header.duration = longest;
            }
            if (Mp4AttachSampleTables(tree, context->file, context->limits) != kMp4Ok) {
                context->flags |= kMp4FlagNoMemory;
            }
        }
        if (walk == kMp4ErrNoMovie) {
            context->tree = std::make_unique<Mp4Tree>();
            if (flags != nullptr) {
                *flags = context->flags;
            }
            return kMp4ErrNoMovie;
        }
        // Added only now, after `result` has judged the walk, since they describe the file and are
        // no complaint.
        if (mode == kMp4ReadFragments || mode == kMp4CountFragments) {
            if (context->tree->movie.extends.hasFragmentDuration) {
                context->flags |= kMp4FlagFragmentDuration;
            }
            if (context->tree->fragmented) {
                context->flags |= kMp4FlagFragments;
            }
        }
    } catch (const std::bad_alloc&) {
        context->flags |= kMp4FlagNoMemory;
    }
    const uint32_t f = context->flags;
    if (flags != nullptr) {
        *flags = f;
    }
    if (f & kMp4FatalFlags) {
        context->tree = std::make_unique<Mp4Tree>();
        return FatalResult(f);
    }
    if (f & ~kFullWalkAllowed) {
        context->tree = std::make_unique<Mp4Tree>();
        return kMp4ErrNotRead;
    }
    context->state = next;
    return kMp4Ok;
}

// The answer is in `*found`; the return value only says whether a file type box was there. The
// major brand is not searched, just the list after it.
Mp4Result Mp4ParserHasCompatibleBrand(Mp4ParserContext* context, uint32_t brand, uint32_t* found) {
    if (context == nullptr || context->tree == nullptr) {
        return kMp4ErrNoContext;
    }
    const Mp4FileTypeBox& f = context->tree->fileType;
    if (f.size == 0) {
        return kMp4ErrNotRead;
    }
    const bool has = std::find(f.compatibleBrands.begin(), f.compatibleBrands.end(), brand) !=
                     f.compatibleBrands.end();
    if (found != nullptr) {
        *found = has ? 1 : 0;
    }
    return kMp4Ok;
}

// `n` counts from 1: with 2 records, 1 and 2 are good, 0 is a bad argument and 3 an index error.
// `values` may be null to test only whether the record exists; otherwise it must have room for ten
// values.
Mp4Result Mp4ParserGetVideoProfile(Mp4ParserContext* context, uint32_t n, uint32_t values[10]) {
    if (context == nullptr || context->tree == nullptr) {
        return kMp4ErrNoContext;
    }
    const Mp4ProfileBox& p = context->tree->profile;
    if (p.size == 0) {
        return kMp4ErrNotRead;
    }
    if (n == 0) {
        return kMp4ErrBadArgument;
    }
    if (n > p.videoRecords.size()) {
        return kMp4ErrIndex;
    }
    if (values != nullptr) {
        std::copy(p.videoRecords[n - 1].values.begin(), p.videoRecords[n - 1].values.end(), values);
    }
    return kMp4Ok;
}

// Either pointer may be null when that date is not wanted.
Mp4Result Mp4ParserGetMovieDates(Mp4ParserContext* context, Mp4CalendarDate* creation,
                                 Mp4CalendarDate* modification) {
    if (context == nullptr || context->tree == nullptr) {
        return kMp4ErrNoContext;
    }
    const Mp4MovieHeader& h = context->tree->movie.header;
    if (h.size == 0) {
        return kMp4ErrNotRead;
    }
    if (creation != nullptr) {
        *creation = Mp4SecondsToDate(h.creationTime);
    }
    if (modification != nullptr) {
        *modification = Mp4SecondsToDate(h.modificationTime);
    }
    return kMp4Ok;
}

// Frees the tree too, so pointers from Mp4ParserGetTree end here; the attached file stays open.
Mp4Result Mp4ParserDestroy(Mp4ParserContext* context) {
    if (context == nullptr) {
        return kMp4ErrNoContext;
    }
    delete context;
    return kMp4Ok;
}

// Null for a null context and before the first walk. The next walk replaces the tree, so the
// pointer must not be kept across one.
const Mp4Tree* Mp4ParserGetTree(const Mp4ParserContext* context) {
    return context == nullptr ? nullptr : context->tree.get();
}

Mp4Tree* Mp4ParserGetTree(Mp4ParserContext* context) {
    return context == nullptr ? nullptr : context->tree.get();
}
