/*
 * Collects licence notices from folders named in the registry and prepares their texts for HTML.
 * Load gathers the existing folders, hands each XML file in them to SfReadLicenseInfoXml, drops
 * notices whose id Contains already knows, and sorts the rest for display. Reading a document
 * needs no list object, and SfHtmlEscape stands apart: the entries hold the raw texts, so whoever
 * builds HTML from them must call it.
 */
#include "framework/SfLicenseNoticeList.h"

#include <memory>
#include <vector>

#include "framework/XfRegistryKeys.h"
#include "platform/XpDir.h"
#include "platform/XpFileOperations.h"
#include "platform/XpIniDict.h"
#include "platform/XpPath.h"
#include "platform/XpRegistry.h"

namespace {

using Key = XfRegistryKeyPtr;

// False both for a missing key and for a value that gives no string, so a caller can treat the two
// alike.
bool ReadText(const XpIniElement& dict, const char16_t* key, XpStringT* out) {
    const XpIniElement* e = dict.GetElement(key);
    return e != nullptr && e->GetString(out) == kXpOk;
}

}  // namespace

SfLicenseNoticeList::SfLicenseNoticeList() {
    (void)Load();  // a missing or broken list is an empty one; a later Load says so
}

// Entries of an earlier call stay, even when the key cannot be opened now. A repeated call adds
// notices with new ids but does not refresh those already held.
bool SfLicenseNoticeList::Load() {
    XpStringT keyPath;
    keyPath.Format(u"Software\\%s\\%s\\%s\\%s", u"Kivo Corporation", u"Orvanta", u"Browser",
                   u"LicenseXML");
    const Key key(XpRegistry::Open(keyPath, kXpRegistryRootMachine, kXpRegistryRead));
    if (!key) {
        return false;
    }
    std::vector<XpStringT> folders;
    for (const XpStringT& name : key->EnumValues()) {
        const XpStringT folder = key->GetString(name, XpStringT());
        if (!folder.IsEmpty() && XpDirectoryExists(folder)) {
            folders.push_back(folder);
        }
    }
    for (const XpStringT& folder : folders) {
        XpDir dir(folder);
        if (dir.FindFirst(kXpDirFiles, XpStringT()) != kXpOk) {
            continue;
        }
        while (XpSharedPtr<XpAbstractFSObj> file = dir.FindNext()) {
            const XpStringT path = file->GetPath();
            if (XpPathGetExtension(path).CompareNoCase(u".xml") != 0) {
                continue;
            }
            // A fresh entry for each file, because a failed read can leave some fields filled.
            // When two documents share an id, the one read first is kept.
            SfLicenseNoticeEntry entry;
            if (SfReadLicenseInfoXml(path, &entry) && !Contains(entry.LicenseID)) {
                entries_.push_back(entry);
            }
        }
        (void)dir.FindClose();
    }
    // Notices without a UIOrder count as 0 and so come before positive ones; orders 10, 0, 10
    // become 0, 10, 10 with the two tens still in reading order.
    entries_.sort([](const SfLicenseNoticeEntry& a, const SfLicenseNoticeEntry& b) {
        return a.UIOrder < b.UIOrder;
    });  // stable
    return true;
}

bool SfLicenseNoticeList::Contains(const XpStringT& licenseId) const {
    for (const SfLicenseNoticeEntry& entry : entries_) {
        if (entry.LicenseID == licenseId) {
            return true;
        }
    }
    return false;
}

// Fills the entry step by step, so after false its contents must not be used; XmlPath, for one, is
// set before the document is checked.
bool SfReadLicenseInfoXml(const XpStringT& path, SfLicenseNoticeEntry* entry) {
    if (!XpFileExists(path)) {
        return false;
    }
    entry->XmlPath = path;
    XpIniDict document;
    XpStringT type;
    if (document.LoadFile(path) != kXpOk || !ReadText(document, u"XMLFileType", &type) ||
        type != XpStringT(u"LicenseInfoXML")) {
        return false;
    }
    // Just the first element of InfoList is read, so a document yields one notice at most.
    const XpIniElement* list = document.GetElement(u"InfoList");
    const XpIniElement* first = list != nullptr ? list->GetAt(0) : nullptr;
    if (first == nullptr) {
        return false;
    }
    (void)ReadText(*first, u"LicenseID", &entry->LicenseID);
    (void)ReadText(*first, u"LicenseString", &entry->LicenseString);
    XpStringT logo;
    // The logo is looked for beside the document: logo.bmp named by a notice in folder N gives
    // N/logo.bmp.
    if (ReadText(*first, u"LogoFileName", &logo) && XpPathIsValidFileName(logo)) {
        entry->LogoPath = XpPathCombine(XpPathGetDirectory(path), logo);
    }
    if (const XpIniElement* order = first->GetElement(u"UIOrder")) {
        int64_t value = 0;
        if (order->GetInt64(&value) == kXpOk) {
            entry->UIOrder = static_cast<int32_t>(value);
        }
    }
    // Contains tells notices apart by id, so one without an id cannot be listed.
    return !entry->LicenseID.IsEmpty();
}

// Works in one pass over the source, so the ampersands it writes are not escaped again: R&D gives
// R&amp;D. Escaping a text twice would show the reader the references themselves, so it belongs at
// the point of output.
XpStringT SfHtmlEscape(const XpStringT& text) {
    XpStringT escaped;
    for (const char16_t c : text.GetView()) {
        switch (c) {
            case u'&':
                escaped += u"&amp;";
                break;
            case u'<':
                escaped += u"&lt;";
                break;
            case u'>':
                escaped += u"&gt;";
                break;
            case u'"':
                escaped += u"&quot;";
                break;
            case u'\'':
                escaped += u"&#39;";
                break;
            default:
                escaped.AppendChars(&c, 1);
                break;
        }
    }
    return escaped;
}
