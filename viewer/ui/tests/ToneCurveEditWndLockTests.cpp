// The curve editor's edits and paints take the controller's lock, which the tool's worker holds
// while it reads the curves for the preview: with the lock held by another thread, a press, a
// drag, a double click and a paint each wait until the thread gives it back. The other thread
// gives the lock back only once the UI thread sleeps in the kernel on a lock (its
// /proc/self/task entry names the futex call), so the test waits for the waiting, not for time.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "imaging/XpPixmapBlit.h"
#include "platform/XpSingleLock.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "viewer/ui/tests/ToneCurveEditWndTestSupport.h"

namespace {

using tone_curve_test::ToneCurveEditTest;

// Whether the thread sleeps in the futex call (how a lock that another thread holds is waited
// for).
bool SleepsOnALock(pid_t thread) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return static_cast<bool>(syscall >> number) && number == SYS_futex;
}

// Holds a lock on a thread of its own from construction until the UI thread waits for it; then
// runs `whileHeld` (still holding) and gives the lock back. The UI thread waits for the holder
// without the futex call, so that the only such sleep the holder can see is the lock's; a sleep
// counts once it lasts over many looks (not a short one on some other lock).
class LockHolder {
  public:
    LockHolder(XpCriticalSection& lock, std::function<void()> whileHeld) : uiThread_(::gettid()) {
        thread_ = std::thread([this, &lock, whileHeld = std::move(whileHeld)] {
            XpSingleLock hold(&lock);
            held_ = true;
            int looks = 0;
            // Given up after the limit, the lock goes back unwaited for and the check fails.
            (void)OrvWaitUntil(
                [&] {
                    looks = SleepsOnALock(uiThread_) ? looks + 1 : 0;
                    return looks >= 50;
                },
                "the UI thread's wait", std::chrono::seconds(60));
            whileHeld();
            released_ = true;
        });
        EXPECT_TRUE(OrvWaitUntil([this] { return held_.load(); }, "the holder's lock"));
    }
    ~LockHolder() { thread_.join(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // True once the holder has given the lock back (or is about to).
    bool Released() const { return released_.load(); }

  private:
    const pid_t uiThread_;
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};

class ToneCurveLockTest : public ToneCurveEditTest {
  protected:
    int PointCount() {
        XpSingleLock lock(&controller_.GetLock());
        return Current().GetPointCount();
    }
};

TEST_F(ToneCurveLockTest, EditsWaitWhileAnotherThreadHoldsTheControllersLock) {
    const struct {
        const char* name;
        std::function<void()> before;  // without contention
        std::function<void()> edit;    // waits for the lock
        int pointsWhileHeld;
        int pointsAfter;
        double middleY;  // point 1's y after the edit, when there is one
    } cases[] = {
        {"press on the curve", [] {}, [this] { Press(At(0.5, 0.5)); }, 2, 3, 0.5},
        {"drag of the new point", [this] { Press(At(0.5, 0.5)); }, [this] { Drag(At(0.5, 0.8)); },
         3, 3, 0.8},
        {"double click on an inner point",
         [this] {
             Press(At(0.5, 0.5));
             Release(At(0.5, 0.5));
         },
         [this] { driver_.DoubleClick(editor_, HostMouseButton::Left, At(0.5, 0.5)); }, 3, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        int whileHeld = -1;
        {
            LockHolder holder(controller_.GetLock(),
                              [&] { whileHeld = Current().GetPointCount(); });
            c.edit();
            EXPECT_TRUE(holder.Released()) << "the edit ran while the lock was held";
        }
        EXPECT_EQ(whileHeld, c.pointsWhileHeld);
        ASSERT_EQ(PointCount(), c.pointsAfter);
        if (c.pointsAfter == 3) {
            EXPECT_NEAR(Current().GetPoint(1)->y, c.middleY, 1.0 / 255);
        }
        Release(At(0.5, 0.8));
        ASSERT_TRUE(controller_.ResetChannel(ToneCurveChannel::kRgb));
    }
}

// The holder paints the canvas while the paint waits: the picture shows the canvas as the holder
// left it.
TEST_F(ToneCurveLockTest, APaintWaitsForTheLockAndShowsTheCanvasAsTheHolderLeftIt) {
    OrvTempFolder folder("tonecurve-lock");
    const std::string png = folder.Path("painted.png");
    {
        LockHolder holder(controller_.GetLock(),
                          [&] { XpPixmapFillBgr(*controller_.GetCanvas(), 160, 80, 40); });
        editor_.Invalidate();
        editor_.UpdateNow();
        EXPECT_TRUE(holder.Released()) << "the paint ran while the lock was held";
    }
    ASSERT_TRUE(driver_.GrabToFile(editor_, png));
    EXPECT_EQ(OrvRunTool("convert " + OrvShellWord(png) +
                         " -format '%[fx:round(255*p{200,30}.r)],%[fx:round(255*p{200,30}.g)],"
                         "%[fx:round(255*p{200,30}.b)]' info:"),
              "160,80,40");
}

}  // namespace
