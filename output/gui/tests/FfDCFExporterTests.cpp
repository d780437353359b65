// The plain export to camera media: the DCF names it gives, which contents it takes and the
// space they need on the destination (against stat -f), and the export itself into a FAT card
// made by mkfs.vfat: the numbering goes on from the card's last file, the copies are
// byte-identical (sha256sum), the import history is keyed by blkid's serial, and the tree copied
// into the image by mcopy lists the same names in mdir while fsck.vfat finds nothing wrong; a
// full folder moves on to the next folder number; a cancel leaves no empty file and no history;
// a full medium (a 2 MiB tmpfs, mounted as root) reports its error and keeps what was written;
// a placeholder that cannot be made for another reason than a full folder is reported after the
// pairs collected before it are copied.
#include "output/gui/FfDCFExporter.h"

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "framework/SfDCFImportHistory.h"
#include "framework/XfStringsManager.h"
#include "output/gui/tests/FfDCFExporterTestSupport.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileSystemCalls.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgProgress.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using dcftest::Content;
using dcftest::MakeJpeg;
using dcftest::Names;
using dcftest::Q;

TEST(FfDCFExporterNames, DcfPrefixesAndTheExtensionsCaseAreKept) {
    const struct {
        const char16_t* source;
        int number;
        const char16_t* name;
    } cases[] = {
        {u"/p/IMG_0042.JPG", 7, u"/d/IMG_0007.JPG"},
        {u"/p/holiday.jpeg", 7, u"/d/DSC00007.jpeg"},
        {u"/p/DSCF9999.Jpg", 124, u"/d/DSCF0124.Jpg"},
        {u"/p/IMG_0000.JPG", 1, u"/d/DSC00001.JPG"},   // all-zero digits: no DCF name
        {u"/p/IMG-0042.JPG", 12, u"/d/DSC00012.JPG"},  // "-" is no name character
        {u"/p/IMG_00042.JPG", 3, u"/d/DSC00003.JPG"},  // nine characters
    };
    FfDCFExporter exporter;
    for (const auto& c : cases) {
        EXPECT_EQ(exporter.MakeFileName(c.source, u"/d", c.number), c.name) << XpToUtf8(c.source);
    }
}

class FfDCFExporterTest : public uitest::DialogTest {
  protected:
    // The export, whose progress dialog follows the copy until its end (a short copy may end
    // before the dialog shows).
    XpResult Export(FfDCFExporter& exporter) {
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
        const XpResult result = exporter.Export();
        (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
        return result;
    }
    OrvTempFolder folder_;
};

TEST_F(FfDCFExporterTest, OnlyJpegPicturesOfOneFileWithExifAreCountedWithTheirClusters) {
    const std::string dir = folder_.Path();
    MakeJpeg(dir + "/a.jpg", 64, 48, true);
    MakeJpeg(dir + "/b.jpg", 80, 60, true);
    MakeJpeg(dir + "/plain.jpg", 64, 48, false);
    XpSharedPtr<BbContents> withSide = Content(dir + "/a.jpg", true);
    withSide->AddFile(XpFromUtf8(dir + "/a.thm"), kXpFileTypeJpeg);
    const std::vector<XpSharedPtr<BbContents>> contents = {
        Content(dir + "/a.jpg", true),       // known from the record
        Content(dir + "/b.jpg", false),      // no maker recorded: read from the file
        Content(dir + "/plain.jpg", false),  // no EXIF
        Content(dir + "/plain.jpg", true),   // the record alone is enough
        withSide,                            // a side file
        Content(dir + "/a.jpg", true, kXpFileTypeJpegBurst),  // another picture kind
        XpSharedPtr<BbContents>(),
    };
    FfDCFExporter exporter;
    exporter.SetContents(contents);
    exporter.SetDestination(XpFromUtf8(dir));
    EXPECT_EQ(exporter.GetCount(), 3);
    EXPECT_FALSE(exporter.HasNoExifContents());
    EXPECT_TRUE(exporter.HasNonExifContents());

    const int64_t cluster = std::stoll(OrvRunTool("stat -f -c %S " + Q(dir)));
    uint64_t expected = 0;
    for (const char* name : {"a.jpg", "b.jpg", "plain.jpg"}) {
        const int64_t size = XpGetFileSize64(XpFromUtf8(dir + "/" + name));
        expected += static_cast<uint64_t>((size + cluster - 1) / cluster * cluster);
    }
    EXPECT_EQ(exporter.GetTotalSize(), expected);

    exporter.SetContents({Content(dir + "/plain.jpg", false)});
    EXPECT_EQ(exporter.GetCount(), 0);
    EXPECT_TRUE(exporter.HasNoExifContents());
    EXPECT_EQ(exporter.GetTotalSize(), 0u);
}

TEST_F(FfDCFExporterTest, AnExportGoesOnFromTheCardsLastNumberAndRecordsTheCopies) {
    XpFakeMachine machine;
    dcftest::Card card(machine);
    MakeJpeg(card.Path("DCIM/101MVDCF/MVDC0123.JPG"), 32, 24, true);
    const std::string dir = folder_.Path();
    MakeJpeg(dir + "/IMG_0001.JPG", 64, 48, true, "red");
    MakeJpeg(dir + "/IMG_0002.JPG", 64, 48, true, "green");
    MakeJpeg(dir + "/holiday.jpeg", 64, 48, true, "yellow");
    MakeJpeg(dir + "/noexif.jpg", 64, 48, false);

    FfDCFExporter exporter;
    exporter.SetContents({Content(dir + "/IMG_0001.JPG", true), Content(dir + "/noexif.jpg", false),
                          Content(dir + "/IMG_0002.JPG", false),
                          Content(dir + "/holiday.jpeg", true)});
    exporter.SetDestination(XpFromUtf8(card.Point() + "/"));
    ASSERT_EQ(exporter.GetCount(), 3);
    auto recorder = XfMakeSharedView<dcftest::Recorder>();
    EXPECT_EQ(Export(exporter), kXpOk);

    const std::string dcf = card.Path("DCIM/101MVDCF");
    EXPECT_EQ(Names(dcf), (std::vector<std::string>{"DSC00126.jpeg", "IMG_0124.JPG", "IMG_0125.JPG",
                                                    "MVDC0123.JPG"}));
    EXPECT_EQ(dcftest::Sha256(dcf + "/IMG_0124.JPG"), dcftest::Sha256(dir + "/IMG_0001.JPG"));
    EXPECT_EQ(dcftest::Sha256(dcf + "/IMG_0125.JPG"), dcftest::Sha256(dir + "/IMG_0002.JPG"));
    EXPECT_EQ(dcftest::Sha256(dcf + "/DSC00126.jpeg"), dcftest::Sha256(dir + "/holiday.jpeg"));
    EXPECT_TRUE(recorder->Errors().empty());
    const std::vector<dcftest::Recorder::Entry> entries = recorder->Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().id, FfDCFExporter::kIdEnd);

    // As root the card is a real loop device, whose serial libblkid reads.
    if (::geteuid() == 0) {
        EXPECT_FALSE(card.Device().empty()) << "losetup -f --show failed";
    }
    const std::string serial = card.SerialId();
    ASSERT_EQ(serial.size(), 8u);
    SfDCFImportHistory history(XpFromUtf8(serial));
    ASSERT_EQ(history.Load(), kXpOk);
    for (const char* name : {"IMG_0124.JPG", "IMG_0125.JPG", "DSC00126.jpeg"}) {
        EXPECT_TRUE(history.Contains(XpFromUtf8(dcf + "/" + name))) << name;
    }
    EXPECT_FALSE(history.Contains(XpFromUtf8(dcf + "/MVDC0123.JPG")));

    // The same tree in the FAT image itself.
    const std::string image = Q(card.Image());
    ASSERT_EQ(OrvRunTool("mcopy -s -i " + image + " " + Q(card.Path("DCIM")) +
                         " ::/ >/dev/null 2>&1; echo $?"),
              "0");
    const std::string listing = OrvRunTool("mdir -b -i " + image + " ::/DCIM/101MVDCF");
    for (const char* name : {"IMG_0124.JPG", "IMG_0125.JPG", "DSC00126.jpeg", "MVDC0123.JPG"}) {
        EXPECT_NE(listing.find(std::string("::/DCIM/101MVDCF/") + name), std::string::npos)
            << name << " in " << listing;
    }
    int status = -1;
    OrvRunForOutput("fsck.vfat -n " + image + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << "fsck.vfat";
}

TEST_F(FfDCFExporterTest, AFullFolderIsNotReusedAndTheNextNumberIsMade) {
    const struct {
        const char* what;
        int entries;
        const char* last;
    } cases[] = {
        {"4000 entries", 4000, nullptr},
        {"file 9999", 1, "MVDC9999.JPG"},
    };
    const std::string dir = folder_.Path();
    MakeJpeg(dir + "/IMG_0042.JPG", 32, 24, true);
    for (const auto& c : cases) {
        OrvTempFolder cardFolder;
        const std::string full = cardFolder.Path("DCIM/101MVDCF");
        std::filesystem::create_directories(full);
        if (c.last != nullptr) {
            std::ofstream(full + "/" + c.last) << "x";
        } else {
            for (int i = 1; i <= c.entries; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "/MVDC%04d.JPG", i);
                std::ofstream(full + name) << "x";
            }
        }
        FfDCFExporter exporter;
        exporter.SetContents({Content(dir + "/IMG_0042.JPG", true)});
        exporter.SetDestination(XpFromUtf8(cardFolder.Path()));
        EXPECT_EQ(Export(exporter), kXpOk) << c.what;
        EXPECT_EQ(Names(cardFolder.Path("DCIM/102MVDCF")), std::vector<std::string>{"IMG_0001.JPG"})
            << c.what;
    }
}

// The first copy put in place asks for the cancel as the progress dialog would, and goes on
// only once every observer has heard it: the request is waitable, and a request that nobody
// answers is answered at the end of its delivery.
int renames = 0;
int RenameAfterCancel(const char* from, const char* to) {
    if (++renames == 1) {
        XpSharedPtr<XfNotification> cancel(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), FfDCFExporter::kIdCancelRequest,
            XpSharedPtr<XfObject>(), true, true));
        XfPostNotification(cancel);
        EXPECT_EQ(cancel->WaitForAnswer(20), kXpOk);
    }
    return ::rename(from, to);
}

TEST_F(FfDCFExporterTest, ACancelledCopyLeavesNoEmptyFileAndNoHistory) {
    XpFakeMachine machine;
    dcftest::Card card(machine);
    const std::string dir = folder_.Path();
    const std::vector<XpSharedPtr<BbContents>> contents = dcftest::RecordedFiles(dir, "1M");
    FfDCFExporter exporter;
    exporter.SetContents(contents);
    exporter.SetDestination(XpFromUtf8(card.Point()));
    auto recorder = XfMakeSharedView<dcftest::Recorder>();
    XpFileSystemCalls calls = XpGetFileSystemCalls();
    calls.rename = &RenameAfterCancel;
    renames = 0;
    {
        const XpFileSystemCallsOverrideForTesting slowRename(calls);
        EXPECT_EQ(Export(exporter), kXpErrCancelled);
    }
    // The first copy is whole; the placeholders of the others are gone.
    const std::string dcf = card.Path("DCIM/101MVDCF");
    EXPECT_EQ(Names(dcf), std::vector<std::string>{"IMG_0001.JPG"});
    EXPECT_EQ(dcftest::Sha256(dcf + "/IMG_0001.JPG"), dcftest::Sha256(dir + "/IMG_0001.JPG"));
    EXPECT_TRUE(recorder->Errors().empty());
    SfDCFImportHistory history(XpFromUtf8(card.SerialId()));
    EXPECT_FALSE(std::filesystem::exists(XpToUtf8(history.GetFilePath())));
}

TEST_F(FfDCFExporterTest, AFullMediumReportsItsErrorAndKeepsWhatWasWritten) {
    OrvTempFolder medium;
    if (::mount("tmpfs", medium.Path().c_str(), "tmpfs", 0, "size=2m") != 0) {
        GTEST_SKIP() << "a tmpfs is mounted only as root";
    }
    const std::string dir = folder_.Path();
    const std::vector<XpSharedPtr<BbContents>> contents = dcftest::RecordedFiles(dir, "900K");
    XpResult result = kXpOk;
    std::vector<XpStringT> errors;
    std::vector<std::string> names;
    {
        FfDCFExporter exporter;
        exporter.SetContents(contents);
        exporter.SetDestination(XpFromUtf8(medium.Path()));
        auto recorder = XfMakeSharedView<dcftest::Recorder>();
        result = Export(exporter);
        errors = recorder->Errors();
        const std::string dcf = medium.Path("DCIM/101MVDCF");
        names = Names(dcf);
        for (const std::string& name : names) {
            EXPECT_EQ(dcftest::Sha256(dcf + "/" + name), dcftest::Sha256(dir + "/" + name));
        }
    }
    ::umount(medium.Path().c_str());
    EXPECT_NE(result, kXpOk);
    EXPECT_NE(result, kXpErrCancelled);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], XfGetErrorString(result));
    EXPECT_FALSE(errors[0].IsEmpty());
    // Two whole copies fit, the third does not.
    EXPECT_EQ(names, (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG"}))
        << std::hex << result << " " << XpToUtf8(errors[0]);
}

TEST_F(FfDCFExporterTest, AFailedCollectionIsReportedAfterThePairsBeforeItAreCopied) {
    // The card's root is a tmpfs with one free inode: 101MVDCF (a tmpfs of its own, with
    // room) takes MVDC9998 and MVDC9999, the third picture's folder 102MVDCF takes the last
    // inode and its placeholder finds the medium full.
    OrvTempFolder medium;
    const std::string root = medium.Path();
    if (::mount("tmpfs", root.c_str(), "tmpfs", 0, "nr_inodes=4") != 0) {
        GTEST_SKIP() << "a tmpfs is mounted only as root";
    }
    const std::string first = root + "/DCIM/101MVDCF";
    std::filesystem::create_directories(first);
    const bool mounted = ::mount("tmpfs", first.c_str(), "tmpfs", 0, "size=8m") == 0;
    const std::string dir = folder_.Path();
    XpResult result = kXpOk;
    std::vector<XpStringT> errors;
    std::vector<std::string> names;
    if (mounted) {
        std::ofstream(first + "/MVDC9997.JPG") << "x";
        const std::vector<XpSharedPtr<BbContents>> contents = dcftest::RecordedFiles(dir, "64K");
        FfDCFExporter exporter;
        exporter.SetContents(contents);
        exporter.SetDestination(XpFromUtf8(root));
        auto recorder = XfMakeSharedView<dcftest::Recorder>();
        result = Export(exporter);
        errors = recorder->Errors();
        names = Names(first);
        for (const char* name : {"IMG_9998.JPG", "IMG_9999.JPG"}) {
            EXPECT_EQ(dcftest::Sha256(first + "/" + name),
                      dcftest::Sha256(dir + "/IMG_000" + (name[7] == '8' ? "1" : "2") + ".JPG"))
                << name;
        }
        EXPECT_EQ(Names(root + "/DCIM/102MVDCF"), std::vector<std::string>{});
        ::umount(first.c_str());
    }
    ::umount(root.c_str());
    ASSERT_TRUE(mounted);
    EXPECT_EQ(names, (std::vector<std::string>{"IMG_9998.JPG", "IMG_9999.JPG", "MVDC9997.JPG"}));
    EXPECT_NE(result, kXpOk);
    EXPECT_NE(result, kXpErrCancelled);
    EXPECT_NE(result, kXpErrFile);
    EXPECT_NE(result, kXpErrDirCreateFailed);
    ASSERT_EQ(errors.size(), 1u) << std::hex << result;
    EXPECT_EQ(errors[0], XfGetErrorString(result));
    EXPECT_FALSE(errors[0].IsEmpty());
}

}  // namespace
