// The print preview's controller over the program's real application (string tables, settings
// store, bus): the page source of a list against exiftool and ImageMagick (shooting date,
// upright full size, colour space, the embedded thumbnail stored as the content's), the loader
// paging through ten pages with a reader that counts and holds its decodes, the destructor
// joining a running decode, the document names, the viewer-picture mode over a fake viewer link
// (the crop, the content made for it, PreparePages waiting for the viewer's idle, 20035 from the
// bus's dispatcher while the UI thread reads the preview), and the confirmation shown in the
// message dialog with its stored answers read back with the sqlite3 shell.
#include "output/FfViewPrintPreview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/core/BbPixmapKeeper.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "framework/XfViewProgress.h"
#include "host/ui/HostControls.h"
#include "output/IFfPrintViewerLink.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpPath.h"
#include "platform/XpThread.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvWaitUntil.h"
#include "ui/tests/UiPromptWindow.h"
#include "ui/tests/UiTestSupport.h"
#include "viewer/DecodeCompleteResult.h"

namespace print_preview_test {

// A picture that convert makes and exiftool tags; the cached file's path.
std::string Picture(const std::string& name, const std::string& size, const std::string& tags) {
    // The tags are spliced into the shell command unquoted, so a caller must quote a value that
    // holds spaces, as in -DateTimeOriginal='2021:03:04 05:06:07'.
    std::string command = "convert -size " + size + " gradient:white-navy -quality 85 %OUT%";
    if (!tags.empty()) {
        // Without -overwrite_original exiftool would leave a second, untagged copy beside the
        // picture.
        command += " && exiftool -q -overwrite_original " + tags + " %OUT%";
    }
    const std::string path = OrvFixtureFile(name, command);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a string.
    EXPECT_FALSE(path.empty()) << command;
    return path;
}

// The quoted path goes last, so the command has to be one that takes its file as the final
// argument.
std::string Tool(const std::string& command, const std::string& path) {
    return OrvRunTool(command + " " + OrvShellQuote(path));
}

// Makes a list item that knows its name, path and JPEG type. Date and colour space are not filled
// in here; a test that needs them calls SetFromTiffTags afterwards.
XpSharedPtr<BbContents> Content(const std::string& path) {
    const XpStringT wide = XpFromUtf8(path);
    auto contents = XpMakeShared<BbContentsItem>(XpPathGetFileName(wide), nullptr, wide);
    contents->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
    return contents;
}

// Writes the date the way exiftool prints it, for example "2021:03:04 05:06:07", so that both can
// be compared as plain strings.
std::string DateText(const XpDateTime& date) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!date.GetParts(&y, &mo, &d, &h, &mi, &s)) {
        return "invalid";
    }
    // A date with a four-digit year takes 19 characters and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return text;
}

// A BGR picture whose pixel (x, y) is (x, y, tone) modulo 256.
XpSharedPtr<XpPixmapBase> Pattern(int width, int height, uint8_t tone) {
    auto pixmap = XpMakeShared<XpPixmapBgr24NoHandle>();
    EXPECT_EQ(pixmap->Create(width, height), kXpOk);
    for (int y = 0; y < height; ++y) {
        // The address is asked for row by row, so nothing here depends on how far apart the rows
        // lie in memory.
        uint8_t* row = pixmap->GetPlane(0)->Row(y);
        for (int x = 0; x < width; ++x) {
            // The position is written into the pixel so that a crop can be checked by value. In
            // the 200 by 100 pictures no coordinate reaches 256, so blue is exactly x and green
            // exactly y.
            row[3 * x] = static_cast<uint8_t>(x);
            row[3 * x + 1] = static_cast<uint8_t>(y);
            row[3 * x + 2] = tone;
        }
    }
    return XpSharedPtr<XpPixmapBase>(pixmap);
}

// The pointer leads into the pixmap's own memory: it is valid only while the pixmap lives, and the
// coordinates are not checked.
const uint8_t* PixelAt(const XpPixmapBase& pixmap, int x, int y) {
    return pixmap.GetPlane(0)->Row(y) + 3 * x;
}

// The notifications handed to the controller's window, with the width of the preview at that
// moment.
class WindowRecorder {
  public:
    struct Entry {
        int32_t id;
        int32_t previewWidth;
    };
    // The controller keeps a raw pointer to this recorder. Either the callbacks are cleared or the
    // controller is released before the recorder goes out of scope.
    void Bind(FfViewPrintPreview& preview) {
        // Set before the callbacks are registered, because Notify dereferences it and may run on
        // another thread at once.
        preview_ = &preview;
        preview.SetCallbacks(&WindowRecorder::Notify, nullptr, this);
    }
    // Hands out a copy made under the lock, so a test can walk through it while further
    // notifications arrive.
    std::vector<Entry> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    // Counts in a snapshot from Entries, so the lock is not held during the loop and is not taken
    // twice.
    size_t Count(int32_t id) {
        size_t n = 0;
        for (const Entry& e : Entries()) {
            n += e.id == id ? 1 : 0;
        }
        return n;
    }

  private:
    static bool Notify(XpSharedPtr<XfNotification> notification, void* self) {
        auto* recorder = static_cast<WindowRecorder*>(self);
        // Read before the recorder's mutex is taken, so that no call into the controller is made
        // while that lock is held.
        const XpSharedPtr<XpPixmapBase> preview = recorder->preview_->GetPreviewPixmap();
        std::lock_guard<std::mutex> lock(recorder->mutex_);
        // A width of 0 stands for a notification that came while there was no preview.
        recorder->entries_.push_back({notification->GetId(), preview ? preview->GetWidth() : 0});
        return true;
    }
    FfViewPrintPreview* preview_ = nullptr;
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The real JPEG reader, whose full-size decodes are counted; each takes at least 50 ms, and
// while the gate is closed a decode waits at its start until the test opens it.
class CountingReader final : public IBbPictureReader {
  public:
    // Kept apart from the reader and held by shared_ptr, because the test goes on reading the
    // counters after the controller and its readers are gone.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool gateOpen = true;
        // Counted before the wait at the gate, whereas finished is counted after the real decode.
        // A held decode therefore shows as entered 1, finished 0.
        int entered = 0;
        int finished = 0;
        std::vector<std::string> paths;

        // Wakes all waiting decodes; the gate then stays open for later ones until CloseGate is
        // called.
        void OpenGate() {
            std::lock_guard<std::mutex> lock(mutex);
            gateOpen = true;
            changed.notify_all();
        }
        // Nobody needs waking here. A decode that has already passed the gate is not stopped; the
        // next to arrive is held.
        void CloseGate() {
            std::lock_guard<std::mutex> lock(mutex);
            gateOpen = false;
        }
        std::vector<std::string> Paths() {
            std::lock_guard<std::mutex> lock(mutex);
            return paths;
        }
        int Entered() {
            std::lock_guard<std::mutex> lock(mutex);
            return entered;
        }
        int Finished() {
            std::lock_guard<std::mutex> lock(mutex);
            return finished;
        }
    };

    CountingReader(std::unique_ptr<IBbPictureReader> inner, std::shared_ptr<Shared> shared)
        : inner_(std::move(inner)), shared_(std::move(shared)) {}

    XpSharedPtr<XpPixmapBase> ReadReducedPixmapFromPath(const XpStringT& path, int reduction,
                                                        bool flag) override {
        {
            // The lock covers the bookkeeping and the wait but ends before the sleep and the
            // decode, so the test can read the counters while a decode runs.
            std::unique_lock<std::mutex> lock(shared_->mutex);
            ++shared_->entered;
            // Recorded in order of arrival, which lets a test tell which page was decoded first.
            shared_->paths.push_back(XpToUtf8(path));
            // The wait gives up the mutex, without which OpenGate could not get in. The predicate
            // lets a decode straight through when the gate is open and sends it back to waiting
            // after a spurious wake.
            shared_->changed.wait(lock, [&] { return shared_->gateOpen; });
        }
        // Keeps the decode running for a while after the gate opens, so a controller that did not
        // join its loader would be gone before finished is counted.
        XpSleep(50);
        XpSharedPtr<XpPixmapBase> picture =
            inner_->ReadReducedPixmapFromPath(path, reduction, flag);
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // Counted after the inner reader has returned, so the number proves that the decode itself
        // has ended.
        ++shared_->finished;
        return picture;
    }
    // This and the calls below go straight to the real reader: they are neither counted nor held,
    // so a test's numbers speak of ReadReducedPixmapFromPath alone.
    XpSharedPtr<XpPixmapBase> ReadFittedPixmapFromPath(const XpStringT& path,
                                                       XpPointTemplate<int32_t> box) override {
        return inner_->ReadFittedPixmapFromPath(path, box);
    }
    XpSharedPtr<XpPixmapBase> DecodeFromPath(const XpStringT& path) override {
        return inner_->DecodeFromPath(path);
    }
    bool GetImageSizeFromPath(const XpStringT& path, XpPointTemplate<int32_t>* size) override {
        return inner_->GetImageSizeFromPath(path, size);
    }
    bool GetPreviewSizeFromPath(const XpStringT& path, XpPointTemplate<int32_t>* size) override {
        return inner_->GetPreviewSizeFromPath(path, size);
    }
    XpSharedPtr<XpTiffTagManager> ReadExifTagsFromPath(const XpStringT& path) override {
        return inner_->ReadExifTagsFromPath(path);
    }
    XpResult SetOrientationInPath(const XpStringT& path, int rotation) override {
        return inner_->SetOrientationInPath(path, rotation);
    }
    XpResult SetDateTimeInPath(const XpStringT& path, const XpDateTime& dateTime) override {
        return inner_->SetDateTimeInPath(path, dateTime);
    }
    XpResult SetDateTimeOriginalInPath(const XpStringT& path, const XpDateTime& dateTime) override {
        return inner_->SetDateTimeOriginalInPath(path, dateTime);
    }
    XpResult RotateFileInto(const XpStringT& source, XpAbstractFile& target,
                            int transformation) override {
        return inner_->RotateFileInto(source, target, transformation);
    }

  private:
    std::unique_ptr<IBbPictureReader> inner_;
    std::shared_ptr<Shared> shared_;
};

// Takes the default services and replaces the reader factory by one that wraps the JPEG reader.
// The counters belong to the caller, and readers made from these services add to the same ones.
BbFileIoServices CountingServices(const std::shared_ptr<CountingReader::Shared>& shared) {
    BbFileIoServices services = BbFileIoDefaultServices();
    // Copied out before the assignment below overwrites the member; the lambda needs the default
    // factory to make the inner reader.
    auto make = services.createReader;
    services.createReader = [make, shared](BbReaderSlot slot) -> std::unique_ptr<IBbPictureReader> {
        std::unique_ptr<IBbPictureReader> inner = make(slot);
        // Other slots keep their plain reader. A null reader is passed on as null, since a wrapper
        // around it would crash on its first call.
        if (slot != BbReaderSlot::kJpeg || inner == nullptr) {
            return inner;
        }
        return std::make_unique<CountingReader>(std::move(inner), shared);
    };
    return services;
}

// The viewer's side: a picture that the test changes, and an idle state that the test sets.
class FakeViewerLink final : public IFfPrintViewerLink {
  public:
    void WaitUntilIdle() override {
        std::unique_lock<std::mutex> lock(mutex_);
        // Counted before the wait, so a test can see that the printing thread has arrived while it
        // is still blocked.
        ++waits_;
        changed_.notify_all();
        // Returns at once when the viewer is idle already; otherwise SetIdle(true) releases it.
        // The mutex is free meanwhile, so SetPicture can still change the picture.
        changed_.wait(lock, [&] { return idle_; });
    }
    XpSharedPtr<XpPixmapBase> GetCurrentPicture() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The count shows when and how often the controller fetched a picture, which the pixels
        // alone would not reveal.
        ++pictureCalls_;
        return picture_;
    }
    void SetPicture(XpSharedPtr<XpPixmapBase> picture) {
        std::lock_guard<std::mutex> lock(mutex_);
        picture_ = std::move(picture);
    }
    void SetIdle(bool idle) {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_ = idle;
        // Sent for false as well; a waiter then checks the predicate again and goes on waiting.
        changed_.notify_all();
    }
    int Waits() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waits_;
    }
    int PictureCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pictureCalls_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Idle from the start, so a test that does not care about waiting is not blocked.
    bool idle_ = true;
    int waits_ = 0;
    int pictureCalls_ = 0;
    XpSharedPtr<XpPixmapBase> picture_;
};

class FfViewPrintPreviewTest : public uitest::DialogTest {
  protected:
    // The first form uses the real file services, the second the ones given, which is how a test
    // brings in the counting reader.
    XpSharedPtr<FfViewPrintPreview> MakePreview() { return XfMakeSharedView<FfViewPrintPreview>(); }
    XpSharedPtr<FfViewPrintPreview> MakePreview(BbFileIoServices services) {
        return XfMakeSharedView<FfViewPrintPreview>(std::move(services));
    }
    // The content of the viewer: a picture of the library with its values.
    XpSharedPtr<BbContents> ViewerContent() {
        // The values are distinctive so that the content made by the controller can be compared
        // with them field by field. The path is compared as text and need not exist.
        auto contents = XpMakeShared<BbContentsItem>(u"IMG_0042.JPG", nullptr,
                                                     XpStringT(u"/pictures/IMG_0042.JPG"));
        contents->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
        contents->SetOriginalDateTime(XpDateTime(2023, 7, 14, 18, 30, 5));
        contents->SetRanking(4);
        contents->SetGpsPosition(XpGeoPosition(35.5, 139.25));
        return contents;
    }
};

// ---- the page source of a list

TEST_F(FfViewPrintPreviewTest, PagesOfAListAnswerAsExiftoolAndImageMagickReadTheFiles) {
    // The three files differ in what their tags say: a turned picture with a date, an uncalibrated
    // one with the R03 index, and an uncalibrated one without an index.
    const std::string turned = Picture("turned.jpg", "4000x3000",
                                       "-DateTimeOriginal='2021:03:04 05:06:07' -Orientation#=6");
    const std::string adobe = Picture("adobe.jpg", "64x48", "-ColorSpace#=65535 -InteropIndex=R03");
    const std::string uncalibrated = Picture("uncalibrated.jpg", "64x48", "-ColorSpace#=65535");
    // The fixtures are checked first, so that a failure below lies with the page source and not
    // with tags that were never written.
    ASSERT_EQ(Tool("exiftool -s3 -n -Orientation", turned), "6");
    // Only the first three characters are compared, because exiftool follows the code with a
    // description.
    ASSERT_EQ(Tool("exiftool -s3 -InteropIndex", adobe).substr(0, 3), "R03");
    ASSERT_EQ(Tool("exiftool -s3 -InteropIndex", uncalibrated), "");

    BbFileIo io;
    BbContentsVector pages;
    for (const std::string& path : {turned, adobe, uncalibrated}) {
        pages.push_back(Content(path));
        // Gives the content the values of its own file; the page's date and colour space below are
        // expected to match those tags.
        pages.back()->SetFromTiffTags(io.ReadTiffTagsFromPath(XpFromUtf8(path)));
    }
    const XpSharedPtr<FfViewPrintPreview> preview = MakePreview();
    preview->SetContents(pages);
    EXPECT_TRUE(pages.empty());  // swapped in

    EXPECT_EQ(preview->GetMode(), kFfPrintPreviewList);
    EXPECT_EQ(preview->GetPageCount(), 3);
    EXPECT_FALSE(preview->IsSinglePicture());
    EXPECT_EQ(XpToUtf8(preview->GetPagePath(1)), adobe);
    EXPECT_EQ(DateText(preview->GetPageDate(0)), Tool("exiftool -s3 -DateTimeOriginal", turned));

    // Full size and upright: ImageMagick's stored size, turned by the quarter of orientation 6.
    const XpSharedPtr<XpPixmapBase> page = preview->GetPagePixmap(0, true);
    ASSERT_TRUE(page);
    EXPECT_EQ(Tool("identify -format '%w %h'", turned), "4000 3000");
    // Orientation 6 means a quarter turn, so the stored 4000 by 3000 becomes 3000 by 4000.
    EXPECT_EQ(page->GetWidth(), 3000);
    EXPECT_EQ(page->GetHeight(), 4000);

    // Adobe RGB only by the DCF index; uncalibrated alone is sRGB.
    EXPECT_EQ(preview->GetPageColorSpace(0), 1);
    EXPECT_EQ(preview->GetPageColorSpace(1), 2);
    EXPECT_EQ(preview->GetPageColorSpace(2), 1);

    // With convert the Adobe RGB page's pixels are converted to sRGB, the sRGB page's stay.
    auto convertChanges = [&](int index) {
        const XpSharedPtr<XpPixmapBase> converted = preview->GetPagePixmap(index, true);
        const XpSharedPtr<XpPixmapBase> stored = preview->GetPagePixmap(index, false);
        // A failed EXPECT does not stop the lambda, so the loop condition tests both pointers
        // again before the rows are touched.
        EXPECT_TRUE(converted && stored);
        bool differs = false;
        for (int y = 0; converted && stored && y < stored->GetHeight(); ++y) {
            // Compares width times 3 bytes of each row and leaves out possible padding, whose
            // content may differ. After the first difference the remaining rows are skipped.
            differs =
                differs || std::memcmp(converted->GetPlane(0)->Row(y), stored->GetPlane(0)->Row(y),
                                       static_cast<size_t>(stored->GetWidth()) * 3) != 0;
        }
        return differs;
    };
    EXPECT_TRUE(convertChanges(1));
    // The counterpart of the check above: without it, a conversion applied to every page would
    // pass unnoticed.
    EXPECT_FALSE(convertChanges(2));

    // Outside the list: nothing.
    EXPECT_TRUE(preview->GetPagePath(3).IsEmpty());
    EXPECT_FALSE(preview->GetPagePixmap(-1, true));
    EXPECT_FALSE(preview->GetPageDate(3).IsValid());
    // There is no invalid colour space to return, so an index outside the list gives sRGB.
    EXPECT_EQ(preview->GetPageColorSpace(3), 1);
}

TEST_F(FfViewPrintPreviewTest, AnEmbeddedThumbnailIsShownAndKeptAsTheContentsThumbnail) {
    const std::string path =
        OrvFixtureFile("thumbnailed.jpg",
                       "convert -size 160x120 plasma:fractal -seed 7 %DIR%/t.jpg && "
                       "convert -size 1600x1200 gradient:white-navy %OUT% && "
                       "exiftool -q -overwrite_original '-ThumbnailImage<='%DIR%/t.jpg %OUT% && "
                       "identify -format '%w %h' %DIR%/t.jpg > %DIR%/t.size && rm %DIR%/t.jpg");
    ASSERT_FALSE(path.empty());
    // The size was written to a file beside the picture when the fixture was made, because the
    // thumbnail's own file is removed by the same command.
    const std::string thumbnailSize =
        OrvRunTool("cat " + OrvShellQuote(path.substr(0, path.rfind('/')) + "/t.size"));
    ASSERT_EQ(thumbnailSize, "160 120");

    XpSharedPtr<BbContents> contents = Content(path);
    contents->SetContentId(7);
    // A keeper of the test's own, so that its count shows afterwards that exactly one thumbnail
    // was stored.
    const auto keeper = XpMakeShared<BbPixmapKeeper>();
    contents->SetPixmapKeeper(keeper);
    // With no thumbnail at the start, the one returned below must have come out of the file.
    ASSERT_FALSE(contents->GetThumbnail());
    BbContentsVector pages{contents};
    const XpSharedPtr<FfViewPrintPreview> preview = MakePreview();
    preview->SetContents(pages);

    const XpSharedPtr<XpPixmapBase> thumbnail = preview->GetPreviewThumbnail();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(std::to_string(thumbnail->GetWidth()) + " " + std::to_string(thumbnail->GetHeight()),
              thumbnailSize);
    // The same object and not an equal copy: what is shown is what the content now holds.
    EXPECT_EQ(contents->GetThumbnail().get(), thumbnail.get());
    EXPECT_EQ(keeper->GetThumbnailCount(), 1u);
    // The next call takes the content's own.
    EXPECT_EQ(preview->GetPreviewThumbnail().get(), thumbnail.get());
}

// ---- the loader

TEST_F(FfViewPrintPreviewTest, PagingThroughTenPagesDecodesTheRunningPageAndTheLastOnly) {
    BbContentsVector pages;
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        // The widths run from 40 for page 0 to 49 for page 9, so a width is enough to tell which
        // page a preview shows. The paths are kept separately because SetContents empties the
        // vector of pages.
        paths.push_back(
            Picture("page" + std::to_string(i) + ".jpg", std::to_string(40 + i) + "x30", ""));
        pages.push_back(Content(paths.back()));
    }
    auto counted = std::make_shared<CountingReader::Shared>();
    const XpSharedPtr<FfViewPrintPreview> preview = MakePreview(CountingServices(counted));
    WindowRecorder window;
    window.Bind(*preview);
    preview->SetContents(pages);

    // The first page's decode is held at its start while the user pages to the last one.
    counted->CloseGate();
    preview->RequestPreviewForCurrent();
    // The loader must have taken page 0 before the paging starts. If it woke later it would see a
    // later page first, and page 0 would not be decoded at all.
    ASSERT_TRUE(OrvWaitUntil([&] { return counted->Entered() == 1; }, "the first decode"));
    for (int i = 1; i < 10; ++i) {
        preview->SetCurrentPage(i);
    }
    // The one decode begun so far is still held, so there can be nothing to show.
    EXPECT_FALSE(preview->GetPreviewPixmap());
    counted->OpenGate();
    // One request for the first page and nine from the paging make ten rounds. Waiting for the
    // rounds and not for the notification also covers the surplus wakes, which might otherwise
    // decode after the checks.
    ASSERT_TRUE(OrvWaitUntil([&] { return preview->GetLoaderRoundsForTesting() == 10; },
                             "ten rounds of the loader"));

    // The held decode was worthless, the last page decoded once; the other wakes found nothing
    // new to do.
    EXPECT_EQ(counted->Finished(), 2);
    const std::vector<std::string> decoded = counted->Paths();
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], paths[0]);
    EXPECT_EQ(decoded[1], paths[9]);
    // One 40020, when the last page was stored; none for the replaced one.
    const std::vector<WindowRecorder::Entry> entries = window.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, kFfNotifyPrintPreviewLoaded);
    const std::string lastWidth = Tool("identify -format %w", paths[9]);
    // The width was read inside the notification, so it proves that the preview was already in
    // place when the window was told. For page 9 it is 49.
    EXPECT_EQ(std::to_string(entries[0].previewWidth), lastWidth);
    ASSERT_TRUE(preview->GetPreviewPixmap());
    EXPECT_EQ(std::to_string(preview->GetPreviewPixmap()->GetWidth()), lastWidth);
    EXPECT_EQ(preview->GetCurrentIndex(), 9);

    // The current page again: no request; another page requests and shows it.
    preview->SetCurrentPage(9);
    preview->SetCurrentContent(preview->GetCurrentContent());
    preview->SetCurrentPage(3);
    ASSERT_TRUE(OrvWaitUntil([&] { return window.Count(kFfNotifyPrintPreviewLoaded) == 2; },
                             "the preview of page 3"));
    // Two decodes from the paging and one for page 3.
    EXPECT_EQ(counted->Finished(), 3);
    EXPECT_EQ(std::to_string(window.Entries()[1].previewWidth),
              Tool("identify -format %w", paths[3]));
    // The recorder is declared after the controller and so destroyed before it; without this the
    // controller would be left with a dangling pointer.
    preview->SetCallbacks(nullptr, nullptr, nullptr);
}

TEST_F(FfViewPrintPreviewTest, TheDestructorJoinsTheLoaderWhileADecodeRuns) {
    BbContentsVector pages{Content(Picture("page0.jpg", "40x30", ""))};
    auto counted = std::make_shared<CountingReader::Shared>();
    // Not const like in the other tests, because this one releases the controller itself.
    XpSharedPtr<FfViewPrintPreview> preview = MakePreview(CountingServices(counted));
    WindowRecorder window;
    window.Bind(*preview);
    preview->SetContents(pages);
    counted->CloseGate();
    preview->RequestPreviewForCurrent();
    // Makes sure that there is a running decode to join; a release before the loader woke would
    // test nothing.
    ASSERT_TRUE(OrvWaitUntil([&] { return counted->Entered() == 1; }, "the decode"));

    // The gate opens only once the release has begun, so the decode runs while the controller
    // is destroyed; the release returns after the decode ended, and nothing reached the window.
    std::atomic<bool> releasing{false};
    std::thread opener([&] {
        while (!releasing.load()) {
            std::this_thread::yield();
        }
        counted->OpenGate();
    });
    // Set directly before the release, so the gate opens at about the moment the destructor
    // starts. Opening it from this thread after Reset would deadlock, as Reset waits for the held
    // decode.
    releasing = true;
    preview.Reset();
    opener.join();
    // The decode sleeps 50 ms behind the gate, so a count of 1 this early means that the release
    // waited for it.
    EXPECT_EQ(counted->Finished(), 1);
    // The callbacks need no clearing here: the controller is gone before the recorder.
    EXPECT_EQ(window.Entries().size(), 0u);
}

// ---- document names

TEST_F(FfViewPrintPreviewTest, TheDocumentNameIsTheFileNameOrTheFirstAndTheLast) {
    // One name stands alone, three names give the first and the last with the middle one left out,
    // and an empty list falls back to the program's name.
    struct Case {
        std::vector<const char16_t*> names;
        const char16_t* expected;
    } const cases[] = {
        {{u"IMG_0001.JPG"}, u"IMG_0001.JPG"},
        {{u"IMG_0001.JPG", u"IMG_0002.JPG", u"IMG_0003.JPG"}, u"IMG_0001.JPG-IMG_0003.JPG"},
        {{}, u"Orvanta"},
    };
    for (const Case& c : cases) {
        BbContentsVector pages;
        for (const char16_t* name : c.names) {
            pages.push_back(
                XpMakeShared<BbContentsItem>(name, nullptr, XpStringT(u"/pictures/") + name));
        }
        const XpSharedPtr<FfViewPrintPreview> preview = MakePreview();
        EXPECT_EQ(preview->GetDocumentName(), u"Orvanta");  // mode none
        preview->SetContents(pages);
        EXPECT_EQ(preview->GetDocumentName(), c.expected);
    }
    // The format comes from the string table.
    EXPECT_EQ(XfGetString(u"StringFormat/NameHyphenName"), u"%s-%s");

    const XpSharedPtr<FfViewPrintPreview> viewer = MakePreview();
    viewer->SetViewerPicture(ViewerContent(), Pattern(32, 16, 1), XpRect(0, 0, 32, 16));
    // The viewer's content has a file name of its own, yet this mode answers with the program's
    // name.
    EXPECT_EQ(viewer->GetDocumentName(), u"Orvanta");
}

// ---- the viewer picture

TEST_F(FfViewPrintPreviewTest, TheViewerPictureIsOnePageCroppedWithAContentMadeForIt) {
    // Declared before the controller, which holds a raw pointer to it, so that it is destroyed
    // after the controller.
    FakeViewerLink link;
    const XpSharedPtr<FfViewPrintPreview> preview = MakePreview();
    EXPECT_EQ(preview->GetPageCount(), 0);
    preview->SetViewerLink(&link);
    const XpSharedPtr<BbContents> viewed = ViewerContent();
    const XpSharedPtr<XpPixmapBase> picture = Pattern(200, 100, 9);
    // The rectangle is left, top, right, bottom with the right and bottom edges outside: 110 - 10
    // gives a width of 100, 70 - 20 a height of 50.
    preview->SetViewerPicture(viewed, picture, XpRect(10, 20, 110, 70));
    // Nothing without a picture or a content.
    preview->SetViewerPicture(viewed, XpSharedPtr<XpPixmapBase>(), XpRect(0, 0, 5, 5));
    preview->SetViewerPicture(XpSharedPtr<BbContents>(), picture, XpRect(0, 0, 5, 5));

    EXPECT_EQ(preview->GetMode(), kFfPrintPreviewViewerPicture);
    EXPECT_TRUE(preview->IsSinglePicture());
    EXPECT_EQ(preview->GetPageCount(), 1);
    EXPECT_EQ(preview->GetCurrentIndex(), 0);
    EXPECT_TRUE(preview->GetPagePath(0).IsEmpty());
    EXPECT_EQ(preview->GetPageColorSpace(0), 1);
    const XpSharedPtr<XpPixmapBase> page = preview->GetPagePixmap(0, true);
    ASSERT_TRUE(page);
    EXPECT_NE(page.get(), picture.get());  // a copy
    EXPECT_EQ(page->GetWidth(), 100);
    EXPECT_EQ(page->GetHeight(), 50);
    // The crop's first pixel is the picture's (10, 20), which the pattern stores as blue 10 and
    // green 20.
    EXPECT_EQ(PixelAt(*page, 0, 0)[0], 10);
    EXPECT_EQ(PixelAt(*page, 0, 0)[1], 20);
    // The last column is 10 + 99 = 109, one short of the right edge.
    EXPECT_EQ(PixelAt(*page, 99, 49)[0], 109);
    // Page, preview and thumbnail are one and the same pixmap in this mode.
    EXPECT_EQ(preview->GetPreviewPixmap().get(), page.get());
    EXPECT_EQ(preview->GetPreviewThumbnail().get(), page.get());

    const XpSharedPtr<BbContents> made = preview->GetCurrentContent();
    ASSERT_TRUE(made);
    EXPECT_NE(made.get(), viewed.get());
    EXPECT_EQ(made->GetName(), u"IMG_0042.JPG");
    EXPECT_EQ(made->GetFilePath(), u"/pictures/IMG_0042.JPG");
    EXPECT_EQ(made->GetFileType(), kXpFileTypeJpegPicture);
    EXPECT_EQ(DateText(preview->GetPageDate(0)), "2023:07:14 18:30:05");
    EXPECT_EQ(made->GetRanking(), 4);
    EXPECT_EQ(made->GetGpsPosition(), XpGeoPosition(35.5, 139.25));
    XpPointTemplate<int32_t> size;
    ASSERT_TRUE(made->GetImageSize(&size));
    // The made content states the size of the crop, not the 200 by 100 of the viewer's picture.
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{100, 50}));
    EXPECT_EQ(made->GetThumbnail().get(), page.get());
    EXPECT_EQ(made->GetThumbnailState(), 1);
    EXPECT_TRUE(made->IsThumbnailDecoded());
}

TEST_F(FfViewPrintPreviewTest, PreparePagesWaitsForTheViewersIdleAndTakesItsNewPicture) {
    FakeViewerLink link;
    const XpSharedPtr<FfViewPrintPreview> preview = MakePreview();
    preview->PreparePages();  // without a link: nothing
    EXPECT_EQ(link.Waits(), 0);
    preview->SetViewerLink(&link);
    preview->SetViewerPicture(ViewerContent(), Pattern(200, 100, 1), XpRect(10, 20, 110, 70));

    // Set before the thread starts, or PreparePages could pass the wait straight away.
    link.SetIdle(false);
    std::thread printThread([&] { preview->PreparePages(); });
    // The picture is changed only once the thread is known to be waiting, so a controller that
    // fetched it before the wait would end up with the old one.
    ASSERT_TRUE(OrvWaitUntil([&] { return link.Waits() == 1; }, "the wait for the viewer"));
    // The viewer finishes an edit, then reports idle: the page is the edited picture.
    link.SetPicture(Pattern(200, 100, 2));
    EXPECT_EQ(link.PictureCalls(), 0);
    link.SetIdle(true);
    // PreparePages has returned after this, so the page can be read without racing against it.
    printThread.join();
    const XpSharedPtr<XpPixmapBase> page = preview->GetPagePixmap(0, false);
    ASSERT_TRUE(page);
    // The rectangle given at the start is applied to the new picture too: the width is 100 again
    // and the first pixel comes from column 10.
    EXPECT_EQ(page->GetWidth(), 100);
    EXPECT_EQ(PixelAt(*page, 0, 0)[2], 2);
    EXPECT_EQ(PixelAt(*page, 0, 0)[0], 10);
    EXPECT_EQ(preview->GetCurrentContent()->GetName(), u"IMG_0042.JPG");
}

TEST_F(FfViewPrintPreviewTest, TheViewersChangesFromTheBusReplaceThePictureWhileTheUiReadsIt) {
    FakeViewerLink link;
    const XpSharedPtr<FfViewPrintPreview> preview = MakePreview();
    WindowRecorder window;
    window.Bind(*preview);
    preview->SetViewerPicture(ViewerContent(), Pattern(200, 100, 0), XpRect(10, 20, 110, 70));
    preview->SetViewerLink(&link);

    // The dispatcher takes each new picture of the viewer while the UI thread reads the
    // preview, the page's date and the current content.
    constexpr int kChanges = 100;
    std::thread viewer([&] {
        for (int i = 1; i <= kChanges; ++i) {
            // The picture is set before its notification is posted, so the last notification is
            // sure to find the last picture. An earlier one may already find a newer picture than
            // its own.
            link.SetPicture(Pattern(200, 100, static_cast<uint8_t>(i)));
            XfPostNotification(XpMakeShared<XfNotificationInternal>(
                XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kFfNotifyDecodeComplete,
                XpSharedPtr<XfObject>(), false, true));
        }
    });
    int reads = 0;
    bool whole = true;
    // The limit on the reads ends the loop when notifications fail to arrive; the count checked
    // after the join then reports it.
    while (window.Count(kFfNotifyDecodeComplete) < static_cast<size_t>(kChanges) &&
           reads < 10000000) {
        // The shared pointer keeps this picture alive for the checks, even if the dispatcher
        // replaces it in the meantime.
        const XpSharedPtr<XpPixmapBase> shown = preview->GetPreviewPixmap();
        // All the pictures differ in tone alone, so size and corner must hold whichever one is
        // caught. Column 109 in the corner shows a finished crop.
        whole = whole && shown && shown->GetWidth() == 100 && shown->GetHeight() == 50 &&
                PixelAt(*shown, 99, 49)[0] == 109;
        whole = whole && preview->GetPageDate(0).IsValid() && preview->GetCurrentContent();
        ++reads;
    }
    // Joined before the ASSERT below, which leaves the function on failure; destroying a joinable
    // thread would end the whole program.
    viewer.join();
    EXPECT_TRUE(whole);
    ASSERT_EQ(window.Count(kFfNotifyDecodeComplete), static_cast<size_t>(kChanges));
    // One fetch for each notification. The picture set at the start was passed in directly and
    // does not count.
    EXPECT_EQ(link.PictureCalls(), kChanges);
    // The page is the viewer's last picture, cropped.
    EXPECT_EQ(PixelAt(*preview->GetPreviewPixmap(), 0, 0)[2], kChanges);
    preview->SetCallbacks(nullptr, nullptr, nullptr);
}

TEST_F(FfViewPrintPreviewTest, CancelRequestsAndLoadedPreviewsGoToTheWindowOthersNot) {
    const XpSharedPtr<FfViewPrintPreview> preview = MakePreview();
    WindowRecorder window;
    // Pairs an id with whether it should reach the window. The same flag gives the expected count,
    // 1 or 0.
    window.Bind(*preview);
    struct Case {
        int32_t id;
        bool handled;
    } const cases[] = {
        {kXfIdCancelRequest, true},
        {kFfNotifyPrintPreviewLoaded, true},
        {kFfNotifyDecodeComplete, false},  // no viewer link
        {40016, false},
    };
    for (const Case& c : cases) {
        // A new notification for each case, so the handled mark of one cannot carry over to the
        // next.
        auto notification =
            XpMakeShared<XfNotificationInternal>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                                 c.id, XpSharedPtr<XfObject>(), false, true);
        (void)preview->OnNotify(XpSharedPtr<XfNotification>(notification));
        EXPECT_EQ(notification->IsHandled(), c.handled) << c.id;
        EXPECT_EQ(window.Count(c.id), c.handled ? 1u : 0u) << c.id;
    }
    preview->SetCallbacks(nullptr, nullptr, nullptr);
}

// ---- the confirmation

class FfViewPrintPreviewConfirmTest : public FfViewPrintPreviewTest {
  protected:
    void SetUp() override {
        // The base fixture comes first, as the lines below already use the application.
        FfViewPrintPreviewTest::SetUp();
        ASSERT_TRUE(window_.CreateTop({0, 0, 400, 300}, u"prompts"));
        // Sends the application's notifications to the prompt window, through which the
        // confirmation gets its dialog.
        XfGetApplication()->SetCallbacks(&uitest::PromptWindow::Notify, nullptr, &window_);
        BbContentsVector pages;
        for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"}) {
            pages.push_back(
                XpMakeShared<BbContentsItem>(name, nullptr, XpStringT(u"/pictures/") + name));
        }
        preview_ = MakePreview();
        preview_->SetContents(pages);
    }
    void TearDown() override {
        // Undone before the base fixture is torn down: first the pointer to the prompt window,
        // then the controller.
        XfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
        preview_.Reset();
        FfViewPrintPreviewTest::TearDown();
    }
    // The answer of a shown confirmation: the box ticked or not, then the button.
    void Answer(bool tick, uint32_t button, std::u16string* message = nullptr) {
        // Has to be called before ConfirmPrint, which does not return until the dialog is
        // answered. The lambda copies its captures, but message is a pointer, so the caller's
        // string must still exist when the dialog opens.
        driver_.WhenModal(DlgMessage::kTemplateId, [=, this](HostDialog& d) {
            if (message != nullptr) {
                *message = d.GetDlgItem(DlgMessage::kIdMessage)->GetText();
            }
            EXPECT_EQ(d.GetDlgItem(DlgMessage::kIdCheck)->GetText(),
                      u"Do not show this message again");
            // The box comes before the button, since the button closes the dialog.
            if (tick) {
                driver_.Click(*d.GetDlgItem(DlgMessage::kIdCheck));
            }
            driver_.Click(*d.GetDlgItem(button));
        });
    }
    // The settings store keeps the value name with the registry's separator.
    std::string StoredAnswer() {
        // The helper gives SQL that stands for the key's id, so it is set into the query without
        // quotes.
        const std::string key = OrvRegistryKeyIdSql(uitest::kProgramKey + "/CheckFlags");
        // hex() makes the stored bytes readable as text. With no such value the shell prints
        // nothing and the answer is an empty string.
        return OrvSqliteShell(app_.UserHive(), "SELECT hex(data) FROM value WHERE key = " + key +
                                                   " AND name = 'Print\\Confirm'");
    }

    uitest::PromptWindow window_;
    XpSharedPtr<FfViewPrintPreview> preview_;
};

TEST_F(FfViewPrintPreviewConfirmTest, TheConfirmationShowsThePageCountAndAnswersWithTheButton) {
    std::u16string message;
    Answer(false, HostDialogId::kYes, &message);
    EXPECT_EQ(preview_->ConfirmPrint(), kXfButtonYes);
    // The 3 comes from the three contents that SetUp puts into the list.
    EXPECT_EQ(message, u"Do you want to print 3 page(s)?");
    Answer(false, HostDialogId::kNo);
    EXPECT_EQ(preview_->ConfirmPrint(), kXfButtonNo);
    // Both answers were given with the box unticked, so nothing may have been stored.
    EXPECT_EQ(StoredAnswer(), "");
    // No answer left over means that both confirmations really were shown.
    EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
}

TEST_F(FfViewPrintPreviewConfirmTest, ATickedBoxReplaysTheAnswerGivenWithIt) {
    // The stored text is four bytes in hex, lowest byte first, so 4 for Yes and 8 for No; the line
    // end comes from the sqlite3 shell.
    struct Case {
        uint32_t button;
        int32_t answer;
        const char* stored;
    } const cases[] = {
        {HostDialogId::kYes, kXfButtonYes, "04000000\n"},
        {HostDialogId::kNo, kXfButtonNo, "08000000\n"},
    };
    for (const Case& c : cases) {
        // A fresh question: the stored choice cleared.
        auto reset = XpMakeShared<XfNotificationInformation>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
        // The name says which stored flag the value belongs to, so it is set first. Without the
        // reset the second case would replay the Yes of the first and show no dialog.
        reset->SetCheckFlagName(u"Print/Confirm");
        reset->SetCheckFlagValue(0);

        // One answer is registered for two calls of ConfirmPrint: the first uses it up, the second
        // has to manage with the stored choice.
        Answer(true, c.button);
        EXPECT_EQ(preview_->ConfirmPrint(), c.answer) << c.button;
        EXPECT_EQ(StoredAnswer(), c.stored) << c.button;
        // Answered without a window (a shown dialog would fail the case).
        EXPECT_EQ(preview_->ConfirmPrint(), c.answer) << c.button;
        EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
    }
}

}  // namespace print_preview_test
