/*
 * Tests the record of files already imported from a memory card, which tells by path on the
 * medium, size and time whether a file is known. The fixture stands in for two card readers with a
 * made-up mount table, so that paths below E and F count as paths on separate media. One test
 * follows records in memory through adding, changing and moving the card; the other saves them,
 * loads them into a new object and asks about whole folders.
 */
#include "framework/SfDCFImportHistory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/XfResetList.h"
#include "framework/tests/SfTestSupport.h"
#include "platform/XpDir.h"
#include "platform/XpFile.h"

namespace {

using sftest::T;
using sftest::U;

class SfDCFImportHistoryTest : public sftest::SuiteTest {
  protected:
    void SetUp() override {
        sftest::SuiteTest::SetUp();
        // Two card readers, E and F, mounted inside the test's folder.
        const std::string table = Path("mountinfo");
        // Each line gives the mount point as its fifth field; the two folders are listed as vfat
        // mounts below the root.
        sftest::WriteFile(table,
                          "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "21 20 8:17 / " +
                              MakeDir("E") +
                              " rw - vfat /dev/sdb1 rw\n"
                              "22 20 8:33 / " +
                              MakeDir("F") + " rw - vfat /dev/sdc1 rw\n");
        setenv("ORV_MOUNTINFO", table.c_str(), 1);
    }
    void TearDown() override {
        // Without this, later tests in the process would still read the table of a removed folder.
        unsetenv("ORV_MOUNTINFO");
        sftest::SuiteTest::TearDown();
    }

    // Sets the time explicitly, so that a file written again counts as changed or unchanged by the
    // test's choice and not by the clock.
    std::string Picture(const std::string& relative, const std::string& bytes, time_t mtime) {
        const std::string path = Path(relative);
        sftest::WriteFile(path, bytes);
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    }
};

TEST_F(SfDCFImportHistoryTest, RecordsAreKeptByTheirPathOnTheMedium) {
    const std::string onE = Picture("E/DCIM/100TEST/PICT0001.JPG", "first", 1700000000);
    SfDCFImportHistory history(u"Card");
    history.Add(T(onE));
    // Adding an unchanged file again must not create a second record.
    history.Add(T(onE));
    ASSERT_EQ(history.GetFiles().size(), 1u);
    // The part up to the mount point E is cut off, which is what lets the same card match in
    // another reader.
    EXPECT_EQ(U(history.GetFiles()[0].Path), "DCIM/100TEST/PICT0001.JPG");
    EXPECT_EQ(history.GetFiles()[0].Size, 5);
    EXPECT_TRUE(history.Contains(T(onE)));

    // Changed: no longer contained until added again, which updates the one record.
    Picture("E/DCIM/100TEST/PICT0001.JPG", "changed!", 1700000100);
    EXPECT_FALSE(history.Contains(T(onE)));
    history.Add(T(onE));
    ASSERT_EQ(history.GetFiles().size(), 1u);
    // The text is now 8 bytes long instead of 5, and its time is 100 seconds later.
    EXPECT_EQ(history.GetFiles()[0].Size, 8);
    EXPECT_TRUE(history.Contains(T(onE)));

    // The same card in the other reader is the same record.
    const std::string onF = Picture("F/DCIM/100TEST/PICT0001.JPG", "changed!", 1700000100);
    history.Add(T(onF));
    EXPECT_EQ(history.GetFiles().size(), 1u);

    // A path that differs only in case replaces the record for Add, but not for Contains.
    const std::string lower = Picture("F/dcim/100test/pict0001.jpg", "changed!", 1700000100);
    EXPECT_FALSE(history.Contains(T(lower)));
    history.Add(T(lower));
    ASSERT_EQ(history.GetFiles().size(), 1u);
    EXPECT_EQ(U(history.GetFiles()[0].Path), "dcim/100test/pict0001.jpg");
    EXPECT_TRUE(history.Contains(T(lower)));
    // The one record now has the lower-case spelling, so the earlier path no longer matches.
    EXPECT_FALSE(history.Contains(T(onE)));
}

TEST_F(SfDCFImportHistoryTest, SavedHistoryKeepsSizesPastFourGigabytes) {
    // A sparse movie of 5 GiB: its size does not fit 32 bits.
    const std::string movie = Path("E/AVCHD/BDMV/STREAM/00000.MTS");
    // Creating a file with open does not create its parent folders.
    std::filesystem::create_directories(std::filesystem::path(movie).parent_path());
    const int fd = open(movie.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The 64-bit type is needed before the shift: 5 << 30 is 5368709120, beyond a 32-bit int. Cut
    // to 32 bits the size would read 1073741824.
    ASSERT_EQ(ftruncate(fd, int64_t{5} << 30), 0);
    close(fd);
    const std::string picture = Picture("E/DCIM/100TEST/PICT0002.JPG", "jpeg", 1600000000);

    SfDCFImportHistory history(u"Card");
    // Before the first save there is no document; the error leaves the history usable for the
    // calls below.
    EXPECT_EQ(history.Load(), kXpErrFileNotFound);
    history.Add(T(movie));
    history.Add(T(picture));
    ASSERT_EQ(history.Save(), kXpOk);
    const std::string document = U(history.GetFilePath());
    EXPECT_EQ(document, Path("data/Kivo Corporation/Orvanta/Importer/Card.xml"));
    // Records must appear in the order they were added. This helper gives dates with their kind in
    // front, hence the index [0] compared with 'date'.
    EXPECT_TRUE(sftest::PlistTreeHolds(
        document,
        "[r['Path'] for r in d['ImportedFiles']] == ['AVCHD/BDMV/STREAM/00000.MTS', "
        "'DCIM/100TEST/PICT0002.JPG'] and [r['Size'] for r in d['ImportedFiles']] == "
        "[5368709120, 4] and all(r['Modified'][0] == 'date' and r['Created'][0] == 'date' "
        "for r in d['ImportedFiles'])"));
    // The saved document must also be listed for deletion when the application is reset.
    const std::vector<XpStringT> reset =
        XfResetList(kXfResetApplication).GetItems(u"ImportHistory", u"Delete");
    EXPECT_NE(std::find(reset.begin(), reset.end(), T(document)), reset.end());

    // A new object, so that what it knows can come only from the saved document.
    SfDCFImportHistory loaded(u"Card");
    ASSERT_EQ(loaded.Load(), kXpOk);
    ASSERT_EQ(loaded.GetFiles().size(), 2u);
    EXPECT_EQ(loaded.GetFiles()[0].Size, int64_t{5} << 30);
    // The movie's time was set by the system and may have a fraction of a second, yet it must
    // still match after saving and loading.
    EXPECT_TRUE(loaded.Contains(T(movie)));
    EXPECT_TRUE(loaded.Contains(T(picture)));

    // The folder test: every entry contained, an empty folder too.
    XpDir card(T(Path("E")));
    EXPECT_TRUE(loaded.ContainsAll(card));
    XpDir empty(T(MakeDir("E/MISC")));
    EXPECT_TRUE(loaded.ContainsAll(empty));
    // One unknown picture deep in the tree is enough to make the whole card count as not imported.
    Picture("E/DCIM/100TEST/PICT0003.JPG", "new", 1600000000);
    EXPECT_FALSE(loaded.ContainsAll(card));
    // A single file can be passed as well and is then judged by itself.
    XpFile file(T(picture));
    EXPECT_TRUE(loaded.ContainsAll(file));
    // Unlike the empty folder above, a folder that does not exist is not contained.
    XpDir missing(T(Path("E/none")));
    EXPECT_FALSE(loaded.ContainsAll(missing));

    // Without a name nothing is read or written.
    SfDCFImportHistory unnamed(u"");
    unnamed.Add(T(picture));
    // Both calls report success, whereas the named history got kXpErrFileNotFound from Load before
    // its first save.
    EXPECT_EQ(unnamed.Save(), kXpOk);
    EXPECT_EQ(unnamed.Load(), kXpOk);
    EXPECT_FALSE(std::filesystem::exists(Path("data/Kivo Corporation/Orvanta/Importer/.xml")));
}

}  // namespace
