// The top-level window of ORVBrowser. It owns the application object (created in the
// constructor, destroyed in the destructor), shows every message and question that a worker
// posts on the bus, picks up the import-data documents other programs hand over (App(400)),
// keeps its placement under "WindowPlacement", and before its window exists opens and prepares
// the content database: the schema migration, the import-data pickup and, on the first start,
// the registration of the pictures folder, which runs beside the window with its progress in the
// status bar. Its bars stand in a rebar docked on top: the menu bar (the frame's menu as tool bar
// buttons, which Alt and the menu letters reach), the main tool bar and the second one, whose
// layout is kept under "ReBar".
//
// Threads: everything on the UI thread, except OnControllerNotify (a dispatcher thread), which
// only posts or sends to the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/DlgProperty.h"
#include "app/ToolBarZoomSlider.h"
#include "app/TrevaneReBar.h"
#include "app/TrevaneStatusBar.h"
#include "app/TrevaneToolBar.h"
#include "app/ZoomController.h"
#include "contentdb/HxDBContentData.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/SfMonitorManager.h"
#include "host/ui/HostFrameWindow.h"
#include "host/ui/HostIcon.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "ui/MouseCursorManager.h"
#include "ui/SfDropTargetHelper.h"
#include "ui/ToolBarMenu.h"
#include "ui/UIAdapterForWin.h"

class BbContents;
class DlgFolderImporter;
class FirstRegistrationProgress;
class MainView;
class XfNotification;
struct SfExtProgramEntry;

class MainFrame : public HostFrameWindow, public UIAdapterForWin<MainFrame> {
  public:
    // Private messages of the frame: its two prompts are the first of the layer's prompt range.
    static constexpr uint32_t kMsgShowNotification = HostMsg::kPromptFirst;
    static constexpr uint32_t kMsgConfirmAnalysis = HostMsg::kPromptFirst + 1;
    // HostMsg::kUpdateControls is received too (nothing to update before the tool bars exist).
    // A menu letter for the menu bar (wParam).
    static constexpr uint32_t kMsgToolBarMenu = HostMsg::App(300);
    static constexpr uint32_t kTimerStartupCheck = 3324;
    static constexpr uint32_t kStartupCheckPeriodMs = 5000;
    static constexpr uint32_t kResourceId = 128;
    static constexpr uint32_t kViewId = 0xE900;  // the first pane of a frame
    static constexpr int32_t kIdDataBaseQuestion = 40015;
    // The bars: their window ids, resources and the rebar's subkey.
    static constexpr uint32_t kIdReBar = 0xE804;
    static constexpr uint32_t kIdMenuBar = 199;
    static constexpr uint32_t kIdToolBar = 0xE800;
    static constexpr uint32_t kIdStatusBar = 0xE801;
    static constexpr uint32_t kIdPropertyBar = 200;
    static constexpr uint32_t kBitmapMainToolBar = 152;
    static constexpr uint32_t kBitmapSecondToolBar = 230;
    static constexpr uint32_t kBitmapZoomToolBar = 238;
    static constexpr uint32_t kBitmapNews = 400;
    static constexpr const char16_t* kReBarKey = u"ReBar";
    static constexpr int kMinTrackWidth = 880;
    static constexpr int kMinTrackHeight = 560;

    // Creates the application object and binds the frame to its plug; Created() tells whether
    // that succeeded.
    MainFrame();
    ~MainFrame() override;
    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;
    bool Created() const { return applicationCreated_; }

    // The database file under the per-user folder, opened or created; the content-command
    // thread started. False after an error naming the file and the cause was shown.
    bool OpenContentDatabase();
    // False when the user refused the schema migration, or when the database could not be
    // read or migrated (an error naming the file and the cause was shown): start-up then ends.
    bool PrepareContentDatabase();
    // Whether an error (about the database, its thread or the settings store) ended the start,
    // not a refusal of the user.
    bool DatabaseFailed() const { return databaseFailed_; }
    bool ConfirmAndMigrateDatabase();
    // Posts the consistency check of the whole database (no dialog); false when no
    // content-command thread runs to take it.
    bool PostStartupConsistencyCheck();

    // The saved placement applied to the creation parameters; the show command the frame is to
    // be shown with (Normal when nothing was saved).
    HostShow PreCreateWindow(HostCreateParams& params);
    // Loads the frame (resource 128, caption of "Strings/ApplicationName") with the saved
    // placement and shows it; false when the window could not be created.
    bool CreateAndShow();

    // Shows the prompt modally without a parent and stores the pressed button as its answer;
    // the keyboard focus goes back where it was when that window still exists. The questions of
    // the bus arrive here from the frame's construction until its window is destroyed, also
    // while no window exists yet (through a receiver of the frame's own) and over any modal
    // dialog; before its window is created the frame shows every one posted so far.
    intptr_t OnShowNotificationMessage(XpSharedPtr<XfNotification>& notification);
    // The content-analysis question: answered with its default answer while no analyzer is
    // installed, so that its poster never waits for ever.
    intptr_t OnConfirmContentAnalysis(XpSharedPtr<XfNotification>& notification);
    // Command 34300: every content of the database the analyzer accepts, after a question
    // (MainFrameAnalysis.cpp).
    void OnLaunchContentAnalyzer();
    // Hands the root's children that the analyzer accepts to it ("/all" when `all`); a warning
    // when there are none.
    void LaunchContentAnalyzer(const XpSharedPtr<BbContents>& root, const SfExtProgramEntry& entry,
                               bool all);

    // The movie-interval items 34202-34209 appended to the sub-menu that holds 34201.
    static void BuildIntervalMenu(HostMenu& menu);
    // An interval item's text: seconds, whole minutes from 60 on, or a number of parts.
    static std::u16string IntervalText(uint32_t value);
    // The importer modules with settings as items 42001 + n beside command 32957.
    void BuildImporterSettingsMenu();
    // The drop-downs of the main tool bar's trimming (33146: 32964 first, then the "VideoTrimming"
    // programs) and disc (33145: the authoring and disc programs) buttons; true when a program
    // was found.
    bool AttachTrimmingPullDown(TrevaneToolBar& bar);
    bool AttachDiscPullDown(TrevaneToolBar& bar);
    // The program's icon for its menu item (its own icon file, else the desktop's icon of the
    // program), made again and kept under its command id; null when there is none.
    const HostIcon* GetMenuIcon(const SfExtProgramEntry& entry);

    SfMonitorManager& GetMonitorManager() { return monitors; }
    MouseCursorManager& GetMouseCursorManager() { return cursors; }
    ZoomController& GetZoomController() { return zoom; }
    // The frame's one view; null before the window is created and after it is destroyed.
    MainView* GetMainView() const { return view.get(); }
    XpStringT GetStartLocation() const { return startLocation; }
    TrevaneToolBar& GetSecondToolBar() { return secondToolBar; }
    TrevaneToolBar& GetMainToolBar() { return mainToolBar; }
    ToolBarZoomSlider& GetZoomToolBar() { return zoomToolBar; }
    TrevaneReBar& GetReBar() { return reBar; }
    // Made in the window's creation, deleted in its destruction; null outside.
    TrevaneStatusBar* GetStatusBar() const { return statusBar.get(); }
    // The information panel's bar, made with the other bars; null outside the window's life.
    DlgProperty* GetPropertyBar() const { return propertyBar.get(); }
    // The window that follows folder registrations; null when it could not be made.
    DlgFolderImporter* GetFolderImporter() const { return folderImporter.get(); }
    // Null before the window is created.
    ToolBarMenu* GetMenuBar() const { return menuBar.get(); }
    int GetWheelScrollLines();
    const XpStringT& GetDatabasePath() const { return databasePath; }
    bool IsStartupCheckPending() const { return runStartupCheck; }
    bool IsStartupTimerRunning() const { return startupTimer != 0; }
    bool IsImportPending() const { return importPending; }
    // The first start's registration runs beside the window (its progress in the status bar).
    bool IsRegistering() const;

    // The help file's default page, opened by the desktop.
    void WinHelp();

    // UIAdapterForWin.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override {}

    // The main tool bar first (its pull-down and run-time buttons), then the frame's route.
    bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) override;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnClose() override;
    void OnTimer(uint32_t id) override;
    void OnEnable(bool enabled) override;
    void OnGetMinMaxInfo(HostMinMaxInfo& info) override;
    void OnDisplayChange() override;
    void OnSettingChange() override;
    // Over the client area or caption of any window but the rebar the cursor manager's cursor.
    bool OnSetCursor(const HostHitArea& area) override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    intptr_t OnMessage(HostMessage& message) override;
    bool OnSysCommand(HostSysCommand command, intptr_t lParam) override;
    void OnMenuChar(char16_t ch) override;
    void OnContextMenu(HostWindow* from, HostPoint screen) override;
    const HostCommandMapBase* Commands() const override;
    // Every popup but the system menu and the drop-downs completed (MainFrameMenus.cpp).
    void OnInitMenuPopup(HostMenu& menu, int index, bool systemMenu) override;
    // The registered programs' icons and the two section headers (34040, 34043).
    void OnMeasureMenuItem(const HostMenuItem& item, HostSize& size) override;
    void OnDrawMenuItem(HostCanvas& canvas, const HostMenuItem& item, const HostRect& rect,
                        uint32_t state) override;
    // The framework's close handling, which destroys the window; a frame that refuses the
    // close keeps its window.
    virtual void CloseFrame();

  private:
    // Receives the bus's questions for the frame, with or without its window.
    class PromptReceiver;

    bool AttachProgramsPullDown(TrevaneToolBar& bar, uint32_t command,
                                std::unique_ptr<HostMenu> menu,
                                const std::vector<const SfExtProgramEntry*>& entries);
    // The main view as the frame's view.
    void CreateView();
    // The rebar with the menu bar and the tool bars, and its saved layout; false when a bar
    // could not be made.
    bool CreateBars();
    // A bar of the rebar from a tool bar resource with the images of a strip.
    bool CreateToolBar(TrevaneToolBar& bar, uint32_t resourceId);
    void OnLockBars();
    // Floats a bar that never floated at the primary work area's top right, then shows it.
    void OnShowProperties();
    void OnUpdateLockBars(HostCommandUi& ui);
    void OnShowBand(uint32_t id);
    void OnUpdateShowBand(HostCommandUi& ui);
    // The import-data folder's documents handed to the content-command thread.
    void PickUpImportData();
    // Hands the rows to OnConfirmContentAnalysis as the analysis question.
    void AskContentAnalysis(const std::list<HxDBContentData>& contents);
    // The registration of the registered folders, posted to run beside the window with its
    // progress in the status bar; false (after the error) when it could not be handed to the
    // content-command thread.
    bool RunFirstRegistration();
    // On the UI thread: the registration's figure to the status bar; at its end dropped.
    void OnRegistrationProgress();
    // Asks whether a damaged database is to be made again; on yes the file is set aside under
    // a dated name. False (the start ends) on no or when it could not be set aside.
    bool ConfirmAndSetDamagedDatabaseAside();
    // Shows the text of the cause ("Errors/DataBase/Open/...") with the database's path.
    void ShowDatabaseError(HxDBOpenFailure failure);
    // Shows an error that ends the start (DatabaseFailed() is true afterwards).
    void ShowStartupError(const XpStringT& message);
    // Shows an information of the id with the message.
    int32_t ShowInformation(int32_t id, const XpStringT& message, int32_t buttons);
    void ReadAnnouncerPath();
    bool ReadNewsSettings();
    void OnOpenNewsPage();
    void OnRunAnnouncer();
    // The placement written under "WindowPlacement", a minimised window as normal.
    void SavePlacement();

    std::unique_ptr<PromptReceiver> prompts_;
    TrevaneReBar reBar;
    std::unique_ptr<ToolBarMenu> menuBar;
    TrevaneToolBar mainToolBar;
    TrevaneToolBar secondToolBar;
    ToolBarZoomSlider zoomToolBar;
    std::unique_ptr<TrevaneStatusBar> statusBar;
    std::unique_ptr<DlgProperty> propertyBar;
    std::unique_ptr<DlgFolderImporter> folderImporter;
    SfMonitorManager monitors;
    MouseCursorManager cursors;
    ZoomController zoom;
    std::unique_ptr<MainView> view;
    XpStringT databasePath;
    bool importPending = false;
    XpStringT startLocation;
    bool runStartupCheck = false;
    uint32_t startupTimer = 0;
    SfDropTargetHelper dropTarget;
    XpStringT newsUrl;
    XpStringT newsCaption;
    XpStringT announcerPath;
    std::map<uint32_t, std::u16string> menuTexts;  // the owner-drawn headers' texts
    std::map<uint32_t, HostIcon> menuIcons;        // the programs' menu icons by command id
    int wheelLines = 0;
    bool applicationCreated_ = false;
    bool contentThreadRunning_ = false;
    bool converterWatching_ = false;  // the path converter's volume watch runs
    bool databaseFailed_ = false;
    bool rebuildPending_ = false;  // a damaged database was set aside for a new one
    // The first registration's progress while it runs; a figure waits to be shown.
    std::unique_ptr<FirstRegistrationProgress> registration_;
    std::atomic<bool> registrationPosted_{false};
};
