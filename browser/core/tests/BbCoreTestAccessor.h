// A database accessor for the browser-core tests: it serves one scheme, records which of its
// operations ran (on the worker), answers with results the test sets, and can hold the worker in
// a rotation until the test opens a gate.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbCommands.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsTree.h"
#include "browser/core/BbDatabaseAccessor.h"
#include "browser/core/BbResult.h"
#include "browser/core/tests/BbCoreTestSupport.h"

namespace bbcore_test {

// Calls that record append one line of text to `calls` and then give back `result`, so a test
// controls the outcome by setting that one field before the worker gets there. Fields a test may
// touch while the worker runs are atomic or guarded; the plain ones must be set before the command
// is submitted.
class TestAccessor : public BbDatabaseAccessor {
  public:
    TestAccessor(BbCommandScheduler* scheduler, BbContentsTree* tree, XpStringT scheme = u"hxdb")
        : BbDatabaseAccessor(scheduler), tree_(tree), scheme_(std::move(scheme)) {}

    XpStringT GetScheme() const override { return scheme_; }
    bool IsAvailable() const override { return available; }
    // The root goes in before the sections because it is their parent. Results of the inserts are
    // ignored, so a tree that already holds these nodes does not make initialization fail.
    int32_t Initialize() override {
        ++initializations;
        if (tree_ != nullptr) {
            (void)tree_->InsertAt(scheme_ + u":///", XpStringT());
            for (const char16_t* section :
                 {u"RegisteredFolder/", u"Calendar/", u"Tag/", u"AllContents/"}) {
                (void)tree_->InsertAt(section, scheme_ + u":///");
            }
        }
        return BbDatabaseAccessor::Initialize();
    }
    bool IsLocationAvailable(const XpStringT& location) override {
        return location.Left(scheme_.GetLength() + 4) == scheme_ + u":///";
    }
    // The flag is stored on the calling thread before anything is queued, so a test can read it as
    // soon as the call returns. The return value tells only whether the command was queued.
    int32_t Enumerate(const XpStringT& location, bool tiffTags) override {
        lastTiffTags = tiffTags;
        return GetCommandScheduler()->Submit(
            std::make_unique<BbCommandEnumContents>(location, tiffTags, this), false);
    }
    // The child "1" is added only when `result` is a success, so a failed enumeration leaves the
    // node as it was.
    int32_t EnumerateChildren(XpSharedPtr<BbContents> node, bool) override {
        Record("enumerate " + Utf8(node->GetLocation()));
        if (BbSucceeded(result)) {
            XpSharedPtr<BbContents> item = XpMakeShared<BbContentsItem>(u"1", node);
            (void)node->AddChild(item);
        }
        return result;
    }
    // Puts item "7" into the caller's list whatever `result` says, and leaves the node's own
    // children and the other two lists alone.
    int32_t GetChildrenDifference(XpSharedPtr<BbContents> node, XpSharedPtr<BbContentsVector> added,
                                  XpSharedPtr<BbContentsVector>,
                                  XpSharedPtr<BbContentsVector>) override {
        Record("difference " + Utf8(node->GetLocation()));
        added->push_back(XpSharedPtr<BbContents>(XpMakeShared<BbContentsItem>(u"7", node)));
        return result;
    }
    bool IsReadOnly(XpSharedPtr<BbContents>) override { return false; }
    int32_t ReadFileInfo(XpSharedPtr<BbContents> c) override { return Read("fileinfo", c); }
    int32_t ReadTiffTag(XpSharedPtr<BbContents> c) override { return Read("tags", c); }
    int32_t ReadThumbnail(XpSharedPtr<BbContents> c, bool) override { return Read("thumbnail", c); }
    int32_t ReadFineThumbnail(XpSharedPtr<BbContents> c, bool) override { return Read("fine", c); }
    int32_t ReadLargeImage(XpSharedPtr<BbContents> c, XpPointTemplate<int32_t> size,
                           bool) override {
        // Stored before the call is recorded, so a test that has seen the "large" entry also sees
        // this size.
        lastDisplaySize = size;
        return Read("large", c);
    }
    int32_t ReadFullImage(XpSharedPtr<BbContents> c, bool) override { return Read("full", c); }
    XpSharedPtr<XpPixmapBase> ReadThumbnailForDiskCache(const XpStringT& path, int32_t) override {
        Record("cache thumbnail " + Utf8(path));
        return cachePixmap;
    }
    int32_t ReadVideoThumbnails(XpSharedPtr<BbContents> c,
                                XpSharedPtr<BbContentsVideoThumbnailVector>) override {
        return Read("scenes", c);
    }
    int32_t RotateImages(XpSharedPtr<BbContentsVector>, int32_t rotation) override {
        // The entered gate opens first to tell the test that the worker is held here. "rotate" is
        // recorded only after the wait, and as gates stay open, a second rotation passes straight
        // through.
        if (rotationGate != nullptr) {
            rotationEntered.Open();
            (void)rotationGate->Wait();
        }
        Record("rotate " + std::to_string(rotation));
        return result;
    }
    int32_t DeleteContents(XpSharedPtr<BbContentsVector>) override {
        Record("delete");
        return result;
    }
    int32_t ModifyDateTimes(XpSharedPtr<BbContentsVector>, XpSharedPtr<BbDateTimeList>,
                            int32_t mode) override {
        Record("dates " + std::to_string(mode));
        return result;
    }
    int32_t ChangeRankings(XpSharedPtr<BbContents> c, int32_t ranking) override {
        Record("rank " + Utf8(c->GetName()) + " " + std::to_string(ranking));
        // Runs on the worker in the middle of the ranking loop, which lets a test act between two
        // items.
        if (onRank) {
            onRank(c);
        }
        return result;
    }
    int32_t SetComment(XpSharedPtr<BbContents>, const XpStringT&) override { return result; }
    int32_t SavePhotoContents(XpSharedPtr<BbContents>, XpSharedPtr<XpPixmapBase>,
                              XpSharedPtr<BbCreateContentsInfo>, XpRectTemplate<int32_t>) override {
        Record("save");
        return result;
    }
    int32_t CreatePhotoContents(XpSharedPtr<BbContents>& created, XpSharedPtr<XpPixmapBase>,
                                const XpStringT& path, XpSharedPtr<BbContents> edited,
                                XpSharedPtr<BbCreateContentsInfo>,
                                XpRectTemplate<int32_t>) override {
        Record("create " + Utf8(path));
        created = XpSharedPtr<BbContents>(XpMakeShared<BbContentsItem>(u"99", edited->GetParent()));
        return result;
    }

    static std::string Utf8(const XpStringT& text) { return text.ToMultiByte().GetCStr(); }

    std::atomic<int32_t> result{0};
    std::atomic<bool> available{true};
    std::atomic<int> initializations{0};
    std::atomic<bool> lastTiffTags{false};
    // Not atomic, so read it only once the worker is known to be done with the large read.
    XpPointTemplate<int32_t> lastDisplaySize;
    XpSharedPtr<XpPixmapBase> cachePixmap;  // what ReadThumbnailForDiskCache gives
    // Not owned. Null means rotations run without a stop; a gate set here must outlive the worker.
    Gate* rotationGate = nullptr;
    Gate rotationEntered;
    std::function<void(const XpSharedPtr<BbContents>&)> onRank;
    Watched<std::vector<std::string>> calls;

  private:
    void Record(const std::string& call) {
        calls.Change([&](std::vector<std::string>& v) { v.push_back(call); });
    }
    // Gives entries such as "thumbnail 1", with "-" in place of the name when the contents are
    // null.
    int32_t Read(const char* what, const XpSharedPtr<BbContents>& c) {
        Record(std::string(what) + " " + (c ? Utf8(c->GetName()) : std::string("-")));
        return result;
    }

    BbContentsTree* tree_;
    XpStringT scheme_;
};

}  // namespace bbcore_test
