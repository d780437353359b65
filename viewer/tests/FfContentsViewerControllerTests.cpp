// The viewer controller's display half over the program's real application: what the window is
// told, step by step, for photos, movies, burst photos and photos with a movie or sound part
// (made by cjpeg, exiftool and ffmpeg); the picture size beside ImageMagick's upright one; the
// film strip's clips of the video-trimming program; and a rotation that runs while the core
// reports new contents.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/core/BbCore.h"
#include "browser/core/BbResult.h"
#include "browser/core/browsers/BbBrowserForContentsViewer.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxImportDataList.h"
#include "platform/XpDCheck.h"
#include "platform/XpSingleLock.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "viewer/tests/FfContentsViewerControllerTestSupport.h"

namespace {

using viewer_test::DatedJpeg;
using viewer_test::Movie;

constexpr char kDate[] = "2024:05:01 10:00:00";

// The fixture's file is named p320x240o0.jpg after its size and orientation. The burst case
// expects that name in a payload, so another size here changes that expectation too.
std::string Photo() {
    return DatedJpeg(320, 240, kDate, 0);
}

// The name becomes the file's name, which is what the window's payload shows for a movie, as in
// "20040:movie.mp4".
std::string Clip(const std::string& name, const std::string& time) {
    return Movie(name, time);
}

class FfContentsViewerControllerTest : public viewer_test::ViewerControllerTest {
  protected:
    using Ctl = FfContentsViewerController;
    // The contents of a list by letter: P photo, M movie, G a movie on a card that is gone, B
    // burst photo, T photo with its movie, V photo with a voice memo, O photo recorded with a
    // movie whose movie file is missing from the content, F a folder.
    XpSharedPtr<BbContents> Make(char kind) {
        switch (kind) {
            case 'P':
                return Content(Photo(), kXpFileTypeJpegPicture, "photo");
            case 'M':
                return Content(Clip("movie.mp4", "2024-05-01T10:00:00.000000Z"), kXpFileTypeMp4,
                               "movie");
            case 'G':
                // No file is made at this path; the card's folder exists merely as a mount point
                // in the table.
                return Content(GoneCard() + "/MOV_0001.MP4", kXpFileTypeMp4, "gone");
            case 'B':
                return Content(Photo(), kXpFileTypeJpegBurst, "burst");
            case 'T': {
                auto content = Content(Photo(), kXpFileTypeJpegTwinRec, "twin");
                // The photo is file 0 and the movie file 1, the index at which the tests look for
                // the part to play.
                content->AddFile(XpFromUtf8(Clip("twin.mp4", "2024-05-01T10:00:00.000000Z")),
                                 kXpFileTypeMp4);
                return content;
            }
            case 'O':
                // The same type as the twin above but with a single file, so the type promises a
                // movie that the content does not hold.
                return Content(Photo(), kXpFileTypeJpegTwinRec, "single");
            default:
                // A letter without a case of its own ends here, as a folder whose path is the
                // test's temporary folder.
                return Content(folder_.Path(), kXpFileTypeFolder, "folder");
        }
    }
    // One letter makes one content, in list order: "PMP" has the movie at index 1. Repeated
    // letters give separate contents over the same fixture file.
    int32_t Start(const std::string& kinds) {
        std::vector<XpSharedPtr<BbContents>> contents;
        for (char kind : kinds) {
            contents.push_back(Make(kind));
        }
        return controller_->Start(List(contents));
    }
    // A mount point that the mount table names and that holds nothing: the card was taken out.
    std::string GoneCard() {
        // The table is written on the first call and reused, so several gone movies share one
        // card.
        if (gone_.empty()) {
            gone_ = folder_.Path("card");
            const std::string table = folder_.Path("mountinfo");
            // The lines have the layout of Linux's /proc/self/mountinfo, where the fifth field is
            // the mount point: "/" for the first device and the card's folder for the second. The
            // temporary stream closes at the end of the statement, so the table is complete before
            // the variable names it.
            std::ofstream(table) << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                 << "90 22 8:33 / " << gone_ << " rw - vfat /dev/sdc1 rw\n";
            setenv("ORV_MOUNTINFO", table.c_str(), 1);
        }
        return gone_;
    }
    void TearDown() override {
        // The controller is closed first, while the table can still be read. The variable belongs
        // to the whole process, so leaving it set would pass this test's mounts on to later tests.
        viewer_test::ViewerControllerTest::TearDown();
        unsetenv("ORV_MOUNTINFO");
    }

    OrvTempFolder folder_;
    std::string gone_;
};

// One step of a case and what the window is told by it, with the state word afterwards.
struct Step {
    // The return value is the controller's immediate answer, expected to be 0 even where showing
    // fails; the failure is told to the window instead.
    std::function<int32_t(FfContentsViewerController&)> act;
    // Notifications in the form Describe gives them, joined by spaces: "20036:0 20035:0" is id
    // 20036 with result 0, then id 20035 with result 0. An id alone, such as 20043, has no
    // payload.
    std::string told;
    // The whole state word is compared, read after the step's commands have finished.
    int32_t state;
};

struct Case {
    const char* name;
    const char* kinds;
    std::vector<Step> steps;
};

int32_t ShowFirst(FfContentsViewerController& c) {
    // The second argument is the direction in which the neighbour is looked for, true being
    // forwards. The last one, when true, opens a movie without playing it.
    return c.ShowContent(0, true, true, false);
}

// The steps of a case build on one another, while the cases are independent because each gets a
// new controller. Inserting or reordering a step therefore changes what the later steps of its
// case must expect.
TEST_F(FfContentsViewerControllerTest, EachStepTellsTheWindowWhatTheContentShows) {
    using C = FfContentsViewerController;
    // 20036 comes with a fresh decode and is absent when the picture is already held. In "PMPM",
    // showing 2 looks past the movie at 3 and around the end, and decodes 0 in advance; the second
    // ShowNext then tells 20035 without 20036. 20043 precedes it because a movie gives way to a
    // photo. In the movie cases 0x220 is a movie playing and 0x120 one opened or stopped. The twin
    // has 0x150 for its still and 0x260 for its movie, which stays even when that movie cannot be
    // played.
    const std::vector<Case> cases = {
        {"a photo alone is shown again from the decode list",
         "P",
         {{ShowFirst, "20036:0 20035:0", 0x110},
          {[](C& c) { return c.ShowNext(); }, "20035:0", 0x110},
          {[](C& c) { return c.ShowPrevious(); }, "20035:0", 0x110}}},
        {"photos and movies: the neighbour is pre-decoded past movies and around the end",
         "PMPM",
         {{[](C& c) { return c.ShowContent(2, true, true, false); }, "20036:0 20035:0", 0x110},
          {[](C& c) { return c.ShowNext(); }, "20040:movie.mp4 20041:movie.mp4", 0x220},
          {[](C& c) { return c.ShowNext(); }, "20043 20035:0", 0x110},
          {[](C& c) { return c.ShowPrevious(); }, "20040:movie.mp4 20041:movie.mp4", 0x220},
          {[](C& c) { return c.StopMovieOrRestart(); }, "20042:movie.mp4", 0x120},
          {[](C& c) { return c.StopMovieOrRestart(); }, "20041:movie.mp4", 0x220},
          {[](C& c) { return c.ShowPrevious(); }, "20043 20035:0", 0x110}}},
        {"a movie on a card that is gone is not opened",
         "G",
         {{ShowFirst, "20035:3", 0x210},
          {[](C& c) { return c.ReloadCurrent(); }, "20035:3", 0x110}}},
        {"a movie opened without playing, then played",
         "M",
         {{[](C& c) { return c.ShowContent(0, true, true, true); }, "20040:movie.mp4", 0x120},
          {[](C& c) { return c.RestartCurrent(); }, "20041:movie.mp4", 0x220},
          {[](C& c) { return c.OnMovieEvent(1); }, "20042:movie.mp4", 0x120}}},
        {"a photo with its movie: the still, the movie, the still again, a broken movie",
         "T",
         {{ShowFirst, "20036:0 20035:0", 0x150},
          {[](C& c) { return c.Advance(); }, "20040:twin.mp4 20041:twin.mp4", 0x260},
          {[](C& c) { return c.OnMovieEvent(1); }, "20042:twin.mp4 20043 20035:0", 0x150},
          {[](C& c) { return c.Advance(); }, "20040:twin.mp4 20041:twin.mp4", 0x260},
          {[](C& c) { return c.OnMovieEvent(kFfMovieEventCannotPlay); }, "20035:4", 0x260}}},
        {"a photo recorded with a movie but holding one file has nothing to play",
         "O",
         {{ShowFirst, "20036:0 20035:0", 0x150},
          {[](C& c) { return c.Advance(); }, "20035:3", 0x260}}},
        {"a burst photo out of a slide show and in one",
         "B",
         {{ShowFirst, "20036:0 20038:0", 0x2A0},
          {[](C& c) { return c.SwitchBurstDisplay(true); }, "20035:0", 0x2A0},
          {[](C& c) { return c.SwitchBurstDisplay(false); }, "20038:0", 0x2A0},
          {[](C& c) {
               // The slide show stays on for the remaining steps of this case. The same
               // ShowContent call that told 20038 in the first step now tells 20035.
               c.SetSlideShow(true);
               return c.ShowContent(0, true, true, false);
           },
           "20035:0", 0x290},
          {[](C& c) { return c.Advance(); }, "20038:0", 0x2A0},
          {[](C& c) { return c.SwitchBurstDisplay(true); }, "20035:0", 0x290},
          {[](C& c) { return c.SwitchBurstDisplay(false); }, "20038:0", 0x2A0},
          {[](C& c) { return c.StopMovieOrRestart(); }, "20042:p320x240o0.jpg", 0x1A0},
          {[](C& c) { return c.Advance(); }, "20035:0", 0x190},
          {[](C& c) { return c.SwitchBurstDisplay(false); }, "20038:0", 0x1A0},
          {[](C& c) { return c.SwitchBurstDisplay(true); }, "20035:0", 0x190}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Start(c.kinds), 0);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            // The call may return before its work is done. DrainedText waits for the command
            // thread and takes the messages, so it has to come before the state is read and before
            // the next step.
            EXPECT_EQ(c.steps[i].act(*controller_), 0);
            EXPECT_EQ(DrainedText(), c.steps[i].told);
            EXPECT_EQ(controller_->GetState(), c.steps[i].state)
                << std::hex << controller_->GetState();
        }
        // Closing the old controller also clears the recorded messages, so nothing of this case is
        // counted in the next.
        NewController();
    }
}

TEST_F(FfContentsViewerControllerTest, ThePreDecodedNeighbourIsShownWithoutARead) {
    std::mutex readLock;
    std::vector<int32_t> read;  // the index of every progress call of a read
    // The hook is called while a picture is being read, on another thread than the test's, hence
    // the lock. An index that does not turn up in the list was not read.
    controller_->GetThreadForTesting().SetProgressHookForTesting([&](int32_t index, int) {
        std::lock_guard<std::mutex> lock(readLock);
        read.push_back(index);
    });
    const auto takeRead = [&] {
        std::lock_guard<std::mutex> lock(readLock);
        // Taking the list empties it, so a later call covers just the reads since this one.
        return std::exchange(read, {});
    };
    const auto count = [](const std::vector<int32_t>& calls, int32_t index) {
        return std::count(calls.begin(), calls.end(), index);
    };
    // Indices 0, 1 and 3 are photos and 2 is a movie, which gives the walk forwards something to
    // skip.
    ASSERT_EQ(Start("PPMP"), 0);
    EXPECT_EQ(controller_->ShowContent(0, true, true, false), 0);
    (void)Drained();
    FfContentsViewerPixmapKeeper& keeper = controller_->GetKeeperForTesting();
    // Holding the pointer keeps the pixmap alive, so the comparison with the base further down
    // cannot succeed through a reused address.
    const XpSharedPtr<XpPixmapBase> next = keeper.GetDecoded(1);
    EXPECT_TRUE(next) << "the next photo is decoded in advance";
    std::vector<int32_t> calls = takeRead();
    EXPECT_GT(count(calls, 0), 0);
    EXPECT_GT(count(calls, 1), 0);

    EXPECT_EQ(controller_->ShowNext(), 0);
    // There is no 20036, the sign of a fresh decode.
    EXPECT_EQ(DrainedText(), "20035:0");
    // The picture decoded in advance becomes the base itself; it is neither copied nor decoded
    // again.
    EXPECT_EQ(keeper.GetBase().get(), next.get());
    // No read of 1; walking on from 1 skips the movie at 2 and decodes 3 in advance.
    calls = takeRead();
    EXPECT_EQ(count(calls, 1), 0);
    EXPECT_GT(count(calls, 3), 0);
    EXPECT_TRUE(keeper.GetDecoded(3));
    // Backwards from 1 the neighbour is 0, which is read again (the list holds two pictures).
    EXPECT_EQ(controller_->ShowContent(1, false, true, false), 0);
    (void)Drained();
    calls = takeRead();
    EXPECT_EQ(count(calls, 1), 0);
    EXPECT_GT(count(calls, 0), 0);
}

TEST_F(FfContentsViewerControllerTest, APhotoAloneHasNoNeighbourToDecodeInAdvance) {
    // Counts the progress calls for an index other than 0. It is atomic because the hook runs
    // outside the test's thread.
    std::atomic<int> otherReads{0};
    controller_->GetThreadForTesting().SetProgressHookForTesting(
        [&](int32_t index, int) { otherReads += index != 0 ? 1 : 0; });
    ASSERT_EQ(Start("P"), 0);
    ASSERT_EQ(controller_->ShowContent(0, true, true, false), 0);
    (void)Drained();
    EXPECT_EQ(controller_->GetKeeperForTesting().GetDecodedCount(), 1);
    // With one content both directions wrap around to index 0. The two calls are made without a
    // wait between them, and still give one message each.
    ASSERT_EQ(controller_->ShowNext(), 0);
    ASSERT_EQ(controller_->ShowPrevious(), 0);
    EXPECT_EQ(DrainedText(), "20035:0 20035:0");
    EXPECT_EQ(controller_->GetCurrentIndex(), 0);
    EXPECT_EQ(otherReads.load(), 0);
}

TEST_F(FfContentsViewerControllerTest, TheSameIndexKeepsItsStateAnotherEmptiesTheKeeper) {
    ASSERT_EQ(Start("PP"), 0);
    ASSERT_EQ(controller_->ShowContent(0, true, true, false), 0);
    (void)Drained();
    FfContentsViewerPixmapKeeper& keeper = controller_->GetKeeperForTesting();
    // The shared pointer keeps the first picture alive, which makes both the equal and the unequal
    // comparison below meaningful.
    const XpSharedPtr<XpPixmapBase> base = keeper.GetBase();
    ASSERT_TRUE(base);
    // Showing the current index again tells the window once more but keeps the base pixmap and the
    // state word.
    EXPECT_EQ(controller_->ShowContent(0, true, false, false), 0);
    EXPECT_EQ(DrainedText(), "20035:0");
    EXPECT_EQ(keeper.GetBase().get(), base.get());
    EXPECT_EQ(controller_->GetState(), 0x110);
    EXPECT_EQ(controller_->GetCurrentPixmap().get(), base.get());
    // Another index: the keeper holds that index's pictures, the state word starts again from
    // the class; 1 was decoded in advance.
    EXPECT_EQ(controller_->ShowContent(1, true, false, false), 0);
    // This is read before the drain, so the state must be right while the command may still be
    // waiting in the queue.
    EXPECT_EQ(controller_->GetState(), 0x110);
    EXPECT_EQ(DrainedText(), "20035:0");
    EXPECT_EQ(keeper.GetIndex(), 1);
    EXPECT_NE(keeper.GetBase().get(), base.get());
}

TEST_F(FfContentsViewerControllerTest, TheListsEdgesAndTheKinds) {
    // An empty list and a null one are refused alike, before there is anything to show.
    EXPECT_EQ(controller_->Start(List({})), kBbInvalidArgument);
    EXPECT_EQ(controller_->Start(XpSharedPtr<BbContentsVector>()), kBbInvalidArgument);
    ASSERT_EQ(Start("PFT"), 0);
    EXPECT_EQ(controller_->GetCount(), 3);
    // Start takes the list but selects nothing: the index is -1 and the state unclassified until a
    // content is shown.
    EXPECT_EQ(controller_->GetCurrentIndex(), -1);
    EXPECT_EQ(controller_->GetState(), kFfStateUnclassified);
    // The valid range is 0 to 2 for three contents; one step beyond either end throws and does not
    // wrap as ShowNext does.
    EXPECT_THROW((void)controller_->GetContentsAt(3), std::out_of_range);
    EXPECT_THROW((void)controller_->GetContentsAt(-1), std::out_of_range);
    // A folder is refused by the return value alone, and the window hears nothing of it.
    EXPECT_EQ(controller_->ShowContent(1, true, true, false), kBbNotPossible);
    EXPECT_EQ(DrainedText(), "");

    const XpSharedPtr<BbContents> twin = controller_->GetContentsAt(2);
    // The location has to match exactly; one more character finds no content.
    EXPECT_EQ(controller_->ShowByLocation(twin->GetLocation() + u"x"), kBbInvalidArgument);
    EXPECT_EQ(controller_->ShowByLocation(twin->GetLocation()), 0);
    // The index has already changed when the call returns, as there is no wait before this line.
    EXPECT_EQ(controller_->GetCurrentIndex(), 2);
    EXPECT_EQ(controller_->GetCurrentFileType(), kXpFileTypeJpegTwinRec);
    // Three outcomes: a twin gives its second file, a twin without that file an empty path, and a
    // plain photo its own file. The content need not be in the controller's list, as the one made
    // on the spot shows.
    EXPECT_EQ(Ctl::GetPlayPath(twin), twin->GetFilePathAt(1));
    EXPECT_EQ(Ctl::GetPlayPath(Make('O')), XpStringT());
    EXPECT_EQ(Ctl::GetPlayPath(controller_->GetContentsAt(0)),
              controller_->GetContentsAt(0)->GetFilePath());

    // One row per type with the expected answers of the four questions. They are independent of
    // one another: a TIFF can be edited without being a JPEG, and a burst photo counts as a photo
    // yet is neither editable nor a JPEG in this sense.
    struct Kind {
        XpFileType type;
        bool jpeg, editable, photo, movie;
    };
    for (const Kind& k : std::vector<Kind>{{kXpFileTypeJpegPicture, true, true, true, false},
                                           {kXpFileTypeJpegBurst, false, false, true, false},
                                           {kXpFileTypeJpegTwinRec, true, true, true, false},
                                           {kXpFileTypeJpegVoice, true, true, true, false},
                                           {kXpFileTypeTiff, false, true, true, false},
                                           {kXpFileTypeMp4, false, false, false, true}}) {
        SCOPED_TRACE(k.type);
        EXPECT_EQ(Ctl::IsJpegFileType(k.type), k.jpeg);
        EXPECT_EQ(Ctl::IsEditableFileType(k.type), k.editable);
        EXPECT_EQ(Ctl::IsPhoto(k.type), k.photo);
        EXPECT_EQ(Ctl::IsMovie(k.type), k.movie);
    }
}

TEST_F(FfContentsViewerControllerTest, TheMessagesOfAMediaPartComeFromTheStringTable) {
    ASSERT_EQ(Start("OT"), 0);
    ASSERT_EQ(controller_->ShowContent(0, true, true, false), 0);
    (void)Drained();
    ASSERT_EQ(controller_->Advance(), 0);  // nothing to play: the file is not found
    (void)Drained();
    // The next three calls follow without a drain; the one after them waits for the commands of
    // all three.
    ASSERT_EQ(controller_->ShowNext(), 0);
    ASSERT_EQ(controller_->Advance(), 0);
    // The event is passed in directly, as a player would report it, so no real playback has to
    // fail.
    ASSERT_EQ(controller_->OnMovieEvent(kFfMovieEventCannotPlay), 0);
    (void)Drained();
    // The message must name the movie part, file 1, and not the photo that the content is listed
    // by.
    const std::string movie = XpToUtf8(controller_->GetContentsAt(1)->GetFilePathAt(1));
    EXPECT_EQ(Prompts(), (std::vector<std::string>{
                             "The file cannot be found. It may have been moved or deleted, or its "
                             "disk is not connected.",
                             movie + " could not be played or shown. The file may be damaged."}));
}

TEST_F(FfContentsViewerControllerTest, TheImageRectangleIsTheUprightSizeImageMagickReports) {
    // EXIF orientations 5, 6 and 8 exchange width and height, while 1 leaves them. The 320 x 200
    // picture is therefore expected as "320 200" for 1 and "200 320" for the others.
    for (int orientation : {1, 5, 6, 8}) {
        SCOPED_TRACE(orientation);
        const std::string jpeg = DatedJpeg(320, 200, kDate, orientation);
        ASSERT_FALSE(jpeg.empty());
        // The format prints width and height with one space and no line end, the same form as the
        // text built from the rectangle below.
        const std::string upright = OrvRunForOutput("convert " + OrvShellQuote(jpeg) +
                                                    " -auto-orient -format '%w %h' info:");
        ASSERT_EQ(controller_->Start(List({Content(jpeg, kXpFileTypeJpegPicture)})), 0);
        ASSERT_EQ(controller_->ShowContent(0, true, true, false), 0);
        (void)Drained();
        const FfRect rect = controller_->GetImageRect();
        EXPECT_EQ(std::to_string(rect.GetWidth()) + " " + std::to_string(rect.GetHeight()),
                  upright);
        // Before a trimming is chosen the display rectangle is as wide as the whole picture.
        EXPECT_EQ(controller_->GetDisplayRect().GetWidth(), rect.GetWidth());
        // Starts at a value other than the expected 0, so the check fails if the call leaves it
        // untouched.
        int32_t preset = -1;
        bool horizontal = false;
        controller_->GetTrimmingChoice(&preset, &horizontal);
        EXPECT_EQ(preset, 0);
        // The default follows the upright picture: horizontal for 320 x 200, not horizontal for
        // 200 x 320. A square would count as horizontal.
        EXPECT_EQ(horizontal, rect.GetWidth() >= rect.GetHeight());
        NewController();
    }
}

// Stands in for the core's other observers: counts what the sender delivered, and confirms a
// rotation (kind 7) as the viewer's editing half does.
class SenderWatch : public BbContentsObserver {
  public:
    // The controller is borrowed, so the watch has to be removed from the core before the
    // controller goes away.
    explicit SenderWatch(FfContentsViewerController* controller) : controller_(controller) {}
    void OnContentsNotification(const BbContentsNotification* notification) override {
        if (notification->GetKind() == kBbNotifyRotated) {
            // The confirmation is stored before the event is set: the command thread wakes on the
            // event, and in the other order it could still find the rotation unconfirmed.
            controller_->SetRotationConfirmed(true);
            controller_->GetRotationEvent().Set();
        }
        // Counted last, so a test that sees the count knows that the confirmation above has been
        // made. Notifications of other kinds are counted too.
        ++delivered;
    }
    std::atomic<int> delivered{0};

  private:
    FfContentsViewerController* controller_;
};

class FfContentsViewerTrimmingTest : public FfContentsViewerControllerTest {
  protected:
    // A clip of the trimming program: the movie with the creation time, as a content whose
    // shooting date is that time (as its registration reads it).
    XpSharedPtr<BbContents> ClipContent(const std::string& name, const std::string& time) {
        const std::string path = Clip(name, time);
        // Confirms that the file really carries the time which the content is given below; ffprobe
        // ends its output with a line break.
        EXPECT_EQ(OrvRunForOutput("ffprobe -v error -show_entries format_tags=creation_time -of "
                                  "default=nw=1:nk=1 " +
                                  OrvShellQuote(path)),
                  time + "\n");
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
        // Reading stops at the fraction of the seconds: "2024-05-01T10:00:00.000000Z" gives the
        // six numbers 2024, 5, 1, 10, 0 and 0.
        EXPECT_EQ(std::sscanf(time.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &sec), 6);
        XpSharedPtr<BbContents> content = Content(path, kXpFileTypeMp4, name);
        content->SetOriginalDateTime(XpDateTime(y, mo, d, h, mi, sec));
        return content;
    }
    // An import-data document of the source naming the files, as the other programs leave it.
    void WriteDocument(const std::string& name, const std::string& source,
                       const std::vector<std::string>& files) {
        std::string objects;
        for (const std::string& file : files) {
            // Builds the entries of a Python list; the quoted file name serves there as a Python
            // string. The comma is put before an entry unless it is the first, so no file or one
            // file also gives a valid list.
            objects += std::string(objects.empty() ? "" : ",") +
                       "{'ContentType': 537071872, 'Files': [" + OrvShellWord(file) + "]}";
        }
        const std::string path = XpToUtf8(HxImportDataList::GetFolder()) + "/" + name;
        // plistlib writes an XML property list and xmllint checks that it is well formed. The
        // commands are chained, so "ok" is printed only when both succeeded. A failed ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_EQ(OrvRunForOutput("python3 -c \"import plistlib; plistlib.dump({'XMLFileType': "
                                  "'ContentInfoXML', 'SourceApp': '" +
                                  source + "', 'ImportedDCFObjects': [" + objects + "]}, open('" +
                                  path + "', 'wb'))\" && xmllint --noout " + OrvShellQuote(path) +
                                  " && echo ok"),
                  "ok\n");
    }
    void PostAdded(std::vector<XpSharedPtr<BbContents>> contents) {
        // One call makes one notification, however many contents it holds, and the sender thread
        // delivers it later. An empty list is posted as well and still counts as a delivery.
        FfGetApplication()->GetCore()->GetNotificationSender().Post(
            std::make_unique<BbContentsNotification>(kBbNotifyAdded, kBbCodeDone,
                                                     XpSharedPtr<BbContents>(), List(contents), 0,
                                                     XpStringT()));
    }
    // Waits until the sender delivered everything posted so far.
    void WaitDelivered(SenderWatch& watch, int count) {
        // The count runs from the moment the watch was added, so callers pass the total so far and
        // not the number of new posts.
        ASSERT_TRUE(OrvWaitUntil([&] { return watch.delivered.load() >= count; }, "delivery"));
    }
    std::string Names() {
        std::string names;
        for (int32_t i = 0; i < controller_->GetCount(); ++i) {
            names +=
                (names.empty() ? "" : " ") + XpToUtf8(controller_->GetContentsAt(i)->GetName());
        }
        return names;
    }
};

TEST_F(FfContentsViewerTrimmingTest, TheClipsFollowTheTrimmedMovieInShootingOrderAndNothingElse) {
    // The first two clips have the same time and the third is an hour earlier, to test both a tie
    // and an insertion before clips already placed.
    const auto first = ClipContent("clip1.mp4", "2024-05-01T10:00:00.000000Z");
    const auto second = ClipContent("clip2.mp4", "2024-05-01T10:00:00.000000Z");
    const auto earlier = ClipContent("clip3.mp4", "2024-05-01T09:00:00.000000Z");
    const auto imported = Content(Photo(), kXpFileTypeJpegPicture, "imported");
    ASSERT_EQ(Start("PMP"), 0);
    // The film strip shows the viewer's list.
    const auto filmStrip = XfMakeSharedView<BbBrowserForContentsViewer>();
    const auto strip = XfMakeSharedView<BbUIView>();
    strip->AddStyle(std::make_unique<BbUIStyleThumbnail>(BbUIListMode::kGrid), true);
    // The strip is filled with the controller's own contents in the same order, so a later
    // difference can come only from the insertions.
    BbContentsVector shown;
    for (int32_t i = 0; i < controller_->GetCount(); ++i) {
        shown.push_back(controller_->GetContentsAt(i));
    }
    strip->SetContents(shown);
    filmStrip->SetView(strip);
    // The controller gets a plain pointer while the test keeps the ownership; it is taken back at
    // the end, before the browser is destroyed.
    controller_->SetFilmStripBrowser(filmStrip.get());
    SenderWatch watch(controller_.get());
    FfGetApplication()->GetCore()->AddContentsObserver(&watch);
    // The movie at index 1 is the current content when the pick-up starts, and the clips are
    // placed after it.
    ASSERT_EQ(controller_->ShowContent(1, true, true, true), 0);
    (void)Drained();
    // Before a pick-up new contents are not the viewer's.
    PostAdded({first});
    WaitDelivered(watch, 1);
    // A delivery alone is not enough: without a pick-up no insertion is handed to the UI thread.
    EXPECT_EQ(RunUiCalls(), 0u);

    WriteDocument("1.xml", "VideoTrimming",
                  {XpToUtf8(first->GetFilePath()), XpToUtf8(second->GetFilePath()),
                   XpToUtf8(earlier->GetFilePath())});
    // A document of another source in the same folder; the file it names must not become a clip.
    WriteDocument("2.xml", "Importer", {XpToUtf8(imported->GetFilePath())});
    ASSERT_EQ(controller_->ImportTrimmedVideos(), 0);

    // A clip and a foreign content in one notification: the clip is taken and the photo left out.
    PostAdded({first, imported});
    PostAdded({second});
    PostAdded({earlier});
    WaitDelivered(watch, 4);
    // One call for each of the three posts that held a clip. Until they are run here, the
    // controller's list is unchanged.
    EXPECT_EQ(RunUiCalls(), 3u);
    // Clip 1 goes to index 2, right after the movie. Clip 2 has the same time and follows it at 3.
    // Clip 3 is earlier and takes index 2, which moves the others to 3 and 4.
    EXPECT_EQ(DrainedText(), "20053:#2 20053:#3 20053:#2");
    EXPECT_EQ(Names(), "photo movie clip3.mp4 clip1.mp4 clip2.mp4 photo");
    BbContentsVector stripped;
    (void)strip->GetContentsList(stripped, 0, true, nullptr);
    ASSERT_EQ(stripped.size(), 6u);
    for (int32_t i = 0; i < 6; ++i) {
        // The film strip must hold the same objects at the same places, not just as many of them.
        EXPECT_EQ(stripped[static_cast<size_t>(i)].get(), controller_->GetContentsAt(i).get()) << i;
    }
    // The insertions lie behind the current movie, so its index needs no change.
    EXPECT_EQ(controller_->GetCurrentIndex(), 1);

    // Every clip arrived: a later import is not inserted, not even a clip's file again.
    PostAdded({imported, first});
    WaitDelivered(watch, 5);
    EXPECT_EQ(RunUiCalls(), 0u);
    EXPECT_EQ(controller_->GetCount(), 6);
    // The watch is a local object, so it must leave the core before the test returns.
    FfGetApplication()->GetCore()->RemoveContentsObserver(&watch);
    controller_->SetFilmStripBrowser(nullptr);
}

// A controller without a window's runner never inserts on the sender thread: the clip the
// pick-up waits for is dropped.
TEST_F(FfContentsViewerTrimmingTest, WithoutAUiRunnerAClipIsDropped) {
    const auto clip = ClipContent("clip1.mp4", "2024-05-01T10:00:00.000000Z");
    // Replaces the recording runner from SetUp by an empty one.
    controller_->SetUiRunner(FfContentsViewerController::UiRunner());
    ASSERT_EQ(Start("PMP"), 0);
    SenderWatch watch(controller_.get());
    FfGetApplication()->GetCore()->AddContentsObserver(&watch);
    ASSERT_EQ(controller_->ShowContent(1, true, true, true), 0);
    (void)Drained();
    WriteDocument("1.xml", "VideoTrimming", {XpToUtf8(clip->GetFilePath())});
    ASSERT_EQ(controller_->ImportTrimmedVideos(), 0);
    PostAdded({clip});
    WaitDelivered(watch, 1);
    EXPECT_EQ(RunUiCalls(), 0u);
    // The runner that fills the recorded calls is gone, so the proof lies here and in the names:
    // no 20053 was told and the list is as it was started.
    EXPECT_EQ(DrainedText(), "");
    EXPECT_EQ(Names(), "photo movie photo");
    FfGetApplication()->GetCore()->RemoveContentsObserver(&watch);
}

TEST_F(FfContentsViewerTrimmingTest, AClipArrivingDuringARotationWaitsForNeitherThread) {
    const auto clip = ClipContent("clip1.mp4", "2024-05-01T10:00:00.000000Z");
    ASSERT_EQ(Start("PMP"), 0);
    // Here the watch does more than count: it is what confirms the rotation and wakes the waiting
    // command.
    SenderWatch watch(controller_.get());
    FfGetApplication()->GetCore()->AddContentsObserver(&watch);
    // The photo at index 0 is shown, and it is also the one rotated, so the clip is expected at
    // index 1.
    ASSERT_EQ(controller_->ShowContent(0, true, true, false), 0);
    (void)Drained();
    WriteDocument("1.xml", "VideoTrimming", {XpToUtf8(clip->GetFilePath())});
    ASSERT_EQ(controller_->ImportTrimmedVideos(), 0);

    // The rotation waits on the command thread for the core's end of it.
    controller_->GetThreadForTesting().QueueRotate(0, kFfRotateClockwise, controller_.get());
    // The second, empty post is a marker: its delivery shows that the sender thread was not held
    // up by the clip before it.
    PostAdded({clip});
    PostAdded({});
    // The sender went on past the insertion, which waits for the UI thread.
    WaitDelivered(watch, 2);
    // The command thread is still busy with the rotation, so both deliveries took place while it
    // waited.
    EXPECT_TRUE(controller_->GetDrainedEvent()->GetEvent().IsNotSignaled());
    // The core reports the rotation until the command took it; then the UI thread inserts.
    ASSERT_TRUE(OrvWaitUntil(
        [&] {
            // A further report is posted at each poll, so the test does not depend on a single one
            // arriving when the command is ready for it. The watch turns it into the confirmation
            // on the sender's side, and the drained event then shows that the queue is empty.
            FfGetApplication()->GetCore()->GetNotificationSender().Post(
                std::make_unique<BbContentsNotification>(
                    kBbNotifyRotated, kBbCodeDone, XpSharedPtr<BbContents>(), 0, XpStringT()));
            return !controller_->GetDrainedEvent()->GetEvent().IsNotSignaled();
        },
        "the rotation's end"));
    // The insertion was kept until now. There is one call and not two, since the empty post had
    // nothing to insert.
    EXPECT_EQ(RunUiCalls(), 1u);
    // The rotation's message comes first because the insertion is run only after the command has
    // ended.
    EXPECT_EQ(DrainedText(), "20052:0 20053:#1");
    EXPECT_EQ(controller_->GetCount(), 4);
    FfGetApplication()->GetCore()->RemoveContentsObserver(&watch);
    // TearDown closes the controller again, so Close has to bear a second call.
    controller_->Close();
}

// The lock order, the controller's lock before the command queue's, is checked in a debug
// build: a thread that holds the queue's lock alone is stopped when it asks for the index.
TEST(FfContentsViewerControllerLockOrder, TheControllersLockIsNeverTakenUnderTheQueuesAlone) {
    // Without the debug checks the call below would simply return, and a test that expects the
    // process to stop would fail.
    if (!XP_DCHECK_IS_ON) {
        GTEST_SKIP() << "debug checks are off in this build";
    }
    // The child runs the test anew from the start, so threads of the parent do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FfContentsViewerController controller;
    {
        // Threads that take two locks in opposite orders can end up waiting for each other, which
        // is why the wrong order is stopped even when, as here, no second thread is involved.
        XpSingleLock queue(&controller.GetThreadForTesting().GetQueueLock());
        EXPECT_DEATH((void)controller.GetCurrentIndex(),
                     "XP_DCHECK failed: .*IsHeldByCurrentThread");
    }
    // The statement that dies runs in the child process, so this controller is unharmed. With the
    // queue's lock released the same call is allowed, and gives -1 as nothing has been started.
    EXPECT_EQ(controller.GetCurrentIndex(), -1);
}

}  // namespace
