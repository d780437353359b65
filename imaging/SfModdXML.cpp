/*
 * Reads, builds and edits camcorder metadata held as a property-list tree, and computes the check
 * code of a file. CreateNew or a successful Load comes first: it sets metadata_, a pointer into
 * the tree that the field accessors work through and without which they report failure or a
 * default. Setters change the tree in memory only. The group file list and the division info list
 * are separate structures under different keys, each with its own count and reader. The check code
 * function works on a file's bytes alone and touches no document.
 */
#include "imaging/SfModdXML.h"

#include <algorithm>
#include <cstdio>

#include "platform/XpFileAvailableChecker.h"
#include "platform/XpMemoryMappedFile.h"

namespace {

constexpr XpResult kModdWrongKind = kXpErrIniDocument;         // 0x8500: a key of another kind
constexpr XpResult kModdEmptyArgument = kXpErrIniUnknownKind;  // 0x8507
// This is 768 words of four bytes, so a file of at least this size is summed without a remainder.
constexpr int64_t kCheckedBytes = 3072;

const XpStringT kFileType(u"XMLFileType");
const XpStringT kModdType(u"ModdXML");
const XpStringT kMetaDataList(u"MetaDataList");
const XpStringT kDateTimeOriginal(u"DateTimeOriginal");
const XpStringT kDuration(u"Duration");
const XpStringT kCheckCode(u"CheckCode");
const XpStringT kFileSize(u"FileSize");
const XpStringT kIsEdited(u"IsEdited");
const XpStringT kVTList(u"VTList");
const XpStringT kGroupType(u"GroupType");
const XpStringT kGroupFileList(u"GroupFileList");
const XpStringT kFilePath(u"FilePath");
const XpStringT kDivisionList(u"AVCHDDivisionInfoList");
const XpStringT kClipInformationFile(u"ClipInformationFile");

// Treats a missing element and one of another kind alike, so lookups can be chained without a
// check at each level. A non-null result for kXpIniDict is also what justifies the static_cast to
// XpIniDict in Load.
XpIniElement* OfKind(XpIniElement* element, int32_t kind) {
    return element != nullptr && element->GetType() == kind ? element : nullptr;
}

// The element `key` of `dictionary`, added with `kind` when missing.
XpIniElement* Ensure(XpIniDict* dictionary, const XpStringT& key, int32_t kind) {
    // An element already present is returned whatever its kind; `kind` matters just for a new one.
    // Callers that depend on the kind must check it themselves, as GetVTList and AddDivision do.
    if (XpIniElement* element = dictionary->GetElement(key)) {
        return element;
    }
    return dictionary->AddElement(key, kind) == kXpOk ? dictionary->GetElement(key) : nullptr;
}

// Appends a new element of `kind` to an array.
XpIniElement* Append(XpIniElement* array, int32_t kind, const XpIniInitialValue& initial = {}) {
    if (array->InsertAt(-1, kind, initial) != kXpOk) {
        return nullptr;
    }
    // The new element is looked up again as the last one, because InsertAt gives back a result
    // code and no pointer. The array keeps ownership.
    return array->GetAt(array->GetCount() - 1);
}

}  // namespace

XpResult SfModdXML::CreateNew() {
    RemoveAll();
    // The old pointer led into the tree that was just emptied. It stays null until every step
    // below has succeeded, so a half-built document is refused by the accessors.
    metadata_ = nullptr;
    XpResult result = AddElement(kFileType, kXpIniString, kModdType);
    if (result == kXpOk) {
        result = AddElement(kMetaDataList, kXpIniArray);
    }
    XpIniElement* first = nullptr;
    if (result == kXpOk) {
        first = Append(GetElement(kMetaDataList), kXpIniDict);
        result = first != nullptr ? kXpOk : kXpErrOutOfMemory;
    }
    if (result == kXpOk) {
        metadata_ = static_cast<XpIniDict*>(first);
    }
    return result;
}

XpResult SfModdXML::Load(const XpStringT& path) {
    // Cleared before anything can fail, so that after an unsuccessful Load the accessors cannot
    // reach an element of the former tree.
    metadata_ = nullptr;
    if (path.IsEmpty()) {
        return kXpErrPathNotFound;
    }
    const XpResult result = LoadFile(path);
    if (result != kXpOk) {
        return result;
    }
    XpStringT type;
    const XpIniElement* typeElement = GetElement(kFileType);
    // A property list that loads well but is of another type, or has no readable type, is rejected
    // here, before its contents are looked at.
    if (typeElement == nullptr || typeElement->GetString(&type) != kXpOk || type != kModdType) {
        return kXpErrGeneral;
    }
    const XpIniElement* list = OfKind(GetElement(kMetaDataList), kXpIniArray);
    // Element 0 must be a dictionary, since metadata_ is used as one from here on. A missing list
    // and an element 0 of another kind end in the same error.
    XpIniElement* first = list != nullptr ? OfKind(list->GetAt(0), kXpIniDict) : nullptr;
    if (first == nullptr) {
        return kXpErrGeneral;
    }
    metadata_ = static_cast<XpIniDict*>(first);
    return kXpOk;
}

XpResult SfModdXML::GetDateTimeOriginal(XpDateTime* value) const {
    if (metadata_ == nullptr) {
        return kXpErrGeneral;
    }
    const XpIniElement* element = metadata_->GetElement(kDateTimeOriginal);
    if (element == nullptr) {
        return kXpErrIniNoElement;
    }
    double days = 0;
    const XpResult result = element->GetReal(&days);
    // With a null `value` the call still tells whether the date is present and readable. On
    // failure the caller's value is left as it was.
    if (result == kXpOk && value != nullptr) {
        *value = XpDateTime(days);
    }
    return result;
}

XpResult SfModdXML::SetDateTimeOriginal(const XpDateTime& value, SfModdOverwrite how) {
    if (metadata_ == nullptr) {
        return kXpErrGeneral;
    }
    XpIniElement* element = metadata_->GetElement(kDateTimeOriginal);
    // Keeping a present value is reported as a duplicate, not as success, so the caller can tell
    // that its own value was not stored.
    if (element != nullptr && how == SfModdOverwrite::kKeep) {
        return kXpErrIniDuplicate;
    }
    if (element == nullptr) {
        // Ensure can really add here, because the lookup above found nothing; a null therefore
        // means that the element could not be added.
        element = Ensure(metadata_, kDateTimeOriginal, kXpIniReal);
        if (element == nullptr) {
            return kXpErrOutOfMemory;
        }
    }
    return element->SetReal(value.GetValue());
}

double SfModdXML::GetDuration() const {
    double duration = -1.0;
    const XpIniElement* element = metadata_ != nullptr ? metadata_->GetElement(kDuration) : nullptr;
    // A missing document, a missing element and one that cannot be read as a real all give the
    // same -1.0.
    if (element == nullptr || element->GetReal(&duration) != kXpOk) {
        return -1.0;
    }
    return duration;
}

XpResult SfModdXML::GetCheckCode(XpStringT* code) const {
    if (metadata_ == nullptr) {
        return kXpErrGeneral;
    }
    const XpIniElement* element = metadata_->GetElement(kCheckCode);
    if (element == nullptr) {
        return kXpErrIniNoElement;
    }
    return element->GetString(code);
}

XpResult SfModdXML::SetCheckCode(const XpStringT& code, SfModdOverwrite how) {
    if (metadata_ == nullptr) {
        return kXpErrGeneral;
    }
    XpIniElement* element = metadata_->GetElement(kCheckCode);
    if (element == nullptr) {
        // `how` plays no part when the element is missing: the code is then added under either
        // setting.
        return metadata_->AddElement(kCheckCode, kXpIniString, code);
    }
    if (how == SfModdOverwrite::kKeep) {
        return kXpErrIniDuplicate;
    }
    return element->SetString(code.GetCStr());
}

int64_t SfModdXML::GetFileSize() const {
    int64_t size = -1;
    const XpIniElement* element = metadata_ != nullptr ? metadata_->GetElement(kFileSize) : nullptr;
    if (element == nullptr || element->GetInt64(&size) != kXpOk) {
        return -1;
    }
    return size;
}

bool SfModdXML::IsEdited() const {
    bool edited = false;
    const XpIniElement* element = metadata_ != nullptr ? metadata_->GetElement(kIsEdited) : nullptr;
    // False has several meanings here: no document, no element, an element that is not readable as
    // a boolean, or a stored false.
    return element != nullptr && element->GetBool(&edited) == kXpOk && edited;
}

XpIniElement* SfModdXML::GetVTList() {
    if (metadata_ == nullptr) {
        return nullptr;
    }
    // This can change the document, since a missing list is added. An element of another kind
    // under the key is neither replaced nor returned; the caller gets null.
    return OfKind(Ensure(metadata_, kVTList, kXpIniArray), kXpIniArray);
}

XpResult SfModdXML::RemoveVTList() {
    // Having nothing to remove counts as success, also when no document is loaded.
    if (metadata_ == nullptr || metadata_->GetElement(kVTList) == nullptr) {
        return kXpOk;
    }
    return metadata_->RemoveElement(kVTList);
}

XpResult SfModdXML::AddScene(const SfModdScene& scene) {
    XpIniElement* list = GetVTList();
    // Null stands both for no document and for an element of another kind under the list's key, so
    // both give the same error.
    if (list == nullptr) {
        return kXpErrIniNoElement;
    }
    XpStringT text;
    // The integers 1, 2 and 3 with the reals 0.5, 1 and 0.25 become
    // "1:2:0.5000000000000000:1.0000000000000000:0.2500000000000000:3". GetScene parses the same
    // order of fields, so the two formats must change together.
    text.Format(u"%d:%d:%.16f:%.16f:%.16f:%d", scene.integer1, scene.integer2, scene.real1,
                scene.real2, scene.real3, scene.integer3);
    return list->InsertAt(-1, kXpIniString, text);
}

XpResult SfModdXML::GetScene(int index, SfModdScene* scene) {
    XpIniElement* list = GetVTList();
    const XpIniElement* item = list != nullptr ? OfKind(list->GetAt(index), kXpIniString) : nullptr;
    XpStringT text;
    if (item == nullptr || scene == nullptr || item->GetString(&text) != kXpOk) {
        return kXpErrIniNoElement;
    }
    // Read at float precision, as the recorders write them.
    float reals[3] = {-1.0f, -1.0f, -1.0f};
    // Seeded from the caller because sscanf leaves the fields it does not reach untouched. The
    // text "4:5:0.5" gives 4, 5 and 0.5, leaves the other two reals at -1 and keeps the caller's
    // integer3.
    int integers[3] = {scene->integer1, scene->integer2, scene->integer3};
    (void)std::sscanf(XpToUtf8(text).c_str(), "%d:%d:%f:%f:%f:%d", &integers[0], &integers[1],
                      &reals[0], &reals[1], &reals[2], &integers[2]);
    scene->integer1 = integers[0];
    scene->integer2 = integers[1];
    // Widening to double does not bring back lost digits: a scene stored with 0.1 is read as about
    // 0.10000000149, so compare the reals with a tolerance.
    scene->real1 = reals[0];
    scene->real2 = reals[1];
    scene->real3 = reals[2];
    scene->integer3 = integers[2];
    return kXpOk;
}

int SfModdXML::GetSceneCount() {
    const XpIniElement* list = GetVTList();
    // Asking for the count goes through GetVTList and so adds an empty list to a document without
    // one, which then counts as 0.
    return list != nullptr ? list->GetCount() : -1;
}

XpResult SfModdXML::SetGroupType(const XpStringT& type) {
    if (metadata_ == nullptr) {
        return kXpErrGeneral;
    }
    const XpIniElement* element = metadata_->GetElement(kGroupType);
    if (element == nullptr) {
        return metadata_->AddElement(kGroupType, kXpIniString, type);
    }
    XpStringT present;
    if (element->GetType() != kXpIniString || element->GetString(&present) != kXpOk) {
        return kModdWrongKind;
    }
    // The type is set once and never replaced. Repeating the same type succeeds, which lets
    // AddDivision call this for each file it adds; a different type is refused as a duplicate.
    return present == type ? kXpOk : kXpErrIniDuplicate;
}

XpResult SfModdXML::AddDivision(const XpStringT& filePath, const XpStringT& checkCode,
                                int64_t fileSize) {
    if (metadata_ == nullptr) {
        return kXpErrGeneral;
    }
    if (filePath.IsEmpty()) {
        return kModdEmptyArgument;
    }
    // Claimed before the list is touched, so a document that already has another group type gets
    // no division entry.
    XpResult result = SetGroupType(XpStringT(u"Division"));
    if (result != kXpOk) {
        return result;
    }
    XpIniElement* list = Ensure(metadata_, kGroupFileList, kXpIniArray);
    if (list == nullptr) {
        return kXpErrOutOfMemory;
    }
    // Ensure hands back a present element of any kind, so the kind has to be checked before
    // something is appended.
    if (list->GetType() != kXpIniArray) {
        return kModdWrongKind;
    }
    XpIniElement* entry = Append(list, kXpIniDict);
    if (entry == nullptr) {
        return kXpErrOutOfMemory;
    }
    result = entry->AddElement(kFilePath, kXpIniString, filePath);
    if (result == kXpOk) {
        result = entry->AddElement(kCheckCode, kXpIniString, checkCode);
    }
    if (result == kXpOk) {
        result = entry->AddElement(kFileSize, kXpIniInt, fileSize);
    }
    // A partly filled entry is taken out again. It would otherwise be counted by GetGroupFileCount
    // while GetGroupFile, which needs all three fields, fails on it.
    if (result != kXpOk) {
        (void)list->RemoveAt(list->GetCount() - 1);
    }
    return result;
}

XpIniElement* SfModdXML::GetGroupFileList() const {
    if (metadata_ != nullptr) {
        if (XpIniElement* list = OfKind(metadata_->GetElement(kGroupFileList), kXpIniArray)) {
            return list;
        }
    }
    // The fallback starts from the root of the tree and not from metadata_. Unlike GetVTList, this
    // lookup adds nothing when the list is missing.
    const XpIniElement* all = OfKind(GetElement(kMetaDataList), kXpIniArray);
    const XpIniElement* second = all != nullptr ? OfKind(all->GetAt(1), kXpIniDict) : nullptr;
    return second != nullptr ? OfKind(second->GetElement(kGroupFileList), kXpIniArray) : nullptr;
}

int SfModdXML::GetGroupFileCount() const {
    const XpIniElement* list = GetGroupFileList();
    return list != nullptr ? list->GetCount() : 0;
}

XpResult SfModdXML::GetGroupFile(int index, XpStringT* filePath, XpStringT* checkCode,
                                 int64_t* fileSize) const {
    // Without a list there is no such element: a failure, never a success with empty outputs.
    const XpIniElement* list = GetGroupFileList();
    const XpIniElement* entry = list != nullptr ? OfKind(list->GetAt(index), kXpIniDict) : nullptr;
    if (entry == nullptr) {
        return kXpErrIniNoElement;
    }
    // The fields are collected in locals first, so the caller's outputs change together or, if one
    // field is missing or unreadable, not at all.
    XpStringT path, code;
    int64_t size = 0;
    const XpIniElement* pathElement = entry->GetElement(kFilePath);
    const XpIniElement* codeElement = entry->GetElement(kCheckCode);
    const XpIniElement* sizeElement = entry->GetElement(kFileSize);
    if (pathElement == nullptr || codeElement == nullptr || sizeElement == nullptr ||
        pathElement->GetString(&path) != kXpOk || codeElement->GetString(&code) != kXpOk ||
        sizeElement->GetInt64(&size) != kXpOk) {
        return kXpErrIniNoElement;
    }
    if (filePath != nullptr) {
        *filePath = path;
    }
    if (checkCode != nullptr) {
        *checkCode = code;
    }
    if (fileSize != nullptr) {
        *fileSize = size;
    }
    return kXpOk;
}

int SfModdXML::GetDivisionCount() const {
    // This counts the "AVCHDDivisionInfoList" entries that GetDivisionInfo reads. Files added with
    // AddDivision go to "GroupFileList" and do not show up here.
    const XpIniElement* list =
        metadata_ != nullptr ? OfKind(metadata_->GetElement(kDivisionList), kXpIniArray) : nullptr;
    return list != nullptr ? list->GetCount() : 0;
}

XpResult SfModdXML::GetDivisionInfo(int index, int64_t* fileSize, XpAbstractFile& target) const {
    const XpIniElement* list =
        metadata_ != nullptr ? OfKind(metadata_->GetElement(kDivisionList), kXpIniArray) : nullptr;
    const XpIniElement* entry = list != nullptr ? OfKind(list->GetAt(index), kXpIniDict) : nullptr;
    const XpIniElement* sizeElement = entry != nullptr ? entry->GetElement(kFileSize) : nullptr;
    const XpIniElement* clip = entry != nullptr
                                   ? OfKind(entry->GetElement(kClipInformationFile), kXpIniMemChunk)
                                   : nullptr;
    int64_t size = 0;
    // The size is read before the chunk is copied, so an entry without a readable size or without
    // a chunk leaves `target` untouched.
    if (sizeElement == nullptr || clip == nullptr || sizeElement->GetInt64(&size) != kXpOk) {
        return kXpErrIniNoElement;
    }
    const XpResult result = clip->GetMemChunk(target);
    if (result == kXpOk && fileSize != nullptr) {
        *fileSize = size;
    }
    return result;
}

XpResult SfModdComputeCheckCode(const XpStringT& path, XpStringT* code) {
    const int64_t size = XpGetFileSize64(path);
    // Covers the empty file too, for which there would be nothing to map.
    if (size <= 0) {
        return kXpErrGeneral;
    }
    XpMemoryMappedFile file;
    XpResult result = file.Open(path, 0, 0, kXpMapShared, 0, 0);
    if (result != kXpOk) {
        return result;
    }
    // A file shorter than the checked bytes is mapped as far as it goes.
    XpMemoryMappedFile::View view(0, static_cast<uint64_t>(std::min(size, kCheckedBytes)));
    result = file.MapView(view);
    if (result != kXpOk) {
        return result;
    }
    const uint8_t* bytes = view.GetAddress();
    uint32_t sum = 0;
    // Only whole words count. In a view of 10 bytes the words at 0 and 4 are used, and the loop
    // stops at 8 because 12 is more than 10; the last two bytes have no influence.
    for (uint64_t i = 0; i + 4 <= view.GetSize(); i += 4) {
        // Built byte by byte, the word does not depend on the byte order of the machine: 01 02 03
        // 04 gives 0x04030201. The casts come before the shifts so that a high top byte is not
        // shifted into the sign of an int.
        sum ^= static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
               static_cast<uint32_t>(bytes[i + 2]) << 16 |
               static_cast<uint32_t>(bytes[i + 3]) << 24;
    }
    if (code != nullptr) {
        // The width keeps leading zeros, so a sum of 0x1A2B is written as "00001A2B". Codes are
        // kept as text, which makes the padding and the upper case part of the value.
        code->Format(u"%08X", sum);
    }
    return kXpOk;
}
