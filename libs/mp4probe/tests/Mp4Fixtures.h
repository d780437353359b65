// Test helpers: temporary folders, running the outside tools (ffmpeg, ffprobe,
// exiftool) with argument vectors, and building or patching MP4 boxes in
// memory. Used by the probe's tests on the test thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/OrvTempFolder.h"

namespace mp4test {

using Bytes = std::vector<uint8_t>;

// The test's temporary folder, with paths of files in it.
class TempDir : public OrvTempFolder {
  public:
    TempDir() : OrvTempFolder("mp4probe") {}
    std::string File(const std::string& name) const { return Path(name); }
};

struct ToolResult {
    int status = -1;  // exit status, -1 when the tool could not be run
    std::string out;  // standard output
};

// Runs a program found on PATH with the given arguments (no shell).
ToolResult RunTool(const std::vector<std::string>& argv);

// Makes a short test-pattern movie with ffmpeg (once per build tree, in the fixture cache);
// `extra` goes before the output.
// Fails the current test when ffmpeg fails.
void MakeMovie(const std::string& path, const std::vector<std::string>& extra,
               const std::string& frames = "10");

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);
void PutFourCc(Bytes& b, const char* code);
void Append(Bytes& b, const Bytes& more);
void Set32(Bytes& b, size_t at, uint32_t v);
uint32_t Get32(const Bytes& b, size_t at);

Bytes Box(const char* type, const Bytes& payload);
Bytes FullBox(const char* type, uint8_t version, uint32_t flags, const Bytes& payload);

// The maker's boxes.
Bytes ProfileRecord(const char* type, uint8_t version, const std::vector<uint32_t>& values);
Bytes VideoProfile(const char* codec);  // a 'VPRF' record naming the coding
Bytes ProfileBox(const std::vector<Bytes>& records, uint32_t announced);
Bytes ProfileBox(const std::vector<Bytes>& records);
Bytes MetadataEntry(uint32_t tag, const Bytes& data);
Bytes MetadataList(const char* type, const std::vector<Bytes>& entries);
Bytes MetadataBox(const std::vector<Bytes>& children);

// Position of a box by its path of types from the top ("moov/trak/mdia"),
// counting only the first box of each type; npos when absent.
size_t FindBox(const Bytes& file, const std::string& path);

// Inserts `box` as the last child of the box at `path` and grows the sizes of
// that box and of its parents. The movie box must come after the media data
// (ffmpeg's default layout), so no chunk offset moves.
void AppendChild(Bytes& file, const std::string& path, const Bytes& box);

// Parses ffprobe's "YYYY-MM-DDTHH:MM:SS" creation time of a file.
struct DateFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const DateFields&) const = default;
};
DateFields ProbedCreationTime(const std::string& path);

std::u16string Utf16(const std::string& utf8);

}  // namespace mp4test
