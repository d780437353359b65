// The one-line strip above the contents pane (the main view's child 103): at the left the label
// "Group by" (string 10021) and the grouping pull-down over the main menu's grouping sub-menu,
// then, only with the content analyzer installed, the label of string 10032, the meta-browse
// off and on buttons and the meta-browse mode pull-down; at the right the photos-only and
// movies-only toggles and the text search box. The strip changes no view itself: its buttons
// and the search box write pending criteria into the contents filter manager, and 150 ms after
// the last change (timer kCommitTimer) it commits them, the contents filter with its change
// notification, which makes the browser filter again, and the film-roll filter without. The
// pull-downs drop sub-menus of the main menu, whose commands the main view carries out; the
// main view posts kMsgRefresh after it changed the criteria, and each pull-down after its menu
// closed, and the strip then shows the committed state in its controls. When the strip is
// narrower than its controls, the pull-downs and the search box give up width in proportion to
// their widths, the labels go when the grouping pull-down would fall below 64 pixels, and the
// right-hand controls that would overlap the left-hand ones hide.
//
// Threads: UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "host/qtdraw/HostFont.h"
#include "host/ui/HostWindow.h"
#include "ui/SfPixmapButtonMultiState.h"
#include "ui/StringSearchEdit.h"

class PullDownButton;

class BrowserControlWnd : public HostWindow {
  public:
    static constexpr uint32_t kIdGroupPullDown = 100;
    static constexpr uint32_t kIdMetaPullDown = 101;
    static constexpr uint32_t kIdSearchBox = 200;
    static constexpr uint32_t kIdPhotosButton = 1257;
    static constexpr uint32_t kIdMoviesButton = 1258;
    static constexpr uint32_t kIdMetaOnButton = 1300;
    static constexpr uint32_t kIdMetaOffButton = 1301;
    static constexpr uint32_t kBitmapMovies = 312;
    static constexpr uint32_t kBitmapPhotos = 313;
    static constexpr uint32_t kBitmapMetaOn = 316;
    static constexpr uint32_t kBitmapMetaOff = 317;
    static constexpr uint32_t kGroupLabelStringId = 10021;
    static constexpr uint32_t kMetaLabelStringId = 10032;
    static constexpr uint32_t kCommitTimer = 1000;
    static constexpr uint32_t kCommitDelayMs = 150;
    // Posted by the main view after it changed the criteria and by the pull-downs: RefreshState.
    static constexpr uint32_t kMsgRefresh = HostMsg::kUpdateControls;
    static constexpr int kPullDownMinimumWidth = 100;
    static constexpr int kLabelPadding = 8;
    static constexpr int kLabelTextLeft = 4;
    static constexpr int kControlPadding = 10;
    static constexpr int kButtonGap = 4;
    static constexpr int kRightGap = 5;
    static constexpr int kSearchBoxLeft = 250;
    static constexpr int kSearchBoxRight = 2;
    static constexpr int kGroupMinimumWidth = 64;

    // The group keys of kCmdGroupByDay to kCmdGroupByNone, in command order; the last (0)
    // stands for every key not listed.
    static constexpr std::array<int32_t, 11> kGroupKeys = {0x40001, 0x40003, 0x40002, 0x40004,
                                                           0x40005, 0x40006, 0x30002, 0x10008,
                                                           0x40007, 0x10002, 0};
    // The interval modes of kCmdMoviesEvery5Seconds to kCmdMoviesIn20Parts, in command order.
    static constexpr std::array<int32_t, 8> kIntervalModes = {0x20005, 0x2000A, 0x2001E, 0x2003C,
                                                              0x2012C, 0x40005, 0x4000A, 0x40014};

    // What the layout places, in the strip's client coordinates.
    struct Metrics {
        int clientWidth = 0;
        int clientHeight = 0;
        int controlHeight = 0;
        int groupLabelWidth = 0;
        int metaLabelWidth = 0;
        int groupIdealWidth = 0;
        bool hasMeta = false;
        int metaIdealWidth = 0;
        HostSize metaOffSize;
        HostSize metaOnSize;
        HostSize photosSize;
        HostSize moviesSize;
        bool showSearch = true;
    };
    struct Placement {
        HostRect rect;
        bool visible = true;
    };
    struct Layout {
        bool labelsVisible = true;
        Placement group;
        Placement metaOff;
        Placement metaOn;
        Placement meta;
        Placement search;
        Placement photos;
        Placement movies;
    };

    BrowserControlWnd();
    ~BrowserControlWnd() override;
    BrowserControlWnd(const BrowserControlWnd&) = delete;
    BrowserControlWnd& operator=(const BrowserControlWnd&) = delete;

    // A child of the main view (style: HostStyle bits, the visible bit as the view wants).
    bool Create(const HostRect& rect, HostWindow* parent, uint32_t id, uint32_t style);

    // Every control from the committed state: the grouping, the file type, the meta browsing.
    void RefreshState();
    // Enables or disables the grouping pull-down only.
    void EnableSortControl(bool enable);
    // The search box takes the focus when it exists, is enabled and is visible.
    void FocusSearchBox();
    // Places the controls in the client area.
    void RecalcLayout();
    // The placement for the sizes (the layout's arithmetic alone).
    static Layout ComputeLayout(const Metrics& metrics);

    // The command shown for a group key; for a meta-browse mode.
    static uint32_t CommandOfGroupKey(int32_t key);
    static uint32_t CommandOfMetaBrowseMode(int32_t mode);

    // The controls, for the main view and tests; the meta ones are null without the analyzer.
    PullDownButton* GetGroupPullDown() const { return groupPullDown.get(); }
    PullDownButton* GetMetaPullDown() const { return metaPullDown.get(); }
    StringSearchEdit& GetSearchBox() { return searchBox; }
    SfPixmapButtonMultiState& GetPhotosButton() { return photosButton; }
    SfPixmapButtonMultiState& GetMoviesButton() { return moviesButton; }
    SfPixmapButtonMultiState* GetMetaOnButton() { return metaPullDown ? &metaOnButton : nullptr; }
    SfPixmapButtonMultiState* GetMetaOffButton() { return metaPullDown ? &metaOffButton : nullptr; }
    bool AreLabelsVisible() const { return labelsVisible; }
    bool IsCommitPending() const { return commitTimer != 0; }
    int GetControlHeight() const { return controlHeight; }
    int GetGroupLabelWidth() const { return groupLabelWidth; }
    int GetMetaLabelWidth() const { return metaLabelWidth; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnTimer(uint32_t id) override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    bool CreateToggle(SfPixmapButtonMultiState& button, uint32_t id, uint32_t bitmap);
    void StartCommitTimer();
    void Commit();
    void OnFileTypeButton(SfPixmapButtonMultiState& button, bool photos);
    void OnMetaButton(SfPixmapButtonMultiState& button, bool enable);
    bool ShowsSearch() const;

    HostFont font;
    bool labelsVisible = true;
    std::unique_ptr<PullDownButton> groupPullDown;
    std::u16string groupLabel;
    int groupLabelWidth = 0;
    int groupLabelHeight = 0;
    StringSearchEdit searchBox;
    SfPixmapButtonMultiState photosButton{2};
    SfPixmapButtonMultiState moviesButton{2};
    uint32_t commitTimer = 0;
    int controlHeight = 0;
    std::unique_ptr<PullDownButton> metaPullDown;
    std::u16string metaLabel;
    int metaLabelWidth = 0;
    int metaLabelHeight = 0;
    SfPixmapButtonMultiState metaOnButton{2};
    SfPixmapButtonMultiState metaOffButton{2};
};
