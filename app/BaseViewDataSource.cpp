// The content view's side of a drag and of the copy command: the files of the contents put into
// a data source, and the drag with its picture of the checked objects.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "app/BaseView.h"
#include "app/DropSourceForDelayRendering.h"
#include "browser/core/BbContents.h"
#include "browser/core/IBbUIObjectSorter.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIView.h"
#include "host/ui/HostDrag.h"
#include "host/uicore/HostRegisteredNames.h"
#include "host/uicore/HostUiWait.h"
#include "imaging/XpPixmap.h"
#include "platform/XpDCheck.h"
#include "platform/XpPath.h"

namespace {

constexpr int kDragImageSize = 512;
constexpr int kDragHotSpot = 256;
// A file that does not answer within this time is left out.
constexpr int kAvailabilitySeconds = 1;

// The names given so far, kept folded so that a clash is found without regard to case in one
// lookup, and the titles of those names for the numbered title of a renamed contents.
class UsedNames {
  public:
    bool Has(const XpStringT& name) const { return names_.contains(name.FoldCase()); }
    bool HasTitle(const XpStringT& title) const { return titles_.contains(title.FoldCase()); }
    void Add(const XpStringT& name) {
        names_.insert(name.FoldCase());
        titles_.insert(XpPathGetTitle(name).FoldCase());
    }

  private:
    std::unordered_set<XpStringT> names_;
    std::unordered_set<XpStringT> titles_;
};

}  // namespace

bool BaseView::FillDataSource(const BbContentsVector& contents,
                              DropSourceForDelayRendering& source) {
    XP_DCHECK(HostUiWait::IsUiThread());
    std::vector<XpStringT> files;
    UsedNames used;
    std::string narrowMap;
    std::u16string wideMap;
    bool renamed = false;
    // Unreachable locations are forgotten once per filling, not per content: a share that does
    // not answer costs one wait, not one per file below it.
    fileAvailableChecker_.ClearUnavailableFiles();
    for (const XpSharedPtr<BbContents>& content : contents) {
        if (!content) {
            continue;
        }
        std::vector<XpStringT> collected;
        for (int32_t i = 0; i < content->GetFileCount(); ++i) {
            // Folder entries carry negative type codes.
            if (static_cast<int32_t>(content->GetFileTypeAt(i)) >= 0) {
                collected.push_back(content->GetFilePathAt(i));
            }
        }
        if (collected.empty()) {
            continue;
        }
        XpStringT title = XpPathGetTitle(collected.front());
        const bool clash = std::any_of(collected.begin(), collected.end(), [&](const XpStringT& f) {
            return used.Has(XpPathGetFileName(f));
        });
        if (clash) {
            for (int32_t g = 1;; ++g) {
                XpStringT candidate;
                candidate.Format(u"%s (%d)", title, g);
                if (!used.HasTitle(candidate)) {
                    title = candidate;
                    break;
                }
            }
            renamed = true;
        }
        for (const XpStringT& file : collected) {
            if (!fileAvailableChecker_.IsFileAvailable(file, kAvailabilitySeconds)) {
                continue;
            }
            files.push_back(file);
            const XpStringT name = title + XpPathGetExtension(file);
            used.Add(name);
            narrowMap += XpToUtf8(name);
            narrowMap += '\0';
            wideMap.append(name.GetView());
            wideMap += u'\0';
        }
    }
    narrowMap += '\0';
    wideMap += u'\0';
    if (renamed) {
        (void)source.SetCached(HostRegisteredNames::RegisterClipboardFormat(u"FileNameMap").id,
                               std::vector<uint8_t>(narrowMap.begin(), narrowMap.end()));
        std::vector<uint8_t> wideBytes(wideMap.size() * 2);
        for (size_t i = 0; i < wideMap.size(); ++i) {
            wideBytes[2 * i] = static_cast<uint8_t>(wideMap[i] & 0xFF);
            wideBytes[2 * i + 1] = static_cast<uint8_t>(wideMap[i] >> 8);
        }
        (void)source.SetCached(HostRegisteredNames::RegisterClipboardFormat(u"FileNameMapW").id,
                               std::move(wideBytes));
    }
    source.SetFilePaths(files);
    source.SetContents(contents);
    source.DelayRenderContentInfo();
    return !files.empty();
}

bool BaseView::MakeDragImage(XpPixmapBgra32& image) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (image.Create(kDragImageSize, kDragImageSize) != kXpOk) {
        return false;
    }
    const XpPlaneBase* out = image.GetPlane(0);
    for (int y = 0; y < kDragImageSize; ++y) {
        uint8_t* row = out->Row(y);
        for (int x = 0; x < kDragImageSize; ++x) {
            // The colour key, fully transparent.
            row[4 * x] = 0xFF;
            row[4 * x + 1] = 0x00;
            row[4 * x + 2] = 0xFF;
            row[4 * x + 3] = 0x00;
        }
    }
    BbUIObjectVector checked;
    (void)view_->GetCheckedContents(checked);
    BbUIScreen& screen = view_->GetScreen();
    const XpPixmapBgr24* buffer = screen.GetPixmap();
    if (buffer == nullptr) {
        return true;
    }
    // Back-buffer point p lands at p + shift, so the last press lands at the hot spot.
    const int shiftX = kDragHotSpot - lastClickPos_.x;
    const int shiftY = kDragHotSpot - lastClickPos_.y;
    const XpPlaneBase* in = buffer->GetPlane(0);
    for (const XpSharedPtr<BbUIObject>& object : checked) {
        if (!object) {
            continue;
        }
        const XpRect r = object->GetRect();
        const int left = std::max({r.left + shiftX, 0, shiftX});
        const int top = std::max({r.top + shiftY, 0, shiftY});
        const int right = std::min({r.right + shiftX, kDragImageSize, buffer->GetWidth() + shiftX});
        const int bottom =
            std::min({r.bottom + shiftY, kDragImageSize, buffer->GetHeight() + shiftY});
        for (int y = top; y < bottom; ++y) {
            const uint8_t* from = in->Row(y - shiftY);
            uint8_t* to = out->Row(y);
            for (int x = left; x < right; ++x) {
                std::memcpy(to + 4 * x, from + 3 * (x - shiftX), 3);
                to[4 * x + 3] = 0xFF;
            }
        }
    }
    return true;
}

bool BaseView::BeginDrag(const HostMouse&) {
    XP_DCHECK(HostUiWait::IsUiThread());
    BbContentsVector selection;
    if (!view_->GetSelection(selection) || selection.empty()) {
        return false;
    }
    auto source = std::make_shared<DropSourceForDelayRendering>();
    if (!FillDataSource(selection, *source)) {
        return false;
    }
    XpPixmapBgra32 picture;
    HostDragImage image;
    if (MakeDragImage(picture)) {
        image.pixmap = &picture;
        image.hotSpot = {kDragHotSpot, kDragHotSpot};
    }
    (void)HostDrag::Run(*this, std::move(source), image);
    return true;
}
