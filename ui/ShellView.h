// The folder view of the folder-browsing panel: a read-only tile view of the folder chosen in
// the tree or the address, as a preview of what it holds. It lists the sub-folders the panel's
// filter admits and the files whose type the system can read (by extension, against the
// accepted types built once), folders first, each group sorted by name; it paints the visible
// tiles itself (a thumbnail or the type's icon above the name) with its own vertical bar. The
// thumbnails are decoded on one worker per view (the picture's embedded thumbnail, else a
// fitted decode; movies and undecodable files show their type's icon) and posted back; only
// the tiles near the visible rows keep a picture. The user cannot act in it: clicks, keys and
// context menus are swallowed (a press only takes the focus), the wheel scrolls, and over the
// focused view the cursor is "no". Results are HRESULT values (ShellItem.h).
//
// Worker states: idle (waiting on its event) -> decoding one request -> posting the result
// (dropped by the view when it belongs to an older listing) -> idle; the stop flag ends it,
// and OnDestroy joins it.
//
// Threads: UI thread, except the worker's loop, which touches only its queue (under the lock)
// and posts.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/HostWindow.h"
#include "imaging/XpPixmap.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpManualEvent.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

class ShellFolder;
class ShellItem;
class ShellItemFilter;
class XpThread;

// How a folder is shown: the view mode (5 thumbnails) and its flags (auto-arrange, no web view).
struct ShellFolderSettings {
    uint32_t viewMode = 5;
    uint32_t flags = 0x10001;
};

class ShellView : public HostWindow {
  public:
    static constexpr uint32_t kControlId = 100;
    static constexpr int kThumbnailSize = 96;
    static constexpr int kTileWidth = 112;
    static constexpr int kTileHeight = 124;

    ShellView();
    ~ShellView() override;

    // A child window without caption; the panel gives an empty rectangle.
    bool Create(const HostRect& rect, HostWindow* parent, uint32_t id = kControlId);
    // The panel's filter (not owned), set right after creation.
    void SetFilter(const ShellItemFilter* filter) { filter_ = filter; }

    // kShellFail when the path does not parse, else SetFolder's result.
    int32_t NavigateToPath(const XpStringT& path);
    int32_t NavigateToItem(ShellItem* item);
    // Nothing (kShellOk) for the path shown (or, without a path, the name shown); otherwise
    // lists the folder. A folder that cannot be read gives kShellFail and the old contents and
    // location stay.
    int32_t SetFolder(const XpSharedPtr<ShellFolder>& folder, const XpStringT& path,
                      const XpStringT& name);
    int32_t RecreateViewWindow(const ShellFolderSettings& settings);
    // kShellOk when the entry of the current folder is shown, kShellFalse when not.
    int32_t IncludeObject(const std::string& name) const;

    // The accepted file types from the supported ones: those, JPEG and KXA, and the generic
    // movie codes of the supported movie codes, sorted.
    static std::vector<XpFileType> BuildAcceptedTypes(const std::vector<XpFileType>& supported);
    const std::vector<XpFileType>& GetAcceptedTypes() const { return acceptedTypes_; }

    XpStringT GetCurrentPath() const { return currentPath_; }
    XpStringT GetCurrentName() const { return currentName_; }
    // The names listed, in their order.
    std::vector<XpStringT> GetItemNames() const;
    // How often a folder was listed (RecreateViewWindow that succeeded).
    int GetListingCount() const { return listings_; }
    // The thumbnail area of a tile, client coordinates.
    HostRect GetTileRect(int index) const;
    // The visible tiles whose picture is not there yet.
    int GetPendingThumbnailCount() const;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    bool OnMouseWheel(const HostMouse& mouse, int delta) override;
    bool OnKeyDown(HostKey key, HostModifiers modifiers) override;
    bool OnKeyUp(HostKey key, HostModifiers modifiers) override;
    bool OnChar(char16_t ch) override;
    // Arrows and characters, as a list would take them; Tab, Enter and Esc stay the dialog's.
    uint32_t WantedKeys() const override;
    void OnContextMenu(HostWindow* from, HostPoint screen) override;
    bool OnSetCursor(const HostHitArea& area) override;
    void OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;

  private:
    struct Entry {
        XpStringT name;
        XpFileType type = kXpFileTypeUnknown;
        bool folder = false;
        std::string icon;  // the theme's name, found at the first paint
    };
    struct Request {
        uint64_t generation = 0;
        int index = 0;
        XpStringT path;
    };

    void StartWorker();
    void StopWorker();
    uint32_t RunDecodeLoop(HostWindowHandle window);
    // The tile's picture of a file (worker thread); null when it cannot be decoded.
    static std::shared_ptr<XpPixmapBase> Decode(const XpStringT& path);
    void OnThumbnail(uint64_t generation, int index, std::shared_ptr<XpPixmapBase> picture);
    void RequestVisibleThumbnails();
    void UpdateScrollBar();
    int Columns() const;
    int FirstVisibleRow() const;
    int VisibleRows() const;
    const XpPixmapBase* IconFor(Entry& entry);
    // kShellOk with the entry filled when the name of the current folder is shown.
    int32_t Classify(const std::string& name, Entry* entry) const;

    XpThreadChecker thread_;
    const ShellItemFilter* filter_ = nullptr;
    XpSharedPtr<ShellFolder> folder_;
    XpStringT currentPath_;
    XpStringT currentName_;
    std::vector<XpFileType> acceptedTypes_;
    std::vector<Entry> entries_;
    uint64_t generation_ = 0;
    int listings_ = 0;
    int scrollY_ = 0;
    // Decoded pictures of tiles near the visible rows; null: decoded, none (the icon shows).
    std::map<int, std::shared_ptr<XpPixmapBase>> thumbnails_;
    std::map<int, bool> requested_;
    std::map<std::string, std::unique_ptr<XpPixmapBgraHeap>> icons_;

    XpThread* worker_ = nullptr;  // joined (and so deleted) by StopWorker
    std::atomic<bool> stop_{false};
    XpCriticalSection lock_;
    XpManualEvent wake_{false};
    std::deque<Request> queue_;
};
