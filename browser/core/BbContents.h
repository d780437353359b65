// The node of the browser's contents model: one picture or movie file (BbContentsItem) or one
// container such as the tree root, a registered folder, a calendar span or a keyword
// (BbContentsComposite). A node carries what the database or the disk knows of its content: the
// main file and its side files with their type codes, dates, camera values, ranking, comment,
// weak references to its decoded pixmaps (the pixmap keeper owns them), the scenes of a movie
// and an open map of typed properties.
//
// Threads: nodes are read and written from the UI thread, the command scheduler's worker, the
// database thread and the notification sender. Every accessor of a value takes the node's
// recursive lock, ranking and comment included; only the node's own name list of children is
// changed under the composite's lock too. A composite has a lock of its own; an item shares one
// of a fixed set of locks with other items (a library holds a hundred thousand of them), and so
// takes no other node's lock while it holds its own. Lock order: a composite's lock before its
// children's, any node's before the pixmap keeper's.
//
// What a node keeps is kept small, as a library makes one per picture: its own texts exactly
// sized, an item's location made on request from its parent's, and the values most contents never
// have in a side record made on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browser/core/BbContentsPath.h"
#include "browser/core/BbProperty.h"
#include "imaging/XpFileType.h"
#include "imaging/XpPixmap.h"
#include "platform/XpCompactText.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpDateTime.h"
#include "platform/XpGeoPosition.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpSingleLock.h"
#include "platform/XpStringT.h"

class BbContents;
struct HxDBContentData;
class BbContentsVideoThumbnail;
class BbContentsVisitor;
class BbPixmapKeeper;
class XpTiffTagManager;

using BbRanking = int32_t;

// The children of a composite, in their order.
class BbContentsVector : public std::vector<XpSharedPtr<BbContents>> {
  public:
    using std::vector<XpSharedPtr<BbContents>>::vector;
    // The first element whose name equals the name of `contents` exactly; end() when none.
    iterator FindByName(const XpSharedPtr<BbContents>& contents);
    iterator FindByName(const XpStringT& name);
};

using BbContentsVideoThumbnailVector = std::vector<XpSharedPtr<BbContentsVideoThumbnail>>;

// How children are sorted: a property id and the direction.
struct BbSortSpec {
    int32_t key = 0;
    bool ascending = true;
};

// The order of BbContents::SortChildren: by created date for key 0x10004, every pair unordered
// for any other key.
class BbContentsCompareBinary {
  public:
    BbContentsCompareBinary(int32_t key, bool ascending) : key_(key), ascending_(ascending) {}
    bool operator()(const XpSharedPtr<BbContents>& a, const XpSharedPtr<BbContents>& b) const;

  private:
    int32_t key_;
    bool ascending_;
};

class BbContents {
  public:
    virtual ~BbContents();
    BbContents(const BbContents&) = delete;
    BbContents& operator=(const BbContents&) = delete;

    // ---- tree (overridden by the composite; results are browser-core codes) ----
    virtual void SetName(const XpStringT& name);
    virtual XpSharedPtr<BbContents> GetParent() const;
    // The parent's child of this node's name; empty without a parent.
    virtual XpSharedPtr<BbContents> GetSelf();
    virtual XpSharedPtr<BbContents> FindChild(const XpStringT& name);
    virtual XpSharedPtr<BbContentsVector> GetChildren();
    virtual int32_t AddChild(const XpSharedPtr<BbContents>& child);
    virtual int32_t RemoveChild(const XpSharedPtr<BbContents>& child);
    virtual int32_t AppendChild(const XpSharedPtr<BbContents>& child);
    virtual void SortChildrenByName();
    virtual void SortChildren(const BbSortSpec& spec);
    virtual int32_t RemoveAllChildren();
    virtual void ReserveChildren(int32_t count);
    virtual void Accept(BbContentsVisitor& visitor) = 0;

    XpStringT GetName() const;
    // Whether the name is `name`, or is not empty and begins `text`: for walks over many
    // children, without a copy of each name.
    bool HasName(XpStringT::View name) const;
    bool NameBegins(XpStringT::View text) const;
    XpStringT GetLocation() const;
    void SetParent(const XpSharedPtr<BbContents>& parent);
    // location = the names of all ancestors from the root down, then the node's own.
    void UpdateLocation();

    int32_t GetContentId() const;
    void SetContentId(int32_t id);
    // Everything a row of the content database gives, under one lock (a node being filled by
    // an enumeration is set in one step): the ContentID, the main file's path and type, the
    // non-empty side files, size, dates, ranking, picture size, position, the camera values the
    // row holds (not negative), status, mark and duration. The comment is not taken.
    void SetFromRow(const HxDBContentData& row);
    // Takes the row's values (the comment too) when it describes the very files the node shows
    // already: the same ContentID, main file, size, modification time and side files. The node
    // then keeps its pictures and properties, and true is returned; false, and nothing changed,
    // for other files.
    bool RefreshFromRow(const HxDBContentData& row);

    // ---- files: entry 0 is the main file, further entries side files ----
    int32_t GetFileCount() const;
    XpStringT GetFilePath() const;
    // An index outside the list gives an empty path and type 0; setting it changes nothing.
    XpStringT GetFilePathAt(int32_t index) const;
    // Hands the main file's path (empty without one) to `read` under the node's lock, joined in a
    // buffer of the thread rather than a new string, and gives what `read` gives: for walks over
    // many nodes. `read` takes no other lock and reads no other node's path.
    template <typename Read>
    auto ReadFilePath(Read&& read) const {
        thread_local std::u16string joined;
        XpSingleLock lock(&GetLock());
        return read(data_.mainPath.Join(&joined));
    }
    XpFileType GetFileType() const;
    XpFileType GetFileTypeAt(int32_t index) const;
    void SetFilePathAt(const XpStringT& path, int32_t index);
    void SetFileTypeAt(XpFileType type, int32_t index);
    void AddFile(const XpStringT& path, XpFileType type);
    // The display name; taken from the main path on first request when none was set.
    XpStringT GetFileName();
    // The same name written into the buffer rather than a new string: for walks over many nodes.
    void GetFileNameInto(std::u16string* buffer);
    void SetFileName(const XpStringT& name);
    int64_t GetFileSize() const;
    void SetFileSize(int64_t size);

    // ---- dates ----
    XpDateTime GetCreatedDateTime() const;
    void SetCreatedDateTime(const XpDateTime& dateTime);
    XpDateTime GetModifiedDateTime() const;
    void SetModifiedDateTime(const XpDateTime& dateTime);
    // The shooting date-time (EXIF DateTimeOriginal), the main date of sorting and the calendar.
    XpDateTime GetOriginalDateTime() const;
    void SetOriginalDateTime(const XpDateTime& dateTime);

    // ---- camera values; negative numbers mean not set ----
    XpStringT GetMake() const;
    void SetMake(const XpStringT& make);
    XpStringT GetModel() const;
    void SetModel(const XpStringT& model);
    double GetFocalLength() const;
    void SetFocalLength(double millimetres);
    // numerator / denominator; -1.0 while the numerator is negative.
    double GetExposureTime() const;
    void GetExposureTimeFraction(int32_t* numerator, int32_t* denominator) const;
    void SetExposureTime(int32_t numerator, int32_t denominator);
    double GetFNumber() const;
    void SetFNumber(double fNumber);
    // Texts formatted once per value and cached; empty while the value is not set.
    XpStringT GetFocalLengthText();
    XpStringT GetExposureTimeText();
    XpStringT GetFNumberText();
    int32_t GetIsoSpeed() const;
    void SetIsoSpeed(int32_t iso);
    int32_t GetFlash() const;
    void SetFlash(int32_t flash);
    XpGeoPosition GetGpsPosition() const;
    void SetGpsPosition(const XpGeoPosition& position);
    // False, and `size` untouched, while the width or height is below 1.
    [[nodiscard]] bool GetImageSize(XpPointTemplate<int32_t>* size) const;
    void SetImageSize(const XpPointTemplate<int32_t>& size);

    // ---- user and database values ----
    BbRanking GetRanking() const;
    void SetRanking(BbRanking ranking);
    XpStringT GetComment() const;
    void SetComment(const XpStringT& comment);
    int32_t GetStatusFlag() const;
    void SetStatusFlag(int32_t flag);
    int32_t GetMark() const;
    void SetMark(int32_t mark);
    double GetDuration() const;
    void SetDuration(double seconds);

    // ---- pixmaps, held weakly; the keeper holds the strong reference ----
    // A pixmap is registered with the keeper under the ContentID; an empty one drops the entry.
    void SetThumbnail(const XpSharedPtr<XpPixmapBase>& pixmap);
    void SetFineThumbnail(const XpSharedPtr<XpPixmapBase>& pixmap);
    void SetLargeImage(const XpSharedPtr<XpPixmapBase>& pixmap);
    // The pixmap while it lives (the keeper is told it was used); empty once dropped.
    XpSharedPtr<XpPixmapBase> GetThumbnail();
    XpSharedPtr<XpPixmapBase> GetFineThumbnail();
    XpSharedPtr<XpPixmapBase> GetLargeImage();
    // 0 no thumbnail, 1 loaded; falls back to 0 once the keeper has dropped the thumbnail.
    int32_t GetThumbnailState();
    void SetThumbnailState(int32_t state);
    // Whether the thumbnail was scaled from the picture itself (not an embedded one).
    bool IsThumbnailDecoded() const;
    void SetThumbnailDecoded(bool decoded);
    void ReleasePixmaps();
    XpSharedPtr<BbPixmapKeeper> GetPixmapKeeper() const;
    void SetPixmapKeeper(const XpSharedPtr<BbPixmapKeeper>& keeper);

    // The scene list; it may be shared with other contents (an empty one is), so it is
    // replaced whole with SetVideoThumbnails and never changed in place.
    XpSharedPtr<BbContentsVideoThumbnailVector> GetVideoThumbnails() const;
    void SetVideoThumbnails(const XpSharedPtr<BbContentsVideoThumbnailVector>& thumbnails);

    // Copies the content data of another node; the ContentID, name, location, parent, pixmaps,
    // keeper, thumbnail state and decoded flag stay. The property objects and the scene list are
    // shared, not copied.
    void CopyFrom(const XpSharedPtr<BbContents>& other);

    // ---- typed properties ----
    // The fixed ids are built from the current fields; any other id is the map's entry.
    XpSharedPtr<BbPropertyBase> GetProperty(int32_t id);
    void SetProperty(int32_t id, const XpSharedPtr<BbPropertyBase>& property);
    bool HasProperty(int32_t id) const;
    // Fills the camera values, the shooting date and the position from a picture's tags; absent
    // tags leave their values as they are, an empty pointer changes nothing.
    void SetFromTiffTags(const XpSharedPtr<XpTiffTagManager>& tags);

  protected:
    // Whether the node keeps only its parent's location and makes its own from it and its name
    // on request (an item: a folder's items then share one copy of the folder's location).
    enum class LocationKept : uint8_t { kWhole, kParentOnly };
    BbContents(const XpStringT& name, const XpSharedPtr<BbContents>& parent, const XpStringT& path,
               LocationKept kept);

    // The lock that guards the node's values, for the composite's child vector too.
    virtual XpCriticalSection& GetLock() const = 0;

  private:
    // The values that most contents never have (side files, typed properties, a comment, a
    // position, the formatted camera texts, a display name of its own, the fine thumbnail and the
    // large image), made on the first one set.
    struct SideData;
    // A make and a model, never changed once made.
    struct CameraNames {
        XpStringT make;
        XpStringT model;
    };
    enum class SceneList : uint8_t { kNone, kEmpty, kSide };
    // Everything CopyFrom carries from one node to another, the side data's values included.
    struct ContentData {
        BbContentsPath mainPath;
        XpFileType mainType = 0;
        // GetFileName gave the name of the main path once: from then on the name stays what it
        // was (a later path keeps it as the side data's name) and is a property.
        bool fileNameTaken = false;
        // How the created, modified and shooting dates are made again from their values
        // (DateKind, two bits each): a date object would cost three times as much.
        uint8_t dateKinds = 0x15;  // all three kUnset
        // Which scene list GetVideoThumbnails gives (a list with scenes is the side data's).
        SceneList scenes = SceneList::kNone;
        int64_t fileSize = 0;
        double dateValues[3] = {0.0, 0.0, 0.0};
        // The camera's make and model, shared with the contents of that camera.
        XpSharedPtr<CameraNames> camera = NoCamera();
        double focalLength = -1.0;
        double fNumber = -1.0;
        double duration = -1.0;
        int32_t exposureNumerator = -1;
        int32_t exposureDenominator = -1;
        int32_t isoSpeed = -1;
        int32_t flash = -1;
        BbRanking ranking = 0;
        int32_t statusFlag = 0;
        XpPointTemplate<int32_t> imageSize{-1, -1};
        // The mark is the node's own field mark_ (CopyFrom carries it too): kept here it would
        // pad this record by eight bytes.
    };

    enum DateIndex { kCreatedDate = 0, kModifiedDate = 1, kShootingDate = 2 };
    // How a kept date is made again: from its value, as an unset date, or from the side data
    // (a date not valid whose value is one of a valid date).
    enum class DateKind : uint8_t { kFromValue = 0, kUnset = 1, kExact = 2 };
    // The lock is held.
    void StoreDate(DateIndex index, const XpDateTime& date);
    XpDateTime LoadDate(DateIndex index) const;

    // The values of a row besides its files (the main file's type included); the lock is held
    // and the node has its main file.
    void AssignRowValues(const HxDBContentData& row);
    // The name, for a node named by its ContentID written out in `digits`; the lock is held.
    using IdDigits = char16_t[12];
    XpStringT::View NameView(IdDigits& digits) const;
    // The name is kept as text again (its ContentID is to change); the lock is held.
    void KeepNameApart();
    void SetContentIdLocked(int32_t id);
    // The side data, made when there is none; the lock is held.
    SideData& Side();
    // The main path becomes `path`; a name GetFileName gave from the old one stays. The lock is
    // held.
    void SetMainPath(XpStringT::View path);
    // The thumbnail while it lives, else empty (and the gone one let go); the lock is held.
    XpSharedPtr<XpPixmapBase> LockThumbnail();
    // The last segment of the main path; the lock is held.
    XpStringT FileNameOfMainPath() const;

    // The empty pointers that a new node's empty members share: an empty pointer of its own
    // would cost the node a counter each (an enumeration makes a hundred thousand nodes).
    static const XpSharedPtr<BbContentsVideoThumbnailVector>& NoScenes();
    // One empty scene list for every contents whose list is empty.
    static const XpSharedPtr<BbContentsVideoThumbnailVector>& EmptyScenes();
    static const XpSharedPtr<CameraNames>& NoCamera();
    // The names as a record shared with the contents made on this thread shortly before that have
    // the same ones; the empty record for no names.
    static XpSharedPtr<CameraNames> SharedCamera(const XpStringT& make, const XpStringT& model);
    static const XpSharedPtr<XpPixmapBase>& NoPixmap();
    static const XpSharedPtr<BbPixmapKeeper>& NoKeeper();

    XpWeakPtr<BbContents> parent_;
    // The whole location, or the parent's (LocationKept::kParentOnly), shared with it.
    XpStringT location_;
    XpCompactText name_;
    int32_t contentId_ = -1;
    int32_t thumbnailState_ = 0;
    bool thumbnailDecoded_ = false;
    // The name is the ContentID in decimal, and name_ is empty.
    bool nameIsContentId_ = false;
    LocationKept kept_;
    int32_t mark_ = 0;
    ContentData data_;
    // The thumbnail, from the one set until it is found gone: none before, as a weak pointer
    // without a pointer value has a counter of its own (the keeper holds a few hundred
    // thumbnails, a library a node per picture).
    std::unique_ptr<XpWeakPtr<XpPixmapBase>> thumbnail_;
    XpSharedPtr<BbPixmapKeeper> keeper_{NoKeeper()};
    std::unique_ptr<SideData> side_;
};

// One picture or movie file.
class BbContentsItem : public BbContents {
  public:
    BbContentsItem(const XpStringT& name, const XpSharedPtr<BbContents>& parent);
    BbContentsItem(const XpStringT& name, const XpSharedPtr<BbContents>& parent,
                   const XpStringT& path);
    ~BbContentsItem() override;
    // Hands GetSelf to the visitor.
    void Accept(BbContentsVisitor& visitor) override;

  protected:
    // One of a fixed set of locks shared by all items, chosen by the item's address: an item has
    // no lock of its own, and never takes another node's lock while it holds its own.
    XpCriticalSection& GetLock() const override;
};

// A container of contents: the tree's root, a folder, a calendar span, a keyword.
class BbContentsComposite : public BbContents {
  public:
    BbContentsComposite(const XpStringT& name, const XpSharedPtr<BbContents>& parent);
    ~BbContentsComposite() override;

    XpSharedPtr<BbContents> FindChild(const XpStringT& name) override;
    // The child vector itself, shared: RemoveAllChildren installs a new one, so holders of the
    // old vector keep seeing the old children.
    XpSharedPtr<BbContentsVector> GetChildren() override;
    // 0xC204, and nothing added, when a child of that name exists.
    int32_t AddChild(const XpSharedPtr<BbContents>& child) override;
    // Removes the first child of the argument's name; 0xC202 when there is none.
    int32_t RemoveChild(const XpSharedPtr<BbContents>& child) override;
    int32_t AppendChild(const XpSharedPtr<BbContents>& child) override;
    // Sorts by name in code-unit order and keeps one child of every name.
    void SortChildrenByName() override;
    void SortChildren(const BbSortSpec& spec) override;
    int32_t RemoveAllChildren() override;
    void ReserveChildren(int32_t count) override;
    void Accept(BbContentsVisitor& visitor) override;

  protected:
    XpCriticalSection& GetLock() const override { return lock_; }

  private:
    mutable XpCriticalSection lock_;
    XpSharedPtr<BbContentsVector> children_;
};
