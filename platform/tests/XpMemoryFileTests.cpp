// Memory files (growth, borrowed buffers, positions) and mapped files.
#include "platform/XpMemoryFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/XpMemoryMappedFile.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

TEST(XpMemoryFileTest, CapacityGrowsInSteps) {
    EXPECT_EQ(XpMemoryFile::RoundCapacity(0), 65536);
    EXPECT_EQ(XpMemoryFile::RoundCapacity(65535), 65536);
    EXPECT_EQ(XpMemoryFile::RoundCapacity(65536), 131072);

    XpMemoryFile file;
    ASSERT_EQ(file.Write("0123456789", 10, nullptr), kXpOk);
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.GetCapacity(), 65536);
    EXPECT_EQ(file.GetOwnership(), XpBufferOwnership::kOwned);
    EXPECT_EQ(file.Detach(), nullptr);  // owned: freed
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.GetBuffer(), nullptr);
}

TEST(XpMemoryFileTest, WriteBeyondTheEndZeroFillsTheGap) {
    XpMemoryFile file;
    ASSERT_EQ(file.Write("ab", 2, nullptr), kXpOk);
    ASSERT_EQ(file.Seek(70000, kXpSeekBegin), kXpOk);
    ASSERT_EQ(file.Write("0123456789", 10, nullptr), kXpOk);
    EXPECT_EQ(file.GetSize(), 70010);
    EXPECT_EQ(file.GetCapacity(), 131072);
    const uint8_t* bytes = file.GetBuffer();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 2), "ab");
    for (int i = 2; i < 70000; ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    ASSERT_EQ(file.SetSize(70020), kXpOk);
    EXPECT_EQ(file.GetBuffer()[70015], 0);
}

TEST(XpMemoryFileTest, BorrowedBufferIsReadInPlaceAndNeverFreedOrReallocated) {
    char caller[100];
    std::memset(caller, 'b', sizeof caller);
    XpMemoryFile file(caller, 100, XpBufferOwnership::kBorrowed);
    char out[200] = {};
    int64_t got = 0;
    EXPECT_EQ(file.Read(out, 200, &got), kXpOk);  // fewer than asked is not an error here
    EXPECT_EQ(got, 100);
    EXPECT_EQ(file.Read(out, 1, &got), kXpErrFileEof);
    EXPECT_EQ(got, 0);

    // A write inside the buffer lands in it; one beyond it moves to an owned copy.
    ASSERT_EQ(file.Seek(0, kXpSeekBegin), kXpOk);
    ASSERT_EQ(file.Write("W", 1, nullptr), kXpOk);
    EXPECT_EQ(caller[0], 'W');
    ASSERT_EQ(file.Seek(0, kXpSeekEnd), kXpOk);
    ASSERT_EQ(file.Write("tail", 4, nullptr), kXpOk);
    EXPECT_EQ(file.GetOwnership(), XpBufferOwnership::kOwned);
    EXPECT_NE(static_cast<void*>(file.GetBuffer()), static_cast<void*>(caller));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBuffer()) + 99, 5), "btail");

    XpMemoryFile again(caller, 100, XpBufferOwnership::kBorrowed);
    EXPECT_EQ(again.Detach(), caller);
}

TEST(XpMemoryFileTest, PositionsBeforeTheBeginningAreRefused) {
    XpMemoryFile file;
    ASSERT_EQ(file.Write("abc", 3, nullptr), kXpOk);
    EXPECT_EQ(file.Seek(-4, kXpSeekEnd), kXpErrFileInvalidArg);
    EXPECT_EQ(file.Seek(-1, kXpSeekBegin), kXpErrFileInvalidArg);
    EXPECT_EQ(file.Tell(), 3);
    ASSERT_EQ(file.Seek(-3, kXpSeekCurrent), kXpOk);
    EXPECT_EQ(file.Tell(), 0);
}

TEST(XpMemoryFileTest, OpenForWritingEmptiesAndSetSizeNeedsABuffer) {
    XpMemoryFile empty;
    EXPECT_EQ(empty.Open(kXpFileWrite), kXpOk);
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(empty.SetSize(10), kXpErrFileNotOpen);

    XpMemoryFile file;
    ASSERT_EQ(file.Write("abcdef", 6, nullptr), kXpOk);
    ASSERT_EQ(file.SetSize(2), kXpOk);
    EXPECT_EQ(file.Tell(), 2);
    ASSERT_EQ(file.SetSize(5), kXpOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBuffer()), 5),
              std::string("ab\0\0\0", 5));
    ASSERT_EQ(file.Open(kXpFileReadWrite), kXpOk);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_TRUE(file.GetTitle().Find(u"Memory File(") == 0);
}

TEST(XpMemoryFileTest, AttachingOverAnOwnedBufferReleasesIt) {
    XpMemoryFile file;
    ASSERT_EQ(file.Write("abc", 3, nullptr), kXpOk);
    char* mine = static_cast<char*>(std::malloc(4));
    std::memcpy(mine, "wxyz", 4);
    ASSERT_EQ(file.Attach(mine, 4, XpBufferOwnership::kOwned), kXpOk);  // no leak of "abc"
    EXPECT_EQ(file.GetSize(), 4);
}

class XpMemoryMappedFileTest : public testing::Test {
  protected:
    std::string bytes_ = [] {
        std::string text;
        for (int i = 0; i < 3 * 4096 + 100; ++i) {
            text += static_cast<char>('a' + i % 26);
        }
        return text;
    }();
    OrvTempFolder folder_;
};

TEST_F(XpMemoryMappedFileTest, WholeFileThroughOneView) {
    folder_.WriteFile("m", bytes_);
    XpMemoryMappedFile file;
    ASSERT_EQ(file.Open(folder_.Wide("m"), 0, 0, kXpMapShared, 0, 0), kXpOk);
    EXPECT_EQ(file.GetSize(), static_cast<int64_t>(bytes_.size()));
    XpMemoryMappedFile::View view;
    ASSERT_EQ(file.MapView(view), kXpOk);
    ASSERT_EQ(view.GetSize(), bytes_.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.GetAddress()), view.GetSize()),
              bytes_);
    EXPECT_EQ(file.Close(), kXpOk);
    // The pages stay readable after the file handle went.
    file = XpMemoryMappedFile();
    EXPECT_EQ(view.GetAddress()[5], 'f');
}

TEST_F(XpMemoryMappedFileTest, ViewsAtOffsetsAndTheirMoves) {
    folder_.WriteFile("m", bytes_);
    XpMemoryMappedFile file;
    ASSERT_EQ(file.Open(folder_.Wide("m"), 0, 0, kXpMapShared, 0, 1), kXpOk);
    XpMemoryMappedFile::View view(5000, 10);
    ASSERT_EQ(file.MapView(view), kXpOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.GetAddress()), 10),
              bytes_.substr(5000, 10));
    ASSERT_EQ(view.Seek(3), kXpOk);
    EXPECT_EQ(view.GetOffset(), 5003);
    EXPECT_EQ(view.GetAddress()[0], bytes_[5003]);
    ASSERT_EQ(view.SetOffset(100), kXpOk);  // outside the mapped pages: mapped again
    EXPECT_EQ(view.GetAddress()[0], bytes_[100]);
    ASSERT_EQ(view.SetSize(9000), kXpOk);
    EXPECT_EQ(view.GetAddress()[8999], bytes_[9099]);

    for (int64_t offset : {static_cast<int64_t>(bytes_.size()), int64_t{1} << 40}) {
        XpMemoryMappedFile::View beyond(offset, 0);
        EXPECT_NE(file.MapView(beyond), kXpOk) << offset;
        EXPECT_EQ(beyond.GetAddress(), nullptr);
        EXPECT_EQ(beyond.SetOffset(0), kXpErrFileNotOpen);
    }
}

TEST_F(XpMemoryMappedFileTest, WritableSharedViewChangesTheFileCopyOnWriteDoesNot) {
    folder_.WriteFile("m", bytes_);
    XpMemoryMappedFile file;
    ASSERT_EQ(file.Open(folder_.Wide("m"), 0, 1, kXpMapShared, 0, 0), kXpOk);
    {
        XpMemoryMappedFile::View shared(0, 0, nullptr, kXpViewReadWrite, 0);
        ASSERT_EQ(file.MapView(shared), kXpOk);
        shared.GetAddress()[1] = 'Z';
        ASSERT_EQ(shared.FlushView(), kXpOk);
        EXPECT_EQ(shared.SetProtection(kXpViewReadWrite, 1), kXpErrNotSupported);
        XpMemoryMappedFile::View privateView(0, 0, nullptr, kXpViewReadWrite, 1);
        ASSERT_EQ(file.MapView(privateView), kXpOk);
        privateView.GetAddress()[2] = 'Q';
    }
    EXPECT_EQ(folder_.ReadFile("m").substr(0, 3), "aZc");
}

TEST_F(XpMemoryMappedFileTest, MappingFailures) {
    folder_.WriteFile("empty", "");
    XpMemoryMappedFile file;
    XpMemoryMappedFile::View view;
    EXPECT_EQ(file.MapView(view), kXpErrFileNotOpen);
    EXPECT_EQ(file.Reopen(), kXpErrFileNotOpen);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Open(folder_.Wide("empty"), 0, 0, kXpMapShared, 0, 0), kXpErrFileInvalid);
    EXPECT_EQ(file.Open(folder_.Wide("missing"), 0, 0, kXpMapShared, 0, 0), kXpErrFileNotFound);
    // A read-only mapping gives no writable view.
    folder_.WriteFile("m", bytes_);
    ASSERT_EQ(file.Open(folder_.Wide("m"), 0, 0, kXpMapShared, 0, 0), kXpOk);
    XpMemoryMappedFile::View writable(0, 0, nullptr, kXpViewReadWrite, 0);
    EXPECT_EQ(file.MapView(writable), kXpErrAccessDenied);
}

}  // namespace
