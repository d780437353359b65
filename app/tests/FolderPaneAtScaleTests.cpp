// Later starts of the main frame over libraries of many folders that the sqlite3 shell writes (no
// file of them exists), the Folder tab shown, as the list and as the unfolded tree: the pane
// holds a row for every folder and a scroll to its end shows the last folder; the UI objects
// alive are counted against the pane's visible rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/FolderView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/tests/ShellLibraryTest.h"
#include "browser/core/BbUrl.h"
#include "browser/view/BbUIArrangerRegisteredFolder.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxContentScanner.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "testing/OrvShell.h"

namespace {

// The bound of the UI objects alive: this many for each visible row of the folder pane (objects
// for a few screens around its view), beside those of the grid and the frame's other panes
// (about 150 over these libraries).
constexpr int64_t kFolderObjectsPerRow = 24;
constexpr int64_t kGridAndFrameObjects = 500;

// The folder group sorts: the configuration's default list, and the tree.
constexpr FfSortPair kFolderList{0x40009, false};
constexpr FfSortPair kFolderTree{0x41001, true};

class FolderPaneAtScaleTest : public ShellLibraryTest {
  protected:
    // `rows` pictures, `perFolder` a folder, below the registered root /library/Pictures; each
    // folder a folder keyword holding its pictures, as a scan leaves them. The folders' count.
    int MakeFolderLibrary(int rows, int perFolder) {
        MakeShellLibrary(rows, 1440, perFolder);
        int status = -1;
        (void)OrvSqliteShell(
            File(),
            "INSERT INTO KeywordList (KeywordID, DisplayName, KeywordType, ParentID) SELECT "
            "DISTINCT ContentID / " +
                std::to_string(perFolder) + " + 1, printf('F%05d', ContentID / " +
                std::to_string(perFolder) +
                "), 1, 0 FROM Content;"
                "INSERT INTO RegisteredFolders (FolderID, FolderPath, KeywordID) SELECT "
                "KeywordID, '/library/Pictures/' || DisplayName, KeywordID FROM KeywordList;"
                "INSERT INTO ContentKeywordRelation (RelationID, ContentID, KeywordID) SELECT "
                "ContentID, ContentID, ContentID / " +
                std::to_string(perFolder) + " + 1 FROM Content;",
            &status);
        EXPECT_EQ(status, 0);
        return std::stoi(OrvSqliteShell(File(), "SELECT count(*) FROM RegisteredFolders;"));
    }

    // The registered root, the folder group sort and the grid of every contents as a former
    // start left them: the Folder tab is shown.
    static void SaveFolderSettings(const FfSortPair& group) {
        ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders({XpStringT(u"/library/Pictures")}));
        FfGetApplication()->GetConfiguration()->SetFolderGroupSort(group);
        XpStringT location = u"hxdb:///AllContents/";
        BbUrlSetQueryValue(location, u"viewdata", u"1/1");
        SaveLocation(location);
    }

    // The pane's style once it holds a row for each folder and the root's level, laid out and
    // drawn; null before.
    static BbUIStyleRegisteredFolder* FoldersShown(BbUIView& pane, int folders) {
        auto* style = dynamic_cast<BbUIStyleRegisteredFolder*>(pane.GetStyle());
        if (style == nullptr || !style->IsReady() || !pane.IsSettled()) {
            return nullptr;
        }
        return style->CountFolderRows() == folders + 1 ? style : nullptr;
    }

    // The rows the pane's screen holds.
    static int64_t VisibleRows(BbUIStyleRegisteredFolder& style) {
        return style.GetViewRect().GetHeight() / BbUIArrangerRegisteredFolderTree::kRowHeight + 1;
    }

    // Whether the screen shows the whole button of the folder of that name.
    static bool FolderShown(BbUIView& pane, BbUIStyleRegisteredFolder& style,
                            const XpStringT& name) {
        pane.Lock();
        bool shown = false;
        const XpRect& v = style.GetViewRect();
        const XpRect screen(0, 0, v.GetWidth(), v.GetHeight());
        const XpSharedPtr<BbUIObjectComposite> objects =
            style.IsTreeMode() ? style.GetVisibleTreeObjects() : style.GetVisibleButtons();
        if (objects) {
            for (const XpSharedPtr<BbUIObject>& object : objects->GetChildVector()) {
                const auto* button = dynamic_cast<const BbUIObjectButton*>(object.get());
                XpRect inside;
                if (button != nullptr && button->GetLabel() == name &&
                    inside.Intersect(button->GetRect(), screen) && inside == button->GetRect()) {
                    shown = true;
                }
            }
        }
        pane.Unlock();
        return shown;
    }

    // A start over the library with the folder pane grouped by `group`: it shows a row for each
    // of the `folders` folders, then a scroll to its end shows `last`. The UI objects alive
    // after each, checked against the bound when `bounded`.
    void StartAndScroll(const FfSortPair& group, int folders, const XpStringT& last, bool bounded) {
        MainFrame frame;
        ASSERT_TRUE(frame.Created());
        ASSERT_NO_FATAL_FAILURE(SaveFolderSettings(group));
        ASSERT_TRUE(frame.OpenContentDatabase());
        ASSERT_TRUE(frame.PrepareContentDatabase());
        ASSERT_TRUE(frame.CreateAndShow());
        frame.UnmarkInstance();
        MainView* main = frame.GetMainView();
        ASSERT_NE(main, nullptr);
        FolderView* folderPane = main->GetFolderPane();
        ASSERT_NE(folderPane, nullptr);
        BbUIView& pane = folderPane->View();
        BrowserView& grid = *main->GetContentsPane();
        BbUIStyleRegisteredFolder* style = nullptr;
        ASSERT_TRUE(TickUntil(
            grid, [&] { return (style = FoldersShown(pane, folders)) != nullptr; },
            "showed a row for each folder"));
        EXPECT_EQ(style->IsTreeMode(), group.key == kFolderTree.key);
        const int64_t rows = VisibleRows(*style);
        const int64_t started = BbUIObject::GetLiveCount();

        // The scroll bar takes the pane's extent from a later frame than the one laid out: the
        // pane is scrolled to the end of the bar's range until the range reaches the last row.
        ASSERT_TRUE(TickUntil(
            grid,
            [&] {
                folderPane->ScrollBy(0, 1 << 30);
                return pane.IsSettled() && FolderShown(pane, *style, last);
            },
            "showed the last folder"));
        const int64_t scrolled = BbUIObject::GetLiveCount();
        const std::string kind = style->IsTreeMode() ? "tree" : "list";
        std::printf("%s of %d folders: %lld rows visible, UI objects alive %lld, %lld at the end\n",
                    kind.c_str(), folders, static_cast<long long>(rows),
                    static_cast<long long>(started), static_cast<long long>(scrolled));
        RecordProperty(kind + "_" + std::to_string(folders) + "_ui_objects",
                       std::to_string(started));
        if (bounded) {
            EXPECT_LE(started, kFolderObjectsPerRow * rows + kGridAndFrameObjects);
            EXPECT_LE(scrolled, kFolderObjectsPerRow * rows + kGridAndFrameObjects);
        }
        frame.Destroy();
    }
};

TEST_F(FolderPaneAtScaleTest, TenThousandFoldersShowARowEachAndScrollToTheLast) {
    const int folders = MakeFolderLibrary(10000, 1);
    ASSERT_EQ(folders, 10000);
    for (const FfSortPair& group : {kFolderList, kFolderTree}) {
        SCOPED_TRACE(group.key);
        ASSERT_NO_FATAL_FAILURE(StartAndScroll(group, folders, XpStringT(u"F10000"), false));
    }
}

// The pane keeps light rows and makes buttons and arrows only for the rows within a few screens
// of its view, in the list and in the tree: the objects alive do not grow with the folders.
TEST_F(FolderPaneAtScaleTest, TheObjectsAliveStayWithinAMultipleOfTheRowsShown) {
    const int folders = MakeFolderLibrary(100000, 100);
    ASSERT_EQ(folders, 1001);
    for (const FfSortPair& group : {kFolderList, kFolderTree}) {
        SCOPED_TRACE(group.key);
        ASSERT_NO_FATAL_FAILURE(StartAndScroll(group, folders, XpStringT(u"F01000"), true));
    }
}

}  // namespace
