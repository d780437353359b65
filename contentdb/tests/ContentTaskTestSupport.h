// Helpers of the content-task tests: pictures and movies made with ffmpeg and exiftool (once per
// build tree, in the fixture cache), what exiftool reads back, and an observer that records the
// bus's notifications and answers its questions. Used on the test's own thread; the observer is
// called on the dispatcher threads.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/tests/ContentDbTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "imaging/tests/Mp4TestUtil.h"
#include "platform/XpDateTime.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvFixtureCache.h"

namespace contentdb_test {

// The command line of the program's arguments, in which every `path` is the fixture's %OUT%.
inline std::string FixtureCommand(const std::vector<std::string>& arguments,
                                  const std::string& path) {
    std::string line;
    for (const std::string& argument : arguments) {
        line += (line.empty() ? "" : " ") + (argument == path ? "%OUT%" : OrvShellWord(argument));
    }
    return line;
}

// A small JPEG made by ffmpeg; with `date` ("2008:05:01 12:00:00") exiftool writes it as the
// EXIF DateTimeOriginal together with a camera make and model. Made once per build tree.
inline void MakeJpeg(const std::string& path, const std::string& date = std::string(),
                     const std::string& size = "64x48") {
    std::string command = FixtureCommand(
        {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=" + size,
         "-frames:v", "1", "-c:v", "mjpeg", "-f", "image2", path},
        path);
    if (!date.empty()) {
        command += " && " + FixtureCommand({"exiftool", "-q", "-overwrite_original",
                                            "-DateTimeOriginal=" + date, "-Make=Kivo",
                                            "-Model=Snapvex 100", "-ISO=200", "-FNumber=2.8", path},
                                           path);
    }
    ASSERT_TRUE(OrvMakeFixtureFile(path, command)) << command;
}

// A camera's MP4 (MPEG-4 part 2, the maker's brand and profile box) of one second whose container
// says when it was recorded. ffmpeg's movie is made once per build tree.
inline void MakeMp4(const std::string& path, const std::string& creationTime) {
    const std::string command = FixtureCommand(
        {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:duration=1",
         "-c:v", "mpeg4", "-brand", "VIVU", "-metadata", "creation_time=" + creationTime, path},
        path);
    ASSERT_TRUE(OrvMakeFixtureFile(path, command)) << command;
    mp4_test::AppendProfile(path, "mp4v");
}

inline void MakeGif(const std::string& path) {
    const std::string command = FixtureCommand({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                                                "-i", "testsrc=size=32x24", "-frames:v", "1", path},
                                               path);
    ASSERT_TRUE(OrvMakeFixtureFile(path, command)) << command;
}

// The EXIF DateTimeOriginal as exiftool reads it, as a date.
inline XpDateTime ExiftoolDate(const std::string& path) {
    std::string text =
        RunProgram({"exiftool", "-s3", "-d", "%Y:%m:%d %H:%M:%S", "-DateTimeOriginal", path})
            .output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    XpDateTime date;
    EXPECT_TRUE(date.Parse(XpFromUtf8(text), u"%04d:%02d:%02d %02d:%02d:%02d")) << text;
    return date;
}

inline int64_t FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

inline void MakeDirs(const std::string& path) {
    std::filesystem::create_directories(path);
}

// Records every notification of the bus with its id and kind, and answers each question with
// the next answer of its list (the questions' default answer when the list is used up).
class RecordingObserver : public IXfNotificationObserver {
  public:
    struct Entry {
        int32_t id;
        int32_t kind;
        XpSharedPtr<XfNotification> notification;
    };

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        std::unique_lock<std::mutex> lock(mutex_);
        entries_.push_back({notification->GetId(), notification->GetKind(), notification});
        if (notification->IsWaitable() && notification->GetKind() == kXfKindWarning &&
            !notification->IsAnswered()) {
            notification->SetTaken();
            if (holdQuestions_) {
                held_.push_back(notification);
            } else {
                const int32_t answer =
                    answers_.empty() ? notification->GetDefaultAnswer() : answers_.front();
                if (!answers_.empty()) {
                    answers_.erase(answers_.begin());
                }
                notification->SetAnswer(answer);
            }
        }
        changed_.notify_all();
        return 0;
    }

    void SetAnswers(std::vector<int32_t> answers) {
        std::unique_lock<std::mutex> lock(mutex_);
        answers_ = std::move(answers);
    }
    // Questions are kept unanswered (a user who has not answered yet).
    void HoldQuestions() {
        std::unique_lock<std::mutex> lock(mutex_);
        holdQuestions_ = true;
    }

    // Waits (at most 20 s) until the predicate over the entries holds.
    bool WaitFor(const std::function<bool(const std::vector<Entry>&)>& done) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return done(entries_); });
    }
    bool WaitForId(int32_t id) {
        return WaitFor([id](const std::vector<Entry>& entries) {
            for (const Entry& entry : entries) {
                if (entry.id == id) {
                    return true;
                }
            }
            return false;
        });
    }
    // The ids of the entries whose id is in the given range, in order.
    std::vector<int32_t> Ids(int32_t first, int32_t last) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::vector<int32_t> ids;
        for (const Entry& entry : entries_) {
            if (entry.id >= first && entry.id <= last) {
                ids.push_back(entry.id);
            }
        }
        return ids;
    }
    std::vector<Entry> Entries() {
        std::unique_lock<std::mutex> lock(mutex_);
        return entries_;
    }
    void Clear() {
        std::unique_lock<std::mutex> lock(mutex_);
        entries_.clear();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
    std::vector<int32_t> answers_;
    bool holdQuestions_ = false;
    std::vector<XpSharedPtr<XfNotification>> held_;
};

// The program's real application in folders of the test, its database manager opened on the
// test's database file: the recording observer sees every notification the tasks post and
// answers their questions. The MP4 probe is placed beside the program, as it is installed.
class TaskTest : public DatabaseTest {
  protected:
    void SetUp() override {
        application_ = std::make_unique<FfTestApplication>();
        application_->CopyProgramFile("Mp4Probe.so");
        ASSERT_NE(application_->Create(), nullptr);
        db_ = FfGetApplication()->GetDataBaseManager();
        ASSERT_NE(db_, nullptr);
        FfGetApplication()->GetNotificationManager()->AddObserver(&observer_);
        DatabaseTest::SetUp();
    }
    void TearDown() override {
        DatabaseTest::TearDown();
        FfGetApplication()->GetNotificationManager()->RemoveObserver(&observer_);
        application_.reset();
    }

    std::string Tree(const std::string& name) const { return dir_.File("tree/" + name); }
    static XpStringT Wide(const std::string& path) { return XpFromUtf8(path); }

    RecordingObserver observer_;
    std::unique_ptr<FfTestApplication> application_;
};

}  // namespace contentdb_test
