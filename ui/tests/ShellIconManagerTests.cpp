// The icon worker: the names it finds are among those GIO's `gio info` lists for the same
// paths, a plain folder (the generic icon) and a request that does not parse post nothing and
// the next request is still served, a stopped worker serves nothing, dropped requests are
// answered to nobody while the rest keep their order, and the private image list
// is rebuilt when an answer names an icon beyond it, with the registration mark as overlay 1
// at its end.
#include "ui/ShellIconManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/ui/HostImageList.h"
#include "ui/ShellSystemImageList.h"
#include "ui/tests/ShellTestSupport.h"

namespace {

using shelltest::RecordingWindow;
using shelltest::ShellTest;

class ShellIconManagerTest : public ShellTest {
  protected:
    // The window is not shown; the tests need only its handle as the address for answers.
    void SetUp() override {
        ShellTest::SetUp();
        HostCreateParams p;
        p.rect = {0, 0, 100, 100};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(window_.Create(p));
    }
    void TearDown() override {
        window_.Destroy();
        ShellTest::TearDown();
    }
    // The key is the caller's own number and comes back as the answer's wParam, which is how a
    // test matches answers to requests.
    void Request(ShellIconManager& icons, uint64_t key, const std::string& path) {
        icons.QueueRequest({window_.Handle(), key, nullptr, W(path)});
    }
    // The names GIO gives the path's icon.
    static std::vector<std::string> GioIconNames(const std::string& path) {
        // Reads the text after the label up to the end of its line and splits it at each comma and
        // space: "standard::icon: image-jpeg, image-x-generic" gives two names. Output without the
        // label gives an empty list, so a lookup in it fails.
        const std::string out =
            OrvRunForOutput("gio info -a standard::icon " + OrvShellQuote(path));
        const size_t at = out.find("standard::icon: ");
        std::vector<std::string> names;
        if (at == std::string::npos) {
            return names;
        }
        // 16 is the length of the label with its trailing space. If no newline follows, the count
        // becomes huge and substr stops at the end of the text.
        std::string line = out.substr(at + 16, out.find('\n', at) - at - 16);
        for (size_t start = 0; start <= line.size();) {
            // For the last name find returns npos, which min turns into the line's length; start
            // then passes the end and the loop stops. In "a, b" the names start at 0 and 3, and
            // the next start is 6.
            const size_t comma = std::min(line.find(", ", start), line.size());
            names.push_back(line.substr(start, comma - start));
            start = comma + 2;
        }
        return names;
    }
    // The first name from the index onward is the index's own. An index without names gives an
    // empty string, since front() may not be called on an empty vector.
    static std::string NameAt(int index) {
        const std::vector<std::string> names = ShellSystemImageList::Instance().NamesFrom(index);
        return names.empty() ? std::string() : names.front();
    }

    RecordingWindow window_{ShellIconManager::kMsgIconAnswer};
};

TEST_F(ShellIconManagerTest, TheWorkersNamesAreAmongThoseGioLists) {
    const std::string plain = Folder("Papiere/plain");
    const std::string jpeg = home_ + "/Papiere/a.jpg";
    // The helper returns output, not an exit status, so the echo after && is what tells that the
    // picture was made.
    ASSERT_EQ(OrvRunForOutput("convert -size 8x8 xc:red " + OrvShellQuote(jpeg) + " && echo ok"),
              "ok\n");
    const std::string pictures = XdgUserDir("PICTURES");
    ShellIconManager icons;
    ASSERT_TRUE(icons.StartWorker());
    Request(icons, 1, pictures);
    Request(icons, 2, home_);
    Request(icons, 3, plain);
    Request(icons, 4, jpeg);
    // Four requests but three answers, as the plain folder posts none. The wait ends at three; the
    // stop and the pump after it let an unwanted fourth arrive before the count is checked.
    ASSERT_TRUE(driver_.PumpUntil([&] { return window_.heard.size() >= 3; }));
    icons.StopWorker();
    driver_.Pump();

    // The plain folder keeps the generic icon: no answer for key 3.
    ASSERT_EQ(window_.heard.size(), 3u);
    const std::string paths[] = {pictures, home_, plain, jpeg};
    const uint64_t keys[] = {1, 2, 4};
    for (size_t i = 0; i < 3; ++i) {
        const HostMessage& answer = window_.heard[i];
        EXPECT_EQ(answer.wParam, keys[i]);
        // The low 16 bits of lParam hold the icon's index in the system image list.
        const std::string name = NameAt(static_cast<int>(answer.lParam & 0xFFFF));
        // Keys count from 1 and paths from 0, so key 4 reads paths[3], the JPEG.
        const std::vector<std::string> gio = GioIconNames(paths[keys[i] - 1]);
        EXPECT_NE(std::find(gio.begin(), gio.end(), name), gio.end())
            << paths[keys[i] - 1] << ": " << name;
    }
    // A folder with no answer is shown with the default folder icon, so that icon's name must be
    // among GIO's for it too.
    const std::vector<std::string> gioPlain = GioIconNames(plain);
    EXPECT_NE(std::find(gioPlain.begin(), gioPlain.end(), NameAt(icons.GetDefaultFolderIcon())),
              gioPlain.end());
}

TEST_F(ShellIconManagerTest, RequestsThatDoNotParsePostNothingAndTheNextIsServed) {
    const std::string jpeg = home_ + "/b.jpg";
    ASSERT_EQ(OrvRunForOutput("convert -size 8x8 xc:blue " + OrvShellQuote(jpeg) + " && echo ok"),
              "ok\n");
    ShellIconManager icons;
    ASSERT_TRUE(icons.StartWorker());
    // Three kinds of bad path follow: empty, absolute but missing, and relative. The good one is
    // queued last, so its answer comes after the worker has passed the others.
    icons.QueueRequest({window_.Handle(), 1, nullptr, XpStringT()});
    Request(icons, 2, home_ + "/missing.jpg");
    Request(icons, 3, "relative.jpg");
    Request(icons, 4, jpeg);
    ASSERT_TRUE(driver_.PumpUntil([&] { return !window_.heard.empty(); }));
    icons.StopWorker();
    driver_.Pump();
    // Exactly one answer, counted after the worker has stopped and the queue is pumped, so a late
    // one for keys 1 to 3 would be seen.
    ASSERT_EQ(window_.heard.size(), 1u);
    EXPECT_EQ(window_.heard[0].wParam, 4u);
}

TEST_F(ShellIconManagerTest, AStoppedOrUnstartedWorkerServesNothing) {
    const std::string jpeg = home_ + "/c.jpg";
    ASSERT_EQ(OrvRunForOutput("convert -size 8x8 xc:lime " + OrvShellQuote(jpeg) + " && echo ok"),
              "ok\n");
    ShellIconManager icons;
    icons.StopWorker();  // nothing to stop
    ASSERT_TRUE(icons.StartWorker());
    // A second start while the worker runs is refused and reported as false.
    EXPECT_FALSE(icons.StartWorker());
    icons.StopWorker();
    // Queued with no worker running: the request is kept, not lost, and waits for the next
    // StartWorker.
    Request(icons, 1, jpeg);
    driver_.Pump();
    EXPECT_TRUE(window_.heard.empty());
    // Started again, the worker serves what waited.
    ASSERT_TRUE(icons.StartWorker());
    ASSERT_TRUE(driver_.PumpUntil([&] { return !window_.heard.empty(); }));
    EXPECT_EQ(window_.heard[0].wParam, 1u);
}

// All requests are queued and dropped before the worker starts. With it running, key 2 or 4 could
// be answered before DropRequests reached it, and the result would depend on timing.
TEST_F(ShellIconManagerTest, DroppedRequestsAreServedToNobodyAndTheOthersInTheirOrder) {
    const std::string jpeg = home_ + "/d.jpg";
    ASSERT_EQ(OrvRunForOutput("convert -size 8x8 xc:red " + OrvShellQuote(jpeg) + " && echo ok"),
              "ok\n");
    RecordingWindow other{ShellIconManager::kMsgIconAnswer};
    HostCreateParams p;
    p.rect = {0, 0, 100, 100};
    p.style = HostStyle::kOverlapped;
    ASSERT_TRUE(other.Create(p));
    ShellIconManager icons;
    std::vector<ShellIconRequest> batch;
    for (uint64_t key = 1; key <= 4; ++key) {
        batch.push_back({window_.Handle(), key, nullptr, W(jpeg)});
    }
    // The same key as one of the first window's, to show that a request is identified by window
    // and key together.
    batch.push_back({other.Handle(), 2, nullptr, W(jpeg)});
    icons.QueueRequests(std::move(batch));
    Request(icons, 5, jpeg);
    // Keys 2 and 4 of the first window are gone; the other window's key 2 is not its business.
    icons.DropRequests(window_.Handle(), [](uint64_t key) { return key % 2 == 0; });
    ASSERT_TRUE(icons.StartWorker());
    ASSERT_TRUE(
        driver_.PumpUntil([&] { return window_.heard.size() == 3 && !other.heard.empty(); }));
    // Stopping and pumping once more brings in any answer to a dropped request before the lists
    // are compared.
    icons.StopWorker();
    driver_.Pump();
    std::vector<uintptr_t> keys;
    for (const auto& message : window_.heard) {
        keys.push_back(message.wParam);
    }
    // Key 5, queued singly, follows the batch: both ways of queueing feed one order.
    EXPECT_EQ(keys, (std::vector<uintptr_t>{1, 3, 5}));
    ASSERT_EQ(other.heard.size(), 1u);
    EXPECT_EQ(other.heard[0].wParam, 2u);
    other.Destroy();
}

TEST_F(ShellIconManagerTest, AnIconBeyondTheListRebuildsItWithTheMarkAsOverlayOneAtTheEnd) {
    ShellIconManager icons;
    // Fetched once and used to the end: a rebuild changes this same list, so holders of the
    // pointer see the new images without asking again.
    const std::shared_ptr<const HostImageList> list = icons.GetImageList();
    const int names = ShellSystemImageList::Instance().Count();
    EXPECT_EQ(list->Count(), names);
    EXPECT_EQ(list->ImageSize(), (HostSize{16, 16}));
    const int mark = icons.AddOverlayBitmap(ShellIconManager::kOverlayBitmapRegistered);
    // The mark comes right behind the system icons, so its index equals their number.
    EXPECT_EQ(mark, names);
    EXPECT_EQ(list->GetOverlayImage(1), mark);
    // The mark is the authored 16 x 16 picture: transparent in its top-right corner.
    ASSERT_NE(list->Image(mark), nullptr);
    // Row 0, column 15 at four bytes a pixel, plus 3 for the alpha byte: offset 63.
    EXPECT_EQ(list->Image(mark)->GetPixelMemory()[(0 * 16 + 15) * 4 + 3], 0);

    // Both default icons are already in the list, so nothing is rebuilt.
    EXPECT_FALSE(
        icons.RefreshImageList(icons.GetDefaultFolderIcon(), icons.GetDefaultOpenFolderIcon()));
    // Asking for an unknown name adds it to the shared system list, which then outgrows the
    // private one.
    const int added = ShellSystemImageList::Instance().IndexOf("shell-test-new-icon");
    ASSERT_GE(added, names);
    EXPECT_TRUE(icons.RefreshImageList(added, added));
    const int count = ShellSystemImageList::Instance().Count();
    EXPECT_EQ(list->Count(), count + 1);
    // The mark moves at a rebuild, so an index kept from before goes stale. With 10 names it sits
    // at 10; the new icon takes 10, the mark goes to 11 and the list holds 12. Code should look it
    // up through overlay 1.
    EXPECT_EQ(list->GetOverlayImage(1), count);
    // The rebuilt list covers the index, so the same request again does no work.
    EXPECT_FALSE(icons.RefreshImageList(added, added));
}

}  // namespace
