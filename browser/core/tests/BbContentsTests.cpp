/*
 * Checks the tree of contents nodes and the values its nodes hold. Composites own a list of
 * children told apart by name, items refuse children, and a location is the ancestors' names
 * joined with the node's own. Pixmaps are kept alive by a keeper shared between nodes, so tests
 * that need one give the node its content id and keeper before setting a pixmap, and then fill the
 * keeper to force it out. Several values are cached or stored in a compact form, so many checks
 * read a value, change something it depends on and read it again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/core/BbContentsVisitor.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/core/BbResult.h"
#include "browser/core/tests/BbTestSupport.h"
#include "imaging/XpPixmap.h"

namespace {

using bbtest::SmallPixmap;

// The parent is just the upward link. The new node joins the parent's children when AddChild or
// AppendChild is called.
XpSharedPtr<BbContents> Composite(const XpStringT& name,
                                  const XpSharedPtr<BbContents>& parent = {}) {
    return XpSharedPtr<BbContents>(XpMakeShared<BbContentsComposite>(name, parent));
}

XpSharedPtr<BbContents> Item(const XpStringT& name, const XpSharedPtr<BbContents>& parent = {},
                             const XpStringT& path = XpStringT()) {
    return XpSharedPtr<BbContents>(XpMakeShared<BbContentsItem>(name, parent, path));
}

// A keeper whose limits sit at their minimums (little free memory).
XpSharedPtr<BbPixmapKeeper> SmallKeeper() {
    // The callback reports fixed figures, 8 GiB and 10 MiB, instead of the machine's own memory,
    // so that a pixmap is dropped after the same number of additions wherever the tests run.
    return XpMakeShared<BbPixmapKeeper>([] { return XpPhysicalMemory{8ull << 30, 10ull << 20}; });
}

// Keeps the visited nodes in the order of the calls, so a test can check both which nodes were
// reached and when.
class RecordingVisitor : public BbContentsVisitor {
  public:
    void Visit(const XpSharedPtr<BbContents>& contents) override { visited.push_back(contents); }
    std::vector<XpSharedPtr<BbContents>> visited;
};

TEST(BbContentsTest, ChildrenAreToldApartByTheirNames) {
    XpSharedPtr<BbContents> folder = Composite(u"hxdb:///");
    EXPECT_EQ(folder->AddChild(Item(u"a", folder)), kBbOk);
    EXPECT_EQ(folder->AddChild(Item(u"a", folder)), kBbChildExists);
    EXPECT_EQ(folder->GetChildren()->size(), 1u);
    // AppendChild does not look for an equal name, unlike AddChild, so the folder now holds "a"
    // twice.
    EXPECT_EQ(folder->AppendChild(Item(u"a", folder)), kBbOk);
    EXPECT_EQ(folder->GetChildren()->size(), 2u);
    EXPECT_EQ(folder->AppendChild(Item(u"B", folder)), kBbOk);
    // Sorting also drops children with equal names: a, a, B becomes B, a.
    folder->SortChildrenByName();
    ASSERT_EQ(folder->GetChildren()->size(), 2u);
    EXPECT_EQ((*folder->GetChildren())[0]->GetName(), u"B");  // code-unit order: B before a
    EXPECT_FALSE(folder->FindChild(u"A"));                    // names compare with case
    EXPECT_TRUE(folder->FindChild(u"a"));

    // Children are removed by name, not by object: the new item "B" takes out the one that was
    // appended earlier.
    EXPECT_EQ(folder->RemoveChild(Item(u"missing")), kBbNoSuchNode);
    EXPECT_EQ(folder->RemoveChild(Item(u"B")), kBbOk);
    // The list held here still has its one child, "a", after the folder is emptied. A caller
    // walking a list it has fetched is therefore not disturbed by RemoveAllChildren.
    const XpSharedPtr<BbContentsVector> before = folder->GetChildren();
    EXPECT_EQ(folder->RemoveAllChildren(), kBbOk);
    EXPECT_EQ(before->size(), 1u);
    EXPECT_TRUE(folder->GetChildren()->empty());
}

TEST(BbContentsTest, AnItemHasNoChildren) {
    XpSharedPtr<BbContents> item = Item(u"1");
    EXPECT_EQ(item->AddChild(Item(u"x")), kBbFailed);
    EXPECT_EQ(item->AppendChild(Item(u"x")), kBbFailed);
    EXPECT_EQ(item->RemoveChild(Item(u"x")), kBbFailed);
    EXPECT_EQ(item->RemoveAllChildren(), kBbFailed);
    // An item gives no list at all, where an emptied composite gives an empty one, so the pointer
    // has to be tested before use.
    EXPECT_FALSE(item->GetChildren());
    EXPECT_FALSE(item->FindChild(u"x"));
}

TEST(BbContentsTest, LocationsAndSelfComeFromTheAncestors) {
    XpSharedPtr<BbContents> root = Composite(u"hxdb:///");
    XpSharedPtr<BbContents> tag = Composite(u"Tag/", root);
    ASSERT_EQ(root->AddChild(tag), kBbOk);
    XpSharedPtr<BbContents> item = Item(u"42", tag);
    ASSERT_EQ(tag->AddChild(item), kBbOk);

    EXPECT_EQ(root->GetLocation(), u"hxdb:///");
    // A root has no parent and gives no self pointer, although the node exists.
    EXPECT_FALSE(root->GetSelf());
    EXPECT_EQ(item->GetLocation(), u"hxdb:///Tag/42");
    EXPECT_EQ(item->GetSelf(), item);
    EXPECT_EQ(item->GetParent(), tag);

    tag->SetName(u"Keyword/");
    EXPECT_EQ(tag->GetLocation(), u"hxdb:///Keyword/");
    EXPECT_EQ(item->GetLocation(), u"hxdb:///Tag/42");  // descendants keep theirs until told
    item->UpdateLocation();
    EXPECT_EQ(item->GetLocation(), u"hxdb:///Keyword/42");

    RecordingVisitor visitor;
    item->Accept(visitor);
    // The tag has the item as its child, but accepting a visitor reaches just the node itself. A
    // visitor that wants the children has to walk them.
    tag->Accept(visitor);
    ASSERT_EQ(visitor.visited.size(), 2u);
    EXPECT_EQ(visitor.visited[0], item);
    EXPECT_EQ(visitor.visited[1], tag);
}

TEST(BbContentsTest, FileEntriesAreCheckedAgainstTheList) {
    XpSharedPtr<BbContents> plain = Item(u"n");
    // The first file entry exists even without a path, so the count starts at 1 and AddFile below
    // fills index 1.
    EXPECT_EQ(plain->GetFileCount(), 1);
    EXPECT_EQ(plain->GetFilePath(), u"");
    EXPECT_EQ(plain->GetFileType(), 0u);
    EXPECT_EQ(plain->GetFileName(), u"");

    XpSharedPtr<BbContents> picture = Item(u"7", {}, u"/media/card/DCIM/100KIVO/IMG_0007.JPG");
    picture->SetFileTypeAt(0x10000101, 0);
    picture->AddFile(u"/media/card/DCIM/100KIVO/IMG_0007.THM", 0x10000105);
    EXPECT_EQ(picture->GetFileCount(), 2);
    EXPECT_EQ(picture->GetFileTypeAt(1), 0x10000105u);
    EXPECT_EQ(picture->GetFileName(), u"IMG_0007.JPG");
    // Outside the list: nothing read, nothing written.
    for (int32_t index : {-1, 2, 1000}) {
        // With two entries, 2 is the first index past the end. Reads there give an empty text or
        // 0, and writes neither grow the list nor touch an entry.
        EXPECT_EQ(picture->GetFilePathAt(index), u"");
        EXPECT_EQ(picture->GetFileTypeAt(index), 0u);
        picture->SetFilePathAt(u"/elsewhere", index);
        picture->SetFileTypeAt(1, index);
    }
    EXPECT_EQ(picture->GetFileCount(), 2);
}

TEST(BbContentsTest, ADroppedThumbnailResetsItsState) {
    XpSharedPtr<BbPixmapKeeper> keeper = SmallKeeper();
    XpSharedPtr<BbContents> picture = Item(u"1");
    // The keeper files a thumbnail under the content id, so the id and the keeper are set before
    // the pixmap.
    picture->SetContentId(1);
    picture->SetPixmapKeeper(keeper);
    picture->SetThumbnail(SmallPixmap());
    picture->SetThumbnailState(1);
    EXPECT_EQ(keeper->GetThumbnailCount(), 1u);
    EXPECT_TRUE(picture->GetThumbnail());
    EXPECT_EQ(picture->GetThumbnailState(), 1);

    // Other pictures push it out of the keeper's list.
    for (int32_t id = 2; id <= 1451; ++id) {
        // Ids 2 to 1451 are 1450 more thumbnails, enough at the minimum limits to push out id 1,
        // the oldest.
        keeper->AddThumbnail(id, SmallPixmap());
    }
    // The node does not keep the pixmap alive itself. Once the keeper lets go, the getter gives an
    // empty pointer and the state falls from 1 to 0 without a call to SetThumbnailState.
    EXPECT_FALSE(picture->GetThumbnail());
    EXPECT_EQ(picture->GetThumbnailState(), 0);
}

TEST(BbContentsTest, GettingAPixmapKeepsItInTheKeeper) {
    XpSharedPtr<BbPixmapKeeper> keeper = SmallKeeper();
    XpSharedPtr<BbContents> picture = Item(u"1");
    picture->SetContentId(1);
    picture->SetPixmapKeeper(keeper);
    picture->SetThumbnail(SmallPixmap());
    // These are the same 1450 additions that drop the thumbnail in the test above. Here it is
    // fetched at 100, 200 and so on up to 1400, which moves it back among the recent ones, and 52
    // additions after the last fetch are too few to push it out.
    for (int32_t id = 2; id <= 1451; ++id) {
        if (id % 100 == 0) {
            ASSERT_TRUE(picture->GetThumbnail());  // a drawing touches the entry
        }
        keeper->AddThumbnail(id, SmallPixmap());
    }
    EXPECT_TRUE(picture->GetThumbnail());

    picture->SetFineThumbnail(SmallPixmap());
    picture->SetLargeImage(SmallPixmap());
    EXPECT_TRUE(picture->GetFineThumbnail());
    EXPECT_TRUE(picture->GetLargeImage());
    // ReleasePixmaps must clear this flag too, or the node would claim a decoded thumbnail that it
    // no longer has.
    picture->SetThumbnailDecoded(true);
    picture->ReleasePixmaps();
    EXPECT_FALSE(picture->GetThumbnail());
    EXPECT_FALSE(picture->GetFineThumbnail());
    EXPECT_FALSE(picture->GetLargeImage());
    EXPECT_FALSE(picture->IsThumbnailDecoded());
    // The thumbnail count is not checked, since the other pictures' entries are still in that
    // list.
    EXPECT_EQ(keeper->GetFineThumbnailCount(), 0u);
    EXPECT_EQ(keeper->GetLargeImageCount(), 0u);
}

TEST(BbContentsTest, AScenePixmapLivesInTheThumbnailListUnderItsIndex) {
    XpSharedPtr<BbPixmapKeeper> keeper = SmallKeeper();
    BbContentsVideoThumbnail scene(11);
    scene.SetContentId(5);
    scene.SetIndex(0);
    scene.SetPixmapKeeper(keeper);
    EXPECT_EQ(scene.GetThumbnailId(), 11);
    EXPECT_EQ(scene.GetRepresentativeTime(), -1.0);

    // This is the picture's own thumbnail, under the same content id 5 as the scene. The count of
    // 2 shows that the scene's index is part of its key, and removing one entry leaves the other.
    keeper->AddThumbnail(5, SmallPixmap());
    scene.SetPixmap(SmallPixmap());
    // Setting the pixmap moves the state to 1 by itself; removing the entry from the keeper brings
    // it back to 0.
    EXPECT_EQ(scene.GetPixmapState(), 1);
    EXPECT_EQ(keeper->GetThumbnailCount(), 2u);
    keeper->RemoveThumbnail(5);
    EXPECT_TRUE(scene.GetPixmap());
    keeper->RemoveVideoThumbnail(5, 0);
    EXPECT_FALSE(scene.GetPixmap());
    EXPECT_EQ(scene.GetPixmapState(), 0);
}

TEST(BbContentsTest, CameraTextsAreCachedUntilTheValueChanges) {
    XpSharedPtr<BbContents> picture = Item(u"1");
    EXPECT_EQ(picture->GetExposureTime(), -1.0);
    EXPECT_EQ(picture->GetExposureTimeText(), u"");
    EXPECT_EQ(picture->GetFNumberText(), u"");
    EXPECT_EQ(picture->GetFocalLengthText(), u"");

    picture->SetFNumber(2.8);
    picture->SetFocalLength(6.3);
    picture->SetExposureTime(1, 250);
    EXPECT_EQ(picture->GetFNumberText(), u"F2.8");
    EXPECT_EQ(picture->GetFocalLengthText(), u"6.3 mm");
    EXPECT_DOUBLE_EQ(picture->GetExposureTime(), 0.004);
    EXPECT_TRUE(picture->GetExposureTimeText().GetView().starts_with(u"1/250 "));
    // "F2.8" has been read and cached by now. If the setter did not discard that text, the next
    // line would get it again.
    picture->SetFNumber(11.0);
    EXPECT_EQ(picture->GetFNumberText(), u"F11.0");
}

TEST(BbContentsTest, CopyFromCarriesTheContentButNotTheIdentity) {
    XpSharedPtr<BbContents> source = Item(u"1", {}, u"/p/a.jpg");
    source->SetContentId(1);
    source->SetRanking(4);
    source->SetComment(u"harbour");
    source->SetMake(u"KIVO");
    source->SetImageSize({640, 480});
    source->SetProperty(0x20001, XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertyInt32>(1)));
    source->AddFile(u"/p/a.thm", 0x10000105);

    XpSharedPtr<BbContents> target = Item(u"2");
    target->SetContentId(2);
    // The target has no keeper, so this local pointer keeps the pixmap alive until it is compared
    // below.
    const XpSharedPtr<XpPixmapBase> pixmap = SmallPixmap();
    target->SetThumbnail(pixmap);
    target->CopyFrom(source);

    EXPECT_EQ(target->GetContentId(), 2);
    EXPECT_EQ(target->GetName(), u"2");
    EXPECT_EQ(target->GetThumbnail(), pixmap);
    EXPECT_EQ(target->GetRanking(), 4);
    EXPECT_EQ(target->GetComment(), u"harbour");
    EXPECT_EQ(target->GetMake(), u"KIVO");
    EXPECT_EQ(target->GetFileCount(), 2);
    // Both nodes give the same property object, not two equal ones, so a change to it would show
    // in both.
    EXPECT_EQ(target->GetProperty(0x20001), source->GetProperty(0x20001));  // shared
    XpPointTemplate<int32_t> size;
    ASSERT_TRUE(target->GetImageSize(&size));
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{640, 480}));

    // Copying a node onto itself must not empty its values before they are read.
    target->CopyFrom(target);
    EXPECT_TRUE(target->HasProperty(0x20001));
    EXPECT_FALSE(Item(u"fresh")->GetImageSize(&size));
}

TEST(BbContentsTest, ChildrenSortByCreatedDateOnlyForThatKey) {
    XpSharedPtr<BbContents> early = Item(u"early");
    early->SetCreatedDateTime(XpDateTime(2008, 5, 1, 12, 0, 0));
    XpSharedPtr<BbContents> late = Item(u"late");
    late->SetCreatedDateTime(XpDateTime(2009, 1, 1, 0, 0, 0));

    // For a key other than the created date the comparison is false both ways, which a sort takes
    // as equal.
    EXPECT_FALSE(BbContentsCompareBinary(0x10001, true)(early, late));
    EXPECT_FALSE(BbContentsCompareBinary(0x10001, true)(late, early));
    EXPECT_TRUE(BbContentsCompareBinary(0x10004, true)(early, late));
    EXPECT_FALSE(BbContentsCompareBinary(0x10004, true)(late, early));
    EXPECT_TRUE(BbContentsCompareBinary(0x10004, false)(late, early));

    XpSharedPtr<BbContents> folder = Composite(u"f/");
    // The later item goes in first, so the ascending sort has to move something to pass.
    ASSERT_EQ(folder->AddChild(late), kBbOk);
    ASSERT_EQ(folder->AddChild(early), kBbOk);
    folder->SortChildren({0x10004, true});
    EXPECT_EQ((*folder->GetChildren())[0], early);
    folder->SortChildren({0x10004, false});
    EXPECT_EQ((*folder->GetChildren())[0], late);
}

}  // namespace

// The values a node keeps in a compact form come back as they were given: a name that is its
// ContentID in decimal stays the name when the id changes, a path's folder and file name join
// again, a date that is not valid keeps its value, and a name the node gave once stays when its
// path changes.
TEST(BbContentsTest, CompactlyKeptValuesComeBackAsGiven) {
    XpSharedPtr<BbContents> folder = Composite(u"hxdb:///AllContents/");
    XpSharedPtr<BbContents> item = Item(u"42", folder, u"/pictures/2024/IMG_0042.JPG");
    item->SetContentId(42);
    EXPECT_EQ(item->GetName(), u"42");
    EXPECT_TRUE(item->HasName(u"42"));
    EXPECT_EQ(item->GetLocation(), u"hxdb:///AllContents/42");
    item->SetContentId(7);  // the name was given, not the id
    EXPECT_EQ(item->GetName(), u"42");
    EXPECT_EQ(item->GetLocation(), u"hxdb:///AllContents/42");
    // Now the name comes before the matching id, and with a sign. "7" must not match, so the minus
    // has to survive the compact form.
    item->SetName(u"-7");
    item->SetContentId(-7);
    EXPECT_EQ(item->GetName(), u"-7");
    EXPECT_FALSE(item->HasName(u"7"));

    // These are the ways a path can split at its last slash: folder and name, name alone, the
    // root, a folder with no name after it, and nothing.
    const XpStringT paths[] = {u"/pictures/2024/IMG_0042.JPG", u"IMG_0042.JPG", u"/", u"/a/", u""};
    for (const XpStringT& path : paths) {
        item->SetFilePathAt(path, 0);
        EXPECT_EQ(item->GetFilePath(), path);
        // The callback gets a view of the joined path and copies it before returning, so nothing
        // refers to the view afterwards.
        EXPECT_EQ(item->ReadFilePath([](std::u16string_view whole) { return XpStringT(whole); }),
                  path);
    }

    XpDateTime refused(2024, 5, 6, 7, 8, 9);
    ASSERT_FALSE(refused.SetDateTime(2024, 13, 1, 0, 0, 0));  // keeps the value, not valid
    // Value and validity are compared separately below, because the refused date has a usable
    // value and is still not valid. A form that kept just one of the two would lose the other.
    const XpDateTime dates[] = {XpDateTime(), XpDateTime(45000.5), refused, XpDateTime(1e9)};
    for (const XpDateTime& date : dates) {
        item->SetCreatedDateTime(date);
        item->SetModifiedDateTime(date);
        item->SetOriginalDateTime(date);
        for (const XpDateTime& kept : {item->GetCreatedDateTime(), item->GetModifiedDateTime(),
                                       item->GetOriginalDateTime()}) {
            EXPECT_EQ(kept.GetValue(), date.GetValue());
            EXPECT_EQ(kept.IsValid(), date.IsValid());
        }
    }

    const XpSharedPtr<BbContents> fresh = Item(u"1", folder, u"/pictures/b.jpg");
    EXPECT_TRUE(fresh->GetProperty(kBbPropertyFileName)->GetText().IsEmpty());  // not asked yet
    EXPECT_EQ(fresh->GetFileName(), u"b.jpg");
    EXPECT_EQ(fresh->GetProperty(kBbPropertyFileName)->GetText(), u"b.jpg");
    fresh->SetFilePathAt(u"/pictures/c.jpg", 0);
    EXPECT_EQ(fresh->GetFileName(), u"b.jpg");  // the name once given stays
    // Into a buffer: the same name, given as GetFileName gives it.
    const XpSharedPtr<BbContents> walked = Item(u"2", folder, u"/pictures/d.jpg");
    // The buffer starts with other text to show that the name replaces it and is not appended.
    std::u16string name(u"left over");
    walked->GetFileNameInto(&name);
    EXPECT_EQ(name, u"d.jpg");
    // Filling a buffer fixes the name just as GetFileName does: the property was not asked before
    // and now has its text.
    EXPECT_EQ(walked->GetProperty(kBbPropertyFileName)->GetText(), u"d.jpg");
    walked->SetFileName(u"Named");
    walked->GetFileNameInto(&name);
    EXPECT_EQ(name, u"Named");
    // The path is still the new one, c.jpg, while the name stays b.jpg: once given, the name no
    // longer follows the path.
    EXPECT_EQ(fresh->GetFilePath(), u"/pictures/c.jpg");
}
