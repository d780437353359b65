/*
 * Builds, reads and checks a document that nests groups, contents and file paths. SetHeader must
 * come first because it creates the group list; AddGroup, AddContents and AddFile then each work
 * on the element the previous one returned. SfContentInfoWriter turns content records into such a
 * document in Build, which both WriteFile and WriteToStream call before saving. The one piece of
 * process-wide state is the provider of the shown contents, which Build asks when told to include
 * them.
 */
#include "framework/SfContentInfoXML.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "framework/SfSuiteEnvironment.h"
#include "host/uicore/HostRegisteredNames.h"
#include "platform/XpPath.h"

namespace {

// The Add methods write these keys and the Get methods look them up, so changing a text changes
// the file format.
constexpr char16_t kGroupList[] = u"ContentsGroupList";
constexpr char16_t kContentsList[] = u"ContentsList";
constexpr char16_t kFiles[] = u"Files";

// Held as a plain pointer and not owned: a provider must outlive any Build that has loaded it.
// Being atomic, it can be replaced from another thread.
std::atomic<ISfShownContentsProvider*> g_shownContents{nullptr};

// Appends a new dictionary to an array and returns it.
XpIniElement* AppendDictionary(XpIniElement* array) {
    // Index -1 appends, which is why the new element is read back at the last position. A null
    // array is accepted, so callers pass on a failed lookup unchecked.
    if (array == nullptr || array->GetType() != kXpIniArray ||
        array->InsertAt(-1, kXpIniDict) != kXpOk) {
        return nullptr;
    }
    return array->GetAt(array->GetCount() - 1);
}

// Gives a folder without its final separator, so that two folders can be compared as texts and the
// last folder's name can be taken from the result.
XpStringT FolderWithoutSeparator(const XpStringT& path) {
    XpStringT folder = XpPathGetDirectory(path);
    XpPathRemoveTrailingSeparator(folder);
    return folder;
}

// The side files of thumbnails of the camcorder's own formats are not handed on.
bool IsListedFile(const SfContentInfoFile& file) {
    // Tests the second-lowest byte of the type: 0x3102 shifted by 8 gives 0x31 and is left out,
    // 0x3202 gives 0x32 and is listed.
    return !file.Path.IsEmpty() && ((file.FileType >> 8) & 0xFF) != 0x31;
}

}  // namespace

// Stops at the first failure and leaves the elements added so far in place. A null importDir
// leaves the key out altogether.
XpResult SfContentInfoXML::SetHeader(const XpStringT& sourceApp, const XpStringT* importDir) {
    if (const XpResult r = AddElement(u"XMLFileType", kXpIniString, u"ContentInfoXML");
        r != kXpOk) {
        return r;
    }
    if (const XpResult r = AddElement(u"SourceApp", kXpIniString, sourceApp); r != kXpOk) {
        return r;
    }
    if (importDir != nullptr) {
        if (const XpResult r = AddElement(u"ImportDirPath", kXpIniString, *importDir); r != kXpOk) {
            return r;
        }
    }
    return AddElement(kGroupList, kXpIniArray);
}

// A missing or unreadable element gives an empty text, so callers cannot tell it from an empty
// name.
XpStringT SfContentInfoXML::GetSourceApp() const {
    XpStringT text;
    const XpIniElement* e = GetElement(u"SourceApp");
    if (e == nullptr || e->GetString(&text) != kXpOk) {
        return XpStringT();
    }
    return text;
}

XpIniElement* SfContentInfoXML::AddGroup(const XpStringT& name) {
    XpIniElement* list = GetElement(kGroupList);
    XpIniElement* group = AppendDictionary(list);
    if (group == nullptr) {
        return nullptr;
    }
    // A group that cannot be completed is taken out again, so no group without a name or a
    // contents list stays in the document.
    if (group->AddElement(u"GroupName", kXpIniString, name) != kXpOk ||
        group->AddElement(kContentsList, kXpIniArray) != kXpOk) {
        (void)list->RemoveAt(list->GetCount() - 1);
        return nullptr;
    }
    return group;
}

XpIniElement* SfContentInfoXML::AddContents(XpIniElement* group) {
    if (group == nullptr) {
        return nullptr;
    }
    XpIniElement* list = group->GetElement(kContentsList);
    XpIniElement* contents = AppendDictionary(list);
    if (contents == nullptr) {
        return nullptr;
    }
    // The files array is created even when no file follows, because AddFile needs it and
    // GetDateTimeOriginal rejects contents without it.
    if (contents->AddElement(kFiles, kXpIniArray) != kXpOk) {
        (void)list->RemoveAt(list->GetCount() - 1);
        return nullptr;
    }
    return contents;
}

XpResult SfContentInfoXML::AddFile(XpIniElement* contents, const XpStringT& path) {
    XpIniElement* files = contents != nullptr ? contents->GetElement(kFiles) : nullptr;
    if (files == nullptr) {
        return kXpErrIniNoElement;
    }
    return files->InsertAt(-1, kXpIniString, path);
}

// -1 means there is no group list, 0 an empty one; a loop up to the count runs zero times for
// both.
int32_t SfContentInfoXML::GetGroupCount() const {
    const XpIniElement* list = GetElement(kGroupList);
    return list != nullptr ? list->GetCount() : -1;
}

XpIniElement* SfContentInfoXML::GetGroup(int32_t index) const {
    const XpIniElement* list = GetElement(kGroupList);
    return list != nullptr ? list->GetAt(index) : nullptr;
}

// Compares the whole name and returns the first match. Build names groups after the last folder
// only, so /a/x and /b/x both become "x" and only the first is found here.
XpIniElement* SfContentInfoXML::FindGroup(const XpStringT& name) const {
    const int32_t count = GetGroupCount();
    for (int32_t i = 0; i < count; ++i) {
        XpIniElement* group = GetGroup(i);
        XpStringT groupName;
        const XpIniElement* e = group != nullptr ? group->GetElement(u"GroupName") : nullptr;
        if (e != nullptr && e->GetString(&groupName) == kXpOk && groupName == name) {
            return group;
        }
    }
    return nullptr;
}

int32_t SfContentInfoXML::GetContentsCount(const XpIniElement* group) const {
    const XpIniElement* list = group != nullptr ? group->GetElement(kContentsList) : nullptr;
    return list != nullptr ? list->GetCount() : -1;
}

XpIniElement* SfContentInfoXML::GetContents(const XpIniElement* group, int32_t index) const {
    const XpIniElement* list = group != nullptr ? group->GetElement(kContentsList) : nullptr;
    return list != nullptr ? list->GetAt(index) : nullptr;
}

// Unlike the group and contents counts, a missing list is reported as 0, the same as an empty one.
int32_t SfContentInfoXML::GetFileCount(const XpIniElement* contents) const {
    const XpIniElement* files = contents != nullptr ? contents->GetElement(kFiles) : nullptr;
    return files != nullptr ? files->GetCount() : 0;
}

XpResult SfContentInfoXML::GetFile(const XpIniElement* contents, int32_t index,
                                   XpStringT* path) const {
    const XpIniElement* files = contents != nullptr ? contents->GetElement(kFiles) : nullptr;
    const XpIniElement* file = files != nullptr ? files->GetAt(index) : nullptr;
    if (file == nullptr || file->GetString(path) != kXpOk) {
        return kXpErrIniNoElement;
    }
    return kXpOk;
}

bool SfContentInfoXML::IsSelected(const XpIniElement* contents) const {
    bool selected = false;
    const XpIniElement* e = contents != nullptr ? contents->GetElement(u"Selected") : nullptr;
    if (e != nullptr) {
        (void)e->GetBool(&selected);
    }
    return selected;
}

// Contents without a files array are refused even if they carry a date. On failure the value is
// left untouched.
XpResult SfContentInfoXML::GetDateTimeOriginal(const XpIniElement* contents,
                                               XpDateTime* value) const {
    if (contents == nullptr || contents->GetElement(kFiles) == nullptr) {
        return kXpErrIniNoElement;
    }
    const XpIniElement* e = contents->GetElement(u"DateTimeOriginal");
    double real = 0.0;
    if (e == nullptr || e->GetReal(&real) != kXpOk) {
        return kXpErrIniNoElement;
    }
    *value = XpDateTime(real);
    return kXpOk;
}

// Searches in document order, group by group, so a selection in an earlier group wins.
XpIniElement* SfContentInfoXML::FindFirstSelected() const {
    const int32_t groups = GetGroupCount();
    for (int32_t g = 0; g < groups; ++g) {
        const XpIniElement* group = GetGroup(g);
        const int32_t count = GetContentsCount(group);
        for (int32_t i = 0; i < count; ++i) {
            XpIniElement* contents = GetContents(group, i);
            if (IsSelected(contents)) {
                return contents;
            }
        }
    }
    return nullptr;
}

// Stops at the first path that is refused or cannot be read as text. A document without groups or
// files passes, as the loops then have nothing to visit.
XpResult SfContentInfoXML::CheckFiles() const {
    const int32_t groups = GetGroupCount();
    for (int32_t g = 0; g < groups; ++g) {
        const XpIniElement* group = GetGroup(g);
        const int32_t count = GetContentsCount(group);
        for (int32_t i = 0; i < count; ++i) {
            const XpIniElement* contents = GetContents(group, i);
            const int32_t files = GetFileCount(contents);
            for (int32_t f = 0; f < files; ++f) {
                XpStringT path;
                if (GetFile(contents, f, &path) != kXpOk || !SfIsContentInfoPathAllowed(path)) {
                    return kXpErrAccessDenied;
                }
            }
        }
    }
    return kXpOk;
}

// Accepts an absolute path without "." or ".." parts whose folder lies under a registered folder.
// The parts are checked first, since ".." could lead out of the folder the last test looks at. For
// "/a/../b" the first part is "a", the second ".." and the answer false.
bool SfIsContentInfoPathAllowed(const XpStringT& path) {
    if (path.IsEmpty() || *path.GetAt(0) != u'/') {
        return false;
    }
    int32_t start = 1;
    const int32_t length = path.GetLength();
    while (start <= length) {
        int32_t end = path.FindChar(u'/', start);
        if (end < 0) {
            end = length;
        }
        // Whole parts are compared, so a name such as "a..b" is accepted.
        const XpStringT part = path.Mid(start, end - start);
        if (part == XpStringT(u".") || part == XpStringT(u"..")) {
            return false;
        }
        start = end + 1;
    }
    return SfIsUnderRegisteredFolder(FolderWithoutSeparator(path));
}

ISfShownContentsProvider::~ISfShownContentsProvider() = default;

// Passing null withdraws the provider, and Build then writes the given contents as one group.
void SfSetShownContentsProvider(ISfShownContentsProvider* provider) {
    g_shownContents.store(provider);
}

// Every bit set in the top four bits of the type must also be in the mask. With mask 0x30000000,
// type 0x10000001 passes and 0x40000000 does not; a type with none of these bits passes any mask.
// Mask 0 turns the filter off.
bool SfContentInfoWriter::PassesMask(int32_t type) const {
    const auto code = static_cast<uint32_t>(type);
    return mask_ == 0 || (code & 0xF0000000u) == (code & 0xF0000000u & mask_);
}

bool SfContentInfoWriter::Build(const std::vector<SfContentInfoRecord>& contents,
                                const std::vector<int32_t>& masks, bool includeShownContents,
                                SfContentInfoXML* document) {
    // The results of an earlier call are dropped, so one writer can build several documents.
    groups_.clear();
    groupCount_ = 0;
    mask_ = 0;
    // The masks are joined: 0x10000000 and 0x20000000 give 0x30000000, and an empty list gives 0,
    // which lets everything through.
    for (const int32_t mask : masks) {
        mask_ |= static_cast<uint32_t>(mask);
    }
    if (contents.empty()) {
        return false;
    }
    ISfShownContentsProvider* provider = g_shownContents.load();
    std::vector<SfContentInfoRecord> shown;
    if (includeShownContents && provider != nullptr && provider->GetShownContents(&shown)) {
        // Makes one group per distinct folder of the given contents. Each group gets a copy of all
        // shown contents, with only the given ones marked as selected: for /a/1 and /a/2 there is
        // one group "a" with both marked.
        for (const SfContentInfoRecord& content : contents) {
            if (!PassesMask(content.ContentType)) {
                continue;
            }
            const XpStringT main = content.GetMainPath();
            const XpStringT folder = FolderWithoutSeparator(main);
            auto group = std::find_if(groups_.begin(), groups_.end(),
                                      [&](const Group& g) { return g.folder == folder; });
            if (group == groups_.end()) {
                groups_.push_back({folder, XpPathGetFileName(folder), shown,
                                   std::vector<bool>(shown.size(), false)});
                ++groupCount_;
                // push_back may move the vector's storage, so the iterator is taken afresh.
                group = std::prev(groups_.end());
            }
            // A given content that is not among the shown ones marks nothing, but its group stays.
            for (size_t i = 0; i < group->contents.size(); ++i) {
                if (group->contents[i].GetMainPath() == main) {
                    group->selection[i] = true;
                    break;
                }
            }
        }
    } else {
        // Reached when shown contents are not wanted, or when no provider delivers them. All given
        // contents form one group, named after the first, and all count as selected; the mask is
        // applied only when they are written.
        const XpStringT main = contents.front().GetMainPath();
        groups_.push_back({XpPathGetDirectory(main), XpPathGetTitle(main), contents,
                           std::vector<bool>(contents.size(), true)});
        ++groupCount_;
    }
    // There is no group when the mask dropped every given content in the branch with shown
    // contents.
    if (groups_.empty() || document->SetHeader(u"Browser", nullptr) != kXpOk) {
        return false;
    }
    for (const Group& group : groups_) {
        XpIniElement* groupElement = document->AddGroup(group.name);
        if (groupElement == nullptr) {
            return false;
        }
        for (size_t i = 0; i < group.contents.size(); ++i) {
            const SfContentInfoRecord& c = group.contents[i];
            // The shown contents are filtered here too, as the earlier test covered only the given
            // ones.
            if (!PassesMask(c.ContentType)) {
                continue;
            }
            XpIniElement* e = document->AddContents(groupElement);
            if (e == nullptr) {
                return false;
            }
            for (const SfContentInfoFile& file : c.Files) {
                if (IsListedFile(file) && document->AddFile(e, file.Path) != kXpOk) {
                    return false;
                }
            }
            // The size is written only as a pair: 640 by 0 is stored as 0 by 0.
            const bool sized = c.Width >= 1 && c.Height >= 1;
            // Adds the element without a value and then sets it, so the number is stored as a
            // real; GetDateTimeOriginal reads its date back with GetReal.
            auto real = [&](const char16_t* key, double value) {
                return e->AddElement(key, kXpIniReal) == kXpOk &&
                       e->GetElement(key)->SetReal(value) == kXpOk;
            };
            // The chain ends at the first element that fails, and Build then returns false with
            // the document partly filled.
            const bool ok =
                e->AddElement(u"ContentType", kXpIniInt, c.ContentType) == kXpOk &&
                real(u"DateTimeCreated", c.Created.GetValue()) &&
                real(u"DateTimeModefied", c.Modified.GetValue()) &&
                real(u"DateTimeOriginal", c.Original.GetValue()) &&
                e->AddElement(u"Ranking", kXpIniInt, c.Ranking) == kXpOk &&
                e->AddElement(u"ImageHeight", kXpIniInt, sized ? c.Height : 0) == kXpOk &&
                e->AddElement(u"ImageWidth", kXpIniInt, sized ? c.Width : 0) == kXpOk &&
                e->AddElement(u"ShutterSpeed", kXpIniString, c.ShutterSpeed) == kXpOk &&
                e->AddElement(u"ISOSpeedRatings", kXpIniInt, c.IsoSpeed) == kXpOk &&
                e->AddElement(u"Flash", kXpIniInt, c.Flash) == kXpOk &&
                real(u"FocalLength", c.FocalLength) && real(u"FNumber", c.FNumber) &&
                e->AddElement(u"Make", kXpIniString, c.Make) == kXpOk &&
                e->AddElement(u"Model", kXpIniString, c.Model) == kXpOk &&
                real(u"Duration", c.Duration) &&
                e->AddElement(u"Selected", kXpIniBool, group.selection[i] ? 1 : 0) == kXpOk;
            if (!ok) {
                return false;
            }
        }
    }
    return true;
}

bool SfContentInfoWriter::WriteFile(const std::vector<SfContentInfoRecord>& contents,
                                    const std::vector<int32_t>& masks, bool includeShownContents,
                                    const XpStringT& path) {
    SfContentInfoXML document;
    return Build(contents, masks, includeShownContents, &document) &&
           document.SaveFile(path) == kXpOk;
}

bool SfContentInfoWriter::WriteToStream(const std::vector<SfContentInfoRecord>& contents,
                                        const std::vector<int32_t>& masks,
                                        bool includeShownContents, XpAbstractFile& file) {
    SfContentInfoXML document;
    XpStringT text;
    if (!Build(contents, masks, includeShownContents, &document) ||
        document.SaveToText(&text) != kXpOk) {
        return false;
    }
    // Counts two bytes per UTF-16 unit and includes the terminating null: 10 units give 22 bytes.
    // Widening before the arithmetic keeps a long text from overflowing 32 bits.
    const int64_t bytes = (static_cast<int64_t>(text.GetLength()) + 1) * 2;
    return file.Write(text.GetCStr(), bytes, nullptr) == kXpOk;
}

uint32_t SfGetContentInfoClipboardFormat() {
    // Registered on the first call; later calls, from any thread, return the same id.
    static const uint32_t id = HostRegisteredNames::RegisterClipboardFormat(u"ContentInfoXML").id;
    return id;
}

std::string SfGetContentInfoMimeType() {
    // Fetching the id first makes sure the format is registered before its MIME type is asked for.
    return HostRegisteredNames::GetMimeType(SfGetContentInfoClipboardFormat());
}
