/*
 * Turns a property id or a file type into text for display. GetPropertyText answers two ids from
 * the contents' own name, type and path, and the others from its property objects. File types with
 * a string key of their own go through a cache shared by all threads. GIFs and the remaining types
 * get a name, from the common table or the path's extension, that is set into one shared format
 * and built anew on every call.
 */
#include "browser/core/BbContentsPropertyHelper.h"

#include <map>

#include "framework/XfApplication.h"
#include "framework/XfStringsManager.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"

namespace {

constexpr char16_t kOtherTypeFormat[] = u"Strings/FileFilter/Other/Type";

struct TextCache {
    XpCriticalSection lock;
    std::map<XpStringT, XpStringT> texts;
};

// Made on first use; the language guarantees a single initialization even when several threads
// arrive together.
TextCache& Cache() {
    static TextCache cache;
    return cache;
}

// The text of a key, looked up once per run. An empty result is not remembered, so that a
// lookup made before the tables were loaded is made again.
XpStringT CachedText(const char16_t* key) {
    TextCache& cache = Cache();
    {
        XpSingleLock lock(&cache.lock);
        const auto found = cache.texts.find(key);
        if (found != cache.texts.end()) {
            return found->second;
        }
    }
    // The table is read with the lock free, so two threads may both look up a new key; emplace
    // then keeps the text stored first.
    const XpStringT text = XfGetString(key);
    if (!text.IsEmpty()) {
        XpSingleLock lock(&cache.lock);
        cache.texts.emplace(key, text);
    }
    return text;
}

// The entry of the type code's decimal text in the common table's "FileType" folder, else that
// folder's "Other" entry.
XpStringT CommonFileTypeText(XpFileType type) {
    XfApplication* application = XfGetApplication();
    // Without an application the name is empty: a GIF then gets an empty text, while
    // GetOtherFileTypeName still formats the empty name.
    if (application == nullptr) {
        return XpStringT();
    }
    XpStringT name;
    name.Format(u"%u", type);
    return application->GetCommonStrings()->GetStringOrOther(u"FileType", name);
}

}  // namespace

XpStringT BbContentsPropertyHelper::GetPropertyText(const XpSharedPtr<BbContents>& contents,
                                                    int32_t id) {
    if (!contents) {
        return XpStringT();
    }
    if (id == kBbPropertyFileName) {
        return contents->GetFileName();
    }
    if (id == kBbPropertyFileType) {
        return GetFileTypeName(contents->GetFileType(), contents->GetFilePath());
    }
    const XpSharedPtr<BbPropertyBase> property = contents->GetProperty(id);
    return property ? property->GetText() : XpStringT();
}

XpStringT BbContentsPropertyHelper::GetFileTypeName(XpFileType type, const XpStringT& path) {
    switch (type) {
        case kXpFileTypeJpegPicture:
            return CachedText(u"Strings/FileFilter/Jpeg/Type");
        case kXpFileTypeJpegBurst:
            return CachedText(u"Strings/FileFilter/Burstile/Type");
        case kXpFileTypeJpegTwinRec:
            return CachedText(u"Strings/FileFilter/TwinRec/Type");
        case kXpFileTypeJpegVoice:
            return CachedText(u"Strings/FileFilter/Voice/Type");
        case kXpFileTypeTiff:
            return CachedText(u"Strings/FileFilter/Tiff/Type");
        case kXpFileTypeKxr:
            return CachedText(u"Strings/FileFilter/Kxr/Type");
        case kXpFileTypeKx2:
            return CachedText(u"Strings/FileFilter/Kx2/Type");
        case kXpFileTypeGifPicture:
        case kXpFileTypeGifAnimation: {
            // Both GIF kinds are named by the still kind's entry.
            const XpStringT name = CommonFileTypeText(kXpFileTypeGifPicture);
            return name.IsEmpty() ? XpStringT() : XfFormatString(kOtherTypeFormat, name);
        }
        default:
            return GetOtherFileTypeName(type, path);
    }
}

XpStringT BbContentsPropertyHelper::GetOtherFileTypeName(XpFileType type, const XpStringT& path) {
    XpStringT name;
    // The movie test matches a code that shares any bit with the movie family, the raw kind only
    // its exact code.
    if ((type & kXpFileTypeFamilyMovie) != 0 || type == kXpFileTypeKxaOtherModels) {
        name = CommonFileTypeText(type);
    } else {
        const XpStringT extension = XpPathGetExtension(path);
        // Drops the dot: for ".abc" the length is 4 and Right(3) leaves "abc". A path without an
        // extension leaves the name empty.
        if (!extension.IsEmpty() && extension.GetCStr()[0] == u'.') {
            name = extension.Right(extension.GetLength() - 1);
        }
    }
    return XfFormatString(kOtherTypeFormat, name);
}

void BbContentsPropertyHelper::ClearCacheForTesting() {
    TextCache& cache = Cache();
    XpSingleLock lock(&cache.lock);
    cache.texts.clear();
}
