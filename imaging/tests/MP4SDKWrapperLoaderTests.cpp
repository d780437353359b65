// The MP4 probe binding against the real Mp4Probe.so beside the test programs, with movies
// made by ffmpeg and dates read back by ffprobe, and with the library switched off.
#include "imaging/MP4SDKWrapperLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/XpFileType.h"
#include "imaging/tests/Mp4TestUtil.h"
#include "imaging/tests/TiffTestUtil.h"
#include "platform/XpStringT.h"
#include "testing/OrvFixtureCache.h"

namespace {

using tiff_test::TempDir;

// The file is returned even when ffmpeg fails, since EXPECT_TRUE records the failure and lets the
// test go on. With a null coding the movie stays as ffmpeg wrote it.
std::string MakeMovie(const TempDir& dir, const std::string& name, const std::string& options,
                      const char* coding = nullptr) {
    const std::string path = dir.File(name);
    // ffmpeg's movie is made once per build tree in the fixture cache.
    EXPECT_TRUE(OrvMakeFixtureFile(path, "ffmpeg -v error -y -f lavfi -i testsrc=s=64x48:r=10 " +
                                             options + " -frames:v 5 %OUT%"))
        << "ffmpeg could not make " << name;
    // The box goes on last, at the end of the file that ffmpeg finished, because ffmpeg itself
    // does not write the profile from which the probe reads the coding.
    if (coding != nullptr) {
        mp4_test::AppendProfile(path, coding);
    }
    return path;
}

// One movie and the answers expected for it. The type and the date are expected separately: the
// "jpeg" movie has an unknown type and still gives its date.
struct ProbeCase {
    const char* name;
    const char* options;
    const char* coding;
    uint32_t type;
    bool dated;
};

TEST(Mp4ProbeBinding, TypesAndDatesOfMoviesMadeByFfmpeg) {
    TempDir dir;
    const ProbeCase cases[] = {
        {"avc.mp4", "-c:v libx264 -brand VIVU -metadata creation_time=2008-05-17T13:45:09Z", "avc1",
         kXpFileTypeMp4Avc, true},
        {"mp4v.mp4", "-c:v mpeg4 -brand VIVU -metadata creation_time=2004-01-01T00:00:00Z", "mp4v",
         kXpFileTypeMp4Mpeg4, true},
        {"mjpeg.mp4", "-c:v mjpeg -brand VIVU -metadata creation_time=2010-02-03T04:05:06Z", "jpeg",
         kXpFileTypeUnknown, true},
        // Another maker's brand: neither a type nor a date.
        {"other.mp4", "-c:v libx264 -metadata creation_time=2008-05-17T13:45:09Z", "avc1",
         kXpFileTypeUnknown, false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeMovie(dir, c.name, c.options, c.coding);
        EXPECT_EQ(Mp4ProbeGetFormatType(XpFromUtf8(path)), c.type);

        // The start value is a year that none of the movies carries, so a date that was written
        // can be told from one left alone.
        XpDateTime date(1999, 9, 9, 9, 9, 9);
        const bool dated = Mp4ProbeGetOriginalDateTime(XpFromUtf8(path), &date);
        EXPECT_EQ(dated, c.dated);
        if (!c.dated) {
            EXPECT_EQ(date.GetYear(), 1999) << "a refused date must leave the output alone";
            continue;
        }
        // ffprobe's creation time, in UTC like the movie header: no zone change on either side.
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        const std::string probed = tiff_test::Run(
            "ffprobe -v error -show_entries format_tags=creation_time -of "
            "default=nw=1:nk=1 '" +
            path + "'");
        // All six numbers must be read, or the comparisons below would run against zeros. The scan
        // stops after the seconds, so a fraction or a "Z" behind them does no harm. A failure here
        // ends the whole test, not just this case.
        ASSERT_EQ(std::sscanf(probed.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour,
                              &minute, &second),
                  6)
            << probed;
        EXPECT_EQ(date.GetYear(), year);
        EXPECT_EQ(date.GetMonth(), month);
        EXPECT_EQ(date.GetDay(), day);
        EXPECT_EQ(date.GetHour(), hour);
        EXPECT_EQ(date.GetMinute(), minute);
        EXPECT_EQ(date.GetSecond(), second);
    }
    EXPECT_EQ(Mp4ProbeGetFormatType(XpFromUtf8(dir.File("missing.mp4"))), kXpFileTypeUnknown);
}

// The opener is passed as a plain function pointer and cannot capture anything, so it reports
// through these globals. The path holds the latest call only.
std::atomic<int> g_opens{0};
std::string g_openedPath;

// Stands in for the library loader and returns null, as dlopen does when it finds no library.
void* MissingLibrary(const char* path) {
    ++g_opens;
    g_openedPath = path;
    return nullptr;
}

TEST(Mp4ProbeBinding, MissingLibraryGivesUnknownTypesAndNoDatesAndIsLookedForOnce) {
    TempDir dir;
    const std::string path =
        MakeMovie(dir, "avc.mp4",
                  "-c:v libx264 -brand VIVU -metadata creation_time=2008-05-17T13:45:09Z", "avc1");
    Mp4ProbeSetLibraryOpenerForTesting(&MissingLibrary);
    // Three rounds of two queries make six calls but must lead to only two opens, so a failed load
    // has to be remembered for each binding.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Mp4ProbeGetFormatType(XpFromUtf8(path)), kXpFileTypeUnknown);
        XpDateTime date(1999, 9, 9, 9, 9, 9);
        EXPECT_FALSE(Mp4ProbeGetOriginalDateTime(XpFromUtf8(path), &date));
        EXPECT_EQ(date.GetYear(), 1999);
    }
    // Once for each of the two bindings, from the program folder.
    EXPECT_EQ(g_opens.load(), 2);
    EXPECT_EQ(g_openedPath, std::string(std::getenv("ORV_PROGRAM_DIR")) + "/Mp4Probe.so");

    // Back to the real loader: the next query loads the library again.
    Mp4ProbeSetLibraryOpenerForTesting(nullptr);
    EXPECT_EQ(Mp4ProbeGetFormatType(XpFromUtf8(path)), kXpFileTypeMp4Avc);
}

TEST(Mp4ProbeBinding, LibraryThatOthersCanReplaceIsNotLoaded) {
    TempDir dir;
    // The test works on a copy, so the change of permissions below does not touch the library that
    // the other tests load.
    const std::string copy = dir.File("Mp4Probe.so");
    int status = -1;
    tiff_test::Run(
        "cp '" + std::string(std::getenv("ORV_PROGRAM_DIR")) + "/Mp4Probe.so' '" + copy + "'",
        &status);
    ASSERT_EQ(status, 0);
    // The copy must bind before its mode changes. This shows that the refusal after chmod comes
    // from the write permission for others and not from the folder or a bad copy.
    EXPECT_TRUE(GetMp4Type(copy).IsBound());
    tiff_test::Run("chmod o+w '" + copy + "'");
    EXPECT_FALSE(GetMp4Type(copy).IsLoaded());
    EXPECT_FALSE(GetOriginalDateTimeFromMP4("Mp4Probe.so").IsLoaded()) << "never a bare name";
}

}  // namespace
