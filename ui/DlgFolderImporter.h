// The small frameless window that follows a running folder registration or import: the folder
// being read, the file's name and a thumbnail of each JPEG picture, one entry every 100 ms. The
// content task reports through the import progress hook (the window is its one sink) on its own
// thread, where the window only queues the paths and wakes itself by posted messages; the UI
// thread's tick takes the first queued entry and decodes only that picture (its EXIF thumbnail,
// else a 1/8 reduced decode), so the registration never waits for a decode. A new folder drops
// the entries of the older one. The window shows when a task starts, hides one second after it
// ends, drags from anywhere, and once the user closes it (its button or Esc) stays hidden until
// the program ends. It opens where it was last (section "WindowPlacement"), else at the bottom
// right of the work area. UI thread only, except OnImportProgress.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "contentdb/HxContentNotifications.h"
#include "host/qtdraw/HostFont.h"
#include "host/ui/HostDialog.h"
#include "host/uicore/HostGeometry.h"
#include "host/uicore/HostMessage.h"
#include "imaging/XpColor.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmap.h"
#include "platform/XpStringT.h"

class SfPixmapButton;

class DlgFolderImporter : public HostDialog, public IImportProgessNotification {
  public:
    static constexpr uint32_t kTemplateId = 130;
    static constexpr uint32_t kIdFolderText = 1011;
    static constexpr uint32_t kIdFileText = 1012;
    static constexpr uint32_t kIdThumbnail = 1021;
    static constexpr uint32_t kIdClose = 1039;
    static constexpr uint32_t kBitmapClose = 274;
    static constexpr uint32_t kTimerTick = 4442;
    static constexpr uint32_t kTimerEnd = 4443;
    static constexpr uint32_t kTickMs = 100;
    static constexpr uint32_t kEndMs = 1000;
    static constexpr uint32_t kMsgStarted = HostMsg::User(2031);
    static constexpr uint32_t kMsgQueued = HostMsg::User(2032);
    static constexpr uint32_t kMsgEnded = HostMsg::User(2033);
    // The thumbnail's box while the placeholder has not given its own.
    static constexpr int kDefaultThumbnailSize = 50;
    // The close button's distance from the top and right edges.
    static constexpr int kCloseMargin = 4;
    // The gradient of the background, top and bottom (0x00BBGGRR).
    static constexpr XpColorRef kGradientTop = 0x262626;
    static constexpr XpColorRef kGradientBottom = 0x808080;
    static constexpr XpColorRef kFrameColor = 0xFFFFFF;
    static constexpr XpColorRef kTextColor = 0xFFFFFF;

    DlgFolderImporter();
    // Destroys the window (which unregisters it and stores its position).
    ~DlgFolderImporter() override;

    // Creates the hidden window owned by `parent`, places it and registers it as the import
    // progress sink. False when the window could not be made; true also when another sink holds
    // the hook (the window then never shows).
    bool Create(HostWindow* parent);

    // Task thread: queues the report and wakes the window.
    int32_t OnImportProgress(int32_t kind, const XpStringT& path) override;

    // What the window shows now (tests and the paint).
    XpStringT GetFolderText() const { return folderText_; }
    XpStringT GetFileText() const { return fileText_; }
    const XpPixmapBase* GetShownPicture() const { return shown_.get(); }
    // The entries waiting to be shown.
    size_t GetQueuedCount() const;
    bool IsActive() const { return active_; }
    bool IsClosedByUser() const { return closedByUser_; }
    HostRect GetThumbnailRect() const { return thumbnailRect_; }
    HostRect GetFolderTextRect() const { return folderRect_; }
    HostRect GetFileTextRect() const { return fileRect_; }

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    intptr_t OnMessage(HostMessage& message) override;
    void OnTimer(uint32_t id) override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    void OnOK() override;
    void OnCancel() override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnPaint(HostCanvas& canvas) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnCaptureLost() override;

  private:
    struct Entry {
        XpStringT path;
    };

    void OnTaskStarted();
    void OnTaskEnded();
    void OnTick();
    void OnEndTimer();
    void CloseByUser();
    void PlaceAtWorkAreaCorner();
    void SavePosition();
    // The thumbnail of a JPEG file fitted into the thumbnail box; null when it cannot be read.
    std::unique_ptr<XpPixmapBase> MakeThumbnail(const XpStringT& path);

    SfPixmapButton* closeButton_ = nullptr;
    HostFont font_;
    XpStringT folderText_;
    XpStringT fileText_;
    HostRect folderRect_;
    HostRect fileRect_;
    HostRect thumbnailRect_;
    // The queue and the last folder, shared with the task thread.
    mutable std::mutex lock_;
    std::deque<Entry> queue_;
    XpStringT lastFolder_;
    std::unique_ptr<XpPixmapBase> shown_;
    XpImageIoJpeg reader_;
    bool endTimer_ = false;
    bool ending_ = false;
    bool active_ = false;
    bool closedByUser_ = false;
    bool registered_ = false;
    bool thumbnailTaken_ = false;
    // The fallback drag where the window system cannot move the window itself.
    bool dragging_ = false;
    HostPoint dragStart_;
    HostRect dragRect_;
};
