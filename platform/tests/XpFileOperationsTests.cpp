// Copies, moves, deletions, the Trash, replacement through a temporary file and concatenation,
// checked against what cmp, stat, ls and gio see.
#include "platform/XpFileOperations.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/XpFile.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpFileSystemCalls.h"
#include "platform/XpMemoryFile.h"
#include "platform/XpPath.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Records every report and cancels at the report with the given number (1-based; 0 never).
class RecordingObserver : public IXpFileOpProgressObserver {
  public:
    // With the default of 0 the observer only records, so tests that expect a full run need no
    // argument.
    explicit RecordingObserver(int cancelAt = 0) : cancelAt_(cancelAt) {}
    bool OnProgress(double value) override {
        percents.push_back(value);
        sources.push_back(XpToUtf8(sourcePath));
        // The report is stored before the count is compared, so the cancelling report is recorded
        // too: with cancelAt 2, the second call sees a size of 2 and returns true.
        return cancelAt_ != 0 && static_cast<int>(percents.size()) == cancelAt_;
    }
    std::vector<double> percents;
    std::vector<std::string> sources;

  private:
    int cancelAt_;
};

// Byte i is (i * 7 + i / 251) modulo 256. The first term alone repeats every 256 bytes, since 7 *
// 256 is a multiple of 256, and would hide blocks that were swapped or written twice. The second
// term shifts it: byte 0 is 0, but byte 256 is 1792 + 1 = 1793, which gives 1.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

// Paths are pasted into shell command lines, and some tests use names with spaces, so each path
// must pass through here first.
std::string Q(const std::string& path) {
    return OrvShellQuote(path);
}

// cmp exits with 0 only for equal contents, with 1 for a difference and with 2 when a file cannot
// be read. A missing file therefore counts as different.
bool SameBytes(const std::string& a, const std::string& b) {
    int status = -1;
    OrvRunForOutput("cmp -s " + Q(a) + " " + Q(b), &status);
    return status == 0;
}

class FileOperationsTest : public testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so names such as "a" or "src.bin" do
    // not collide between tests.
    OrvTempFolder folder_;
};

TEST_F(FileOperationsTest, CopyOf300KiBReportsEachBlockAndKeepsTheTime) {
    folder_.WriteFile("src.bin", Pattern(300 * 1024));
    // An old time is set on purpose: without it, source and copy would both be seconds old and
    // could agree by chance.
    OrvRunTool("touch -m -d '2008-07-01 12:00:00' " + Q(folder_.Path("src.bin")));
    RecordingObserver observer;
    ASSERT_EQ(XpFileCopy(folder_.Wide("src.bin"), folder_.Wide("dst.bin"), &observer), kXpOk);
    // One report comes before the first byte and one after each block. The middle value gives the
    // block size away: 256 of 300 KiB is 85.333 percent, and the remaining 44 KiB lead to 100.
    ASSERT_EQ(observer.percents.size(), 3u);
    EXPECT_DOUBLE_EQ(observer.percents[0], 0.0);
    EXPECT_NEAR(observer.percents[1], 85.333, 0.001);
    EXPECT_DOUBLE_EQ(observer.percents[2], 100.0);
    EXPECT_TRUE(SameBytes(folder_.Path("src.bin"), folder_.Path("dst.bin")));
    // %Y prints whole seconds, so a difference in the fraction of a second would not show here.
    EXPECT_EQ(OrvRunTool("stat -c %Y " + Q(folder_.Path("dst.bin"))),
              OrvRunTool("stat -c %Y " + Q(folder_.Path("src.bin"))));
}

TEST_F(FileOperationsTest, CancelledCopyLeavesNoTarget) {
    folder_.WriteFile("src.bin", Pattern(300 * 1024));
    // Report 1 comes at 0 percent, before any data is copied; report 2 comes after 256 KiB. Both
    // an empty and a half-written target must be gone afterwards.
    for (int cancelAt : {1, 2}) {
        RecordingObserver observer(cancelAt);
        EXPECT_EQ(XpFileCopy(folder_.Wide("src.bin"), folder_.Wide("dst.bin"), &observer),
                  kXpErrCancelled);
        EXPECT_FALSE(XpFileExists(folder_.Wide("dst.bin"))) << cancelAt;
        // The observer here never sets this field itself; it returns true, and the flag must be
        // set by the time the copy comes back.
        EXPECT_EQ(observer.cancel, 1);
    }
}

TEST_F(FileOperationsTest, EmptyFileReportsZeroAndHundred) {
    folder_.WriteFile("empty", "");
    RecordingObserver observer;
    ASSERT_EQ(XpFileCopy(folder_.Wide("empty"), folder_.Wide("copy"), &observer), kXpOk);
    // The values are compared exactly. A size of zero must not lead to a division by zero, and the
    // final 100 is still reported although there is no block to copy.
    EXPECT_EQ(observer.percents, (std::vector<double>{0.0, 100.0}));
    EXPECT_TRUE(XpFileExists(folder_.Wide("copy")));
}

TEST_F(FileOperationsTest, CopyReplacesATargetButNeverCopiesAFileOntoItself) {
    folder_.WriteFile("a", "new");
    folder_.WriteFile("b", "old contents");
    ASSERT_EQ(XpFileCopy(folder_.Wide("a"), folder_.Wide("b"), nullptr), kXpOk);
    EXPECT_EQ(folder_.ReadFile("b"), "new");
    // The link gives the source a second path, so comparing names is not enough to notice that
    // both are one file. Opening the link for writing would empty "a" before it was read.
    ASSERT_EQ(::symlink(folder_.Path("a").c_str(), folder_.Path("link").c_str()), 0);
    EXPECT_NE(XpFileCopy(folder_.Wide("a"), folder_.Wide("link"), nullptr), kXpOk);
    EXPECT_EQ(folder_.ReadFile("a"), "new");
    EXPECT_EQ(XpFileCopy(folder_.Wide("missing"), folder_.Wide("c"), nullptr), kXpErrFileNotFound);
}

TEST_F(FileOperationsTest, MoveRenamesInOneFolderAndCopiesAcrossFolders) {
    folder_.WriteFile("a", "payload");
    // A rename keeps the inode number, while a copy gets a new one as long as the source still
    // exists. Equal numbers before and after show that no data was copied.
    const std::string inode = OrvRunTool("stat -c %i " + Q(folder_.Path("a")));
    RecordingObserver observer;
    ASSERT_EQ(XpFileMove(folder_.Wide("a"), folder_.Wide("b"), &observer), kXpOk);
    EXPECT_EQ(OrvRunTool("stat -c %i " + Q(folder_.Path("b"))), inode);
    // A rename has no blocks to count, yet it gives the same first and last report as a copy.
    EXPECT_EQ(observer.percents, (std::vector<double>{0.0, 100.0}));
    EXPECT_FALSE(XpFileExists(folder_.Wide("a")));

    // For the move into another folder only the contents and the missing source are checked, not
    // the inode, so the test holds whether the data is copied or renamed.
    ASSERT_EQ(::mkdir(folder_.Path("sub").c_str(), 0777), 0);
    ASSERT_EQ(XpFileMove(folder_.Wide("b"), folder_.Wide("sub/c"), nullptr), kXpOk);
    EXPECT_EQ(folder_.ReadFile("sub/c"), "payload");
    EXPECT_FALSE(XpFileExists(folder_.Wide("b")));
}

TEST_F(FileOperationsTest, CopyWithTimesCarriesTimesAndReadOnlyState) {
    folder_.WriteFile("src.bin", Pattern(300 * 1024));
    OrvRunTool("touch -m -d '2008-07-01 12:00:00' " + Q(folder_.Path("src.bin")));
    ::chmod(folder_.Path("src.bin").c_str(), 0444);
    // One source object serves both copies below. The first reads it to its end, and the second
    // must still reach its 256 KiB report, so the copy may not depend on where the stream stood.
    XpFile source(folder_.Wide("src.bin"));
    RecordingObserver observer;
    ASSERT_EQ(XpFileCopyWithTimes(&source, folder_.Wide("dst.bin"), &observer), kXpOk);
    ASSERT_EQ(observer.percents.size(), 3u);
    EXPECT_NEAR(observer.percents[1], 85.333, 0.001);
    EXPECT_DOUBLE_EQ(observer.percents[2], 100.0);
    EXPECT_TRUE(SameBytes(folder_.Path("src.bin"), folder_.Path("dst.bin")));
    // The expected second is worked out by date from the same local time that touch was given, so
    // the result does not depend on the time zone of the machine.
    EXPECT_EQ(OrvRunTool("stat -c %Y " + Q(folder_.Path("dst.bin"))),
              OrvRunTool("date -d '2008-07-01 12:00:00' +%s"));
    // The source has mode 0444, and the copy must end up read-only as well, although it had to be
    // written first.
    EXPECT_TRUE(XpFileIsReadOnly(folder_.Wide("dst.bin")));

    RecordingObserver stop(2);
    EXPECT_EQ(XpFileCopyWithTimes(&source, folder_.Wide("cancelled"), &stop), kXpErrCancelled);
    EXPECT_FALSE(XpFileExists(folder_.Wide("cancelled")));
    EXPECT_EQ(XpFileCopyWithTimes(nullptr, folder_.Wide("x"), nullptr), kXpErrFileInvalidArg);
}

TEST_F(FileOperationsTest, CopyUnderAUniqueName) {
    ASSERT_EQ(::mkdir(folder_.Path("in").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(folder_.Path("out").c_str(), 0777), 0);
    folder_.WriteFile("in/photo.jpg", "jpeg");
    folder_.WriteFile("out/photo.jpg", "other");
    XpFile source(folder_.Wide("in/photo.jpg"));
    XpStringT target;
    // With the flag false a taken name is an error; with true, as in the next call, a free name is
    // looked for.
    EXPECT_EQ(XpFileCopyUniqueName(&source, folder_.Wide("out"), false, nullptr, &target),
              kXpErrAlreadyExists);
    ASSERT_EQ(XpFileCopyUniqueName(&source, folder_.Wide("out"), true, nullptr, &target), kXpOk);
    // The number goes before the extension and starts at 2, since the existing photo.jpg counts as
    // the first. The chosen path comes back through the last argument.
    EXPECT_EQ(target, folder_.Wide("out/photo (2).jpg"));
    EXPECT_EQ(folder_.ReadFile("out/photo (2).jpg"), "jpeg");
    EXPECT_EQ(folder_.ReadFile("out/photo.jpg"), "other");
}

TEST_F(FileOperationsTest, CopyViaTempReplacesWholeOrNotAtAll) {
    folder_.WriteFile("src", "fresh");
    folder_.WriteFile("dst", "previous");
    ASSERT_EQ(XpFileCopyViaTemp(folder_.Wide("src"), folder_.Wide("dst"), false, nullptr), kXpOk);
    EXPECT_EQ(folder_.ReadFile("dst"), "fresh");
    // The source cannot be opened here, and the target must keep what the previous copy put there.
    EXPECT_NE(XpFileCopyViaTemp(folder_.Wide("missing"), folder_.Wide("dst"), false, nullptr),
              kXpOk);
    EXPECT_EQ(folder_.ReadFile("dst"), "fresh");
    RecordingObserver stop(1);
    EXPECT_EQ(XpFileCopyViaTemp(folder_.Wide("src"), folder_.Wide("new"), false, &stop),
              kXpErrCancelled);
    // ls -A also lists names that begin with a dot, so a forgotten temporary file would show. The
    // cancelled target "new" must be missing too.
    EXPECT_EQ(OrvRunTool("ls -A " + Q(folder_.Path())), "dst\nsrc");
}

// Replacement with system calls that fail the way a full disk, a failing medium or a process
// killed before its rename do: the old file is always complete and nothing is left beside it.
int FailWithNoSpace(int, const void*, size_t) {
    // The comma sets errno first and then yields -1, which is how a failing system call reports to
    // its caller.
    return errno = ENOSPC, -1;
}
// The table entry for write needs a function that returns ssize_t, so this one passes the int
// result of -1 on in the right type.
ssize_t WriteNoSpace(int fd, const void* buffer, size_t count) {
    return FailWithNoSpace(fd, buffer, count);
}
int FsyncFails(int) {
    return errno = EIO, -1;
}
int RenameNeverHappens(const char*, const char*) {
    return errno = EINTR, -1;
}

TEST_F(FileOperationsTest, FailedReplacementLeavesTheOldFile) {
    // Each case breaks one step of the sequence write, flush, rename and leaves the other two
    // real, so the result code can be traced to that step.
    struct Case {
        const char* name;
        XpFileSystemCalls calls;
        XpResult result;
    };
    // The real functions are fetched before any override is in force; the cases mix them with the
    // failing ones.
    const XpFileSystemCalls real = XpGetFileSystemCalls();
    const Case cases[] = {
        {"disk full", {WriteNoSpace, real.fsync, real.rename}, kXpErrDiskFull},
        {"flush fails", {real.write, FsyncFails, real.rename}, kXpErrDeviceNotReady},
        {"no rename", {real.write, real.fsync, RenameNeverHappens}, kXpErrFile},
    };
    for (const Case& c : cases) {
        OrvTempFolder folder;
        folder.WriteFile("settings.xml", "old and complete");
        {
            // The inner block ends the override before the folder is inspected. The replacement
            // after the loop needs the real calls again to succeed.
            XpFileSystemCallsOverrideForTesting override(c.calls);
            EXPECT_EQ(XpFileReplaceAtomically(folder.Wide("settings.xml"), "new", 3), c.result)
                << c.name;
        }
        EXPECT_EQ(folder.ReadFile("settings.xml"), "old and complete") << c.name;
        EXPECT_EQ(OrvRunTool("ls -A " + Q(folder.Path())), "settings.xml") << c.name;
    }
    OrvTempFolder folder;
    ::umask(022);
    // A file created with mode 0666 under umask 022 gets 0644. The old file is set to 0640
    // instead, so a result of 640 shows that the mode was taken from the file being replaced.
    folder.WriteFile("f", "1");
    ::chmod(folder.Path("f").c_str(), 0640);
    ASSERT_EQ(XpFileReplaceAtomically(folder.Wide("f"), "2", 1), kXpOk);
    EXPECT_EQ(folder.ReadFile("f"), "2");
    EXPECT_EQ(OrvRunTool("stat -c %a " + Q(folder.Path("f"))), "640");

    // A writer may read back and patch what it wrote before the commit.
    XpFileReplacement replacement(folder.Wide("f"));
    ASSERT_EQ(replacement.Begin(), kXpOk);
    XpFile& file = replacement.GetFile();
    ASSERT_EQ(file.Write("header body", 11, nullptr), kXpOk);
    char first = 0;
    int64_t got = 0;
    ASSERT_EQ(file.Seek(0, kXpSeekBegin), kXpOk);
    ASSERT_EQ(file.Read(&first, 1, &got), kXpOk);
    EXPECT_EQ(first, 'h');
    ASSERT_EQ(file.Seek(0, kXpSeekBegin), kXpOk);
    // Only the first byte is overwritten and the file is not shortened: "header body" keeps its 11
    // bytes and becomes "Header body".
    ASSERT_EQ(file.Write("H", 1, nullptr), kXpOk);
    // Until Commit the writes go to the temporary file, so anyone who opens the target by its name
    // still reads the old "2".
    EXPECT_EQ(folder.ReadFile("f"), "2");
    ASSERT_EQ(replacement.Commit(), kXpOk);
    EXPECT_EQ(folder.ReadFile("f"), "Header body");
    EXPECT_EQ(OrvRunTool("ls -A " + Q(folder.Path())), "f");
}

// A copy via a temporary file is put in place without flushing it: a medium whose flush would
// fail does not fail the copy.
TEST_F(FileOperationsTest, CopyViaTempDoesNotWaitForTheMedium) {
    folder_.WriteFile("src", "fresh");
    folder_.WriteFile("dst", "");
    const XpFileSystemCalls real = XpGetFileSystemCalls();
    const XpFileSystemCalls calls = {real.write, FsyncFails, real.rename};
    XpFileSystemCallsOverrideForTesting noFlush(calls);
    // The same failing flush makes XpFileReplaceAtomically return kXpErrDeviceNotReady in the test
    // above; success here shows that the copy does not flush or does not depend on it.
    ASSERT_EQ(XpFileCopyViaTemp(folder_.Wide("src"), folder_.Wide("dst"), false, nullptr), kXpOk);
    EXPECT_EQ(folder_.ReadFile("dst"), "fresh");
    EXPECT_EQ(OrvRunTool("ls -A " + Q(folder_.Path())), "dst\nsrc");
}

// A stream that claims more bytes than it has, as a file that shrank while being read.
class ShrunkFile : public XpMemoryFile {
  public:
    using XpMemoryFile::XpMemoryFile;
    // A stream over 5 bytes claims 1005, so a reader that counts on the size runs out of data
    // after the fifth byte.
    int64_t GetSize() const override { return XpMemoryFile::GetSize() + 1000; }
};

// The process is killed where it would put the new version in place.
int RenameKillsTheProcess(const char*, const char*) {
    ::raise(SIGKILL);
    // SIGKILL cannot be caught: no destructor and no clean-up runs, and control does not get here.
    // The return only satisfies the signature.
    return -1;
}

TEST_F(FileOperationsTest, WhatAKilledReplacementLeftIsRemovedWhenTheFolderIsNextWritten) {
    OrvTempFolder folder;
    folder.WriteFile("photo.jpg", "old and complete");
    // The child works on its own copy of the memory, so its override and its death leave the calls
    // of the parent as they were.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const XpFileSystemCalls real = XpGetFileSystemCalls();
        const XpFileSystemCalls calls = {real.write, real.fsync, RenameKillsTheProcess};
        XpFileSystemCallsOverrideForTesting killed(calls);
        (void)XpFileReplaceAtomically(folder.Wide("photo.jpg"), "new version", 11);
        ::_exit(3);
    }
    int status = 0;
    // Waiting also releases the child's process number. An unreaped child would still hold it, and
    // its temporary file could pass for one in use.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If the replacement came back without calling rename, the child would leave through _exit(3)
    // and this would fail.
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string left = OrvRunTool("ls -A " + Q(folder.Path()) + " | grep -v '^photo.jpg$'");
    // The name carries the target's name, the number of the writing process and eight lower-case
    // hex digits; for child 4321 it could be ".photo.jpg.xprep-4321-0123abcd.tmp". A second
    // leftover would add a line and break the match.
    EXPECT_TRUE(std::regex_match(
        left, std::regex("\\.photo\\.jpg\\.xprep-" + std::to_string(child) + "-[0-9a-f]{8}\\.tmp")))
        << left;
    // The temporary file is already complete, because the process died at the rename, after all
    // data had been written.
    EXPECT_EQ(folder.ReadFile(left), "new version");
    EXPECT_EQ(folder.ReadFile("photo.jpg"), "old and complete");

    // Beside it: files of the user that only look alike, and copies that may still be in use.
    const std::string self = std::to_string(::getpid());
    // Only the entry with process 1 has the full form, and it stays because that process is alive.
    // The others fail on the form alone, so it does not matter whether a process 12 exists.
    const char* const kept[] = {
        ".x.jpg.tmp",                            // the user's own
        ".photo.jpg.0123abcd.tmp",               // another program's form
        ".photo.jpg.xprep-12-0123ABCD.tmp",      // upper-case digits
        ".photo.jpg.xprep-012-0123abcd.tmp",     // a number with a leading zero
        ".xprep-12-0123abcd.tmp",                // no name
        ".photo.jpg.xprep-1-0123abcd.tmp",       // process 1 runs since before the change
        ".photo.jpg.xprep-12-0123abcd.tmp.jpg",  // something after the form
    };
    for (const char* name : kept) {
        folder.WriteFile(name, "mine");
    }
    // Our own process wrote this one in the year 2000: it is no copy of ours, it stays from a
    // process that had our number before.
    const std::string stale = ".photo.jpg.xprep-" + self + "-00000001.tmp";
    folder.WriteFile(stale, "old");
    // The time is what tells this file from the running replacement below, since both names carry
    // the number of this process.
    OrvRunTool("touch -d 2000-01-01 " + Q(folder.Path(stale)));
    // A link and a folder of the form are never removed.
    const std::string link = ".a.jpg.xprep-999999999-00000002.tmp";
    ASSERT_EQ(::symlink(folder.Path("photo.jpg").c_str(), folder.Path(link).c_str()), 0);
    const std::string dir = ".b.jpg.xprep-999999999-00000003.tmp";
    ASSERT_EQ(::mkdir(folder.Path(dir).c_str(), 0700), 0);
    std::string foreign;
    // Giving a file to another user takes root rights. Without them the name stays empty and the
    // check further down is skipped.
    if (::geteuid() == 0) {
        foreign = ".c.jpg.xprep-999999999-00000004.tmp";
        folder.WriteFile(foreign, "another user's");
        ASSERT_EQ(::chown(folder.Path(foreign).c_str(), 12345, 12345), 0);
    }
    // A replacement of this process under way.
    XpFileReplacement running(folder.Wide("other.jpg"));
    // This creates a temporary file in the same folder, which the next replacement must leave
    // alone even though it clears leftovers there.
    ASSERT_EQ(running.Begin(), kXpOk);
    const std::string runningName = XpToUtf8(XpPathGetFileName(running.GetTemporaryPath()));

    ASSERT_EQ(XpFileReplaceAtomically(folder.Wide("photo.jpg"), "newer", 5), kXpOk);
    EXPECT_EQ(folder.ReadFile("photo.jpg"), "newer");
    // The child is dead and reaped, so its file goes; the one from the year 2000 goes although its
    // number is that of a living process.
    EXPECT_NE(::access(folder.Path(left).c_str(), F_OK), 0);
    EXPECT_NE(::access(folder.Path(stale).c_str(), F_OK), 0);
    for (const char* name : kept) {
        EXPECT_EQ(folder.ReadFile(name), "mine") << name;
    }
    // access follows links, so this needs both the link and its target. The target still exists
    // under its name, as photo.jpg was replaced in place.
    EXPECT_EQ(::access(folder.Path(link).c_str(), F_OK), 0);
    EXPECT_EQ(::access(folder.Path(dir).c_str(), F_OK), 0);
    if (!foreign.empty()) {
        EXPECT_EQ(folder.ReadFile(foreign), "another user's");
    }
    EXPECT_EQ(::access(folder.Path(runningName).c_str(), F_OK), 0);
    // A second sweep finds nothing to remove: what is still there has the wrong form, kind or
    // owner, or belongs to a living process.
    EXPECT_EQ(XpFileReplacementRemoveLeftovers(folder.Wide()), 0);
    ASSERT_EQ(running.Commit(), kXpOk);
}

TEST_F(FileOperationsTest, ATargetWithTheLongestNameIsStillReplaced) {
    OrvTempFolder folder;
    // 85 three-byte characters: 255 bytes, the most one name takes.
    std::string name;
    for (int i = 0; i < 85; ++i) {
        name += "\xE6\x97\xA5";
    }
    folder.WriteFile(name, "old");
    ASSERT_EQ(XpFileReplaceAtomically(folder.Wide(name), "new", 3), kXpOk);
    EXPECT_EQ(folder.ReadFile(name), "new");
    XpFileReplacement replacement(folder.Wide(name));
    ASSERT_EQ(replacement.Begin(), kXpOk);
    const std::string temporary = XpToUtf8(XpPathGetFileName(replacement.GetTemporaryPath()));
    // The form adds a leading dot and, for a four-digit process number, 24 bytes at the end. That
    // leaves at most 230 of 255 bytes for the target's name, or 76 whole characters with 228
    // bytes.
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_TRUE(XpFileReplacementIsTemporaryName(temporary.c_str(), nullptr)) << temporary;
    // Shortened at a character boundary: the name is valid UTF-8 still.
    EXPECT_EQ(XpToUtf8(XpFromUtf8(temporary)), temporary);
    replacement.Abandon();
}

TEST_F(FileOperationsTest, ConcatenationJoinsInOrderAndStopsAtAnEarlyEnd) {
    folder_.WriteFile("1", "alpha-");
    folder_.WriteFile("2", Pattern(300 * 1024));
    folder_.WriteFile("3", "-omega");
    RecordingObserver observer;
    ASSERT_EQ(XpFileConcatenateViaTemp({folder_.Wide("1"), folder_.Wide("2"), folder_.Wide("3")},
                                       folder_.Wide("all"), &observer),
              kXpOk);
    EXPECT_EQ(folder_.ReadFile("all"), "alpha-" + Pattern(300 * 1024) + "-omega");
    // After the last source the index equals the number of sources, and the last percentage is
    // 100.
    EXPECT_EQ(observer.itemIndex, 3);
    EXPECT_DOUBLE_EQ(observer.percents.back(), 100.0);

    XpFileList sources;
    char bytes[] = "short";
    // The length of 5 leaves out the terminating zero. The stream borrows the array, so the array
    // has to live as long as the stream is read.
    sources.push_back(XpSharedPtr<XpAbstractFile>(
        XpMakeShared<ShrunkFile>(bytes, 5, XpBufferOwnership::kBorrowed)));
    XpFile target(folder_.Wide("partial"));
    EXPECT_EQ(XpFileConcatenate(sources, &target, nullptr), kXpErrFileEof);
    EXPECT_NE(XpFileConcatenateViaTemp({folder_.Wide("1"), folder_.Wide("missing")},
                                       folder_.Wide("all"), nullptr),
              kXpOk);
    EXPECT_EQ(folder_.ReadFile("all").substr(0, 6), "alpha-");  // the old file stays
}

TEST_F(FileOperationsTest, DeletingATreeNeverFollowsLinks) {
    OrvTempFolder outside;
    outside.WriteFile("keep.jpg", "precious");
    const std::string tree = folder_.Path("tree");
    ASSERT_EQ(::mkdir(tree.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((tree + "/sub").c_str(), 0777), 0);
    folder_.WriteFile("tree/a", "1");
    folder_.WriteFile("tree/b", "2");
    folder_.WriteFile("tree/sub/c", "3");
    // The link leads out of the tree into a second temporary folder. Deletion must remove the link
    // itself and not enter it.
    ASSERT_EQ(::symlink(outside.Path().c_str(), (tree + "/sub/link").c_str()), 0);
    RecordingObserver observer;
    ASSERT_EQ(XpDirectoryDeleteTree(folder_.Wide("tree"), true, &observer), kXpOk);
    // Counted are a, b, sub, sub/c, sub/link and tree. Following the link would add keep.jpg and
    // make it seven.
    EXPECT_EQ(observer.itemCount, 6);  // five entries and the folder itself
    EXPECT_EQ(observer.itemIndex, 6);
    // This call also finds folders. XpFileExists is false for a folder, so it would pass here even
    // if the tree were still there.
    EXPECT_FALSE(XpFileExistsGetIsDir(folder_.Wide("tree")));
    EXPECT_EQ(outside.ReadFile("keep.jpg"), "precious");

    ASSERT_EQ(::mkdir(folder_.Path("full").c_str(), 0777), 0);
    folder_.WriteFile("full/x", "");
    // With the flag false only an empty folder may be deleted; one file is enough to refuse.
    EXPECT_EQ(XpDirectoryDeleteTree(folder_.Wide("full"), false, nullptr), kXpErrDirNotEmpty);
}

TEST_F(FileOperationsTest, DeleteListStopsAtTheFirstFailure) {
    folder_.WriteFile("a", "");
    folder_.WriteFile("c", "");
    // The list is worked through in order and nothing is undone: "a" is gone, the missing "b" ends
    // the run, and "c" is not touched.
    EXPECT_EQ(XpFileDeleteList({folder_.Wide("a"), folder_.Wide("b"), folder_.Wide("c")}, false),
              kXpErrFileNotFound);
    EXPECT_FALSE(XpFileExists(folder_.Wide("a")));
    EXPECT_TRUE(XpFileExists(folder_.Wide("c")));
}

TEST_F(FileOperationsTest, TrashedFilesAreListedByGio) {
    OrvTempFolder dataHome;
    // The trash is found through this variable, so the test fills a folder of its own and not the
    // trash of the user who runs it.
    ScopedEnv trashHome("XDG_DATA_HOME", dataHome.Path().c_str());
    folder_.WriteFile("Photo 1 é.jpg", "one");
    ASSERT_EQ(XpFileDeleteToRecycleBin(folder_.Wide("Photo 1 é.jpg")), kXpOk);
    // The same path is trashed twice. The second file needs another name inside the trash, while
    // the first keeps its own, as the last check of this test shows by reading "one".
    folder_.WriteFile("Photo 1 é.jpg", "two");
    ASSERT_EQ(XpFileDelete(folder_.Wide("Photo 1 é.jpg"), true), kXpOk);
    ASSERT_EQ(::mkdir(folder_.Path("album").c_str(), 0777), 0);
    folder_.WriteFile("album/in.jpg", "");
    ASSERT_EQ(XpFileDeleteToRecycleBin(folder_.Wide("album")), kXpOk);
    // A missing file gives the general deletion error here, unlike XpFileDeleteList, which reports
    // kXpErrFileNotFound.
    EXPECT_EQ(XpFileDeleteToRecycleBin(folder_.Wide("missing")), kXpErrDeleteFailed);

    // gio runs on a private session bus, so no desktop session is needed. It prints the trash
    // address and the original path separated by a tab, and cut keeps the path.
    const std::string listing =
        OrvRunTool("LC_ALL=C.UTF-8 XDG_DATA_HOME=" + Q(dataHome.Path()) +
                   " dbus-run-session -- gio trash --list 2>/dev/null | cut -f2 | sort");
    // gio shows bytes above ASCII as \x escapes.
    const std::string shown = folder_.Path("Photo 1 \\xc3\\xa9.jpg");
    EXPECT_EQ(listing, shown + "\n" + shown + "\n" + folder_.Path("album"));
    EXPECT_EQ(OrvRunTool("cat " + Q(dataHome.Path("Trash/files/Photo 1 é.jpg"))), "one");
}

TEST_F(FileOperationsTest, CopyIntoAFolderThroughTheShellNeverOverwrites) {
    ASSERT_EQ(::mkdir(folder_.Path("to").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(folder_.Path("album").c_str(), 0777), 0);
    folder_.WriteFile("album/p.jpg", "p");
    // The link is relative, so its text stays meaningful inside the copied folder, where p.jpg
    // lies beside it again.
    ASSERT_EQ(::symlink("p.jpg", folder_.Path("album/alias").c_str()), 0);
    folder_.WriteFile("a.jpg", "a");
    folder_.WriteFile("b.jpg", "b");
    folder_.WriteFile("to/b.jpg", "mine");
    ASSERT_EQ(XpCopyFilesToFolder({folder_.Wide("a.jpg"), folder_.Wide("album")},
                                  folder_.Wide("to"), true, nullptr),
              kXpOk);
    EXPECT_EQ(folder_.ReadFile("to/a.jpg"), "a");
    EXPECT_EQ(folder_.ReadFile("to/album/p.jpg"), "p");
    // readlink prints the text only for a link. If the copy had followed it, "alias" would be a
    // plain file and the output empty.
    EXPECT_EQ(OrvRunTool("readlink " + Q(folder_.Path("to/album/alias"))), "p.jpg");
    // Through the shell a taken name gives the general copy error; the file-by-file way below
    // returns kXpErrAlreadyExists for the same clash.
    EXPECT_EQ(XpCopyFilesToFolder({folder_.Wide("b.jpg")}, folder_.Wide("to"), true, nullptr),
              kXpErrCopyFailed);
    EXPECT_EQ(folder_.ReadFile("to/b.jpg"), "mine");
    // Without the shell file by file, never over an existing file: the copy stops there, the
    // file before it stays copied and the one after it is not tried.
    folder_.WriteFile("c.jpg", "c");
    // The target folder does not exist and is not created on the way.
    EXPECT_EQ(XpCopyFilesToFolder({folder_.Wide("a.jpg")}, folder_.Wide("to/sub"), false, nullptr),
              kXpErrCreateFailed);
    // An empty list succeeds even with a missing target folder, as there is nothing to create in
    // it.
    EXPECT_EQ(XpCopyFilesToFolder({}, folder_.Wide("missing"), false, nullptr), kXpOk);
    EXPECT_EQ(XpCopyFilesToFolder(
                  {folder_.Wide("album/p.jpg"), folder_.Wide("b.jpg"), folder_.Wide("c.jpg")},
                  folder_.Wide("to"), false, nullptr),
              kXpErrAlreadyExists);
    EXPECT_EQ(folder_.ReadFile("to/p.jpg"), "p");
    EXPECT_EQ(folder_.ReadFile("to/b.jpg"), "mine");
    EXPECT_FALSE(XpFileExists(folder_.Wide("to/c.jpg")));
    EXPECT_EQ(XpFileCopyNoOverwriteUi(folder_.Wide("gone.jpg"), folder_.Wide("to/gone.jpg"), false,
                                      nullptr),
              kXpErrFileNotFound);
    // A missing source must be noticed without leaving an empty target behind.
    EXPECT_FALSE(XpFileExists(folder_.Wide("to/gone.jpg")));
    // A move through the shell onto another name.
    ASSERT_EQ(XpFileMoveUi(folder_.Wide("a.jpg"), folder_.Wide("to/renamed.jpg"), true, nullptr),
              kXpErrMoveFailed);  // "to/a.jpg" is taken
    // The failed move must leave the source in place, as the next copy reads it again.
    EXPECT_EQ(folder_.ReadFile("a.jpg"), "a");
    ASSERT_EQ(XpFileCopyUi(folder_.Wide("a.jpg"), folder_.Wide("album/copy.jpg"), true, nullptr),
              kXpOk);
    EXPECT_EQ(folder_.ReadFile("album/copy.jpg"), "a");
    // In album the name a.jpg is free, so the copy succeeds, and no file under the source's own
    // name may stay beside copy.jpg.
    EXPECT_FALSE(XpFileExists(folder_.Wide("album/a.jpg")));
}

TEST_F(FileOperationsTest, AttributesAndTests) {
    folder_.WriteFile("f.jpg", "");
    folder_.WriteFile(".hidden", "");
    ASSERT_EQ(XpFileSetReadOnly(folder_.Wide("f.jpg"), true), kXpOk);
    // The first four characters are the file type and the owner's rights; "-r--" is a plain file
    // its owner may read but not write.
    EXPECT_EQ(OrvRunTool("stat -c %A " + Q(folder_.Path("f.jpg"))).substr(0, 4), "-r--");
    EXPECT_TRUE(XpFileIsReadOnly(folder_.Wide("f.jpg")));
    ASSERT_EQ(XpFileSetReadOnly(folder_.Wide("f.jpg"), false), kXpOk);
    EXPECT_FALSE(XpFileIsReadOnly(folder_.Wide("f.jpg")));
    EXPECT_EQ(XpFileSetReadOnly(folder_.Wide("none"), true), kXpErrFileNotFound);
    // Being hidden follows from the leading dot. Asking for it on a dot file is therefore already
    // fulfilled, while f.jpg would need another name and is refused.
    EXPECT_EQ(XpFileSetHidden(folder_.Wide(".hidden"), true), kXpOk);
    EXPECT_EQ(XpFileSetHidden(folder_.Wide("f.jpg"), true), kXpErrNotSupported);
    EXPECT_TRUE(XpFileIsHidden(folder_.Wide(".hidden")));
    EXPECT_FALSE(XpFileIsHidden(folder_.Wide("f.jpg")));
    // No f.png exists; f.jpg answers for it because the extension is ignored. For g.jpg no file
    // with that stem exists.
    EXPECT_TRUE(XpFileExistsWithAnyExtension(folder_.Wide("f.png")));
    EXPECT_FALSE(XpFileExistsWithAnyExtension(folder_.Wide("g.jpg")));
    bool isDirectory = false;
    EXPECT_TRUE(XpFileExistsGetIsDir(folder_.Wide(), &isDirectory));
    EXPECT_TRUE(isDirectory);
    // XpFileExists is true only for files, so the folder that the previous call found does not
    // count.
    EXPECT_FALSE(XpFileExists(folder_.Wide()));
}

}  // namespace
