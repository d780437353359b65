// The frame of the fuzz targets (fuzz/*.cpp, built by `make fuzz`): each target defines
// OrvFuzzOne, which hands one input to the reader it fuzzes, and OrvFuzzWriteSeeds, which writes
// its seed inputs with the recipes of the tests' fixtures (outside tools and the tests' fixture
// builders). The frame gives each process a private work folder (HOME, TMPDIR, the settings
// store and the XDG folders lie in it), writes the seeds when the program is started with
// "--write-seeds=<folder>", and holds what the targets share. One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/XpMemoryFile.h"
#include "platform/XpStringT.h"

// The seed writer handed to OrvFuzzWriteSeeds.
class OrvFuzzSeeds {
  public:
    explicit OrvFuzzSeeds(std::string folder);

    // Writes one seed input into the seed folder.
    void Add(const std::string& name, const std::string& bytes);
    void Add(const std::string& name, const std::vector<uint8_t>& bytes);
    // A path in a scratch folder for making fixtures, removed with the writer.
    std::string Scratch(const std::string& name) const;
    // Runs a command line of the recipes (its paths quoted with Quote) and returns its standard
    // output; a failing command ends the program, so that a broken recipe is seen.
    std::string Run(const std::string& command) const;
    static std::string Quote(const std::string& text);
    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& bytes);
    int GetCount() const { return count_; }

    ~OrvFuzzSeeds();
    OrvFuzzSeeds(const OrvFuzzSeeds&) = delete;
    OrvFuzzSeeds& operator=(const OrvFuzzSeeds&) = delete;

  private:
    std::string folder_;
    std::string scratch_;
    int count_ = 0;
};

// What each target defines. OrvFuzzOne returns 0, or -1 for an input that must not join the
// corpus (one the target refuses before the reader sees it).
int OrvFuzzOne(const uint8_t* data, size_t size);
void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds);
// Called once before the first input; targets that need nothing leave the frame's empty one.
void OrvFuzzSetUp();

// The process's work folder, made at start and removed at a normal exit.
const std::string& OrvFuzzWorkFolder();
std::string OrvFuzzWorkPath(const std::string& name);
// Writes the input to a file of the work folder and returns its path.
std::string OrvFuzzWriteWorkFile(const std::string& name, const uint8_t* data, size_t size);

// A stream over a copy of the input: what is written through it changes the copy only.
class OrvFuzzStream {
  public:
    OrvFuzzStream(const uint8_t* data, size_t size);
    XpMemoryFile& operator*() { return file_; }

  private:
    std::vector<uint8_t> copy_;
    XpMemoryFile file_;
};
