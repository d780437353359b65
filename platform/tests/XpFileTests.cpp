// Disk files: opening by access, looped reads and writes with their failures, sizes, times, and
// the names the system reserves by creating them.
#include "platform/XpFile.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/XpFileOperations.h"
#include "platform/XpFileSystemCalls.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Each row pairs the flags and the file's state before Open with the result and what must be on
// disk afterwards. Write access alone empties an existing file, so "old" becomes "", while read
// and write access together keeps "old". Flags without an access bit, 0 or kXpFileText alone, are
// an argument error and must neither create nor change a file.
TEST(XpFileOpenTest, AccessBitsDecideCreationAndTruncation) {
    struct Case {
        int32_t flags;
        bool existsBefore;
        XpResult result;
        const char* contentsAfter;  // null: no file afterwards
    };
    const Case cases[] = {
        {kXpFileWrite, false, kXpOk, ""},       {kXpFileWrite, true, kXpOk, ""},
        {kXpFileReadWrite, false, kXpOk, ""},   {kXpFileReadWrite, true, kXpOk, "old"},
        {kXpFileRead, true, kXpOk, "old"},      {kXpFileRead, false, kXpErrFileNotFound, nullptr},
        {0, true, kXpErrFileInvalidArg, "old"}, {kXpFileText, false, kXpErrFileInvalidArg, nullptr},
    };
    // Every row gets its own folder, so a file made by one row cannot decide the outcome of the
    // next.
    for (const Case& c : cases) {
        OrvTempFolder folder;
        if (c.existsBefore) {
            folder.WriteFile("f", "old");
        }
        XpFile file(folder.Wide("f"));
        // The result of the Close that follows is dropped on purpose: rows whose Open failed have
        // nothing to close, and Close then answers an error.
        EXPECT_EQ(file.Open(c.flags), c.result) << c.flags;
        (void)file.Close();
        if (c.contentsAfter == nullptr) {
            EXPECT_FALSE(XpFileExists(folder.Wide("f"))) << c.flags;
        } else {
            EXPECT_EQ(folder.ReadFile("f"), c.contentsAfter) << c.flags;
        }
    }
}

// Calls made in the wrong state must answer a code instead of touching a descriptor. A second Open
// is refused while the first still holds, and a second Close is an error, not a silent success.
TEST(XpFileOpenTest, StateErrors) {
    OrvTempFolder folder;
    XpFile file(folder.Wide("f"));
    ASSERT_EQ(file.Open(kXpFileWrite), kXpOk);
    EXPECT_EQ(file.Open(kXpFileWrite), kXpErrFileAlreadyOpen);
    EXPECT_EQ(file.Close(), kXpOk);
    EXPECT_EQ(file.Close(), kXpErrCloseFailed);
    // Tell and GetSize have no result code to return, so -1 is their sign of failure.
    EXPECT_EQ(file.Tell(), -1);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1, nullptr), kXpErrFileNotOpen);
    EXPECT_EQ(file.Write(&byte, 1, nullptr), kXpErrFileNotOpen);
    EXPECT_EQ(file.Seek(0, kXpSeekBegin), kXpErrFileNotOpen);
    EXPECT_EQ(file.SetSize(0), kXpErrFileNotOpen);

    // Wide() without a name is the folder itself. A folder cannot be opened as a file, and its
    // size is reported as -1 instead of the number the system keeps for it.
    XpFile directory(folder.Wide());
    EXPECT_EQ(directory.Open(kXpFileRead), kXpErrFileNotOpen);
    EXPECT_EQ(directory.GetSize(), -1);
    // Open creates the file but not the folders above it, so a missing parent gives the creation
    // error and not kXpErrFileNotFound.
    XpFile missingFolder(folder.Wide("no/such/file"));
    EXPECT_EQ(missingFolder.Open(kXpFileWrite), kXpErrCreateFailed);
}

// A short read is an error that still delivers data. Seeking to -4 from the end of 10 bytes leaves
// 4, so asking for 10 gives kXpErrFileEof, a count of 4 and "6789"; a caller has to look at the
// count as well as the code.
TEST(XpFileReadTest, ReadPastTheEndReportsWhatArrived) {
    OrvTempFolder folder;
    folder.WriteFile("f", "0123456789");
    XpFile file(folder.Wide("f"));
    ASSERT_EQ(file.Open(kXpFileRead), kXpOk);
    ASSERT_EQ(file.Seek(-4, kXpSeekEnd), kXpOk);
    char buffer[10] = {};
    int64_t got = -1;
    EXPECT_EQ(file.Read(buffer, 10, &got), kXpErrFileEof);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // The position is at the end here, yet a zero length or a null buffer answers
    // kXpErrFileInvalidArg: the arguments are judged before the end of the file is.
    EXPECT_EQ(file.Read(buffer, 0, &got), kXpErrFileInvalidArg);
    EXPECT_EQ(file.Read(nullptr, 1, &got), kXpErrFileInvalidArg);
}

TEST(XpFileWriteTest, FullMediumIsReported) {
    // On Linux this device opens normally and fails each write with ENOSPC, which gives a full
    // disk without filling one.
    XpFile file(u"/dev/full");
    ASSERT_EQ(file.Open(kXpFileWrite), kXpOk);
    const std::string bytes(1000, 'x');
    // Starts at a value no write can report, so the check for 0 also proves that Write stores the
    // count when it fails.
    int64_t written = -1;
    EXPECT_EQ(file.Write(bytes.data(), 1000, &written), kXpErrDiskFull);
    EXPECT_EQ(written, 0);
}

TEST(XpFileWriteTest, DescriptorClosedUnderneathIsReported) {
    OrvTempFolder folder;
    XpFile file(folder.Wide("f"));
    ASSERT_EQ(file.Open(kXpFileWrite), kXpOk);
    // Find the descriptor the file holds and close it behind the object's back.
    const std::filesystem::path target = folder.Path("f");
    // Each entry here is a link from an open descriptor to its file, so the link that points at
    // the test file names the descriptor to close. The error_code form of read_symlink keeps an
    // unreadable link from throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == target) {
            ::close(std::stoi(entry.path().filename().string()));
        }
    }
    EXPECT_NE(file.Write("abc", 3, nullptr), kXpOk);
}

// Write calls that take a few bytes at a time, then report a full disk.
int g_bytesBeforeFull = 0;
// Takes at most 3 bytes per call and never more than the budget in g_bytesBeforeFull, then fails
// with ENOSPC. With a budget of 4 and 8 bytes to write, the calls give 3, 1 and then -1.
ssize_t DribblingWrite(int fd, const void* buffer, size_t count) {
    if (g_bytesBeforeFull <= 0) {
        errno = ENOSPC;
        return -1;
    }
    // The budget is above zero here because of the check above, so the cast to size_t cannot wrap.
    const size_t n = std::min<size_t>({count, 3, static_cast<size_t>(g_bytesBeforeFull)});
    g_bytesBeforeFull -= static_cast<int>(n);
    return ::write(fd, buffer, n);
}

TEST(XpFileWriteTest, ShortWritesAreContinuedAndAFullDiskStopsThem) {
    XpFileSystemCalls calls = XpGetFileSystemCalls();
    calls.write = DribblingWrite;
    // Declared before the file object and so destroyed after it: the replaced write stays in place
    // for as long as the file lives.
    XpFileSystemCallsOverrideForTesting override(calls);

    OrvTempFolder folder;
    XpFile file(folder.Wide("f"));
    ASSERT_EQ(file.Open(kXpFileWrite), kXpOk);
    // More than enough budget, so only the shortness of the calls is tested: 10 bytes have to
    // arrive as 3, 3, 3 and 1.
    g_bytesBeforeFull = 100;
    int64_t written = 0;
    EXPECT_EQ(file.Write("0123456789", 10, &written), kXpOk);
    EXPECT_EQ(written, 10);
    // Now the budget ends within the data. Write has to report both the full disk and the 4 bytes
    // that did get through, and those stay in the file as "abcd".
    g_bytesBeforeFull = 4;
    EXPECT_EQ(file.Write("abcdefgh", 8, &written), kXpErrDiskFull);
    EXPECT_EQ(written, 4);
    ASSERT_EQ(file.Close(), kXpOk);
    EXPECT_EQ(folder.ReadFile("f"), "0123456789abcd");
}

// Shrinking to 4 bytes with the position at 10 pulls the position back to 4, because it may not
// stay past the new end. Growing from 4 to 100 bytes leaves the position at 2 alone.
TEST(XpFileSizeTest, SetSizeKeepsOrPullsBackThePosition) {
    OrvTempFolder folder;
    XpFile file(folder.Wide("f"));
    ASSERT_EQ(file.Open(kXpFileReadWrite), kXpOk);
    ASSERT_EQ(file.Write("0123456789", 10, nullptr), kXpOk);
    ASSERT_EQ(file.SetSize(4), kXpOk);
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(file.GetSize(), 4);
    ASSERT_EQ(file.Seek(2, kXpSeekBegin), kXpOk);
    ASSERT_EQ(file.SetSize(100), kXpOk);
    EXPECT_EQ(file.Tell(), 2);
    ASSERT_EQ(file.Close(), kXpOk);
    EXPECT_EQ(file.GetSize(), 100);  // read from the path when closed
    EXPECT_EQ(XpFile(folder.Wide("missing")).GetSize(), -1);
}

// Asks the stat tool for the seconds since 1970, so the check does not rely on the code under
// test.
int64_t StatModificationTime(const std::string& path) {
    return std::stoll(OrvRunForOutput("stat -c %Y " + OrvShellQuote(path)));
}

// The date tool reads its text as local time, so the equal values show that XpDateTime is taken as
// local time too. A write moves the modification time, which is why a time set on an open file has
// to wait for Close.
TEST(XpFileTimesTest, TimesSetWhileOpenArriveOnClose) {
    OrvTempFolder folder;
    const XpDateTime when(2008, 7, 1, 12, 0, 0);
    const int64_t expected = std::stoll(OrvRunForOutput("date -d '2008-07-01 12:00:00' +%s"));

    XpFile file(folder.Wide("f"));
    ASSERT_EQ(file.Open(kXpFileWrite), kXpOk);
    ASSERT_EQ(file.Write("x", 1, nullptr), kXpOk);
    ASSERT_EQ(file.SetTimes(nullptr, &when, nullptr), kXpOk);
    EXPECT_NE(StatModificationTime(folder.Path("f")), expected);
    ASSERT_EQ(file.Close(), kXpOk);
    EXPECT_EQ(StatModificationTime(folder.Path("f")), expected);

    // A winter date next to the summer one above: in a zone with daylight saving time the two lie
    // at different distances from UTC.
    const XpDateTime winter(2009, 1, 15, 8, 30, 0);
    ASSERT_EQ(file.SetTimes(nullptr, &winter, nullptr), kXpOk);  // closed: at once
    EXPECT_EQ(StatModificationTime(folder.Path("f")),
              std::stoll(OrvRunForOutput("date -d '2009-01-15 08:30:00' +%s")));
    EXPECT_EQ(XpFile(folder.Wide("gone")).ApplyTimes(nullptr, &winter, nullptr),
              kXpErrFileNotFound);
}

// The reverse direction: touch sets the time and GetTimes reads it. Times that are not wanted are
// passed as null, and a missing file gives an invalid date.
TEST(XpFileTimesTest, TimesReadBackAsTouchSetThem) {
    OrvTempFolder folder;
    folder.WriteFile("f", "x");
    OrvRunForOutput("touch -m -d '2007-03-04 05:06:07' " + OrvShellQuote(folder.Path("f")));
    XpFile file(folder.Wide("f"));
    XpDateTime modification;
    ASSERT_EQ(file.GetTimes(nullptr, &modification, nullptr), kXpOk);
    EXPECT_EQ(modification.GetYear(), 2007);
    EXPECT_EQ(modification.GetMonth(), 3);
    EXPECT_EQ(modification.GetHour(), 5);
    EXPECT_EQ(modification.GetSecond(), 7);
    EXPECT_TRUE(file.GetCreationTime().IsValid());
    EXPECT_FALSE(XpFile(folder.Wide("gone")).GetModificationTime().IsValid());
}

// XpFileCreateNew succeeds only for the caller that really makes the file, so its success can
// serve as a claim on the name. XpFileCreateEmpty accepts a file that is already there and must
// leave "keep" untouched.
TEST(XpFileCreateTest, ExclusiveCreationClaimsTheNameOnce) {
    OrvTempFolder folder;
    EXPECT_EQ(XpFileCreateNew(folder.Wide("n")), kXpOk);
    EXPECT_EQ(XpFileCreateNew(folder.Wide("n")), kXpErrAlreadyExists);
    folder.WriteFile("e", "keep");
    EXPECT_EQ(XpFileCreateEmpty(folder.Wide("e")), kXpOk);
    EXPECT_EQ(folder.ReadFile("e"), "keep");
    EXPECT_EQ(XpFileCreateNew(folder.Wide("none/n")), kXpErrCreateFailed);
}

TEST(XpFileCreateTest, WritableFile) {
    OrvTempFolder folder;
    folder.WriteFile("w", "x");
    EXPECT_TRUE(XpFileIsWritable(folder.Wide("w")));
    ::chmod(folder.Path("w").c_str(), 0444);
    // Mode 0444 lets everyone read and nobody write. A folder and a missing file also answer
    // false.
    EXPECT_FALSE(XpFileIsWritable(folder.Wide("w")));
    EXPECT_FALSE(XpFileIsWritable(folder.Wide()));
    EXPECT_FALSE(XpFileIsWritable(folder.Wide("missing")));
}

TEST(XpDirectoryCreateTest, RecursiveCreationAndItsFailures) {
    OrvTempFolder folder;
    EXPECT_EQ(XpDirectoryCreateRecursive(folder.Wide("a/b/c")), kXpOk);
    EXPECT_TRUE(XpDirectoryExists(folder.Wide("a/b/c")));
    // When the whole path is there already the answer is an error code, so a caller who just needs
    // the folder has to accept kXpErrAlreadyExists as well.
    EXPECT_EQ(XpDirectoryCreateRecursive(folder.Wide("a/b/c")), kXpErrAlreadyExists);
    // Doubled and trailing slashes make no empty folder names: this creates d inside the existing
    // a.
    EXPECT_EQ(XpDirectoryCreateRecursive(folder.Wide("a//d/")), kXpOk);
    EXPECT_TRUE(XpDirectoryExists(folder.Wide("a/d")));
    EXPECT_EQ(XpDirectoryCreateRecursive(u"abc"), kXpErrDirCreateFailed);
    EXPECT_EQ(XpDirectoryCreateRecursive(u""), kXpErrDirCreateFailed);
    folder.WriteFile("file", "x");
    // A plain file in the middle of the path cannot hold a folder, which gives a different code
    // from a path that cannot be created at all.
    EXPECT_EQ(XpDirectoryCreateRecursive(folder.Wide("file/sub")), kXpErrPathNotFound);

    // The single-step form does not create parents, so the missing x is an error.
    EXPECT_EQ(XpDirectoryCreateOne(folder.Wide("x/y")), kXpErrPathNotFound);
    EXPECT_EQ(XpDirectoryCreateOne(folder.Wide("a")), kXpErrAlreadyExists);
}

TEST(XpDirectoryCreateTest, WritableFolderLeavesNoProbe) {
    OrvTempFolder folder;
    EXPECT_TRUE(XpDirectoryIsWritable(folder.Wide()));
    // Option -A also lists names that begin with a dot, so the empty output shows that the hidden
    // probe file is gone.
    EXPECT_EQ(OrvRunForOutput("ls -A " + OrvShellQuote(folder.Path())), "");
    // A folder where the probe name is taken by a folder tries the next name.
    ASSERT_EQ(::mkdir(folder.Path(".00000000.tmp").c_str(), 0777), 0);
    EXPECT_TRUE(XpDirectoryIsWritable(folder.Wide()));
    EXPECT_FALSE(XpDirectoryIsWritable(folder.Wide("missing")));
}

TEST(XpNumberedNameTest, TakesTheFirstFreeNumberAndReservesIt) {
    OrvTempFolder folder;
    folder.WriteFile("IMG_0000.JPG", "");
    folder.WriteFile("IMG_0001.JPG", "");
    // Four digits counted from zero: 0000 and 0001 are taken, so 0002 is the first free one. The
    // call creates the file, so a second caller cannot be given the same name.
    const XpStringT name = XpMakeNumberedFileName(folder.Wide(), u"IMG_", 4, u"", u".JPG");
    EXPECT_EQ(name, folder.Wide("IMG_0002.JPG"));
    EXPECT_TRUE(XpFileExists(name));
    EXPECT_EQ(XpMakeNumberedFileName(folder.Wide(), u"", 8, u"-x", u".tmp"),
              folder.Wide("00000000-x.tmp"));
    // With no digits there is no number to try, and the answer is the empty name.
    EXPECT_TRUE(XpMakeNumberedFileName(folder.Wide(), u"IMG_", 0, u"", u".JPG").IsEmpty());
    // A folder that does not exist ends the search at once.
    EXPECT_TRUE(XpMakeNumberedFileName(folder.Wide("missing"), u"", 4, u"", u"").IsEmpty());
}

TEST(XpNumberedNameTest, CopyNamesCountFromTwo) {
    OrvTempFolder folder;
    folder.WriteFile("photo.jpg", "");
    XpStringT path;
    // The original counts as the first copy, so numbering begins at 2. This call creates "photo
    // (2).jpg", and that is why the same call below answers "(3)". A name that is still free is
    // used as it is.
    ASSERT_EQ(XpMakeUniqueCopyName(folder.Wide(), u"photo.jpg", &path), kXpOk);
    EXPECT_EQ(path, folder.Wide("photo (2).jpg"));
    ASSERT_EQ(XpMakeUniqueCopyName(folder.Wide(), u"photo.jpg", &path), kXpOk);
    EXPECT_EQ(path, folder.Wide("photo (3).jpg"));
    ASSERT_EQ(XpMakeUniqueCopyName(folder.Wide(), u"new.jpg", &path), kXpOk);
    EXPECT_EQ(path, folder.Wide("new.jpg"));
    EXPECT_EQ(XpMakeUniqueCopyName(folder.Wide("missing"), u"photo.jpg", &path),
              kXpErrCreateFailed);
}

}  // namespace
