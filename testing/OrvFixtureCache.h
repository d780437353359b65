// Fixtures made once per build tree. ctest runs every test case in a process of its own, so a
// fixture kept in memory (a static, SetUpTestSuite) is made again for each case; pictures and
// movies made with outside tools (ffmpeg, cjpeg, exiftool) cost more than most cases. The cache
// keeps each fixture in a folder of the build tree's test root, named after a hash of its
// recipe: the text of the commands that make it and the identity (size, time) of the tools
// they run. The first process that asks makes it, under an flock so that parallel cases make
// it once; the folder appears whole (made aside, then renamed). The cases read the cached files
// and never change them (they are read-only); a test that changes a fixture copies it first.
// A recipe names everything its files depend on: it reads no file of a test's own folder.
//
//   const std::string movie = OrvFixtureFile("h264.mp4", "ffmpeg ... -y %OUT%");
//   ASSERT_FALSE(movie.empty());
//   ASSERT_TRUE(OrvCopyFixture(movie, folder_.Path("mine.mp4")));  // to change it
//
// Used from any test thread; the folder's making runs on the calling thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The folder of the fixture of `recipe`, made by `make` into the (empty) folder it is given the
// first time; `make` returns false when it failed, and nothing is kept then. `tools` are the
// programs `make` runs (names found on PATH, or paths): a new version of one makes a new
// fixture. "" when the fixture could not be made.
std::string OrvFixtureFolder(const std::string& recipe, const std::vector<std::string>& tools,
                             const std::function<bool(const std::string& folder)>& make);

// A fixture of one file `name`, made by a shell command line in which every "%OUT%" stands for
// the file's (quoted) path and every "%DIR%" for its (quoted) folder; the tools are the first
// words of the command line's commands (after ";", "&&", "||" and "|"). The cached file's path,
// or "" when the command failed or made no file.
std::string OrvFixtureFile(const std::string& name, const std::string& commandLine);

// The argument as one word of a shell command line.
std::string OrvShellWord(const std::string& argument);

// Copies a cached file to `destination`, which is writable afterwards; false on failure.
bool OrvCopyFixture(const std::string& cached, const std::string& destination);

// Makes `destination` as the command line would make it at "%OUT%": the fixture file, named by
// the destination's extension in lower case, is made once per build tree (OrvFixtureFile) and
// copied. False on failure.
bool OrvMakeFixtureFile(const std::string& destination, const std::string& commandLine);

// The FNV-1a hash of the bytes, as 16 hexadecimal digits.
std::string OrvFixtureHash(const std::string& bytes);
