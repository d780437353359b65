/*
 * Turns XML documents that list content files into database contents. Run reads a document into
 * records, stores them and then deletes the document, so that a failed run leaves it in place to
 * be read again. A file named in a document is taken only when AcceptFile finds it on disk inside
 * importFolder_ or one of registeredFolders_, so both must be filled before an entry's files are
 * read. The update task divides its records into new ones, which are stored like an import, and
 * known ones, whose rows are rewritten and announced one by one. Failed writes and queries are
 * collected by Write and CheckReads; a failure stops further storing, and Finish reports it and
 * makes the result false.
 */
#include "contentdb/HxContentTaskImportFromXML.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxDBKeywordData.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/RegisteredFoldersManager.h"
#include "framework/SfContentInfoXML.h"
#include "framework/XfData.h"
#include "imaging/XpFormatCheckerContent.h"
#include "platform/XpDir.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpIniElement.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"

namespace {

// The type comes from the file's content, so a wrong extension in the document does not put a file
// into the wrong group.
int32_t TypeByContent(const XpStringT& path) {
    return static_cast<int32_t>(XpFormatCheckerGetTypeByContent(path));
}

uint32_t GroupOf(int32_t type) {
    return XpFileTypeGroup(static_cast<XpFileType>(type));
}

// A whole number is accepted where a real one is expected: a FocalLength written as the integer 50
// fails GetReal, is read by GetInt64 and gives 50.0. False means that the element is missing or is
// neither kind of number.
bool ReadReal(const XpIniElement* dict, const char16_t* key, double* value) {
    const XpIniElement* element = dict->GetElement(key);
    if (element == nullptr) {
        return false;
    }
    if (element->GetReal(value) == kXpOk) {
        return true;
    }
    int64_t integer = 0;
    if (element->GetInt64(&integer) == kXpOk) {
        *value = static_cast<double>(integer);
        return true;
    }
    return false;
}

// Like the readers below, it reads into a local first and assigns only on success, so a missing or
// malformed element leaves the record's present value untouched.
void ReadInt(const XpIniElement* dict, const char16_t* key, int32_t* value) {
    const XpIniElement* element = dict->GetElement(key);
    int32_t read = 0;
    if (element != nullptr && element->GetInt(&read) == kXpOk) {
        *value = read;
    }
}

void ReadDouble(const XpIniElement* dict, const char16_t* key, double* value) {
    double read = 0.0;
    if (ReadReal(dict, key, &read)) {
        *value = read;
    }
}

void ReadDate(const XpIniElement* dict, const char16_t* key, XpDateTime* value) {
    double read = 0.0;
    if (ReadReal(dict, key, &read)) {
        *value = XpDateTime(read);
    }
}

void ReadText(const XpIniElement* dict, const char16_t* key, XpStringT* value) {
    const XpIniElement* element = dict->GetElement(key);
    XpStringT read;
    if (element != nullptr && element->GetString(&read) == kXpOk) {
        *value = read;
    }
}

void ReadPosition(const XpIniElement* dict, HxDBContentData& record) {
    // The record's own coordinates are the starting values, because Set takes both at once: a
    // document that gives only Latitude changes the latitude and keeps the longitude as it was.
    double latitude = record.GeoPosition.GetLatitude();
    double longitude = record.GeoPosition.GetLongitude();
    ReadDouble(dict, u"Latitude", &latitude);
    ReadDouble(dict, u"Longitude", &longitude);
    record.GeoPosition.Set(latitude, longitude);
}

// The leading decimal digits of a text as a number (0 when there are none).
int32_t LeadingNumber(const XpStringT& text) {
    // The value is 64 bits wide so that the step past the 32-bit range can be seen before the
    // cast. "250 s" gives 250, "s250" gives 0, and 2147483648 gives 0 as well, which the caller
    // treats as no number.
    int64_t value = 0;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetCStr()[i];
        if (c < u'0' || c > u'9') {
            break;
        }
        value = value * 10 + (c - u'0');
        if (value > 0x7FFFFFFF) {
            return 0;
        }
    }
    return static_cast<int32_t>(value);
}

// A directory path without its trailing "/", unless it is the root.
XpStringT DirectoryOf(const XpStringT& path) {
    XpStringT directory;
    XpPathSplit(path, &directory, nullptr, nullptr);
    XpPathRemoveTrailingSeparator(directory);
    return directory;
}

// The argument order matters: the folder goes first, because the accepted answer is that the first
// path contains the second. A path equal to the folder counts as inside.
bool IsInside(const XpStringT& folder, const XpStringT& path) {
    const int relation = XpPathCompareHierarchy(folder, path);
    return relation == kXpPathFirstContainsSecond || relation == kXpPathEqual;
}

// A record copy for each raw file: side files cleared, the raw file as its main file.
void AppendRawRecords(const std::vector<XpStringT>& raws, const HxDBContentData& record,
                      std::list<HxDBContentData>& records) {
    // Each raw file becomes a content of its own that shares the entry's dates, camera and
    // exposure values. Path, type and size are set again from the raw file, since the copied ones
    // describe the entry's main file.
    for (const XpStringT& raw : raws) {
        HxDBContentData copy = record;
        copy.ClearSubFiles();
        copy.FullPath = raw;
        copy.ContentType = TypeByContent(raw);
        copy.FileSize = XpFile(raw).GetSize();
        records.push_back(copy);
    }
}

using TypedFiles = std::vector<std::pair<XpStringT, int32_t>>;

// Puts a file of a content into its group: TIFF, thumbnail (".thm"), JPEG, raw or other.
void SortPictureFile(const XpStringT& path, int32_t kind, TypedFiles& tiff, TypedFiles& thumbnail,
                     TypedFiles& jpeg, std::vector<XpStringT>& raws, TypedFiles& other) {
    // The order of the tests counts. A ".thm" file has JPEG content, so it must be caught before
    // the general JPEG test; otherwise it would join the pictures and could become the main file.
    // The extension is compared without case, so "CLIP.THM" is caught too.
    if (kind == HxContentType(kXpFileTypeTiff)) {
        tiff.emplace_back(path, kind);
    } else if (GroupOf(kind) == kXpFileTypeGroupJpeg &&
               XpPathGetExtension(path).CompareNoCase(u".thm") == 0) {
        thumbnail.emplace_back(path, kind);
    } else if (GroupOf(kind) == kXpFileTypeGroupJpeg) {
        jpeg.emplace_back(path, kind);
    } else if (GroupOf(kind) == kXpFileTypeGroupRaw) {
        raws.push_back(path);
    } else {
        other.emplace_back(path, kind);
    }
}

// The groups' files in order: the first becomes the record's main file (unless it has one), the
// others its side files.
void AddFilesInOrder(HxDBContentData& record, std::initializer_list<const TypedFiles*> groups) {
    // The order of the groups decides which file represents the content. With no TIFF, a JPEG
    // a.jpg and another file b.wav, a.jpg becomes FullPath and b.wav a side file. When all groups
    // are empty, FullPath stays empty, and the callers use that to leave the record out.
    for (const TypedFiles* group : groups) {
        for (const auto& entry : *group) {
            if (record.FullPath.IsEmpty()) {
                record.FullPath = entry.first;
            } else {
                record.AddSubFile(entry.first, entry.second);
            }
        }
    }
}

}  // namespace

// The scanner and the database writer get the same manager, so the lookups of a run see the
// database that the run writes to.
HxContentTaskImportFromXML::HxContentTaskImportFromXML(const XpStringT& documentPath,
                                                       HxDataBaseManager* manager)
    : documentPath_(documentPath), scanner_(manager), db_(manager) {}

HxContentTaskImportFromXML::~HxContentTaskImportFromXML() = default;

// Only the document's presence is tested here; whether it can be read is found out in
// LoadDocument.
bool HxContentTaskImportFromXML::Prepare() {
    return XpFileExists(documentPath_);
}

bool HxContentTaskImportFromXML::Run() {
    ClearFailure();
    scanner_.ClearFailure();
    std::list<HxDBContentData> records;
    // The order of the conditions keeps the document until it is no longer needed: nothing is
    // stored unless loading succeeded, and nothing is deleted unless storing succeeded without a
    // recorded failure.
    if (LoadDocument(records) && StoreContents(records) && !HasFailed()) {
        // The contents are stored; a document left behind would only be imported again, and its
        // records are then found stored already.
        (void)XpFileDelete(documentPath_, false);
        return Finish(true);
    }
    return Finish(false);
}

bool HxContentTaskImportFromXML::LoadDocument(std::list<HxDBContentData>& records) {
    try {
        SfContentInfoXML document;
        if (document.LoadFile(documentPath_) != kXpOk) {
            refusals_.push_back({documentPath_, HxImportRefusalReason::kUnreadable});
            return false;
        }
        // The list must be loaded before the entries are read, because AcceptFile measures each
        // path against it.
        HxContentScanner::LoadRegisteredFolders(registeredFolders_);
        // Two layouts are told apart here. A document without XMLFileType is read as a list of
        // ImportedDCFObjects; one marked "ContentInfoXML" is read as groups of contents. With any
        // other mark the load fails, so nothing is stored and the document stays.
        const XpIniElement* type = document.GetElement(u"XMLFileType");
        if (type == nullptr) {
            return ReadImportData(document, records);
        }
        XpStringT text;
        if (type->GetString(&text) == kXpOk && text == XpStringT(u"ContentInfoXML")) {
            return ReadContentsInfo(document, records);
        }
        return false;
    } catch (...) {
        // An exception counts as a failed load, so Run stores none of the records read before it.
        // An import folder that was registered by then stays registered.
        return false;
    }
}

bool HxContentTaskImportFromXML::AcceptImportFolder(const XpStringT& folder) {
    // The folder must already be in canonical form apart from a trailing separator, which is
    // removed from the copy before comparing. A relative path, or one whose canonical form
    // differs, is refused rather than corrected, so the folder that gets registered is exactly the
    // one the document names.
    XpStringT canonical = XpPathCanonicalize(folder);
    XpStringT given = folder;
    XpPathRemoveTrailingSeparator(given);
    if (folder.IsEmpty() || folder.GetCStr()[0] != u'/' || canonical != given) {
        refusals_.push_back({folder, HxImportRefusalReason::kNotAbsolute});
        return false;
    }
    if (!XpDirectoryExists(folder)) {
        refusals_.push_back({folder, HxImportRefusalReason::kMissing});
        return false;
    }
    // A volume root would make every file on the volume count as inside a registered folder, and
    // AcceptFile would then hardly limit anything.
    if (RegisteredFoldersManager::IsDriveRoot(folder)) {
        refusals_.push_back({folder, HxImportRefusalReason::kVolumeRoot});
        return false;
    }
    return true;
}

bool HxContentTaskImportFromXML::AcceptFile(const XpStringT& path) {
    // The path must equal its canonical form, because the folder tests below compare paths by
    // hierarchy: a path with ".." in it could look as if it lay inside a folder and lead out of
    // it. The first test that fails gives the reason that is recorded.
    if (path.IsEmpty() || path.GetCStr()[0] != u'/' || XpPathCanonicalize(path) != path) {
        refusals_.push_back({path, HxImportRefusalReason::kNotAbsolute});
        return false;
    }
    if (!XpFileExists(path)) {
        refusals_.push_back({path, HxImportRefusalReason::kMissing});
        return false;
    }
    // The document's own import folder is tried first, then the registered ones. One match is
    // enough; a file outside all of them is refused even though it exists.
    if (!importFolder_.IsEmpty() && IsInside(importFolder_, path)) {
        return true;
    }
    for (const XpStringT& folder : registeredFolders_) {
        if (IsInside(folder, path)) {
            return true;
        }
    }
    refusals_.push_back({path, HxImportRefusalReason::kOutsideFolders});
    return false;
}

void HxContentTaskImportFromXML::ReadImportFolder(const SfContentInfoXML& document) {
    XpStringT importDir;
    ReadText(&document, u"ImportDirPath", &importDir);
    // A refused or absent folder does not end the import. importFolder_ then keeps its value, and
    // files in folders that are already registered are still taken.
    if (!importDir.IsEmpty() && AcceptImportFolder(importDir)) {
        // A root is refused above, so removing the separator never turns "/" into nothing.
        XpPathRemoveTrailingSeparator(importDir);
        importFolder_ = importDir;
        // The contents are imported even when the registry list cannot be saved: the folder is
        // then only left out of the start-up check until it is registered.
        (void)AddImportFolder(importDir);
    }
}

std::vector<XpStringT> HxContentTaskImportFromXML::AcceptedFiles(const SfContentInfoXML& document,
                                                                 const XpIniElement* contents) {
    std::vector<XpStringT> files;
    const int32_t count = document.GetFileCount(contents);
    for (int32_t i = 0; i < count; ++i) {
        XpStringT path;
        // A refused file is skipped and leaves its reason in refusals_, while the entry goes on
        // with its other files. The result can therefore be empty, and the order of the document
        // is kept.
        if (document.GetFile(contents, i, &path) == kXpOk && AcceptFile(path)) {
            files.push_back(path);
        }
    }
    return files;
}

bool HxContentTaskImportFromXML::ReadImportData(const SfContentInfoXML& document,
                                                std::list<HxDBContentData>& records) {
    // This has to come before the entries: their files may lie in the import folder, which
    // AcceptFile knows only after this call.
    ReadImportFolder(document);
    const XpIniElement* objects = document.GetElement(u"ImportedDCFObjects");
    if (objects == nullptr) {
        // A document without objects is still a successful load: it may have been there only to
        // name the import folder.
        return true;
    }
    try {
        const int32_t count = objects->GetCount();
        for (int32_t i = 0; i < count; ++i) {
            const XpIniElement* dict = objects->GetAt(i);
            if (dict == nullptr) {
                continue;
            }
            HxDBContentData record;
            ReadDate(dict, u"DateTimeCreated", &record.CreateDate);
            ReadDate(dict, u"DateTimeModified", &record.UpdateDate);
            ReadDate(dict, u"DateTimeOriginal", &record.Date);
            ReadInt(dict, u"ContentType", &record.ContentType);
            ReadInt(dict, u"ImageWidth", &record.Width);
            ReadInt(dict, u"ImageHeight", &record.Height);
            ReadInt(dict, u"ISOSpeedRatings", &record.ISO);
            ReadInt(dict, u"ExposureTimeNumerator", &record.ExposureTimeNumerator);
            ReadInt(dict, u"ExposureTimeDenominator", &record.ExposureTimeDenominator);
            ReadInt(dict, u"Flash", &record.Flash);
            ReadDouble(dict, u"FocalLength", &record.FocalLength);
            ReadDouble(dict, u"FNumber", &record.FNumber);
            ReadText(dict, u"Make", &record.Make);
            ReadText(dict, u"Model", &record.Model);
            ReadPosition(dict, record);

            const std::vector<XpStringT> files = AcceptedFiles(document, dict);
            std::vector<XpStringT> raws;
            // A single file is the content itself whatever its type, so a lone raw file needs no
            // copy. Only with several files must a main file be chosen.
            if (files.size() == 1) {
                record.FullPath = files.front();
            } else if (files.size() > 1) {
                TypedFiles tiff, thumbnail, jpeg, other;
                for (const XpStringT& path : files) {
                    SortPictureFile(path, TypeByContent(path), tiff, thumbnail, jpeg, raws, other);
                }
                // The thumbnail group comes last, so a ".thm" file becomes the main file only when
                // the entry has no TIFF, JPEG or other file. An entry with a.jpg and a raw file
                // gives two records; one with two raw files gives only the two raw copies, as its
                // own FullPath stays empty.
                AddFilesInOrder(record, {&tiff, &jpeg, &other, &thumbnail});
                AppendRawRecords(raws, record, records);
            }
            // The file is opened only when the document gives no usable size; one missing
            // dimension is enough, and then both are replaced so that they belong together.
            if ((record.Width <= 0 || record.Height <= 0) && !record.FullPath.IsEmpty()) {
                HxContentFileReader reader;
                XpPointTemplate<int32_t> size;
                if (reader.ReadImageSizeFromPath(record.FullPath, &size)) {
                    record.Width = size.x;
                    record.Height = size.y;
                }
            }
            // Here the type is the one the document states, not one read from the file. A record
            // whose type is unknown, or whose files were all refused or all raw, is not added
            // itself.
            if (!record.FullPath.IsEmpty() && record.ContentType != kHxFileTypeUnknown) {
                record.FileSize = XpFile(record.FullPath).GetSize();
                records.push_back(record);
            }
        }
    } catch (...) {
        // The records read so far stay.
    }
    return true;
}

bool HxContentTaskImportFromXML::ReadContentsInfo(const SfContentInfoXML& document,
                                                  std::list<HxDBContentData>& records) {
    ReadImportFolder(document);
    const int32_t groups = document.GetGroupCount();
    for (int32_t g = 0; g < groups; ++g) {
        const XpIniElement* group = document.GetGroup(g);
        const int32_t count = document.GetContentsCount(group);
        for (int32_t i = 0; i < count; ++i) {
            const XpIniElement* dict = document.GetContents(group, i);
            if (dict == nullptr) {
                continue;
            }
            HxDBContentData record;
            ReadInt(dict, u"ContentType", &record.ContentType);
            ReadDate(dict, u"DateTimeCreated", &record.CreateDate);
            ReadDate(dict, u"DateTimeModefied", &record.UpdateDate);
            ReadDate(dict, u"DateTimeOriginal", &record.Date);
            ReadPosition(dict, record);
            ReadInt(dict, u"Ranking", &record.Ranking);
            ReadInt(dict, u"ImageHeight", &record.Height);
            ReadInt(dict, u"ImageWidth", &record.Width);
            XpStringT shutter;
            ReadText(dict, u"ShutterSpeed", &shutter);
            // The exposure time arrives as text: "1/250" gives numerator 1 and denominator 250.
            // Both parts must be non-zero, so "1/0" or a text without a slash leaves the record's
            // exposure time as it was and no zero denominator is taken over.
            const int32_t slash = shutter.FindChar(u'/');
            if (slash >= 0) {
                const int32_t numerator = LeadingNumber(shutter.Left(slash));
                const int32_t denominator =
                    LeadingNumber(shutter.Mid(slash + 1, shutter.GetLength()));
                if (numerator != 0 && denominator != 0) {
                    record.ExposureTimeNumerator = numerator;
                    record.ExposureTimeDenominator = denominator;
                }
            }
            ReadInt(dict, u"ISOSpeedRatings", &record.ISO);
            ReadInt(dict, u"Flash", &record.Flash);
            ReadDouble(dict, u"FocalLength", &record.FocalLength);
            ReadDouble(dict, u"FNumber", &record.FNumber);
            ReadText(dict, u"Make", &record.Make);
            ReadText(dict, u"Model", &record.Model);
            ReadText(dict, u"Comment", &record.Comment);

            TypedFiles tiff, thumbnail, jpeg, other, modd, moff, vmlt, vmlf;
            std::vector<XpStringT> raws;
            for (const XpStringT& path : AcceptedFiles(document, dict)) {
                const int32_t kind = TypeByContent(path);
                // These four kinds are picked out before SortPictureFile, which would put them
                // among the other files, where one of them could become the main file.
                if (kind == HxContentType(kXpFileTypeCamcorderMetadata)) {
                    modd.emplace_back(path, kind);
                } else if (kind == HxContentType(kXpFileTypeMovieThumbnailSide)) {
                    moff.emplace_back(path, kind);
                } else if (kind == HxContentType(kXpFileTypeVmlt)) {
                    vmlt.emplace_back(path, kind);
                } else if (kind == HxContentType(kXpFileTypeVmlf)) {
                    vmlf.emplace_back(path, kind);
                } else {
                    SortPictureFile(path, kind, tiff, thumbnail, jpeg, raws, other);
                }
            }
            AddFilesInOrder(record, {&tiff, &jpeg, &other});
            // Thumbnails and the companion files are attached only to a main file that exists.
            // Without this test AddSubFile would fill a record that has no path; an entry made up
            // of such files alone gives no content.
            if (!record.FullPath.IsEmpty()) {
                for (const auto* side : {&thumbnail, &modd, &moff, &vmlt, &vmlf}) {
                    for (const auto& entry : *side) {
                        record.AddSubFile(entry.first, entry.second);
                    }
                }
            }
            // The raw copies are taken before the metadata file and the main file are read, so
            // they carry only the document's values, with their own path, type and size.
            AppendRawRecords(raws, record, records);
            scanner_.ApplyMetadataFile(record, XpStringT());
            if (!record.FullPath.IsEmpty()) {
                // A file that cannot be read keeps the unknown type and is left out below.
                (void)scanner_.ReadFileInfo(record.FullPath, record, false);
            }
            if (!record.FullPath.IsEmpty() && record.ContentType != kHxFileTypeUnknown) {
                records.push_back(record);
            }
        }
    }
    return true;
}

// A task that uses this body stores nothing: false sends Run to Finish(false), and the document is
// kept.
bool HxContentTaskImportFromXML::StoreContents(std::list<HxDBContentData>& /*records*/) {
    return false;
}

bool HxContentTaskImportFromXML::AddImportFolder(const XpStringT& folder) {
    XpStringT entry = folder;
    // Both paths get a trailing separator before their beginnings are compared; without it
    // "/photos" would pass for a parent of "/photos2".
    XpPathAddTrailingSeparator(entry);
    std::vector<XpStringT> list;
    HxContentScanner::LoadRegisteredFolders(list);
    bool add = true;
    for (auto it = list.begin(); it != list.end();) {
        XpStringT existing = *it;
        XpPathAddTrailingSeparator(existing);
        // The list is kept free of nested folders. Adding "/photos" drops an entry "/photos/2024",
        // which it now covers; adding "/photos/2024" when "/photos" is listed adds nothing. erase
        // returns the next entry, so the loop must not step forward after it.
        if (HxComparePaths(existing, entry) == 0) {
            add = false;
            break;
        }
        if (existing.GetLength() > entry.GetLength() &&
            HxComparePaths(existing.Left(entry.GetLength()), entry) == 0) {
            it = list.erase(it);
            continue;
        }
        if (entry.GetLength() > existing.GetLength() &&
            HxComparePaths(entry.Left(existing.GetLength()), existing) == 0) {
            add = false;
            break;
        }
        ++it;
    }
    if (add) {
        list.push_back(folder);
    }
    // The contents are stored in any case; a folder missing from the list is only not checked
    // at start-up until the user registers it.
    const bool saved = HxContentScanner::SaveRegisteredFolders(list);
    // The list in memory is replaced even when saving failed, so the files of the new folder are
    // accepted for the rest of this run.
    registeredFolders_ = list;
    return saved;
}

// ---- storing new contents ----

bool HxContentTaskImportFromXMLFirst::StoreContents(std::list<HxDBContentData>& records) {
    // Records are gathered while their directory stays the same and stored at each change. For
    // files in /a, /a and /b, the third record stores the two of /a, and the call after the loop
    // stores the one of /b. If /a came again later, it would form another batch, which the keyword
    // lookup puts under the same folder.
    int32_t keywordId = -1;
    XpStringT directory;
    std::list<HxDBContentData> batch;
    // The new records of one directory go in together: under the folder's keyword when the
    // folder is registered, else with the folder, its keyword and the link in one transaction.
    auto flush = [&]() {
        // After a failure the waiting records are dropped and nothing more is written; batches
        // stored earlier stay, and the next import finds them by path and skips them.
        if (batch.empty() || HasFailed()) {
            batch.clear();
            return;
        }
        const auto lookup =
            HxDBMakeCommand<HxDBSqlCommandGetKeywordIDInRegisteredFolder>(directory);
        HxDBFailure failure;
        if (db_.GetManager() == nullptr ||
            !db_.GetManager()->ExecuteCommand(lookup.Get(), false, &failure)) {
            Fail(failure);
            batch.clear();
            return;
        }
        keywordId = lookup->GetKeywordID();
        // An id of 0 or more means that the directory is already registered, and the contents join
        // its keyword. A negative id leads to the branch that creates the folder together with its
        // contents.
        if (keywordId >= 0) {
            if (!Write(db_.AddContents(batch, keywordId))) {
                batch.clear();
                return;
            }
            std::list<HxDBVideoThumbnailData> scenes;
            for (const HxDBContentData& record : batch) {
                scanner_.CollectVideoThumbnails(record, scenes);
            }
            // Collecting the scenes can fail in the scanner without a return value, so its failure
            // is checked before the scenes are written.
            if (!CheckReads() || !Write(db_.AddVideoThumbnails(scenes))) {
                batch.clear();
                return;
            }
        } else {
            std::vector<HxDBFolderAddition> additions(1);
            HxDBFolderAddition& addition = additions.front();
            addition.folder = HxContentScanner::FolderRecordFromDisk(directory);
            addition.mayExist = true;
            addition.contents = batch;
            // scenes runs parallel to contents: entry 0 holds the scenes of the first record, and
            // so on. It is sized first so that the index below stays in range, and both loops must
            // walk the batch in the same order.
            addition.scenes.resize(batch.size());
            size_t index = 0;
            for (const HxDBContentData& record : batch) {
                scanner_.ReadSceneRecords(record, addition.scenes[index++]);
            }
            if (!Write(db_.AddFolders(additions))) {
                batch.clear();
                return;
            }
            keywordId = additions.front().keywordId;
        }
        // Only records whose batch was written get this far, so contents_ never names a picture
        // that failed to be stored. resultId_ ends as the keyword of the last batch stored.
        for (const HxDBContentData& record : batch) {
            if (HxContentScanner::NeedsAnalysis(record)) {
                contents_.push_back(record);
            }
        }
        resultId_ = keywordId;
        batch.clear();
    };
    for (const HxDBContentData& record : records) {
        HxDBContentData stored;
        // A file that has a row already is skipped, which makes importing the same document twice
        // harmless to the rows.
        if (scanner_.GetContentByPath(record.FullPath, stored) && stored.ContentID >= 0) {
            continue;
        }
        // A lookup that finds nothing may also be a query that failed. Without this check a
        // content that is already stored could be added a second time after a read error.
        if (!CheckReads()) {
            break;
        }
        const XpStringT recordDirectory = DirectoryOf(record.FullPath);
        if (batch.empty() || recordDirectory != directory) {
            // The flush must come before directory changes, because the lambda reads directory by
            // reference and would otherwise store the old batch under the new folder.
            flush();
            directory = recordDirectory;
        }
        batch.push_back(record);
    }
    flush();
    return !HasFailed();
}

// Passes the result through so that a write can stand inside a condition; a failed one is recorded
// at once, which makes every later HasFailed test true.
bool HxContentTaskImportFromXML::Write(bool stored) {
    if (!stored) {
        Fail(db_.GetLastFailure());
    }
    return stored;
}

bool HxContentTaskImportFromXML::CheckReads() {
    if (scanner_.GetFailure().IsSet()) {
        Fail(scanner_.GetFailure());
    }
    // The answer covers the whole task, so it is false after an earlier failed write too, not only
    // after a failed query.
    return !HasFailed();
}

bool HxContentTaskImportFromXML::Finish(bool result) {
    // Files that could not be read are reported even when the run failed, and before the failure
    // itself. A recorded failure overrides the result passed in.
    HxContentTaskPostUnreadable(scanner_.TakeUnreadable());
    if (HasFailed()) {
        ReportFailure();
        return false;
    }
    return result;
}

// ---- update documents ----

bool HxContentTaskUpdateFromXML::Run() {
    ClearFailure();
    scanner_.ClearFailure();
    std::list<HxDBContentData> newRecords;
    std::list<HxDBContentData> knownRecords;
    // CheckReads has to run before anything is stored: ReadUpdateList puts a file into newRecords
    // when its lookup gives no row, and a failed query looks just the same.
    if (!ReadUpdateList(newRecords, knownRecords) || !CheckReads()) {
        return Finish(false);
    }
    if (newRecords.empty() && knownRecords.empty()) {
        // Nothing of it applies; a document left behind would be read again for nothing.
        (void)XpFileDelete(documentPath_, false);
        return Finish(false);
    }
    // New contents go first, and the known ones are touched only if that succeeded. After a
    // failure in the second step the new ones are already stored, and the next run treats them as
    // known.
    if (StoreContents(newRecords) && UpdateExistingContents(knownRecords) && !HasFailed()) {
        // Applied; a document left behind would only be applied again, with the same result.
        (void)XpFileDelete(documentPath_, false);
        return Finish(true);
    }
    return Finish(false);
}

bool HxContentTaskUpdateFromXML::ReadUpdateList(std::list<HxDBContentData>& newRecords,
                                                std::list<HxDBContentData>& knownRecords) {
    SfContentInfoXML document;
    const bool loaded = document.LoadFile(documentPath_) == kXpOk;
    HxContentScanner::LoadRegisteredFolders(registeredFolders_);
    std::list<HxDBContentData> records;
    if (loaded) {
        const int32_t groups = document.GetGroupCount();
        for (int32_t g = 0; g < groups; ++g) {
            const XpIniElement* group = document.GetGroup(g);
            const int32_t count = document.GetContentsCount(group);
            for (int32_t i = 0; i < count; ++i) {
                const XpIniElement* dict = document.GetContents(group, i);
                if (dict == nullptr) {
                    continue;
                }
                // Only files in registered folders are taken; AcceptFile checks them.
                const std::vector<XpStringT> files = AcceptedFiles(document, dict);
                if (files.empty()) {
                    continue;
                }
                HxDBContentData record;
                // The first accepted file becomes the main file and the rest side files, in the
                // document's order; unlike in the import, the files are not sorted by type.
                record.FullPath = files.front();
                for (size_t f = 1; f < files.size(); ++f) {
                    record.AddSubFile(files[f], kHxFileTypeUnknown);
                }
                records.push_back(record);
            }
        }
    }
    for (const HxDBContentData& record : records) {
        // The first registered folder that holds the file decides; nested registered folders
        // must not make one file two contents.
        bool inside = false;
        for (const XpStringT& folder : registeredFolders_) {
            // Only a folder that truly contains the file counts here; a path equal to a registered
            // folder does not.
            if (XpPathCompareHierarchy(folder, record.FullPath) == kXpPathFirstContainsSecond) {
                inside = true;
                break;
            }
        }
        if (!inside) {
            continue;
        }
        HxDBContentData fresh;
        if (!scanner_.ReadFileInfo(record.FullPath, fresh, true)) {
            continue;  // a file that cannot be read is neither updated nor added from nothing
        }
        HxDBContentData stored;
        if (scanner_.GetContentByPath(record.FullPath, stored) && stored.ContentID != -1) {
            // The stored row is the base, so its ContentID and the fields not set here are kept.
            // Size, position and update date come from the file on disk, and the side files are
            // replaced by those of the document.
            stored.FileSize = fresh.FileSize;
            stored.GeoPosition = fresh.GeoPosition;
            stored.UpdateDate = fresh.UpdateDate;
            stored.SetSubFilesFrom(record);
            scanner_.ApplyMetadataFile(stored, XpStringT());
            knownRecords.push_back(stored);
        } else {
            fresh.SetSubFilesFrom(record);
            scanner_.ApplyMetadataFile(fresh, XpStringT());
            newRecords.push_back(fresh);
        }
    }
    return true;
}

bool HxContentTaskUpdateFromXML::UpdateExistingContents(std::list<HxDBContentData>& knownRecords) {
    // An earlier failure ends the method before its first write, so nothing is updated or
    // announced after it.
    if (HasFailed() || !Write(db_.UpdateContents(knownRecords))) {
        return false;
    }
    std::list<HxDBVideoThumbnailData> scenes;
    for (const HxDBContentData& record : knownRecords) {
        scanner_.CollectVideoThumbnails(record, scenes);
    }
    // An empty scene list is still passed on, so the replacement also reaches contents that no
    // longer have scenes. Only an empty list of contents skips the call.
    if (!knownRecords.empty() &&
        !Write(db_.ReplaceVideoThumbnailsOfContents(knownRecords, scenes))) {
        return false;
    }
    for (const HxDBContentData& record : knownRecords) {
        // The events are posted after both writes succeeded, one for each content, so a receiver
        // that reads the row finds the new values. The pair holds the keyword id, then the content
        // id; a content whose keyword cannot be found is announced with -1 instead of being left
        // out.
        int32_t keywordId = -1;
        if (!scanner_.GetKeywordIDByContentID(record.ContentID, &keywordId)) {
            keywordId = -1;
        }
        HxContentTaskPostConsistencyNotification(
            kind_, kHxEventContentUpdated,
            XpSharedPtr<XfObject>(XpMakeShared<XfData<std::pair<int32_t, int32_t>>>(
                std::make_pair(keywordId, record.ContentID))));
    }
    return true;
}
