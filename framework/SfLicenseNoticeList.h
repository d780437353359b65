// The licence notices of the components that the suite's programs include, for the information
// dialog: installed programs announce folders of notice documents (property lists of the type
// "LicenseInfoXML") in the machine hive; the list reads each document once and keeps one entry
// per notice id, in display order. The texts are the documents' own: they are escaped
// (SfHtmlEscape) wherever they become HTML. One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <list>

#include "platform/XpStringT.h"

struct SfLicenseNoticeEntry {
    XpStringT LicenseID;
    XpStringT LicenseString;
    XpStringT LogoPath;
    int32_t UIOrder = 0;
    XpStringT XmlPath;
};

class SfLicenseNoticeList {
  public:
    // Load.
    SfLicenseNoticeList();
    SfLicenseNoticeList(const SfLicenseNoticeList&) = delete;
    SfLicenseNoticeList& operator=(const SfLicenseNoticeList&) = delete;

    // Reads every notice document of the announced folders; false when the registry key cannot
    // be opened.
    [[nodiscard]] bool Load();
    // Whether an entry has the id (with case).
    [[nodiscard]] bool Contains(const XpStringT& licenseId) const;
    const std::list<SfLicenseNoticeEntry>& GetEntries() const { return entries_; }

  private:
    std::list<SfLicenseNoticeEntry> entries_;
};

// True, with the entry filled, when the document is a "LicenseInfoXML" whose first notice has a
// non-empty id. A logo name that is no plain file name gives no logo.
bool SfReadLicenseInfoXml(const XpStringT& path, SfLicenseNoticeEntry* entry);

// The text with &, <, >, " and ' written as HTML character references.
XpStringT SfHtmlEscape(const XpStringT& text);
