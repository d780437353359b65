// The in-memory tree that the box reader builds: the file-type and profile
// boxes, the movie with its header, tracks and extends, and the fragments.
// Every record keeps its box's size; a size of 0 means "not read". The tree
// belongs to one parse context and is used on that context's thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/mp4probe/Mp4RowBlocks.h"

class Mp4SampleTable;

struct Mp4FileTypeBox {
    uint32_t size = 0;
    uint32_t majorBrand = 0;
    uint32_t minorVersion = 0;
    std::vector<uint32_t> compatibleBrands;
};

// A record of the maker's profile box: 'FPRF' (2 values), 'APRF' (8), 'VPRF' (10).
struct Mp4ProfileRecord {
    uint32_t size = 0;
    uint32_t type = 0;
    uint8_t version = 0;
    uint32_t flags = 0;
    std::array<uint32_t, 10> values{};
};

struct Mp4ProfileBox {
    uint32_t size = 0;
    uint8_t version = 0;
    uint32_t flags = 0;
    uint32_t recordCount = 0;  // as announced
    bool hasFileRecord = false;
    Mp4ProfileRecord fileRecord;
    std::vector<Mp4ProfileRecord> audioRecords;
    std::vector<Mp4ProfileRecord> videoRecords;
};

// An entry of the maker's metadata box. 'MTDF' entries keep at most 31 data
// bytes; 'MTDT' entries keep all of theirs.
struct Mp4MetadataEntry {
    uint16_t size = 0;
    uint32_t tag = 0;
    uint16_t value1 = 0;
    uint16_t value2 = 0;
    std::vector<uint8_t> data;
};

struct Mp4MetadataBox {
    uint32_t size = 0;
    bool hasFixedList = false;  // 'MTDF' read
    bool hasTextList = false;   // 'MTDT' read
    std::vector<Mp4MetadataEntry> fixedEntries;
    std::vector<Mp4MetadataEntry> textEntries;
};

struct Mp4MovieHeader {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t creationTime = 0;
    uint32_t modificationTime = 0;
    uint32_t timeScale = 0;
    uint32_t duration = 0;
    uint32_t rate = 0;
    uint16_t volume = 0;
    std::array<uint32_t, 9> matrix{};
    uint32_t nextTrackId = 0;
};

struct Mp4TrackHeader {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t creationTime = 0;
    uint32_t modificationTime = 0;
    uint32_t trackId = 0;
    uint32_t duration = 0;
    uint16_t layer = 0;
    uint16_t alternateGroup = 0;
    uint16_t volume = 0;
    std::array<uint32_t, 9> matrix{};
    uint32_t width = 0;
    uint32_t height = 0;
};

struct Mp4EditEntry {
    uint32_t segmentDuration = 0;
    uint32_t mediaTime = 0;
    uint32_t mediaRate = 0;
};

struct Mp4MediaHeader {
    uint32_t size = 0;
    uint32_t creationTime = 0;
    uint32_t modificationTime = 0;
    uint32_t timeScale = 0;
    uint32_t duration = 0;
    uint16_t language = 0;
    uint16_t quality = 0;
};

struct Mp4HandlerBox {
    uint32_t size = 0;
    uint32_t preDefined = 0;
    uint32_t handlerType = 0;
    std::string name;
};

struct Mp4DataReference {
    uint32_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    std::string location;
};

struct Mp4AvcConfiguration {
    uint32_t size = 0;
    uint8_t profile = 0;
    uint8_t compatibility = 0;
    uint8_t level = 0;
    uint8_t lengthSize = 0;  // the low 2 bits as stored (NAL length size - 1)
    std::vector<std::vector<uint8_t>> sequenceParameterSets;
    std::vector<std::vector<uint8_t>> pictureParameterSets;
};

// A child box of a sample description that the reader does not know, kept whole.
struct Mp4KeptBox {
    uint32_t size = 0;
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
};

struct Mp4SampleDescription {
    uint32_t size = 0;
    uint32_t format = 0;
    uint16_t dataReferenceIndex = 0;  // 1-based
    // Video.
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t horizontalResolution = 0;
    uint32_t verticalResolution = 0;
    uint16_t frameCount = 0;
    std::array<uint8_t, 32> compressorName{};
    uint16_t depth = 0;
    // Sound.
    uint16_t soundVersion = 0;
    uint16_t channelCount = 0;
    uint16_t sampleSize = 0;
    uint32_t sampleRate = 0;
    std::array<uint32_t, 4> soundExtension{};  // versions other than 0
    // Children.
    Mp4AvcConfiguration avcConfiguration;
    bool hasEsds = false;
    std::vector<uint8_t> esds;
    std::vector<Mp4KeptBox> keptBoxes;  // at most 3
    std::vector<uint8_t> otherBytes;    // the rest of an entry of another handler
};

// A sample-table box as the walk found it. Its entries stay in the file (read
// in windows) or are held whole in `rows`.
struct Mp4TableBox {
    explicit Mp4TableBox(uint32_t columns) : rows(columns) {}

    uint32_t size = 0;
    uint32_t headerLength = 0;  // 16, for 'stsz' 20
    uint32_t entrySize = 0;     // bytes per entry
    uint64_t firstEntry = 0;    // file position of the first entry
    uint32_t count = 0;         // entries; for 'stsz' the sample count
    uint32_t commonSize = 0;    // 'stsz': the common sample size, 0 when sizes are listed
    bool whole = false;         // `rows` holds every entry
    Mp4RowBlocks rows;
};

struct Mp4Track {
    uint32_t size = 0;
    uint32_t trackId = 0;  // unique within the movie
    Mp4TrackHeader header;
    bool hasTrackReferences = false;
    bool hasSyncReferences = false;
    std::vector<uint32_t> syncTrackIds;
    bool hasEdits = false;
    bool hasEditList = false;
    std::vector<Mp4EditEntry> editList;
    bool hasMedia = false;
    Mp4MediaHeader mediaHeader;
    Mp4HandlerBox handler;
    bool hasMediaInformation = false;
    uint32_t videoMediaHeaderSize = 0;
    std::array<uint16_t, 4> videoMediaHeader{};  // graphics mode, 3 colour values
    uint32_t soundMediaHeaderSize = 0;
    std::array<uint16_t, 2> soundMediaHeader{};  // balance, reserved
    bool hasDataInformation = false;
    bool hasDataReferenceBox = false;
    std::vector<Mp4DataReference> dataReferences;
    bool hasSampleTableBox = false;
    bool hasSampleDescriptions = false;
    std::vector<Mp4SampleDescription> descriptions;
    Mp4TableBox timeToSample{2};        // 'stts': count, delta
    Mp4TableBox compositionOffsets{2};  // 'ctts': count, offset
    Mp4TableBox sampleToChunk{3};       // 'stsc': first chunk, samples per chunk, description
    Mp4TableBox syncSamples{1};         // 'stss': 1-based sample numbers
    Mp4TableBox sampleSizes{1};         // 'stsz'
    Mp4TableBox chunkOffsets{1};        // 'stco'
    Mp4MetadataBox metadata;
    std::unique_ptr<Mp4SampleTable> samples;

    Mp4Track();
    Mp4Track(Mp4Track&&) noexcept;
    Mp4Track& operator=(Mp4Track&&) noexcept;
    ~Mp4Track();
};

struct Mp4TrackExtends {
    uint32_t trackId = 0;
    uint32_t descriptionIndex = 0;
    uint32_t duration = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
};

struct Mp4MovieExtends {
    uint32_t size = 0;
    bool hasFragmentDuration = false;
    uint32_t fragmentDuration = 0;
    std::vector<Mp4TrackExtends> trackExtends;
};

struct Mp4TrackRunSample {
    uint32_t duration = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t compositionOffset = 0;
};

struct Mp4TrackRun {
    uint32_t flags = 0;
    uint32_t sampleCount = 0;  // as declared
    int32_t dataOffset = 0;
    uint32_t firstSampleFlags = 0;
    std::vector<Mp4TrackRunSample> samples;  // the per-sample fields that the flags announce
};

struct Mp4TrackFragment {
    uint32_t flags = 0;  // 'tfhd' flags
    uint32_t trackId = 0;
    uint64_t baseDataOffset = 0;
    uint32_t descriptionIndex = 0;
    uint32_t defaultDuration = 0;
    uint32_t defaultSize = 0;
    uint32_t defaultFlags = 0;
    std::vector<Mp4TrackRun> runs;
};

struct Mp4Fragment {
    uint64_t start = 0;      // file position of the 'moof'
    uint64_t nextStart = 0;  // file position of the next 'moof', 0 for the last
    uint32_t sequenceNumber = 0;
    bool hasHeader = false;
    std::vector<Mp4TrackFragment> trackFragments;  // at most 127
};

struct Mp4Movie {
    uint32_t size = 0;
    uint64_t start = 0;
    Mp4MovieHeader header;
    std::vector<Mp4Track> tracks;
    Mp4MovieExtends extends;
    Mp4MetadataBox metadata;
    uint32_t nextFreeTrackId = 1;
};

struct Mp4Tree {
    Mp4FileTypeBox fileType;
    Mp4ProfileBox profile;
    Mp4Movie movie;
    bool fragmented = false;  // a 'moof' was met
    uint64_t firstFragment = 0;
    uint32_t fragmentCount = 0;
    std::vector<Mp4Fragment> fragments;  // mode 1 only
};
