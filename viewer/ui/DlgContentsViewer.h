// The contents viewer (template 150): a modal dialog that shows one content of a list at a time.
// From left to right: the film strip of the list (child 5001), a splitter the user drags (below
// x = 30 the strip collapses, from collapsed it opens again at 100), and a column with the tool
// bars at the top (5010), the content view window (5000), the seek slider and the control bar
// (playback 5011, time text, sound 5012 with the volume slider, scene 5013, size grip) at the
// bottom; the control bar is pushed out of view while the content has nothing to play. The
// dialog owns the viewer controller, which decodes on its thread and reports through the
// adapter (ContentsViewerUIAdapter) as private messages; the dialog never decodes by itself.
// Its size, placement and splitter are kept in the settings section "ContentsViewer".
// Moving away from an edited picture waits for the save question (RequestAction).
//
// Threads: everything on the UI thread; the controller's threads reach the dialog only through
// the adapter's messages.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "browser/core/BbContents.h"
#include "framework/SfDSFilterGraphManager.h"
#include "framework/SfMonitorManager.h"
#include "framework/SfSoundVolumeController.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostVideoSurface.h"
#include "host/uicore/HostAccelerators.h"
#include "host/uicore/HostMenu.h"
#include "imaging/XpPixmap.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "ui/SfSeekSliderCtrl.h"
#include "ui/UIAdapterForWin.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/ui/ISlideShowControllerTarget.h"

class BbBrowser;
class BbUIViewThumbnailList;
class ContentViewWindow;
class ContentsViewerThumbnailView;
class ContentsViewerUIAdapter;
class DlgContentsFloatingEditTool;
class FilmRollWnd;
class FlickerFreeToolBarCtrl;
class HostImageList;
class GripCtrl;
class HostSlider;
class HostToolBarCtrl;
class SfDLBorderLayout;
class SfDLExpansionLayout;
class SfDLHorizSplitLayout;
class SfDLItem;

class DlgContentsViewer : public HostDialog,
                          public UIAdapterForWin<DlgContentsViewer>,
                          public ISlideShowControllerTarget {
  public:
    static constexpr uint32_t kTemplateId = 150;
    // Children and template controls.
    static constexpr uint32_t kIdContentView = 5000;
    static constexpr uint32_t kIdFilmStrip = 5001;
    static constexpr uint32_t kIdSceneStrip = 5002;
    static constexpr uint32_t kIdMainBar = 5010;
    static constexpr uint32_t kIdPlaybackBar = 5011;
    static constexpr uint32_t kIdSoundBar = 5012;
    static constexpr uint32_t kIdSceneBar = 5013;
    static constexpr uint32_t kIdVolume = 1154;
    static constexpr uint32_t kIdSeek = 2011;
    static constexpr uint32_t kIdTime = 1158;
    static constexpr uint32_t kIdGrip = 103;
    // Buttons.
    static constexpr uint32_t kBtnPrevious = 5018;
    static constexpr uint32_t kBtnNext = 5019;
    static constexpr uint32_t kBtnFullScreen = 5020;
    static constexpr uint32_t kBtnZoomIn = kCmdViewerZoomInButton;
    static constexpr uint32_t kBtnZoomOut = kCmdViewerZoomOutButton;
    static constexpr uint32_t kBtnFit = 5023;
    static constexpr uint32_t kBtnActualSize = 5024;
    static constexpr uint32_t kBtnRotateRight = 5025;
    static constexpr uint32_t kBtnRotateLeft = 5026;
    static constexpr uint32_t kBtnProgram = 5027;
    static constexpr uint32_t kBtnRevert = 5028;
    static constexpr uint32_t kBtnSave = 5029;
    static constexpr uint32_t kBtnPrint = 5030;
    static constexpr uint32_t kBtnOptions = 5031;
    static constexpr uint32_t kBtnPlay = 5032;
    static constexpr uint32_t kBtnStop = 5033;
    static constexpr uint32_t kBtnMute = 5034;
    static constexpr uint32_t kBtnVolumeDown = 5035;
    static constexpr uint32_t kBtnVolumeUp = 5036;
    static constexpr uint32_t kBtnSceneStrip = kCmdViewerSceneStripButton;
    // The buttons and sliders whose commands are handled so far. Any other stays disabled
    // whatever its rule in UpdateUiState says, so that no button does nothing; its rule takes
    // effect once its handler joins this list.
    static constexpr std::array<uint32_t, 22> kHandledControls{
        kBtnPrevious,    kBtnNext,       kBtnZoomIn,  kBtnZoomOut,    kBtnFit,      kBtnActualSize,
        kBtnRotateRight, kBtnRotateLeft, kBtnProgram, kBtnRevert,     kBtnSave,     kBtnFullScreen,
        kBtnPlay,        kBtnStop,       kBtnMute,    kBtnVolumeDown, kBtnVolumeUp, kIdSeek,
        kIdVolume,       kBtnSceneStrip, kBtnPrint,   kBtnOptions};
    static constexpr bool IsHandled(uint32_t id) {
        return std::find(kHandledControls.begin(), kHandledControls.end(), id) !=
               kHandledControls.end();
    }
    // The registered programs of the program menu, in list order.
    static constexpr uint32_t kCmdFirstProgram = 41060;
    static constexpr uint32_t kCmdLastProgram = 41089;
    // Tool tips: the string of the button's id, these two for the other state.
    static constexpr uint32_t kTipSceneStripHidden = 5038;
    static constexpr uint32_t kTipMuted = 5050;
    static constexpr uint32_t kTipFirst = 5018;
    static constexpr uint32_t kTipLast = 5060;
    static constexpr size_t kTipMaxChars = 79;
    // Resources.
    static constexpr uint32_t kIconId = 128;
    static constexpr uint32_t kAcceleratorsId = 241;
    static constexpr uint32_t kToolBitmapId = 239;
    static constexpr uint32_t kSplitterCursorId = 211;
    // The film strip's messages.
    static constexpr uint32_t kMsgFilmStripSelect = HostMsg::App(203);
    static constexpr uint32_t kMsgFilmStripActivate = HostMsg::App(205);
    // The scene strip's seek: wParam the time in milliseconds, lParam non-zero at the seek's end.
    static constexpr uint32_t kMsgSeekRequest = HostMsg::App(20);
    // The slide show's start (the bar appears).
    static constexpr uint32_t kMsgShowSlideShowBar = HostMsg::App(102);
    // Power and session events: the slide show ends or playback stops.
    static constexpr uint32_t kMsgSuspendRequest = HostMsg::App(103);
    // Timers: the slide show's advance, the playback position and the burst photo's frames.
    static constexpr uint32_t kTimerAdvance = 123;
    static constexpr uint32_t kTimerPosition = 124;
    static constexpr uint32_t kTimerFrame = 125;
    static constexpr uint32_t kAdvanceAfterMovieMs = 2000;
    static constexpr uint32_t kPositionMs = 100;
    static constexpr uint32_t kFrameMs = 500;
    static constexpr int kBurstFrames = 16;
    static constexpr int kSeekRange = 1000;
    // The seek slider's bitmaps: the played part, the rest and the thumb's three frames.
    static constexpr uint32_t kSeekPlayedBitmap = 265;
    static constexpr uint32_t kSeekRestBitmap = 271;
    static constexpr uint32_t kSeekThumbBitmap = 267;
    // The playback button's images.
    static constexpr int kPlayImagePlaying = 0;
    static constexpr int kPlayImageStopped = 1;
    static constexpr int kPlayImageIdle = 2;
    // Layout.
    static constexpr int kSplitterWidth = 10;
    static constexpr int kDefaultSplitter = 90;
    static constexpr int kMaxSplitter = 600;
    static constexpr int kCollapseX = 30;
    static constexpr int kReopenSplitter = 100;
    static constexpr int kSceneStripHeight = 156;
    static constexpr int kControlBarHideExpansion = 58;
    static constexpr int kToolRowHeight = 44;
    // The actions the dialog waits for (pendingAction).
    static constexpr int kActionNone = 0;
    static constexpr int kActionSave = 1;
    static constexpr int kActionPlayPause = 2;
    static constexpr int kActionPrevious = 3;
    static constexpr int kActionNext = 4;
    static constexpr int kActionFullScreen = 5;
    static constexpr int kActionFilmStripPick = 6;
    static constexpr int kActionClose = 7;
    static constexpr int kActionRotate = 8;
    static constexpr int kActionAutoCorrect = 9;

    // `contents` is the caller's for the dialog's lifetime; `startIndex` lies inside it.
    DlgContentsViewer(const BbContentsVector* contents, int startIndex, double startTime,
                      bool startInSlideShow, HostWindow* parent);
    ~DlgContentsViewer() override;

    int32_t DoModal() { return static_cast<int32_t>(HostDialog::DoModal(parent_)); }

    // Lays the root layout out in the client size (one deferred batch).
    void ApplyLayout(int width, int height);
    // A rectangle less than a tenth on the monitors is moved into the primary work area.
    void FitRectToMonitor(XpRect& rect);
    // The monitor (or its work area) nearest to the dialog.
    XpRect GetMonitorRect(bool workArea);
    // Holds the keep-awake while playing or in a slide show; released otherwise or when forced.
    void UpdateKeepAwake(bool forceRelease);
    // The button states, the title and the control bar after a change.
    void UpdateUiState();

    // Busy: the dialog disabled with the wait cursor while it waits for the controller.
    void BeginBusy();
    void EndBusy();
    bool IsIdle() const;
    // Asks about the edits, then runs the action now or after the save; the controller's answer.
    int32_t RequestAction(int action);
    void RunPendingAction();

    // The film strip's browser plug (slot 0): 30016 and 31001 become kMsgFilmStripSelect and
    // kMsgFilmStripActivate; never consumed.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override {}

    // ISlideShowControllerTarget.
    void TogglePlay() override { OnPlayPause(); }
    void Stop() override { OnStop(); }
    void ShowNext() override { OnNext(); }
    void ShowPrevious() override { OnPrevious(); }
    void ToggleMute() override { OnMute(); }
    void SeekMovie(int position, bool final) override;
    void EndMovieSeek() override;
    void SeekMultiFrame(int index, bool keepTimers) override;
    void EndMultiSeek() override;
    void EndSlideShow() override;
    void ToggleFitToWindow() override { OnToggleFitMode(); }
    FfContentsViewerController* GetController() override { return controller_.get(); }
    bool IsMultiPicture() override;
    bool IsMultiStopped() override;
    bool IsMuted() override { return muted_; }
    void ShowContextMenu() override;
    bool IsFitOff() override { return fitToWindow_ == 0; }
    bool IsFitOn() override { return fitToWindow_ == 1; }
    int GetPlaceholderKind() override { return placeholderKind_; }

    // What tests read.
    HostToolBarCtrl* ToolBar(uint32_t id) const;
    ContentViewWindow* ContentView() const { return contentView_.get(); }
    ContentsViewerThumbnailView* FilmStrip() const { return filmStrip_.get(); }
    FilmRollWnd* SceneStrip() const { return sceneStrip_.get(); }
    int GetSplitterPos() const;
    void SetSplitterPos(int position);
    bool IsSplitterCollapsed() const { return splitterCollapsed_; }
    int MinWindowWidth() const { return minWindowWidth_; }
    int MinWindowHeight() const { return minWindowHeight_; }
    bool IsControlBarShown() const { return controlBarShown_; }
    int PendingAction() const { return pendingAction_; }
    // The registered program waiting for the movie player to close; 0 when none.
    int32_t PendingProgram() const { return pendingProgram_; }
    bool IsBusy() const { return busy_; }
    // The placeholder kind and the state the buttons follow (tests without decoding).
    void SetPlaceholderKindForTesting(int kind) { placeholderKind_ = kind; }
    void SetStateForTesting(int32_t state) { stateForTesting_ = state; }
    // A drag from the splitter's middle to x (client coordinates), as the mouse does it.
    void DragSplitterForTesting(int toX);
    // The minimum tracking size the window asks for, and the layout tree's own minimum (outer
    // sizes).
    HostSize MinTrackSizeForTesting();
    HostSize LayoutMinimumSizeForTesting();
    // The tool tip of a button as the bar shows it.
    std::u16string ToolTipText(uint32_t id);
    // The open floating edit tool; null when none.
    DlgContentsFloatingEditTool* FloatingTool() const { return floatingTool_.get(); }
    // The caption's active state as last drawn.
    bool IsCaptionActive() const { return captionActive_; }

    // Playback (DlgContentsViewerPlayback.cpp). The time text of a position and a duration in
    // whole seconds: `outer` filled with `part` twice, then with the numbers; hours in both
    // halves from a duration of an hour on. A format that does not fit the numbers gives "".
    static XpStringT FormatTimeText(const XpStringT& outer, const XpStringT& minSec,
                                    const XpStringT& hourMinSec, int64_t position,
                                    int64_t duration);
    void UpdatePlaybackDisplay();
    // Slide-show mode (DlgContentsViewerFullScreen.cpp): frameless on the monitor.
    void EnterFullScreen();
    void LeaveFullScreen();
    bool IsMovieOpen() const { return moviePlayer_.IsOpen(); }
    int CurrentFrame() const { return currentFrame_; }
    SfSeekSliderCtrl* SeekSlider() const { return seekSlider_; }
    HostVideoSurface* VideoSurface() const { return videoSurface_.get(); }

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    intptr_t OnMessage(HostMessage& message) override;
    void OnPaint(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnGetMinMaxInfo(HostMinMaxInfo& info) override;
    void OnSizing(uint32_t edges, HostRect& rect) override;
    bool OnSysCommand(HostSysCommand command, intptr_t lParam) override;
    void OnDisplayChange() override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnCaptureLost() override;
    bool OnMouseWheel(const HostMouse& mouse, int delta) override;
    const HostCommandMapBase* Commands() const override;
    bool OnSetCursor(const HostHitArea& area) override;
    void OnEnable(bool enabled) override;
    bool PreTranslateInput(HostInput& input) override;
    void OnTimer(uint32_t id) override;
    void OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
    void OnNcActivate(bool active) override;
    void OnPowerBroadcast(uint32_t event) override;
    void OnSessionChange(uint32_t event) override;

  private:
    void CreateToolBars();
    void BuildLayout();
    void ReadSettingsAndPlace();
    void WriteSettings();
    void SizeToolBars();
    int32_t State();
    SfMonitorManager& Monitors();
    HostWindow* Owner() const;
    void RedrawFrameEdges();
    void SetSplitter(int position);

    // Commands.
    void OnPrevious();
    void OnNext();
    void OnZoomIn();
    void OnZoomOut();
    void OnFitToWindow();
    void OnActualSize();
    // The editing commands (routed through Commands): true when `id` was one.
    bool OnEditingCommand(uint32_t id, HostNotifyCode code);
    void OnRotate(bool counterClockwise, uint32_t button);
    void OnRotateRight();
    void OnRotateLeft();
    void OnRevertEdits();
    bool CanSaveOver();
    void OnUpdateSaveOver(HostCommandUi& ui);
    void OnUpdateSaveAs(HostCommandUi& ui);
    void OnSave();
    void OnSaveAs();
    void OnAutoCorrect();
    // The modal trimming tool, once the command queue has drained.
    void OnTrimming();
    // Before a modal edit tool: waits, with the wait cursor, until the command queue has
    // drained, and leaves the drained event signalled.
    void WaitForDrainedQueue();
    // The floating edit tools: one at a time, beside the viewer inside its monitor's work area;
    // while one is open, navigation, rotation, saving and the film strip are disabled.
    void OnBrightnessContrast();
    void OnSharpness();
    void OnColorManagement();
    void OnToneCurve();
    // The modal red-eye tool, once the command queue has drained.
    void OnRedEye();
    // The date insert tool, after the picture is fitted to the window.
    void OnDateInsert();
    void OpenFloatingTool(std::unique_ptr<DlgContentsFloatingEditTool> tool);
    // The tools' registered messages: true when `message` was one.
    bool OnFloatingToolMessage(const HostMessage& message, intptr_t& result);
    intptr_t OnFloatingToolRedraw(uintptr_t active);
    intptr_t OnFloatingToolClosed();
    // The title's edit mark: the state when the tool opened while one is open.
    bool ShowsEditMark(int32_t state) const;
    // What an open tool disables, after the states of UpdateUiState.
    void ApplyFloatingToolState();
    void OnSaveMenu();
    void OnProgramMenu();
    // Menu 214's edit commands (for editable types) and the file type's registered programs.
    HostMenu MakeProgramMenu();
    static HostMenu LoadFirstSubMenu(uint32_t id);
    void TrackMenuUnderButton(const HostMenu& menu, uint32_t button);
    bool IsButtonEnabled(uint32_t id) const;
    void EnableButton(uint32_t id, bool enable);
    void SetPlayButtonImage(int image);
    void EnableMovieControls();
    void EnableStillControls(int32_t state);
    void DisableContentControls();
    void ShowSeekSlider(bool show);
    void ShowControlBar(bool show);

    // Registered programs, printing, power and session (DlgContentsViewerPrograms.cpp).
    // A program runs at once, or after the movie player has closed (pendingProgram); a second
    // program command meanwhile is ignored.
    void OnProgram(uint32_t id);
    void RunExternalProgram();
    void OnPrint();
    // A suspend, a resume or a lock: the slide show ends, else playback stops.
    intptr_t OnSuspendRequest();

    // Playback and the sound (DlgContentsViewerPlayback.cpp).
    void CreatePlaybackControls();
    bool OnPlaybackMessage(HostMessage& message, intptr_t& result);
    bool OnPlaybackCommand(uint32_t id);
    intptr_t OnMovieOpen(HostMessage& message);
    intptr_t OnPlaybackStarted();
    intptr_t OnPlaybackPaused();
    intptr_t OnPlaybackClosed();
    intptr_t OnGraphNotify();
    intptr_t OnSeekRequest(uintptr_t milliseconds, intptr_t end);
    intptr_t OnBurstDecoded(uintptr_t result);
    intptr_t OnMixerControlChange();
    void OnFrameTimer();
    void OnAdvanceTimer();
    void RunPlayPause();
    // The video surface over the content view window and the video at the painter's rectangle.
    void PlaceVideo();
    void SetMovieContent();
    void OnPlayPause();
    void OnStop();
    void OnMute();
    void OnVolumeDown();
    void OnVolumeUp();
    void OnToggleFitMode();
    // The options button's menu (the fit toggle, the scene strip, the help), its items' states
    // and the help (DlgContentsViewerOptions.cpp).
    void OnOptionsMenu();
    void OnHelp();
    void OnUpdateToggleFitMode(HostCommandUi& ui);
    void OnUpdateSceneStrip(HostCommandUi& ui);
    void OnUpdateHelp(HostCommandUi& ui);
    void SetMuteButtonImage();
    // Slide-show mode (DlgContentsViewerFullScreen.cpp).
    void OnFullScreen();
    // A left press in the strips beside the size grip resizes the window from its corner.
    bool IsInResizeStrip(HostPoint point) const;
    // The slide-show bar, while it exists: App(11) with the value, its play button, its place.
    void PostToSlideShowBar(intptr_t wParam);
    void UpdateSlideShowPlayButton();
    void RepositionSlideShowBar();
    // The scene strip (DlgContentsViewerSceneStrip.cpp), with the content analyzer only.
    static bool HasContentAnalyzer();
    void CreateSceneStrip();
    XpSharedPtr<SfDLItem> SceneStripItem() const;
    void UpdateSceneStrip();
    void ShowSceneStrip(bool shown, bool disabled);
    void OnToggleSceneStrip();
    bool BeginResizeAt(HostPoint point);

    // The adapter's and the film strip's messages.
    void LoadDisplayPixmap(int kind, bool second);
    intptr_t OnDecodeComplete(uintptr_t result, intptr_t applied);
    intptr_t OnPictureShown(uintptr_t kind);
    intptr_t OnPictureRefreshed(uintptr_t kind);
    intptr_t OnAskSave();
    intptr_t OnAskSaveAs(uintptr_t info);
    intptr_t OnSaveFinished();
    intptr_t OnOpenEntryRequest(uintptr_t index);
    intptr_t OnBusyEnd();
    intptr_t OnEditResult(uintptr_t result);
    intptr_t OnFilmStripSelect();
    intptr_t OnFilmStripActivate();
    void SelectCurrentInFilmStrip();

    const BbContentsVector* contents_;
    int startIndex_;
    double startTime_;  // the first movie's start, with the movie player
    bool startInSlideShow_;
    HostWindow* parent_;

    std::unique_ptr<FfContentsViewerController> controller_;
    std::unique_ptr<ContentsViewerUIAdapter> adapter_;
    std::unique_ptr<ContentViewWindow> contentView_;
    std::unique_ptr<ContentsViewerThumbnailView> filmStrip_;
    std::unique_ptr<FilmRollWnd> sceneStrip_;
    // Main, playback, sound and scene; the first two defer their enables while the states are
    // worked out, so that a button that ends as it was never flickers.
    std::array<std::unique_ptr<HostToolBarCtrl>, 4> toolBars_;
    std::array<std::shared_ptr<const HostImageList>, 8> imageLists_;
    std::unique_ptr<GripCtrl> grip_;
    HostSlider* volumeSlider_ = nullptr;      // template controls, the dialog's children
    SfSeekSliderCtrl* seekSlider_ = nullptr;  // bound to the template's control
    std::unique_ptr<HostVideoSurface> videoSurface_;
    HostWindow* timeText_ = nullptr;
    SfSoundVolumeController soundVolume_;
    SfDSFilterGraphManager moviePlayer_;
    SfMonitorManager ownMonitors_;  // without a main frame
    XpSharedPtr<BbBrowser> filmStripBrowser_;
    XpSharedPtr<XpPixmapBase> displayPixmap_;
    HostAccelerators accelerators_;
    HostCursor splitterCursor_;

    XpSharedPtr<SfDLItem> rootLayout_;
    XpSharedPtr<SfDLHorizSplitLayout> splitLayout_;
    XpSharedPtr<SfDLExpansionLayout> contentColumn_;
    XpSharedPtr<SfDLItem> toolBarRow_;
    XpSharedPtr<SfDLItem> controlBar_;

    std::u16string savedTitle_;
    bool layoutReady_ = false;
    bool controlBarShown_ = true;
    bool muted_ = false;
    bool sceneStripHidden_ = false;
    bool sceneButtonEnabled_ = true;
    bool splitterCollapsed_ = false;
    int placeholderKind_ = 0;
    int currentFrame_ = 0;
    int pendingAction_ = kActionNone;
    int32_t pendingProgram_ = 0;
    bool busy_ = false;
    int fitToWindow_ = 0;
    bool keepAwakeHeld_ = false;
    bool splitterDragging_ = false;
    HostPoint dragStart_;
    int dragStartPos_ = 0;
    int minWindowWidth_ = 0;
    int minWindowHeight_ = 0;
    HostPlacement ownerPlacement_;
    bool ownerPlacementSaved_ = false;
    int32_t stateForTesting_ = -1;  // -1: the controller's state
    // Playback: the slide-show bar's last seek (-1 none), a burst drag under way, the position
    // timer running; slide-show mode's saved window.
    int seekTarget_ = -1;
    bool frameSeekInProgress_ = false;
    bool positionTimerRunning_ = false;
    HostPlacement savedPlacement_;
    int savedSplitterPos_ = 0;
    std::unique_ptr<DlgContentsFloatingEditTool> floatingTool_;
    bool editedWhenToolOpened_ = false;
    bool captionActive_ = false;
};

// Runs the viewer modally over the list from the entry at the index (clamped into the list),
// owned by the program's main window; the main view's open-viewer seam. Full screen opens in
// slide-show mode, which ends the dialog when it ends.
void ContentsViewerOpen(const BbContentsVector& list, int32_t index, double startTime,
                        bool fullScreen);
