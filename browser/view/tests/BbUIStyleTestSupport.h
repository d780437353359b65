// Helpers of the style and arranger tests: picture and movie contents with the sizes and types
// a case needs, a thumbnail style built over them and arranged in a view of a given size, scene
// browsing switched on for a style, the target rectangles of its contents objects, and the rows
// of a folder tree. Used on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIExtraInfo.h"
#include "browser/view/BbUIFolderRows.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectTreeNode.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "platform/XpFileTypeCodes.h"

namespace bbstyletest {

// A picture under "hxdb:///AllContents/", file "/p/<name>", with the picture size (0 x 0 for
// none) and the file type.
inline XpSharedPtr<BbContents> Picture(const std::string& name, int32_t width, int32_t height,
                                       XpFileType type = kXpFileTypeJpegPicture, int32_t id = 0) {
    const XpStringT location = XpStringT(u"hxdb:///AllContents/") + XpFromUtf8(name);
    XpSharedPtr<BbContents> contents =
        XpMakeShared<BbContentsItem>(location, XpSharedPtr<BbContents>(), XpFromUtf8("/p/" + name));
    contents->SetFileTypeAt(type, 0);
    if (width > 0 && height > 0) {
        contents->SetImageSize(XpPoint(width, height));
    }
    contents->SetContentId(id);
    return contents;
}

// A movie with scenes at the representative times (scene type 1).
inline XpSharedPtr<BbContents> Movie(const std::string& name, const std::vector<double>& times) {
    XpSharedPtr<BbContents> movie = Picture(name, 640, 480, kXpFileTypeMp4Mpeg4);
    auto scenes = XpMakeShared<BbContentsVideoThumbnailVector>();
    for (double t : times) {
        auto scene = XpMakeShared<BbContentsVideoThumbnail>();
        scene->SetSceneType(1);
        scene->SetRepresentativeTime(t);
        scenes->push_back(scene);
    }
    movie->SetVideoThumbnails(scenes);
    return movie;
}

inline XpSharedPtr<BbContentsVector> Pictures(int32_t n, int32_t width = 640,
                                              int32_t height = 480) {
    auto list = XpMakeShared<BbContentsVector>();
    for (int32_t i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d.jpg", i);
        list->push_back(Picture(name, width, height, kXpFileTypeJpegPicture, i + 1));
    }
    return list;
}

// Builds the style over the list and prepares it for its first arrangement.
inline void Build(BbUIStyleThumbnail& style, const XpSharedPtr<BbContentsVector>& list) {
    style.BuildTree(list);
    style.PrepareArrange(true);
}

// One arrangement in a view of that size; the extent.
inline XpRect ArrangeIn(BbUIStyle& style, int32_t width, int32_t height,
                        BbUIExtraInfo* extra = nullptr) {
    XpRect content;
    XpRect scroll;
    const XpRect view(0, 0, width, height);
    (void)style.Arrange(view, view, content, scroll, extra);
    return content;
}

// Scene browsing on for the style: a contents filter whose meta-browse switch is committed. The
// style holds the filter weakly: the caller keeps what this returns while the style is used.
[[nodiscard]] inline XpSharedPtr<BbFilterManagerForContents> BrowseScenes(BbUIStyle& style) {
    auto filter = XpMakeShared<BbFilterManagerForContents>();
    filter->SetPendingMetaBrowseEnabled(true);
    filter->Commit(false);
    style.SetFilterManager(XpSharedPtr<BbFilterManager>(filter));
    return filter;
}

// The object of layer 1's row at the index, made when the style keeps none for it now (the
// style drops it again when it is far from the view and nothing else holds it).
inline BbUIObject& Child(BbUIStyle& style, uint32_t index) {
    return *style.GetRowObject(index);
}

inline BbUIObjectContentsWithMetas& MovieObject(BbUIStyle& style, uint32_t index) {
    return dynamic_cast<BbUIObjectContentsWithMetas&>(Child(style, index));
}

inline std::string Text(const XpRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// A folder tree in pre-order, one row per node: indentation by depth, the label, "*" for a
// dimmed level (no location), "+" for a folded node.
inline void TreeRows(const BbUIObjectTreeNode& node, int depth, std::vector<std::string>& out) {
    for (const XpSharedPtr<BbUIObject>& child : node.GetChildVector()) {
        const auto& n = static_cast<const BbUIObjectTreeNode&>(*child);
        if (!n.GetButton()) {
            out.push_back(std::string(depth * 2, ' ') + "(no button)");
            TreeRows(n, depth + 1, out);
            continue;
        }
        const auto& b = static_cast<const BbUIObjectButton&>(*n.GetButton());
        out.push_back(std::string(depth * 2, ' ') + XpToUtf8(b.GetLabel()) +
                      (b.GetLocation().IsEmpty() ? "*" : "") +
                      (n.GetExpandButton()->IsExpanded() ? "" : "+"));
        TreeRows(n, depth + 1, out);
    }
}
inline std::vector<std::string> TreeRows(const BbUIObjectTreeNode& root) {
    std::vector<std::string> rows;
    TreeRows(root, 0, rows);
    return rows;
}
// The same of the folder pane's rows.
inline std::vector<std::string> TreeRows(const BbUIFolderRows& rows) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < rows.GetCount(); ++i) {
        const BbUIFolderRow& row = rows.Get(i);
        out.push_back(std::string(row.depth * 2, ' ') + XpToUtf8(row.label) +
                      (row.location.IsEmpty() ? "*" : "") + (row.folded ? "+" : ""));
    }
    return out;
}

}  // namespace bbstyletest
