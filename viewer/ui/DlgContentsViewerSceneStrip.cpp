// The contents viewer's scene strip: the film roll of a movie's scenes under the content view
// window, there only with the content analyzer, shown for a movie of two scenes or more unless
// the user hid it (setting "HideFilmroll").
#include "viewer/ui/DlgContentsViewer.h"

#include "app/FilmRollWnd.h"
#include "framework/FfApplication.h"
#include "host/ui/HostToolBarCtrl.h"
#include "ui/layout/SfDLHostWindow.h"
#include "ui/layout/SfDLWindowItem.h"
#include "viewer/ui/ContentViewWindow.h"

namespace {

constexpr int kSceneShownImage = 2;
constexpr int kSceneHiddenImage = 1;

}  // namespace

bool DlgContentsViewer::HasContentAnalyzer() {
    const FfApplication* application = FfGetApplication();
    return application != nullptr && application->IsContentAnalyzerInstalled();
}

// Without the analyzer, or when the window cannot be created, sceneStrip_ stays null, and
// SceneStripItem and ShowSceneStrip test for that. A new strip starts hidden until ShowSceneStrip
// reveals it.
void DlgContentsViewer::CreateSceneStrip() {
    if (!HasContentAnalyzer()) {
        return;
    }
    sceneStrip_ = std::make_unique<FilmRollWnd>();
    if (!sceneStrip_->Create(HostRect{0, 0, 0, kSceneStripHeight}, this, kIdSceneStrip)) {
        sceneStrip_.reset();
        return;
    }
    sceneStrip_->Show(HostShow::Hide);
}

// Gives an empty pointer when there is no strip, so a caller has to test the result before using
// it.
XpSharedPtr<SfDLItem> DlgContentsViewer::SceneStripItem() const {
    if (!sceneStrip_) {
        return {};
    }
    return XpSharedPtr<SfDLItem>(XpMakeShared<SfDLWindowShowControllableItem>(
        XpSharedPtr<ISfDLWindow>(XpMakeShared<SfDLHostWindow>(*sceneStrip_)), false, false));
}

// An index out of range counts as no scenes, as does a content with one thumbnail; two are enough.
// A slide show turns the strip off whatever the content, and the button with it, yet
// sceneStripHidden_ keeps the user's choice for later.
void DlgContentsViewer::UpdateSceneStrip() {
    bool scenes = false;
    const int32_t index = controller_->GetCurrentIndex();
    if (index >= 0 && index < controller_->GetCount()) {
        const auto thumbnails = controller_->GetContentsAt(index)->GetVideoThumbnails();
        scenes = thumbnails && thumbnails->size() >= 2;
    }
    if (scenes && !controller_->IsSlideShow()) {
        ShowSceneStrip(!sceneStripHidden_, false);
    } else {
        ShowSceneStrip(false, true);
    }
}

void DlgContentsViewer::ShowSceneStrip(bool shown, bool disabled) {
    sceneButtonEnabled_ = !disabled;
    if (sceneStrip_ && sceneStrip_->IsVisible() != shown) {
        sceneStrip_->Show(shown ? HostShow::Show : HostShow::Hide);
        // The strip takes room from the content view, so the layout runs first and the view and
        // the video are placed after it. Before layoutReady_ only the visibility changes.
        if (layoutReady_) {
            const HostRect client = GetClientRect();
            ApplyLayout(client.Width(), client.Height());
            contentView_->Relayout(true);
            PlaceVideo();
        }
    }
    if (HostToolBarCtrl* bar = ToolBar(kIdSceneBar); bar != nullptr) {
        const int position = bar->CommandToIndex(kBtnSceneStrip);
        HostToolButton button;
        if (position >= 0 && bar->GetButton(position, button)) {
            button.image = shown ? kSceneShownImage : kSceneHiddenImage;
            (void)bar->SetButton(position, button);
        }
    }
    EnableButton(kBtnSceneStrip, sceneButtonEnabled_);
}

void DlgContentsViewer::OnToggleSceneStrip() {
    if (!IsButtonEnabled(kBtnSceneStrip)) {
        return;
    }
    // The old hidden flag is the new shown state: hidden before the click means shown after it.
    const bool wasHidden = sceneStripHidden_;
    sceneStripHidden_ = !sceneStripHidden_;
    ShowSceneStrip(wasHidden, false);
}
