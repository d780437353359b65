/*
 * Builds the modal contents viewer around a splitter layout and keeps its size, settings and owner
 * window in step. OnInitDialog works in a fixed order: child windows, tool bar sizes, the layout
 * tree measured from them, the window's placement, and then the controller with the first picture.
 * Size changes and splitter drags go through that layout tree and then place the view and the
 * video again. OnDestroy saves the settings and cuts the callbacks before it closes the controller
 * and gives the film-strip browser back. ContentsViewerOpen runs the dialog for a list.
 */
#include "viewer/ui/DlgContentsViewer.h"
#include "viewer/ui/DlgContentsFloatingEditTool.h"

#include <algorithm>
#include <utility>

#include "app/FilmRollWnd.h"
#include "app/FlickerFreeToolBarCtrl.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbBrowserForContentsViewer.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "browser/view/BbUIViewThumbnailList.h"
#include "framework/FfApplication.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "framework/XfView.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostSystemEvents.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpRegistry.h"
#include "ui/GripCtrl.h"
#include "ui/SfBitmapResource.h"
#include "ui/SfDirectSliderCtrl.h"
#include "ui/layout/SfDLAbsoluteLayout.h"
#include "ui/layout/SfDLBorderLayout.h"
#include "ui/layout/SfDLExpansionLayout.h"
#include "ui/layout/SfDLHorizSplitLayout.h"
#include "ui/layout/SfDLHostWindow.h"
#include "ui/layout/SfDLRoot.h"
#include "ui/layout/SfDLWindowItem.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/ContentsViewerDateDrawer.h"
#include "viewer/ui/ContentsViewerThumbnailView.h"
#include "viewer/ui/ContentsViewerUIAdapter.h"

namespace {

constexpr char16_t kSection[] = u"ContentsViewer";
constexpr char16_t kShowCmd[] = u"ShowCmd";
constexpr char16_t kSplitterPos[] = u"SplitterPos";
constexpr char16_t kResizeMode[] = u"ResizeMode";
constexpr char16_t kHideFilmroll[] = u"HideFilmroll";
constexpr char16_t kNormalLeft[] = u"NormalPosition_Left";
constexpr char16_t kNormalTop[] = u"NormalPosition_Top";
constexpr char16_t kNormalRight[] = u"NormalPosition_Right";
constexpr char16_t kNormalBottom[] = u"NormalPosition_Bottom";
constexpr char16_t kDisableDeinterlace[] = u"DisableSoftwareDeinterlace";
// The movie player's option flag without software deinterlacing (the default 1 keeps it).
constexpr int32_t kDeinterlaceOff = 0;

constexpr int kCell = 32;
// The cells of bitmap 239 per tool bar: first x and count.
struct StripPart {
    int x;
    int count;
};
// Indexed by the bar's id minus kIdMainBar. The parts adjoin: 14 cells of 32 end at 448, 4 more at
// 576 and 3 more at 672.
constexpr std::array<StripPart, 4> kStripParts{{{0, 14}, {448, 4}, {576, 3}, {672, 3}}};
constexpr uint32_t kShowCmdAbsent = 0xFFFFFFFF;

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

HostRect ToHost(const XpRect& r) {
    return HostRect{r.left, r.top, r.right, r.bottom};
}

XpSharedPtr<SfDLItem> WindowItem(const HostWindow& window) {
    return XpSharedPtr<SfDLItem>(XpMakeShared<SfDLWindowItem>(
        XpSharedPtr<ISfDLWindow>(XpMakeShared<SfDLHostWindow>(window)), false, false));
}

}  // namespace

DlgContentsViewer::DlgContentsViewer(const BbContentsVector* contents, int startIndex,
                                     double startTime, bool startInSlideShow, HostWindow* parent)
    : HostDialog(kTemplateId),
      contents_(contents),
      startIndex_(startIndex),
      startTime_(startTime),
      startInSlideShow_(startInSlideShow),
      parent_(parent),
      controller_(std::make_unique<FfContentsViewerController>()),
      contentView_(std::make_unique<ContentViewWindow>()) {
    // The template's sliders become the seek bar and the volume slider that jumps to a press.
    seekSlider_ = BindControl<SfSeekSliderCtrl>(kIdSeek);
    volumeSlider_ = BindControl<SfDirectSliderCtrl>(kIdVolume);
    adapter_ = std::make_unique<ContentsViewerUIAdapter>(*this, *controller_->GetNotifier());
    contentView_->AttachViewer(this, this);
    controller_->SetDateDrawer(std::make_shared<ContentsViewerDateDrawer>());
    // Insertions the sender thread reports run on the UI thread while the dialog lives.
    controller_->SetUiRunner([this](std::function<void()> call) {
        (void)HostMessageQueue::Instance().PostCall(Handle(), std::move(call));
    });
}

DlgContentsViewer::~DlgContentsViewer() {
    // OnDestroy does most of the teardown while the members still exist; the steps after it also
    // cover a dialog whose window was never created.
    Destroy();
    if (adapter_) {
        adapter_->SetCallbacks(nullptr, nullptr);
    }
    controller_->Close();
    // The adapter was built on the controller's notifier, so it goes before the controller.
    adapter_.reset();
    controller_.reset();
}

// The explicit parent, or else the application's main window. The result may be null, and it may
// be this dialog, so callers test for it.
HostWindow* DlgContentsViewer::Owner() const {
    if (parent_ != nullptr) {
        return parent_;
    }
    HostApplication* application = HostApplication::Instance();
    return application != nullptr ? application->MainWindow() : nullptr;
}

SfMonitorManager& DlgContentsViewer::Monitors() {
    // Any owner that is not a MainFrame, or none, makes the cast null, and the viewer's own
    // manager serves instead.
    if (auto* frame = dynamic_cast<MainFrame*>(Owner())) {
        return frame->GetMonitorManager();
    }
    return ownMonitors_;
}

int32_t DlgContentsViewer::State() {
    // A negative test value means that none is set.
    return stateForTesting_ >= 0 ? stateForTesting_ : controller_->GetState();
}

HostToolBarCtrl* DlgContentsViewer::ToolBar(uint32_t id) const {
    // The range check comes first because the difference of the ids indexes the array. A valid id
    // still gives null until CreateToolBars has run.
    if (id < kIdMainBar || id > kIdSceneBar) {
        return nullptr;
    }
    return toolBars_[id - kIdMainBar].get();
}

bool DlgContentsViewer::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    const HostIcon icon = HostIcon::FromResource(kIconId);
    SetIcons(icon, icon);
    if (HostApplication* application = HostApplication::Instance()) {
        if (const HostAccelerators* table =
                application->Resources().Accelerators(kAcceleratorsId)) {
            accelerators_ = *table;
        }
    }
    // Suspend, resume and the session's lock reach the dialog (none without a system bus).
    HostSystemEvents::Register(*this);
    splitterCursor_ = HostCursor::FromResource(kSplitterCursorId);
    // Refreshed before ReadSettingsAndPlace checks a saved window rectangle against the monitors.
    Monitors().Refresh();

    // The content view window, then the frame's edge; the caption is kept for the slide show.
    HostCreateParams view;
    view.parent = this;
    view.rect = {0, 0, 200, 200};
    view.style = HostStyle::kChild | HostStyle::kVisible;
    view.controlId = kIdContentView;
    // Without the content view the dialog ends with -1, before the tool bars and the layout that
    // need it are made.
    if (!contentView_->Create(view)) {
        EndDialog(-1);
        return false;
    }
    (void)ModifyStyle(0, HostStyle::kClientEdge);
    savedTitle_ = GetText();

    CreateToolBars();

    // The template's sliders and text, and the size grip.
    CreatePlaybackControls();
    timeText_ = GetDlgItem(kIdTime);
    if (volumeSlider_ != nullptr) {
        volumeSlider_->Move(HostRect{0, 0, 60, 33});
    }
    if (timeText_ != nullptr) {
        timeText_->Move(HostRect{0, 0, 300, 15});
    }
    grip_ = std::make_unique<GripCtrl>();
    HostCreateParams grip;
    grip.parent = this;
    grip.rect = {0, 0, HostMetrics::Get(HostMetric::VScrollWidth),
                 HostMetrics::Get(HostMetric::HScrollHeight)};
    grip.style = HostStyle::kChild | HostStyle::kVisible;
    grip.controlId = kIdGrip;
    (void)grip_->Create(grip);

    // The film strip: a thumbnail list on the film-strip browser, whose plug reaches this
    // dialog's own adapter.
    FfApplication* application = FfGetApplication();
    const XpSharedPtr<BbUIView> stripView(XfMakeSharedView<BbUIViewThumbnailList>());
    // Without an application or a browser manager the strip has no browser; the later steps test
    // filmStripBrowser_ for that reason.
    if (application != nullptr && application->GetBrowserManager() != nullptr) {
        filmStripBrowser_ = application->GetBrowserManager()->CreateBrowserForContentsViewer();
    }
    if (filmStripBrowser_) {
        filmStripBrowser_->SetView(stripView);
        BindController(*filmStripBrowser_);
    }
    filmStrip_ = std::make_unique<ContentsViewerThumbnailView>(stripView);
    (void)filmStrip_->Create(HostRect{0, 0, 90, 200}, this, kIdFilmStrip);
    CreateSceneStrip();
    if (contents_ != nullptr) {
        stripView->SetContents(*contents_);
    }

    // Sound: without a mixer the slider and the sound buttons stay disabled.
    if (soundVolume_.Open(Handle())) {
        int32_t volume = 0;
        if (volumeSlider_ != nullptr) {
            volumeSlider_->Enable(IsHandled(kIdVolume));
            volumeSlider_->SetRange(0, 100);
            // The slider takes over the volume reported by the mixer; if that cannot be read it
            // keeps its position.
            if (soundVolume_.GetVolume(volume)) {
                volumeSlider_->SetPos(volume);
            }
            volumeSlider_->SetTickFrequency(20);
        }
        bool muted = false;
        // A failed query counts as not muted.
        muted_ = soundVolume_.GetMute(muted) && muted;
        if (HostToolBarCtrl* bar = ToolBar(kIdSoundBar)) {
            HostToolButton button;
            const int index = bar->CommandToIndex(kBtnMute);
            if (bar->GetButton(index, button)) {
                // Image 0 is the muted state and image 1 the audible one, the image CreateToolBars
                // starts with.
                button.image = muted_ ? 0 : 1;
                (void)bar->SetButton(index, button);
            }
        }
    } else {
        if (volumeSlider_ != nullptr) {
            volumeSlider_->Enable(false);
        }
        EnableButton(kBtnMute, false);
        EnableButton(kBtnVolumeDown, false);
        EnableButton(kBtnVolumeUp, false);
    }
    if (volumeSlider_ != nullptr) {
        volumeSlider_->SetFocus();
    }

    // Has to come before the widths are measured, here and in BuildLayout.
    SizeToolBars();

    // The minimum window size from the main tool bar's width and the frame's margins.
    const int m = ToolBar(kIdMainBar)->GetWindowRect().Width();
    const HostRect window = GetWindowRect();
    const HostPoint clientOrigin = ClientToScreen(HostPoint{0, 0});
    const HostRect client = GetClientRect();
    // The left frame edge counts twice, once for each side: a bar of 602 and an edge of 8 give 602
    // + 16 + 104 = 722.
    minWindowWidth_ = m + 2 * (clientOrigin.x - window.left) + 104;
    // Three quarters of the bar's width plus 4, then the frame's height and one tool row: a bar of
    // 602 contributes 3 * 606 / 4 = 454.
    minWindowHeight_ = 3 * (m + 4) / 4 + (window.Height() - client.Height()) + kToolRowHeight;

    BuildLayout();
    // Set once the tree exists and before the window is placed, so that the size change caused by
    // the placement already runs the layout.
    layoutReady_ = true;
    int splitter = kDefaultSplitter;
    ReadSettingsAndPlace();
    // A start in slide show ignores the saved splitter and uses the default.
    if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForRead(kSection)}; key && !startInSlideShow_) {
        uint32_t saved = 0;
        if (XfRegistryReadULong(key.get(), kSplitterPos, &saved)) {
            splitter = static_cast<int>(saved);
        }
    }

    const HostRect size = GetClientRect();
    ApplyLayout(size.Width(), size.Height());
    // A saved 0 stands for a collapsed film strip. It bypasses the clamp, which is meant for open
    // widths, and sets the flag that OnMouseMove needs to reopen the strip.
    if (splitter != 0) {
        splitter = splitLayout_->ClampSplitPosition(splitter);
    } else {
        splitterCollapsed_ = true;
    }
    splitLayout_->SetSplitPosition(splitter, true);

    // The controller gets the list and the film-strip browser.
    auto list = XpMakeShared<BbContentsVector>();
    if (contents_ != nullptr) {
        *list = *contents_;
    }
    (void)controller_->Start(XpSharedPtr<BbContentsVector>(list));
    controller_->SetFilmStripBrowser(
        dynamic_cast<BbBrowserForContentsViewer*>(filmStripBrowser_.get()));

    if (startInSlideShow_) {
        EnterFullScreen();
    }
    if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForRead(kSection)}) {
        uint32_t deinterlace = 0;
        // Only a stored 1 changes the player's option; a missing or different value leaves the
        // default.
        if (XfRegistryReadULong(key.get(), kDisableDeinterlace, &deinterlace) && deinterlace == 1) {
            moviePlayer_.SetOptionFlag(kDeinterlaceOff);
        }
    }

    // An index outside the list shows nothing at first. The picture is passed by location, not by
    // index.
    if (contents_ != nullptr && startIndex_ >= 0 &&
        startIndex_ < static_cast<int>(contents_->size())) {
        (void)controller_->ShowByLocation(
            (*contents_)[static_cast<size_t>(startIndex_)]->GetLocation());
    }
    // Done after the first picture is requested, since the strip's selection follows the
    // controller's current picture.
    SelectCurrentInFilmStrip();
    UpdateUiState();
    // By the dialog convention false says that the focus has already been set, here to the volume
    // slider when there is one.
    return false;
}

void DlgContentsViewer::CreateToolBars() {
    // Main, sound, playback and scene, each with its normal and disabled images cut from the
    // strip of bitmap 239.
    constexpr std::array<uint32_t, 4> kOrder{kIdMainBar, kIdSoundBar, kIdPlaybackBar, kIdSceneBar};
    const std::unique_ptr<XpPixmapBase> strip = SfLoadBitmapResource(kToolBitmapId);
    for (const uint32_t id : kOrder) {
        const size_t slot = id - kIdMainBar;
        if (id == kIdMainBar || id == kIdPlaybackBar) {
            toolBars_[slot] = std::make_unique<FlickerFreeToolBarCtrl>();
        } else {
            toolBars_[slot] = std::make_unique<HostToolBarCtrl>();
        }
        HostToolBarCtrl& bar = *toolBars_[slot];
        (void)bar.CreateBar(*this, id);
        bar.SetOwner(this);
        auto normal = std::make_shared<HostImageList>(kCell, kCell);
        // Without the bitmap the image lists stay empty, but the bars and their buttons are still
        // created.
        if (strip) {
            for (int i = 0; i < kStripParts[slot].count; ++i) {
                (void)normal->Add(*strip, kStripParts[slot].x + i * kCell, 0);
            }
        }
        // The disabled images: the cells at a quarter of their alpha.
        auto disabled = std::make_shared<HostImageList>(normal->MakeDisabled());
        // Each bar owns two neighbouring entries: slot 1 uses 2 for the normal and 3 for the
        // disabled images.
        imageLists_[slot * 2] = normal;
        imageLists_[slot * 2 + 1] = disabled;
        bar.SetImageList(normal);
        bar.SetDisabledImageList(disabled);
        bar.SetButtonSize(HostSize{kCell + 7, kCell + 6});
    }
    const auto add = [](HostToolBarCtrl& bar, uint32_t command, int image) {
        HostToolButton button;
        button.command = command;
        button.image = image;
        // A command the viewer does not handle starts disabled instead of being left out, which
        // keeps the bar's width and item order.
        button.state = IsHandled(command) ? HostToolState::kEnabled : 0;
        button.style = HostToolStyle::kAutoSize;
        bar.AddButton(button);
    };
    const auto separator = [](HostToolBarCtrl& bar) {
        HostToolButton button;
        button.style = HostToolStyle::kSeparator;
        bar.AddButton(button);
    };
    HostToolBarCtrl& main = *ToolBar(kIdMainBar);
    add(main, kBtnPrevious, 0);
    add(main, kBtnNext, 1);
    separator(main);
    add(main, kBtnFullScreen, 2);
    separator(main);
    add(main, kBtnZoomIn, 3);
    add(main, kBtnZoomOut, 4);
    separator(main);
    add(main, kBtnFit, 5);
    add(main, kBtnActualSize, 6);
    separator(main);
    add(main, kBtnRotateRight, 7);
    add(main, kBtnRotateLeft, 8);
    separator(main);
    add(main, kBtnProgram, 9);
    add(main, kBtnRevert, 10);
    add(main, kBtnSave, 11);
    separator(main);
    add(main, kBtnPrint, 12);
    separator(main);
    add(main, kBtnOptions, 13);
    HostToolBarCtrl& playback = *ToolBar(kIdPlaybackBar);
    add(playback, kBtnPlay, 2);
    add(playback, kBtnStop, 3);
    HostToolBarCtrl& sound = *ToolBar(kIdSoundBar);
    separator(sound);
    add(sound, kBtnMute, 1);
    // Volume down ends the sound bar and volume up begins the scene bar, because BuildLayout puts
    // the volume slider between these two bars.
    add(sound, kBtnVolumeDown, 2);
    // The scene-strip button 5037 exists only with the content analyzer.
    add(*ToolBar(kIdSceneBar), kBtnVolumeUp, 0);
    if (HasContentAnalyzer()) {
        add(*ToolBar(kIdSceneBar), kBtnSceneStrip, 2);
    }
}

void DlgContentsViewer::SizeToolBars() {
    HostToolBarCtrl& main = *ToolBar(kIdMainBar);
    // One button and one separator of the main bar serve as the measure for the other bars; item 2
    // is the separator after the previous and next buttons.
    const HostRect first = main.GetItemRect(0);
    const int w = first.Width();
    const int h = first.Height();
    const int s = main.GetItemRect(2).Width();
    const auto size = [h](HostWindow& window, int width) {
        const HostRect r = window.GetWindowRect();
        // Move takes coordinates of the parent, while the window's rectangle is in screen
        // coordinates.
        const HostPoint at = window.GetParent()->ScreenToClient(HostPoint{r.left, r.top});
        window.Move(HostRect{at.x, at.y, at.x + width, at.y + h});
    };
    // The main bar has 14 buttons and 7 separators, so a button of 39 and a separator of 8 give 7
    // * (78 + 8) = 602. This factor has to change with the buttons added in CreateToolBars.
    size(main, 7 * (2 * w + s));
    size(*ToolBar(kIdPlaybackBar), 2 * w);
    size(*ToolBar(kIdSoundBar), 2 * w + s);
    // Counted rather than fixed, since the scene-strip button is optional.
    size(*ToolBar(kIdSceneBar), ToolBar(kIdSceneBar)->GetButtonCount() * w);
    if (volumeSlider_ != nullptr) {
        // 10 less than two buttons: BuildLayout leaves a gap of 2 * w and starts the slider 5 into
        // it, so 5 remain on either side.
        volumeSlider_->Move(HostRect{0, 0, 2 * w - 10, 33});
    }
}

void DlgContentsViewer::BuildLayout() {
    // Nested from the inside out: the film strip is the splitter's left side; its right side is a
    // column of tool bar row, view and controls. The widths are read from the windows, so
    // SizeToolBars has to have run.
    HostToolBarCtrl& main = *ToolBar(kIdMainBar);
    const int m = main.GetWindowRect().Width();
    const int w = main.GetItemRect(0).Width();
    const int w12 = ToolBar(kIdSoundBar)->GetWindowRect().Width();
    const int sceneWidth = ToolBar(kIdSceneBar)->GetWindowRect().Width();
    const int cx = HostMetrics::Get(HostMetric::VScrollWidth);
    const int cy = HostMetrics::Get(HostMetric::HScrollHeight);

    auto stripColumn = XpMakeShared<SfDLBorderLayout>();
    stripColumn->SetItem(kSfDLCenter, WindowItem(*filmStrip_), kDefaultSplitter);
    splitLayout_ = XpMakeShared<SfDLHorizSplitLayout>(kSplitterWidth);
    splitLayout_->SetLeft(XpSharedPtr<SfDLItem>(stripColumn), kDefaultSplitter, kMaxSplitter);

    auto toolRow = XpMakeShared<SfDLAbsoluteLayout>(m + 4, kToolRowHeight);
    toolRow->Add(2, 2, WindowItem(main));
    toolBarRow_ = XpSharedPtr<SfDLItem>(toolRow);

    auto movieArea = XpMakeShared<SfDLBorderLayout>();
    // The scene strip, the seek bar, the time text and the volume slider are optional; a missing
    // one simply gets no place.
    if (sceneStrip_) {
        movieArea->SetItem(kSfDLNorth, SceneStripItem(), kSceneStripHeight);
    }
    if (seekSlider_ != nullptr) {
        movieArea->SetItem(kSfDLSouth, WindowItem(*seekSlider_), 14);
    }
    auto viewColumn = XpMakeShared<SfDLBorderLayout>();
    viewColumn->SetItem(kSfDLCenter, WindowItem(*contentView_), 0);
    viewColumn->SetItem(kSfDLSouth, XpSharedPtr<SfDLItem>(movieArea), 14);

    auto playbackArea = XpMakeShared<SfDLAbsoluteLayout>(90, kToolRowHeight);
    playbackArea->Add(2, 2, WindowItem(*ToolBar(kIdPlaybackBar)));
    // With a scroll bar width of 17, a scene bar of 78, buttons of 39 and a sound bar of 86 the
    // area is 17 + 78 + 78 + 86 + 295 = 554 wide, and the grip takes its last 17.
    const int x = cx + sceneWidth + 2 * w + w12 + 295;
    auto soundArea = XpMakeShared<SfDLAbsoluteLayout>(x, kToolRowHeight);
    if (timeText_ != nullptr) {
        soundArea->Add(0, 14, WindowItem(*timeText_));
    }
    soundArea->Add(300, 2, WindowItem(*ToolBar(kIdSoundBar)));
    if (volumeSlider_ != nullptr) {
        soundArea->Add(w12 + 305, 5, WindowItem(*volumeSlider_));
    }
    soundArea->Add(w12 + 2 * w + 300, 2, WindowItem(*ToolBar(kIdSceneBar)));
    soundArea->Add(x - cx, kToolRowHeight - cy, WindowItem(*grip_));
    auto controls = XpMakeShared<SfDLBorderLayout>();
    controls->SetItem(kSfDLWest, XpSharedPtr<SfDLItem>(playbackArea), 90);
    controls->SetItem(kSfDLEast, XpSharedPtr<SfDLItem>(soundArea), x);
    controlBar_ = XpSharedPtr<SfDLItem>(controls);

    auto column = XpMakeShared<SfDLBorderLayout>();
    // The two bars keep their preferred heights, and the view in the centre takes the rest.
    column->SetItem(kSfDLNorth, toolBarRow_, SfDLPreferredSize(toolBarRow_.get()).y);
    column->SetItem(kSfDLCenter, XpSharedPtr<SfDLItem>(viewColumn), 0);
    column->SetItem(kSfDLSouth, controlBar_, SfDLPreferredSize(controlBar_.get()).y);
    // Starts without expansion; OnSize reads the bottom value to learn whether the control bar is
    // pushed out of the window.
    contentColumn_ = XpMakeShared<SfDLExpansionLayout>(XpSharedPtr<SfDLItem>(column), 0, 0, 0, 0);
    splitLayout_->SetRight(XpSharedPtr<SfDLItem>(contentColumn_));
    rootLayout_ = XpSharedPtr<SfDLItem>(
        XpMakeShared<SfDLExpansionLayout>(XpSharedPtr<SfDLItem>(splitLayout_), 0, 0, 0, 0));
}

void DlgContentsViewer::ApplyLayout(int width, int height) {
    // May be called before BuildLayout and does nothing then.
    if (!rootLayout_) {
        return;
    }
    SfDLRoot(rootLayout_, SfDLHostBeginDefer()).Layout(width, height, true);
}

void DlgContentsViewer::ReadSettingsAndPlace() {
    const XfRegistryKeyPtr key{XfOpenRegistryKeyForRead(kSection)};
    if (key) {
        uint32_t mode = 0;
        if (XfRegistryReadULong(key.get(), kResizeMode, &mode)) {
            // Only a stored 1 means fitting; if the value is missing, the member keeps what it
            // had.
            fitToWindow_ = mode == 1 ? 1 : 0;
        }
        bool hide = false;
        if (XfRegistryReadBool(key.get(), kHideFilmroll, &hide)) {
            sceneStripHidden_ = hide;
        }
    }
    // The saved place does not matter for a slide show, since OnInitDialog goes to full screen
    // afterwards.
    if (startInSlideShow_) {
        return;
    }
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    // The four edges count only together: if one is missing, the default size below is used.
    if (key && XfRegistryReadULong(key.get(), kNormalLeft, &left) &&
        XfRegistryReadULong(key.get(), kNormalTop, &top) &&
        XfRegistryReadULong(key.get(), kNormalRight, &right) &&
        XfRegistryReadULong(key.get(), kNormalBottom, &bottom)) {
        HostPlacement placement = GetPlacement();
        uint32_t show = 0;
        (void)XfRegistryReadULong(key.get(), kShowCmd, &show);
        // The stored marker for no value is treated as 1, the normal state.
        if (show == kShowCmdAbsent) {
            show = 1;
        }
        // A window saved minimised opens normally.
        placement.showCommand = show == static_cast<uint32_t>(HostShow::Maximized)
                                    ? HostShow::Maximized
                                    : HostShow::Normal;
        // The edges are stored unsigned and cast back here, because a monitor left of the primary
        // one has negative coordinates: -1200 is stored as 4294966096.
        XpRect rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                    static_cast<int32_t>(right), static_cast<int32_t>(bottom));
        // The monitors may have changed since the rectangle was saved, so it is corrected before
        // it is applied.
        FitRectToMonitor(rect);
        placement.normalRect = ToHost(rect);
        SetPlacement(placement);
        return;
    }
    // The default size: the minimum scaled into nine tenths of the owner, never below it.
    int width = minWindowWidth_;
    int height = minWindowHeight_;
    if (HostWindow* owner = Owner(); owner != nullptr && owner->IsCreated()) {
        const HostRect o = owner->GetWindowRect();
        int32_t fitWidth = 0;
        int32_t fitHeight = 0;
        XpFitSizeInside(minWindowWidth_, minWindowHeight_, o.Width() * 9 / 10, o.Height() * 9 / 10,
                        fitWidth, fitHeight);
        // The fitted size counts only if it reaches the minimum both ways; an owner of 700 x 500
        // offers 630 x 450, and a larger minimum then stays as it is.
        if (fitWidth >= minWindowWidth_ && fitHeight >= minWindowHeight_) {
            width = fitWidth;
            height = fitHeight;
        }
    }
    HostPlacement placement = GetPlacement();
    placement.normalRect.right = placement.normalRect.left + width;
    placement.normalRect.bottom = placement.normalRect.top + height;
    SetPlacement(placement);
    // The template's size was centred over the owner; the larger one is centred again, so that
    // it does not reach past the monitor, where the window manager would cut it.
    if (HostWindow* owner = Owner(); owner != nullptr && owner->IsCreated()) {
        CenterOver(owner);
    }
}

void DlgContentsViewer::WriteSettings() {
    const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(kSection)};
    if (!key) {
        return;
    }
    (void)key->SetDword(kResizeMode, fitToWindow_ == 1 ? 1 : 0);
    // During a slide show the window's place is not the user's normal one, so only the resize mode
    // is saved.
    if (startInSlideShow_ || controller_->IsSlideShow()) {
        return;
    }
    const HostPlacement placement = GetPlacement();
    // A viewer closed while minimised is recorded as normal, so that it does not open minimised
    // the next time.
    const uint32_t show = placement.showCommand == HostShow::Minimized
                              ? static_cast<uint32_t>(HostShow::Normal)
                              : static_cast<uint32_t>(placement.showCommand);
    (void)key->SetDword(kShowCmd, show);
    (void)key->SetDword(kSplitterPos, static_cast<uint32_t>(GetSplitterPos()));
    (void)key->SetBool(kHideFilmroll, sceneStripHidden_);
    (void)key->SetDword(kNormalLeft, static_cast<uint32_t>(placement.normalRect.left));
    (void)key->SetDword(kNormalTop, static_cast<uint32_t>(placement.normalRect.top));
    (void)key->SetDword(kNormalRight, static_cast<uint32_t>(placement.normalRect.right));
    (void)key->SetDword(kNormalBottom, static_cast<uint32_t>(placement.normalRect.bottom));
}

void DlgContentsViewer::FitRectToMonitor(XpRect& rect) {
    SfMonitorManager& monitors = Monitors();
    // A window with at least a tenth of its area visible is left where it is, even if it hangs
    // over an edge.
    if (monitors.GetVisibleFraction(rect) >= 0.1) {
        return;
    }
    // Without a known primary monitor the first one is taken.
    const int primary = monitors.GetPrimaryIndex();
    const XpRect work = monitors.GetWorkArea(primary < 0 ? 0 : primary);
    if (rect.GetWidth() > work.GetWidth()) {
        // A window that is too wide shrinks to the minimum width if that fits, and to the work
        // area's width otherwise.
        const int width = work.GetWidth() > minWindowWidth_ ? minWindowWidth_ : work.GetWidth();
        rect.right = rect.left + width;
    }
    if (rect.GetHeight() > work.GetHeight()) {
        rect.bottom = rect.top + work.GetHeight();
    }
    // The right edge is corrected before the left and the bottom before the top, so the top left
    // corner wins if both cannot fit. In a work area from 0 to 1920 a window from 2500 to 3300
    // moves by -1380 to 1120 to 1920.
    if (rect.right >= work.right) {
        rect.Offset(work.right - rect.right, 0);
    }
    if (rect.left <= work.left) {
        rect.Offset(work.left - rect.left, 0);
    }
    if (rect.bottom >= work.bottom) {
        rect.Offset(0, work.bottom - rect.bottom);
    }
    if (rect.top <= work.top) {
        rect.Offset(0, work.top - rect.top);
    }
}

XpRect DlgContentsViewer::GetMonitorRect(bool workArea) {
    // Stays in force when neither the window's monitor nor a primary one is known. The fallback to
    // the primary monitor gives its full rectangle, whatever workArea says.
    XpRect rect(0, 0, 800, 600);
    SfMonitorManager& monitors = Monitors();
    const int index = monitors.GetIndexOfWindow(Handle());
    if (index >= 0) {
        rect = workArea ? monitors.GetWorkArea(index) : monitors.GetMonitorRect(index);
    } else if (const int primary = monitors.GetPrimaryIndex(); primary >= 0) {
        // The screen, when the window's monitor is not known.
        rect = monitors.GetMonitorRect(primary);
    }
    return rect;
}

void DlgContentsViewer::UpdateKeepAwake(bool forceRelease) {
    // Playing or a running slide show keeps the screen awake; forceRelease overrides both.
    const bool hold =
        !forceRelease && ((State() & kFfStatePlaying) != 0 || controller_->IsSlideShow());
    // The flag makes the calls alternate: PreventSleep is not repeated while it is held, and
    // AllowSleep is not sent without it.
    if (hold == keepAwakeHeld_) {
        return;
    }
    keepAwakeHeld_ = hold;
    if (hold) {
        Monitors().PreventSleep();
    } else {
        Monitors().AllowSleep();
    }
}

int DlgContentsViewer::GetSplitterPos() const {
    // Before the layout exists the answer is 0, the same as for a collapsed strip.
    return splitLayout_ ? splitLayout_->GetSplitPosition() : 0;
}

void DlgContentsViewer::SetSplitterPos(int position) {
    if (splitLayout_) {
        splitLayout_->SetSplitPosition(position, true);
        // Position 0 is the collapsed state, so the flag is kept in step here. SetSplitter leaves
        // it alone, because OnMouseMove has already decided it.
        splitterCollapsed_ = position == 0;
    }
}

void DlgContentsViewer::SetSplitter(int position) {
    splitLayout_->SetSplitPosition(position, true);
    // The view and the video take their places from the layout, so they follow after the splitter
    // has moved.
    contentView_->Relayout(true);
    PlaceVideo();
    // The splitter moved: its old and new places are repainted.
    Invalidate();
}

void DlgContentsViewer::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    // Resizing the window comes first; a press taken for that starts no splitter drag and does not
    // reach the base class.
    if (button == HostMouseButton::Left && BeginResizeAt(mouse.point)) {
        return;
    }
    if (button == HostMouseButton::Left && splitLayout_ &&
        splitLayout_->GetSplitterRect().Contains(XpPoint(mouse.point.x, mouse.point.y))) {
        // The capture keeps the moves coming when the pointer leaves the narrow splitter or the
        // window.
        SetCapture();
        HostCursor::Set(splitterCursor_);
        splitterDragging_ = true;
        dragStart_ = mouse.point;
        dragStartPos_ = GetSplitterPos();
    }
    HostDialog::OnMouseDown(button, mouse);
}

void DlgContentsViewer::OnMouseMove(const HostMouse& mouse) {
    if (!splitLayout_) {
        HostDialog::OnMouseMove(mouse);
        return;
    }
    const bool over =
        splitLayout_->GetSplitterRect().Contains(XpPoint(mouse.point.x, mouse.point.y));
    if (over || splitterDragging_) {
        HostCursor::Set(splitterCursor_);
    }
    if (splitterDragging_) {
        const int x = mouse.point.x;
        // Half the splitter's width is taken off, so that the bar stays centred under the pointer.
        int position = splitLayout_->ClampSplitPosition(x - kSplitterWidth / 2);
        // A collapsed strip stays at 0 up to and including kCollapseX. Beyond it the strip opens
        // at kReopenSplitter, and from the next move on it follows the pointer.
        if (splitterCollapsed_) {
            if (x <= kCollapseX) {
                position = 0;
            } else {
                splitterCollapsed_ = false;
                position = splitLayout_->ClampSplitPosition(kReopenSplitter);
            }
        } else if (x < kCollapseX) {
            // An open strip collapses only to the left of kCollapseX. Exactly at that position
            // either state is kept, so the strip does not flicker between the two.
            splitterCollapsed_ = true;
            position = 0;
        }
        SetSplitter(position);
    }
    HostDialog::OnMouseMove(mouse);
}

void DlgContentsViewer::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (splitterDragging_) {
        // Releasing the capture may already end the drag through OnCaptureLost; clearing the flag
        // again does no harm.
        ReleaseCapture();
        splitterDragging_ = false;
        HostCursor::Set(splitterCursor_);
    }
    HostDialog::OnMouseUp(button, mouse);
}

void DlgContentsViewer::OnCaptureLost() {
    // When another window takes the capture, the drag ends where it is; otherwise later moves
    // without a pressed button would go on dragging.
    splitterDragging_ = false;
    HostDialog::OnCaptureLost();
}

void DlgContentsViewer::DragSplitterForTesting(int toX) {
    const XpRect bar = splitLayout_->GetSplitterRect();
    const int y = (bar.top + bar.bottom) / 2;
    HostMouse mouse;
    mouse.point = HostPoint{(bar.left + bar.right) / 2, y};
    // Goes through the real mouse handlers with a press in the middle of the bar and a single
    // move, so one call can collapse or reopen the strip but not both. The layout has to exist.
    OnMouseDown(HostMouseButton::Left, mouse);
    mouse.point = HostPoint{toX, y};
    OnMouseMove(mouse);
    OnMouseUp(HostMouseButton::Left, mouse);
}

void DlgContentsViewer::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    if (splitLayout_) {
        const XpRect splitter = splitLayout_->GetSplitterRect();
        if (!splitter.IsEmpty()) {
            MainView::DrawSplitter(canvas, ToHost(splitter),
                                   HostSysColors::Get(HostSysColor::ButtonFace));
            // Taken out of the clip region so that the face filled next does not cover the
            // splitter just drawn.
            canvas.ExcludeClip(splitter);
        }
    }
    // The class background (the button face) has erased the client area, its 2-pixel frame
    // edges too; the face is filled inside them.
    canvas.FillRect(XpRect(client.left + 2, client.top + 2, client.right - 2, client.bottom - 2),
                    HostSysColor::ButtonFace);
    if (toolBarRow_) {
        const XpRect row = toolBarRow_->GetRect();
        // A two-pixel line under the tool bar: with the row's bottom at 44 the shadow is drawn at
        // 42 and the highlight at 43.
        canvas.FillRect(XpRect(row.left, row.bottom - 2, row.right, row.bottom - 1),
                        HostSysColor::ButtonShadow);
        canvas.FillRect(XpRect(row.left, row.bottom - 1, row.right, row.bottom),
                        HostSysColor::ButtonHighlight);
    }
}

void DlgContentsViewer::RedrawFrameEdges() {
    if (splitLayout_) {
        const HostRect splitter = ToHost(splitLayout_->GetSplitterRect());
        Invalidate(&splitter);
    }
    const HostRect c = GetClientRect();
    // The four strips are the edges that OnPaint leaves to the background, which has to be erased
    // again after a size change.
    const HostRect edges[] = {{c.left, c.top, c.left + 2, c.bottom},
                              {c.right - 2, c.top, c.right, c.bottom},
                              {c.left, c.top, c.right, c.top + 2},
                              {c.left, c.bottom - 2, c.right, c.bottom}};
    for (const HostRect& edge : edges) {
        Invalidate(&edge);
    }
    // Painted at once, without waiting for the next paint message.
    UpdateNow();
}

void DlgContentsViewer::OnGetMinMaxInfo(HostMinMaxInfo& info) {
    HostDialog::OnGetMinMaxInfo(info);
    // The limits may be asked for while the window is still being created; the base class's answer
    // then stands.
    if (!layoutReady_ || !rootLayout_) {
        return;
    }
    const SfDLHostWindow self(*this);
    const SfDLSize minimum = SfDLRoot(rootLayout_).GetMinimumSize(self);
    // An empty minimum says nothing about the size, so the base class's limits are kept.
    if (minimum.x == 0 && minimum.y == 0) {
        return;
    }
    // The scene strip's height counts while the strip is missing or hidden.
    const bool strip = sceneStrip_ && sceneStrip_->IsVisible();
    // With the height reserved in advance, a window at its minimum still has room when the strip
    // is shown.
    info.minTrackSize = HostSize{minimum.x, minimum.y + (strip ? 0 : kSceneStripHeight)};
    const XpRect largest = Monitors().GetLargestMonitorRect();
    if (!largest.IsEmpty()) {
        info.maxTrackSize = HostSize{largest.GetWidth(), largest.GetHeight()};
    }
}

HostSize DlgContentsViewer::MinTrackSizeForTesting() {
    HostMinMaxInfo info;
    OnGetMinMaxInfo(info);
    return info.minTrackSize;
}

HostSize DlgContentsViewer::LayoutMinimumSizeForTesting() {
    const SfDLHostWindow self(*this);
    const SfDLSize minimum = SfDLRoot(rootLayout_).GetMinimumSize(self);
    return HostSize{minimum.x, minimum.y};
}

void DlgContentsViewer::OnSizing(uint32_t edges, HostRect& rect) {
    HostDialog::OnSizing(edges, rect);
    if (controlBar_) {
        // Invalidated at its old place while an edge is dragged; OnSize does the same at the new
        // place.
        const HostRect bar = ToHost(controlBar_->GetRect());
        Invalidate(&bar);
    }
}

void DlgContentsViewer::OnSize(HostSizeKind kind, int cx, int cy) {
    HostDialog::OnSize(kind, cx, cy);
    // A minimised window keeps its last layout instead of being laid out in an empty area.
    if (layoutReady_ && kind != HostSizeKind::Minimized) {
        // The layout comes first, because the steps after it read the new rectangles from it.
        ApplyLayout(cx, cy);
        contentView_->Relayout(true);
        PlaceVideo();
        RepositionSlideShowBar();
        if (controlBar_) {
            const HostRect bar = ToHost(controlBar_->GetRect());
            Invalidate(&bar);
        }
        RedrawFrameEdges();
        if (grip_) {
            // The grip belongs to the control bar, so it is shown only with the bar and when the
            // window is not maximised.
            grip_->Show(kind != HostSizeKind::Maximized && controlBarShown_ ? HostShow::Show
                                                                            : HostShow::Hide);
        }
        int l = 0;
        int t = 0;
        int r = 0;
        int b = 0;
        contentColumn_->GetExpansion(l, t, r, b);
        // This bottom expansion means that the control bar is hidden, and the seek bar has to stay
        // hidden with it after the layout.
        if (b == kControlBarHideExpansion && seekSlider_ != nullptr) {
            seekSlider_->Show(HostShow::Hide);
        }
    }
    HostWindow* owner = Owner();
    if (owner == nullptr || owner == this) {
        return;
    }
    // The owner goes down with the viewer and comes back with it.
    if (kind == HostSizeKind::Minimized && !ownerPlacementSaved_) {
        // Saved before the owner is minimised, so that a maximised owner comes back maximised. If
        // OnSysCommand has already saved it, the flag prevents the minimised placement from being
        // saved over it.
        ownerPlacement_ = owner->GetPlacement();
        ownerPlacementSaved_ = true;
        owner->Show(HostShow::Minimize);
    } else if (kind != HostSizeKind::Minimized && ownerPlacementSaved_) {
        owner->SetPlacement(ownerPlacement_);
        ownerPlacementSaved_ = false;
    }
}

bool DlgContentsViewer::OnSysCommand(HostSysCommand command, intptr_t lParam) {
    HostWindow* owner = Owner();
    if (command == HostSysCommand::Minimize) {
        // The owner is handled before this window is minimised; the size change that follows finds
        // the flag set and does nothing more.
        if (owner != nullptr && owner != this && !ownerPlacementSaved_) {
            ownerPlacement_ = owner->GetPlacement();
            ownerPlacementSaved_ = true;
            owner->Show(HostShow::Minimize);
        }
        Show(HostShow::Minimize);
        return true;
    }
    if ((command == HostSysCommand::Maximize || command == HostSysCommand::Close ||
         command == HostSysCommand::Restore) &&
        ownerPlacementSaved_ && owner != nullptr) {
        // The owner comes back before the base class carries out the command, so it is already in
        // place when the viewer closes.
        owner->SetPlacement(ownerPlacement_);
        ownerPlacementSaved_ = false;
    }
    return HostDialog::OnSysCommand(command, lParam);
}

void DlgContentsViewer::OnDisplayChange() {
    // Refreshed first, since both branches work with the new monitor geometry.
    Monitors().Refresh();
    if (controller_->IsSlideShow()) {
        const XpRect monitor = GetMonitorRect(false);
        Move(ToHost(monitor));
    } else {
        HostPlacement placement = GetPlacement();
        // The normal rectangle is corrected rather than the current one, so a maximised or
        // minimised viewer also returns to a visible place.
        XpRect rect = ToXp(placement.normalRect);
        FitRectToMonitor(rect);
        placement.normalRect = ToHost(rect);
        SetPlacement(placement);
    }
    HostDialog::OnDisplayChange();
}

void DlgContentsViewer::OnDestroy() {
    HostDialog::OnDestroy();
    HostSystemEvents::Unregister(*this);
    // A program still waiting for the movie player is not started once the viewer closes.
    pendingProgram_ = 0;
    // Written before the controller is closed, because its slide show state decides how much is
    // saved.
    WriteSettings();
    (void)KillTimer(kTimerPosition);
    (void)KillTimer(kTimerAdvance);
    (void)KillTimer(kTimerFrame);
    soundVolume_.Close();
    if (filmStripBrowser_) {
        // Unbound before the strip's window is destroyed, so that its notifications no longer come
        // to a dialog being taken down.
        UnbindController(*filmStripBrowser_);
    }
    if (filmStrip_) {
        filmStrip_->Destroy();
        filmStrip_.reset();
    }
    if (sceneStrip_) {
        sceneStrip_->Destroy();
        sceneStrip_.reset();
    }
    // Cut off before the controller closes, so that whatever closing sets off does not call back
    // into the dialog.
    adapter_->SetCallbacks(nullptr, nullptr);
    controller_->Close();
    // The controller holds a plain pointer to the browser, so it is cleared before the browser is
    // removed.
    controller_->SetFilmStripBrowser(nullptr);
    (void)OnPlaybackClosed();
    // Forced, because the state may still say playing and the system would otherwise be kept awake
    // after the viewer has gone.
    UpdateKeepAwake(true);
    if (filmStripBrowser_) {
        if (FfApplication* application = FfGetApplication();
            application != nullptr && application->GetBrowserManager() != nullptr) {
            // The manager drops the browser before the dialog gives up its own reference, so the
            // pointer passed here is still valid.
            application->GetBrowserManager()->RemoveBrowser(filmStripBrowser_.get());
        }
        filmStripBrowser_.Reset();
    }
}

bool DlgContentsViewer::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return false;
    }
    switch (notification->GetId()) {
        case kBbUIViewSelectionChanged:
            (void)PostToWindow(kMsgFilmStripSelect);
            break;
        case kBbUICommandContentsClicked:
            (void)PostToWindow(kMsgFilmStripActivate);
            break;
        default:
            break;
    }
    return false;
}

void ContentsViewerOpen(const BbContentsVector& list, int32_t index, double startTime,
                        bool fullScreen) {
    // An empty list opens no viewer; it would also leave std::clamp with an upper bound of -1,
    // below its lower one.
    if (list.empty()) {
        return;
    }
    // In a list of five an index of 9 becomes 4 and one of -3 becomes 0.
    const int start = std::clamp(index, 0, static_cast<int32_t>(list.size()) - 1);
    // The dialog keeps the address of the list; that holds because DoModal returns only after the
    // viewer has closed.
    DlgContentsViewer dialog(&list, start, startTime, fullScreen, nullptr);
    (void)dialog.DoModal();
}
