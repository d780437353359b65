// The batch conversion controller: PrepareBatch's names, collisions, refusals and prompts, run on
// the UI thread and answered by an observer of the bus; real and estimate jobs over pictures
// made by ImageMagick and tagged by exiftool, read back with identify, exiftool, jpeginfo and
// du; queued jobs cancelling each other; a failed write stopping the job; the stored presets of
// both prefixes written and read with the sqlite3 shell; the mail mode's private folder.
#include "output/FfViewFileConversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfStringsManager.h"
#include "framework/XfViewProgress.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvStringPrinters.h"
#include "testing/OrvWaitUntil.h"

namespace {

using Mode = FfViewFileConversion::Mode;

// The program's key, named by the string table's application key.
const std::string kControllerSettingsKey = "Software/Kivo Corporation/Orvanta/Browser/1.0/Settings";

// Answers the controller's prompts from a script (OK when it runs out) and keeps what the
// controller's jobs report.
class ConversionObserver : public IXfNotificationObserver {
  public:
    // One report of a job. `hasPayload` tells a report that carried a record from one that did
    // not, since `record` is default-made in the second case; `record` is a copy and can be read
    // at leisure.
    struct Report {
        int32_t id;
        int32_t percent;
        bool hasPayload;
        ConvertParameters record;
    };

    // Handles two kinds of notification: prompts, which it answers at once so that the waiting
    // PrepareBatch can go on, and job reports, which it only collects. All that it keeps is
    // guarded by mutex_, so a test can poll while notifications come in.
    int32_t OnNotify(XpSharedPtr<XfNotification> n) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const int32_t id = n->GetId();
        if (id == kFfNotifyConversionMessage) {
            auto prompt = XpSharedPtr<XfNotificationWithPrompt>(n);
            messages_.push_back(XpToUtf8(prompt->GetMessage()));
            int32_t answer = kXfButtonOk;
            // A message whose only button is OK takes no answer from the script. The answers
            // therefore line up with the real questions, even when a plain message comes between
            // or after them.
            if ((prompt->GetStyle() & kXfButtonMask) != kXfButtonOk && !answers_.empty()) {
                answer = answers_.front();
                answers_.erase(answers_.begin());
            }
            (void)n->SetAnswer(answer);
            return n->SetHandled(true);
        }
        // Relies on the four report ids being consecutive: 40005 progress, 40006 finished, 40007
        // cancelled, 40008 ended.
        if (id >= kFfNotifyConversionProgress && id <= kFfNotifyConversionEnded) {
            Report report{id, 0, false, {}};
            // The conversion yields null for a notification of another type, and the percentage
            // then stays 0. The payload below is tested in the same way.
            if (auto progress = XpSharedPtr<XfNotificationProgress>(n)) {
                report.percent = progress->GetPercent();
            }
            if (auto data = XpSharedPtr<XfData<ConvertParameters>>(n->GetData())) {
                report.hasPayload = true;
                report.record = data->value;
            }
            reports_.push_back(report);
        }
        // Reports are not marked as handled, unlike the prompts above.
        return 0;
    }

    // Sets the script for the next prompts and forgets the messages of the call before. The
    // reports stay; ClearReports drops those.
    void Answer(std::vector<int32_t> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_ = std::move(answers);
        messages_.clear();
    }
    // Returns a copy made under the lock, so the caller can walk through it while further messages
    // arrive.
    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    std::vector<Report> Reports() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    // The number of jobs ended since the last ClearReports. Finished and cancelled jobs both send
    // this report last, so it is what the tests wait for.
    size_t Ended() {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const Report& r : reports_) {
            n += r.id == kFfNotifyConversionEnded ? 1 : 0;
        }
        return n;
    }
    void ClearReports() {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.clear();
    }

  private:
    std::mutex mutex_;
    std::vector<int32_t> answers_;
    std::vector<std::string> messages_;
    std::vector<Report> reports_;
};

// For commands that have to succeed. Where a non-zero exit is a valid answer, as with `test -d`,
// the tests call OrvRunForOutput directly. A failure is recorded, but the output is still returned
// and the test goes on.
std::string Shell(const std::string& command) {
    int status = -1;
    std::string out = OrvRunForOutput(command, &status);
    EXPECT_EQ(status, 0) << command;
    return out;
}

// A fixture with a running program and content database. Tests make a controller with
// MakeController, give it contents from NamedContents or Pictures, let Prepare fill a record's
// contents and target paths, and pass that record to RunJob. The observer answers the prompts and
// gathers the reports on the way.
class FfViewFileConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The string table comes before the program is created, and the observer is added only
        // once the program exists.
        ASSERT_TRUE(db_.App().CopyProgramFile("Strings.xml"));
        bool created = false;
        ASSERT_TRUE(loop_.Invoke([&] { created = db_.Create(); }));
        ASSERT_TRUE(created);
        XfGetNotificationManager()->AddObserver(&observer_);
        root_ = db_.App().Root();
    }
    // Undoes SetUp in reverse: the controller goes while the program still runs, and the observer
    // is taken off the bus, which holds only its address, before the fixture's members are
    // destroyed.
    void TearDown() override {
        DestroyController();
        XfGetNotificationManager()->RemoveObserver(&observer_);
        EXPECT_TRUE(loop_.Invoke([&] { db_.App().Destroy(); }));
    }

    // The controller lives on the UI thread.
    void MakeController(Mode mode) {
        ASSERT_TRUE(
            loop_.Invoke([&] { controller_ = XfMakeSharedView<FfViewFileConversion>(mode); }));
        // A failed ASSERT leaves only this helper; the calling test would go on.
        ASSERT_TRUE(controller_);
    }
    void DestroyController() {
        // May run with no controller left: a test that destroyed its own gets here a second time
        // from TearDown.
        EXPECT_TRUE(loop_.Invoke([&] { controller_.Reset(); }));
    }
    // Runs PrepareBatch on the UI thread, answering its prompts with `answers`.
    int32_t Prepare(ConvertParameters& record, std::vector<int32_t> answers = {}) {
        // Must come before PrepareBatch, which asks its questions while it runs. It also clears
        // the old messages, so those a test reads afterwards belong to this call.
        observer_.Answer(std::move(answers));
        int32_t result = -1;
        // The record goes both ways: PrepareBatch fills in its contents and target paths, which is
        // why the tests prepare a record before they queue it. `result` starts at -1, so a call
        // that never ran is not taken for success.
        EXPECT_TRUE(loop_.Invoke([&] { result = controller_->PrepareBatch(record); }));
        return result;
    }
    // The messages once `count` have come (a message that is not a question is only posted).
    std::vector<std::string> Messages(size_t count) {
        // Waits for at least `count` messages and returns all there are, so a test that needs the
        // exact number has to compare the size as well.
        EXPECT_TRUE(OrvWaitUntil([&] { return observer_.Messages().size() >= count; },
                                 std::to_string(count) + " messages"));
        return observer_.Messages();
    }
    // Queues the record and waits for the job's last report.
    void RunJob(const ConvertParameters& record) {
        // The count is taken before the job is queued. Taken afterwards, it could already include
        // the end of a quick job, and the wait would run into its time limit.
        const size_t before = observer_.Ended();
        controller_->Enqueue(record);
        ASSERT_TRUE(OrvWaitUntil([&] { return observer_.Ended() > before; }, "the job's end",
                                 std::chrono::seconds(120)));
    }
    // Contents that only name files (PrepareBatch reads nothing else).
    static std::vector<XpSharedPtr<BbContents>> NamedContents(
        const std::vector<std::string>& paths) {
        // The files need not exist; paths such as /a/A.jpg serve only as names from which targets
        // are composed.
        std::vector<XpSharedPtr<BbContents>> contents;
        for (const std::string& path : paths) {
            contents.push_back(XpSharedPtr<BbContents>(
                XpMakeShared<BbContentsItem>(u"1", XpSharedPtr<BbContents>(), XpFromUtf8(path))));
        }
        return contents;
    }
    // Pictures of the sizes made by ImageMagick; `tagged` ones get Make, Model and
    // DateTimeOriginal from exiftool. Their rows go into the database, which is then opened; the
    // contents come in the order of the paths.
    std::vector<XpSharedPtr<BbContents>> Pictures(
        const std::vector<std::tuple<std::string, std::string, bool>>& pictures) {
        std::vector<std::string> rows;
        int32_t id = 1;
        for (const auto& [name, size, tagged] : pictures) {
            const std::string path = Source(name);
            // Quality 95 differs from the 70 that the second JPEG preset writes, so a copy that
            // was not encoded again can be told apart.
            Shell("mkdir -p " + OrvShellQuote(root_ + "/sources") + " && convert -size " + size +
                  " gradient:red-blue -quality 95 " + OrvShellQuote(path));
            if (tagged) {
                // Without -overwrite_original exiftool would leave a backup file beside each
                // picture in the source folder.
                Shell(
                    "exiftool -q -overwrite_original -Make=Kivo -Model='Orvanta 7' "
                    "-DateTimeOriginal='2021:02:03 04:05:06' " +
                    OrvShellQuote(path));
            }
            // "4000x3000" is split at the x into 4000 and 3000, so the database row states the
            // size the picture really has.
            const auto x = size.find('x');
            rows.push_back(OrvContentDbFixture::PictureRow(id++, path, std::stoi(size.substr(0, x)),
                                                           std::stoi(size.substr(x + 1))));
        }
        // The rows and their date have to be in the database before the contents are opened from
        // it.
        db_.InsertPictures(rows);
        // The shooting date of the contents: 2024-05-06 07:08:09.
        (void)db_.Shell("UPDATE Content SET Date = 45418.297326388885;");
        XpSharedPtr<BbContentsVector> all;
        EXPECT_TRUE(loop_.Invoke([&] { EXPECT_TRUE(db_.OpenAllContents(pictures.size(), &all)); }));
        std::vector<XpSharedPtr<BbContents>> ordered;
        // Nothing is assumed about the order in which the database returns its contents. Each is
        // looked up by its path, so index i of the result is index i of `pictures`, on which the
        // tests rely when they pick a single content.
        for (const auto& picture : pictures) {
            for (const XpSharedPtr<BbContents>& c : *all) {
                if (XpToUtf8(c->GetFilePath()) == Source(std::get<0>(picture))) {
                    ordered.push_back(c);
                }
            }
        }
        // A path missing from the database would shorten the list and shift the indexes after it.
        EXPECT_EQ(ordered.size(), pictures.size());
        return ordered;
    }
    std::string Source(const std::string& name) const { return root_ + "/sources/" + name; }
    std::string Folder(const std::string& name) const { return root_ + "/" + name; }

    // Declared first and so destroyed last, after the observer and the controller pointer.
    OrvContentDbFixture db_;
    // The test's thread is the UI thread of the test environment's application, whose pump hook
    // serves the prompts while PrepareBatch waits for their answers.
    struct UiThread {
        // Runs the work at once on the calling thread and reports success; a test's checks on the
        // result only keep the calls uniform.
        bool Invoke(const std::function<void()>& work) {
            work();
            return true;
        }
    } loop_;
    ConversionObserver observer_;
    std::string root_;
    XpSharedPtr<FfViewFileConversion> controller_;
};

// PrepareBatch composes names without writing a file, so all cases can share one empty folder
// without one case's targets colliding with those of another.
TEST_F(FfViewFileConversionTest, TargetsAreComposedAndCollisionsNumberedWithoutRegardToCase) {
    MakeController(Mode::kFileConversion);
    Shell("mkdir " + OrvShellQuote(Folder("out")));
    struct Case {
        const char* what;
        std::vector<std::string> sources;
        bool modify;
        std::vector<std::string> targets;
    } const cases[] = {
        {"one name thrice",
         {"/a/A.jpg", "/b/A.jpg", "/c/A.jpg"},
         false,
         {"A.jpg", "A (1).jpg", "A (2).jpg"}},
        {"a numbered name taken",
         {"/a/A.jpg", "/a/A (1).jpg", "/b/A.jpg"},
         false,
         {"A.jpg", "A (1).jpg", "A (2).jpg"}},
        {"names that differ by case",
         {"/a/img.JPG", "/b/IMG.jpg"},
         false,
         {"img.jpg", "IMG (1).jpg"}},
        {"composed names", {"/a/x.jpg", "/b/y.jpg"}, true, {"trip_0001.jpg", "trip_0002.jpg"}},
    };
    // In the second case /b/A.jpg would become "A (1).jpg", but the batch already has that name,
    // so it gets (2). In the third the extension becomes lower case, and IMG.jpg then differs from
    // img.jpg by case alone, which counts as a collision.
    for (const Case& c : cases) {
        controller_->SetContents(NamedContents(c.sources));
        ConvertParameters record = controller_->GetCurrentPreset();
        record.destinationFolder = XpFromUtf8(Folder("out"));
        record.modifyFileName = c.modify;
        record.preFileNameType = kConvertFileNameFixed;
        record.preFileName = u"  trip_";  // leading blanks go
        // The number starts at 1 and is padded to four digits, which after the fixed part gives
        // trip_0001 and trip_0002.
        record.postFileNameType = kConvertFileNameNumber;
        ASSERT_EQ(Prepare(record), 0) << c.what;
        std::vector<std::string> targets;
        // Cuts off the folder together with its slash, leaving the bare file name.
        for (const XpStringT& t : record.targetPaths) {
            targets.push_back(XpToUtf8(t).substr(Folder("out/").size()));
        }
        EXPECT_EQ(targets, c.targets) << c.what;
        EXPECT_EQ(record.contents.size(), c.sources.size()) << c.what;
        // The folder exists and holds none of the names, so there is nothing to ask about.
        EXPECT_TRUE(observer_.Messages().empty()) << c.what;
    }
}

TEST_F(FfViewFileConversionTest, BadNamesAndFoldersAreRefusedWithTheirMessages) {
    MakeController(Mode::kFileConversion);
    controller_->SetContents(NamedContents({"/a/A.jpg"}));
    // "out" is a sound folder for the cases with a bad name, and "file" is a plain file, below
    // which no folder can be made.
    Shell("mkdir " + OrvShellQuote(Folder("out")) + " && touch " + OrvShellQuote(Folder("file")));
    const std::string chars = XpToUtf8(XfFormatString(u"Errors/File/InvalidFileName", u""));
    struct Case {
        // One row is a name and folder to try, the answers to give, and what should come of it. A
        // result of 0x8000 means that the batch was refused or declined; any other non-zero result
        // is the error code of a failed step, passed on to the caller.
        const char* what;
        int32_t preType;
        const char16_t* pre;
        int32_t postType;
        const char16_t* post;
        std::string folder;
        std::vector<int32_t> answers;
        int32_t result;
        std::string message;  // the start of the one message, "" for none
        bool folderMade;
    } const cases[] = {
        {"first part a:b",
         3,
         u"a:b",
         0,
         u"",
         Folder("out"),
         {},
         0x8000,
         chars.substr(0, 20),
         false},
        {"second part x/y",
         1,
         u"",
         3,
         u"x/y",
         Folder("out"),
         {},
         0x8000,
         chars.substr(0, 20),
         false},
        {"no folder",
         1,
         u"",
         0,
         u"",
         "",
         {},
         0x8000,
         XpToUtf8(XfGetString(u"Errors/MakeFolder/InvalidName")),
         false},
        {"a folder name with a colon",
         1,
         u"",
         0,
         u"",
         Folder("photos/new:set"),
         {},
         0x8000,
         XpToUtf8(XfGetString(u"Errors/File/InvalidFolderName")).substr(0, 20),
         false},
        {"missing folder declined",
         1,
         u"",
         0,
         u"",
         Folder("new/deep"),
         {kXfButtonCancel},
         0x8000,
         "The folder " + Folder("new/deep") + " does not exist",
         false},
        {"missing folder made",
         1,
         u"",
         0,
         u"",
         Folder("made/deep"),
         {kXfButtonOk},
         0,
         "The folder " + Folder("made/deep") + " does not exist",
         true},
        {"folder below a file",
         1,
         u"",
         0,
         u"",
         Folder("file/sub"),
         {kXfButtonOk},
         kXpErrPathNotFound,
         "The folder " + Folder("file/sub") + " does not exist",
         false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the preset, so no name or folder of the case
        // before is carried over.
        ConvertParameters record = controller_->GetCurrentPreset();
        record.modifyFileName = true;
        record.preFileNameType = c.preType;
        record.preFileName = c.pre;
        record.postFileNameType = c.postType;
        record.postFileName = c.post;
        record.destinationFolder = XpFromUtf8(c.folder);
        const int32_t result = Prepare(record, c.answers);
        EXPECT_EQ(result == 0 ? 0 : result, c.result) << c.what;
        const std::vector<std::string> messages =
            Messages(c.result != 0 && c.result != 0x8000 ? 2 : 1);
        ASSERT_FALSE(messages.empty()) << c.what;
        EXPECT_EQ(messages[0].substr(0, c.message.size()), c.message) << c.what;
        if (c.result != 0 && c.result != 0x8000) {
            EXPECT_EQ(messages.size(), 2u) << c.what << ": the error text follows the question";
        }
        // Looks at the disk as well as the result: a declined or failed folder must not be there,
        // and "out" exists in every case because the test made it.
        EXPECT_EQ(OrvRunForOutput("test -d " + OrvShellQuote(c.folder) + " && echo yes"),
                  c.folderMade ? "yes\n" : (c.folder == Folder("out") ? "yes\n" : ""))
            << c.what;
    }
}

// The three target names exist from the start and PrepareBatch writes nothing, so each case meets
// the same three collisions.
TEST_F(FfViewFileConversionTest, ExistingFilesAreAskedAbout) {
    MakeController(Mode::kFileConversion);
    controller_->SetContents(NamedContents({"/a/A.jpg", "/a/B.jpg", "/a/C.jpg"}));
    Shell("mkdir " + OrvShellQuote(Folder("out")) + " && cd " + OrvShellQuote(Folder("out")) +
          " && touch A.jpg B.jpg C.jpg");
    struct Case {
        const char* what;
        std::vector<int32_t> answers;
        int32_t result;
        std::vector<std::string> kept;
        size_t prompts;
    } const cases[] = {
        {"No, Yes, Yes", {kXfButtonNo, kXfButtonYes, kXfButtonYes}, 0, {"B.jpg", "C.jpg"}, 3},
        {"Yes, No, No", {kXfButtonYes, kXfButtonNo, kXfButtonNo}, 0, {"A.jpg"}, 3},
        {"Yes to all", {kFfAnswerYesToAll}, 0, {"A.jpg", "B.jpg", "C.jpg"}, 1},
        {"Yes, No to all", {kXfButtonYes, kFfAnswerNoToAll}, 0, {"A.jpg"}, 2},
        {"No to all", {kFfAnswerNoToAll}, 0x8000, {}, 2},  // and the empty batch's message
        {"Cancel", {kXfButtonNo, kXfButtonCancel}, 0x8000, {}, 2},
    };
    // The answers are used in the order of the files. "Yes, No to all" keeps A.jpg, drops B.jpg
    // and does not ask about C.jpg, hence two prompts. "Cancel" drops A.jpg, then ends the whole
    // batch at B.jpg.
    for (const Case& c : cases) {
        ConvertParameters record = controller_->GetCurrentPreset();
        record.destinationFolder = XpFromUtf8(Folder("out"));
        EXPECT_EQ(Prepare(record, c.answers), c.result) << c.what;
        const std::vector<std::string> messages = Messages(c.prompts);
        EXPECT_EQ(messages.size(), c.prompts) << c.what;
        if (!messages.empty()) {
            // The 15 characters include the blank after the name, so a longer name that begins the
            // same way would not match.
            EXPECT_EQ(messages[0].substr(0, 15), "The file A.jpg ") << c.what;
        }
        if (c.result == 0) {
            std::vector<std::string> kept;
            // contents and targetPaths are parallel lists. A file that is declined has to leave
            // both, or the job would write one picture under the name of another.
            for (size_t i = 0; i < record.targetPaths.size(); ++i) {
                kept.push_back(XpToUtf8(XpPathGetFileNameOfFullPath(record.targetPaths[i])));
                // The pairs stay together.
                EXPECT_EQ(XpPathGetFileNameOfFullPath(record.contents[i]->GetFilePath()),
                          XpPathGetFileNameOfFullPath(record.targetPaths[i]));
            }
            EXPECT_EQ(kept, c.kept) << c.what;
        }
    }
    // With every file declined nothing is left to convert. The batch is refused, and a plain
    // message follows the one question.
    ConvertParameters record = controller_->GetCurrentPreset();
    record.destinationFolder = XpFromUtf8(Folder("out"));
    EXPECT_EQ(Prepare(record, {kFfAnswerNoToAll}), 0x8000);
    ASSERT_EQ(Messages(2).size(), 2u);
    EXPECT_EQ(Messages(2)[1], XpToUtf8(XfGetString(u"Messages/Batch/EmptyFile")));
}

// In mail mode the targets lie in the controller's own temporary folder, whatever folder the
// record names, and files already there are replaced without a question.
TEST_F(FfViewFileConversionTest, MailModeNeverAsksAndOverwrites) {
    MakeController(Mode::kSendMail);
    const std::vector<XpSharedPtr<BbContents>> contents =
        Pictures({{"A.jpg", "500x300", true}, {"B.jpg", "7x3", false}});
    controller_->SetContents(contents);
    ConvertParameters record = controller_->GetPreset(kConvertPresetJpeg2);
    // Has to be overridden: after Prepare the record names the temporary folder instead.
    record.destinationFolder = u"/ignored";
    ASSERT_EQ(Prepare(record), 0);
    EXPECT_EQ(record.destinationFolder, controller_->GetTemporaryFolder());
    RunJob(record);
    ASSERT_EQ(controller_->GetProducedFiles().size(), 2u);
    // Again into the same folder: no question, both files written anew.
    Shell("touch -d '2001-01-01' " + OrvShellQuote(XpToUtf8(record.targetPaths[0])));
    // The first copy has just been dated back to 2001, so the year of its file time tells below
    // whether the second job wrote it again.
    ConvertParameters again = controller_->GetPreset(kConvertPresetJpeg2);
    ASSERT_EQ(Prepare(again), 0);
    EXPECT_TRUE(observer_.Messages().empty());
    // The same paths as before: files left by the first job do not lead to numbered names such as
    // "A (1).jpg".
    ASSERT_EQ(again.targetPaths, record.targetPaths);
    RunJob(again);
    EXPECT_EQ(Shell("date -r " + OrvShellQuote(XpToUtf8(again.targetPaths[0])) + " +%Y"),
              Shell("date +%Y"));

    // The Original preset: the targets are the sources and only their sizes are counted.
    ConvertParameters original = controller_->GetPreset(kConvertPresetOriginal);
    ASSERT_EQ(Prepare(original), 0);
    EXPECT_EQ(XpToUtf8(original.targetPaths[0]), Source("A.jpg"));
    RunJob(original);
    // du -b counts the bytes of the files, not the disk blocks, and -c adds a total as the last
    // line, from which cut takes the number.
    EXPECT_EQ(std::to_string(controller_->GetTotalSize()) + "\n",
              Shell("du -cb " + OrvShellQuote(Source("A.jpg")) + " " +
                    OrvShellQuote(Source("B.jpg")) + " | tail -1 | cut -f1"));
    EXPECT_EQ(controller_->GetProducedFiles().size(), 2u);
    // The produced files are the sources themselves here, so whoever gets this list must not treat
    // its entries as temporary copies.
    EXPECT_EQ(XpToUtf8(controller_->GetProducedFiles()[0]), Source("A.jpg"));
}

TEST_F(FfViewFileConversionTest, ARealJobWritesResizedTaggedCopies) {
    MakeController(Mode::kFileConversion);
    // One picture for each path through the scaling: too wide, too tall, already small enough, and
    // a few pixels only. The last has no tags, so its date has to come from the database.
    const std::vector<XpSharedPtr<BbContents>> contents = Pictures({{"wide.jpg", "4000x3000", true},
                                                                    {"tall.jpg", "3000x4000", true},
                                                                    {"small.jpg", "500x300", true},
                                                                    {"tiny.jpg", "7x3", false}});
    controller_->SetContents(contents);
    const std::string out = Folder("out");
    Shell("mkdir " + OrvShellQuote(out));
    ConvertParameters record = controller_->GetPreset(kConvertPresetJpeg2);
    record.destinationFolder = XpFromUtf8(out);

    // The estimate first: it writes nothing.
    ConvertParameters estimate = record;
    estimate.estimateOnly = true;
    ASSERT_EQ(Prepare(estimate), 0);
    RunJob(estimate);
    // ls -A also lists hidden files, so the estimate must not leave a temporary file behind
    // either.
    EXPECT_EQ(Shell("ls -A " + OrvShellQuote(out)), "");
    // Read now because the next job replaces the total.
    const int64_t estimated = controller_->GetTotalSize();

    ASSERT_EQ(Prepare(record), 0);
    // The estimate's reports are dropped, so the sequence checked below is that of the real job
    // alone.
    observer_.ClearReports();
    RunJob(record);
    const std::string q = OrvShellQuote(out);
    // The longer side is brought down to 640 and the shape kept: 4000 x 3000 becomes 640 x 480,
    // and 3000 x 4000 becomes 480 x 640. Smaller pictures are not enlarged, but they are still
    // written at quality 70.
    EXPECT_EQ(Shell("cd " + q +
                    " && identify -format '%f %w %h %Q\\n' wide.jpg tall.jpg small.jpg "
                    "tiny.jpg"),
              "wide.jpg 640 480 70\ntall.jpg 480 640 70\nsmall.jpg 500 300 70\n"
              "tiny.jpg 7 3 70\n");
    EXPECT_EQ(Shell("cd " + q + " && jpeginfo -c *.jpg | grep -cw OK"), "4\n");
    // The copy keeps the camera's tags and its own date of 2021, although the database holds
    // another date; only Software names the program.
    const std::string tags =
        Shell("exiftool -a -G1 -s -Make -Model -DateTimeOriginal -Software " + q + "/wide.jpg");
    EXPECT_NE(tags.find("Make                            : Kivo"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Model                           : Orvanta 7"), std::string::npos) << tags;
    EXPECT_NE(tags.find("DateTimeOriginal                : 2021:02:03 04:05:06"), std::string::npos)
        << tags;
    EXPECT_NE(tags.find("Software                        : Orvanta Browser"), std::string::npos)
        << tags;
    // Without a date of its own, the copy gets the one that Pictures put into the database.
    EXPECT_EQ(Shell("exiftool -s3 -DateTimeOriginal " + q + "/tiny.jpg"), "2024:05:06 07:08:09\n");

    // The reports: progress before each file, 100, the finished record, the end.
    std::vector<int32_t> ids;
    std::vector<int32_t> percents;
    for (const auto& r : observer_.Reports()) {
        ids.push_back(r.id);
        if (r.id == kFfNotifyConversionProgress) {
            percents.push_back(r.percent);
        }
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{40005, 40005, 40005, 40005, 40005, 40006, 40008}));
    // Progress is sent before each file as the share already done: 0, 1, 2 and 3 of 4, then 100
    // after the last.
    EXPECT_EQ(percents, (std::vector<int32_t>{0, 25, 50, 75, 100}));
    const int64_t written = std::stoll(Shell("du -cb " + q + "/*.jpg | tail -1 | cut -f1"));
    // After a real job the total is the exact size of the files, not an estimate.
    EXPECT_EQ(controller_->GetTotalSize(), written);
    EXPECT_FALSE(controller_->HasError());
    EXPECT_EQ(controller_->GetProducedFiles().size(), 4u);
    EXPECT_TRUE(controller_->GetSkippedSources().empty());
    // The estimate lies within a quarter of what was written.
    EXPECT_GT(estimated, written * 3 / 4);
    EXPECT_LT(estimated, written * 5 / 4);

    // Scaled by 10 %, the 7 x 3 picture keeps one pixel each way.
    ConvertParameters zoom;
    // A record built by hand instead of from a preset. 7 x 3 at 10 % would be 0.7 x 0.3, and
    // neither side may fall to 0.
    zoom.zoomRatio = 10;
    zoom.destinationFolder = XpFromUtf8(Folder("zoom"));
    controller_->SetContents({contents[3]});
    // The folder does not exist yet, so one OK is needed for the question whether to make it.
    ASSERT_EQ(Prepare(zoom, {kXfButtonOk}), 0);
    RunJob(zoom);
    EXPECT_EQ(Shell("identify -format '%w %h' " + OrvShellQuote(Folder("zoom/tiny.jpg"))), "1 1");
}

TEST_F(FfViewFileConversionTest, AnUndecodableSourceIsReportedAsSkipped) {
    MakeController(Mode::kFileConversion);
    const std::vector<XpSharedPtr<BbContents>> contents =
        Pictures({{"good.jpg", "50x30", true}, {"broken.jpg", "50x30", true}});
    // The picture is cut to 100 bytes only after Pictures has entered it, so the database still
    // lists it as sound and the damage is met first when the job decodes it.
    Shell("head -c 100 " + OrvShellQuote(Source("good.jpg")) + " > " +
          OrvShellQuote(Source("broken.jpg")));
    controller_->SetContents(contents);
    ConvertParameters record = controller_->GetPreset(kConvertPresetJpeg1);
    record.destinationFolder = XpFromUtf8(Folder("out"));
    ASSERT_EQ(Prepare(record, {kXfButtonOk}), 0);
    RunJob(record);
    // An unreadable source does not stop the job or count as an error: the good picture is
    // produced and the broken one is listed as skipped. A failed write does stop the job.
    EXPECT_EQ(controller_->GetProducedFiles().size(), 1u);
    ASSERT_EQ(controller_->GetSkippedSources().size(), 1u);
    EXPECT_EQ(XpToUtf8(controller_->GetSkippedSources()[0]), Source("broken.jpg"));
    EXPECT_FALSE(controller_->HasError());
}

TEST_F(FfViewFileConversionTest, ANewJobCancelsTheRunningOne) {
    MakeController(Mode::kFileConversion);
    // Two pictures of twelve megapixels come first so that the first job is still busy when the
    // second is queued; with small ones it could finish before it is cancelled.
    controller_->SetContents(Pictures(
        {{"a.jpg", "4000x3000", true}, {"b.jpg", "4000x3000", true}, {"c.jpg", "300x200", true}}));
    ConvertParameters first = controller_->GetPreset(kConvertPresetJpeg1);
    first.estimateOnly = true;
    // Both records are prepared before either is queued, so the two Enqueue calls follow each
    // other directly.
    ASSERT_EQ(Prepare(first), 0);
    ConvertParameters second = controller_->GetPreset(kConvertPresetJpeg3);
    second.estimateOnly = true;
    ASSERT_EQ(Prepare(second), 0);
    observer_.ClearReports();
    controller_->Enqueue(first);
    controller_->Enqueue(second);
    ASSERT_TRUE(OrvWaitUntil([&] { return observer_.Ended() == 2; }, "both jobs' ends",
                             std::chrono::seconds(120)));
    std::vector<std::pair<int32_t, int32_t>> ended;  // id, the record's width
    // Progress reports carry no record and are left out. The widths tell the jobs apart: 320
    // belongs to the first preset, 1280 to the third.
    for (const auto& r : observer_.Reports()) {
        if (r.hasPayload) {
            ended.emplace_back(r.id, r.record.width);
        }
    }
    // The cancelled job sends its end before anything final comes from the second, so the two
    // never overlap. Each sends exactly one of cancelled or finished, then ended.
    EXPECT_EQ(ended, (std::vector<std::pair<int32_t, int32_t>>{
                         {40007, 320}, {40008, 320}, {40006, 1280}, {40008, 1280}}));
    EXPECT_GT(controller_->GetTotalSize(), 0);
}

TEST_F(FfViewFileConversionTest, AFailedWriteStopsTheJob) {
    MakeController(Mode::kFileConversion);
    controller_->SetContents(
        Pictures({{"a.jpg", "60x40", true}, {"b.jpg", "60x40", true}, {"c.jpg", "60x40", true}}));
    const std::string out = Folder("out");
    Shell("mkdir -p " + OrvShellQuote(out));
    ConvertParameters record = controller_->GetPreset(kConvertPresetJpeg1);
    record.destinationFolder = XpFromUtf8(out);
    // Prepared while the folder is still empty. The obstacle is put there afterwards, or
    // PrepareBatch would meet it first and the write would never be tried.
    ASSERT_EQ(Prepare(record), 0);
    // A folder now stands where the second copy should go.
    Shell("mkdir " + OrvShellQuote(out + "/b.jpg"));
    observer_.ClearReports();
    RunJob(record);
    const auto reports = observer_.Reports();
    // Asserted because the next line reads the last report but one.
    ASSERT_GE(reports.size(), 2u);
    // A job stopped by an error ends like a cancelled one. What sets it apart is the error code in
    // the record of the last report, and HasError.
    EXPECT_EQ(reports[reports.size() - 2].id, kFfNotifyConversionCancelled);
    EXPECT_NE(reports.back().record.errorCode, 0);
    EXPECT_TRUE(controller_->HasError());
    EXPECT_EQ(Shell("ls " + OrvShellQuote(out)), "a.jpg\nb.jpg\n");  // c.jpg was not written
    EXPECT_EQ(controller_->GetProducedFiles().size(), 1u);           // a.jpg: the folder is no file
}

TEST_F(FfViewFileConversionTest, PresetsAreStoredPerPrefix) {
    // The values are put into the hive before the controller is made, so it meets them as settings
    // from an earlier run. 5A000000 is 90 with the lowest byte first, and 09000000 is 9.
    int status = -1;
    (void)OrvSqliteShell(
        db_.App().UserHive(),
        OrvRegistryMakeKeySql(kControllerSettingsKey) +
            OrvRegistrySetValueSql(kControllerSettingsKey, "SendMail_quality", 4, "5A000000") +
            OrvRegistrySetValueSql(kControllerSettingsKey, "SendMail_currentPreset", 4, "09000000"),
        &status);
    ASSERT_EQ(status, 0);
    MakeController(Mode::kSendMail);
    // Preset 4 is the user's own. Only its quality was stored, so width and height keep their
    // built-in 640.
    EXPECT_EQ(controller_->GetPreset(4).quality, 90);
    EXPECT_EQ(controller_->GetPreset(4).width, 640);
    EXPECT_EQ(controller_->GetPreset(4).height, 640);
    EXPECT_EQ(controller_->GetCurrentPresetIndex(), 1);  // 9 is no preset
    XpSharedPtr<FfViewFileConversion> conversion;
    ASSERT_TRUE(loop_.Invoke(
        [&] { conversion = XfMakeSharedView<FfViewFileConversion>(Mode::kFileConversion); }));
    // The other mode reads its values under its own prefix, so the quality of 90 stored for mail
    // does not reach it.
    EXPECT_EQ(conversion->GetPreset(4).quality, 70);

    ConvertParameters mine = controller_->GetCurrentPreset();
    mine.width = 800;
    // Stores the record as preset 4 and selects it. The fixed presets stay as they are, so preset
    // 3 is still found as 3.
    controller_->SetUserPreset(mine);
    EXPECT_EQ(controller_->GetCurrentPresetIndex(), 4);
    EXPECT_EQ(controller_->FindPreset(controller_->GetPreset(3)), 3);
    // There is no preset 7, so the call is ignored and 4 stays selected.
    controller_->SetCurrentPreset(7);
    EXPECT_EQ(controller_->GetCurrentPresetIndex(), 4);
    // Both controllers are gone before the hive is read, so the check holds whether a value is
    // written at the change or at the end.
    DestroyController();
    EXPECT_TRUE(loop_.Invoke([&] { conversion.Reset(); }));
    const std::string count =
        "SELECT count(*) FROM value WHERE key = " + OrvRegistryKeyIdSql(kControllerSettingsKey) +
        " AND name LIKE ";
    // Each prefix has its full set of 14 values, also that of the conversion controller, on which
    // nothing was changed.
    EXPECT_EQ(OrvSqliteShell(db_.App().UserHive(), count + "'SendMail_%'"), "14\n");
    EXPECT_EQ(OrvSqliteShell(db_.App().UserHive(), count + "'FileConversion_%'"), "14\n");
    // In the order of the names, the selected preset 4 has replaced the 9 put there by hand, and
    // 800 is 0x320, stored as 20030000.
    EXPECT_EQ(OrvSqliteShell(db_.App().UserHive(),
                             "SELECT hex(data) FROM value WHERE key = " +
                                 OrvRegistryKeyIdSql(kControllerSettingsKey) +
                                 " AND name IN ('SendMail_currentPreset', 'SendMail_width') "
                                 "ORDER BY name"),
              "04000000\n20030000\n");
}

TEST_F(FfViewFileConversionTest, TheMailFolderIsPrivateAndGoesWithTheController) {
    const std::string cache = db_.App().CacheFolder() + "/Kivo Corporation/SendMail";
    // Two folders as earlier runs might have left them, one of them dated three days back; making
    // a mail controller clears away outdated ones.
    Shell("mkdir -p " + OrvShellQuote(cache + "/old") + " " + OrvShellQuote(cache + "/recent") +
          " && touch -d '3 days ago' " + OrvShellQuote(cache + "/old"));
    MakeController(Mode::kSendMail);
    const std::string folder = XpToUtf8(controller_->GetTemporaryFolder());
    ASSERT_EQ(folder.substr(0, cache.size()), cache);
    // Mode 700: only the user may list or read the pictures that are going out.
    EXPECT_EQ(Shell("stat -c %a " + OrvShellQuote(folder)), "700\n");
    // -x matches whole lines, so the new controller's own folder is not counted. One of the two
    // earlier folders remains.
    EXPECT_EQ(Shell("ls " + OrvShellQuote(cache) + " | grep -c -x -e old -e recent"), "1\n");
    // A link inside to a folder outside: the folder's files stay.
    const std::string outside = Folder("outside");
    // There is a link at the top and another in a subfolder, because removal has to take away the
    // link itself at every depth. Following one would delete keep.jpg outside.
    Shell("mkdir " + OrvShellQuote(outside) + " && touch " + OrvShellQuote(outside + "/keep.jpg") +
          " " + OrvShellQuote(folder + "/copy.jpg") + " && ln -s " + OrvShellQuote(outside) + " " +
          OrvShellQuote(folder + "/link") + " && mkdir " + OrvShellQuote(folder + "/sub") +
          " && ln -s " + OrvShellQuote(outside) + " " + OrvShellQuote(folder + "/sub/link"));
    DestroyController();
    EXPECT_EQ(OrvRunForOutput("test -e " + OrvShellQuote(folder) + " || echo gone"), "gone\n");
    EXPECT_EQ(Shell("ls " + OrvShellQuote(outside)), "keep.jpg\n");

    MakeController(Mode::kSendMail);
    const std::string kept = XpToUtf8(controller_->GetTemporaryFolder());
    // Each controller gets a folder with a new name, so two of them do not write over each other's
    // copies.
    EXPECT_NE(kept, folder);
    // Hands the folder over: from now on the controller does not delete it, and whoever asked for
    // this is responsible for it.
    controller_->KeepTemporaryFolder();
    DestroyController();
    EXPECT_EQ(OrvRunForOutput("test -d " + OrvShellQuote(kept) + " && echo kept"), "kept\n");

    // The conversion controller has no such folder.
    MakeController(Mode::kFileConversion);
    EXPECT_TRUE(controller_->GetTemporaryFolder().IsEmpty());
}

TEST_F(FfViewFileConversionTest, OnlyItsOwnReportsGoToTheDialog) {
    MakeController(Mode::kFileConversion);
    // Filled by the callback through the `user` pointer, as a plain function cannot capture it. It
    // has a mutex of its own because the test polls it while reports may still arrive.
    struct Seen {
        std::mutex mutex;
        std::vector<int32_t> ids;
    } seen;
    controller_->SetCallbacks(
        [](XpSharedPtr<XfNotification> n, void* user) {
            auto* s = static_cast<Seen*>(user);
            std::lock_guard<std::mutex> lock(s->mutex);
            s->ids.push_back(n->GetId());
            return true;
        },
        nullptr, &seen);
    // Another controller's report and the progress view's cancel request do not reach it.
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kFfNotifyConversionFinished,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<ConvertParameters>>(ConvertParameters())), false,
        true)));
    // The foreign report above was posted first. If it got through, 40006 would stand at the front
    // of the list checked at the end.
    controller_->SetContents(Pictures({{"a.jpg", "60x40", true}}));
    ConvertParameters record = controller_->GetPreset(kConvertPresetJpeg1);
    record.estimateOnly = true;
    ASSERT_EQ(Prepare(record), 0);
    RunJob(record);
    // RunJob waits for the observer, not for the callback, so the dialog's reports may still be on
    // their way and need a wait of their own.
    ASSERT_TRUE(OrvWaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(seen.mutex);
            return seen.ids.size() >= 3;
        },
        "the reports at the dialog"));
    // The controller lives until TearDown, but `seen` ends with this function, so the pointer to
    // it has to be withdrawn first.
    controller_->SetCallbacks(nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(seen.mutex);
    // A single file gives progress 0 and 100, then the finished record.
    EXPECT_EQ(seen.ids, (std::vector<int32_t>{40005, 40005, 40006}));
}

}  // namespace
