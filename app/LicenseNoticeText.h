// The HTML page of the licence information dialog: the header file "LiHeader", one table row
// per shown notice of the suite's notice list, the footer file "LiFooter", both files in the
// "license" folder beside the program and read as UTF-8. The notices shown are "jpeg", "AVCHD"
// and "DolbyAC3", and "SonicSolutions" only while the disc engine is installed (its
// "Version.txt" in the folder "DiscEngine" beside the program's folder). A notice's text is the
// installed markup; its logo path is escaped, as it stands in an attribute. One object is used
// by one thread at a time.
#pragma once

#include "framework/SfLicenseNoticeList.h"
#include "platform/XpStringT.h"

class LicenseNoticeText {
  public:
    // The folder of the disc engine beside the program's folder, and its version file.
    static constexpr char16_t kDiscEngineFolder[] = u"DiscEngine";
    static constexpr char16_t kDiscEngineVersionFile[] = u"Version.txt";

    // Header, rows and footer, each only after the one before succeeded; on success the page
    // goes to `out` and the result is true, else `out` is left as it was.
    bool Build(XpStringT* out);

    bool AppendHeader();
    bool AppendFooter();
    // The shown notices of the loaded list, in its order; always true.
    bool AppendRows();
    // The notice's row: logo and text side by side, or either alone across both columns.
    static bool FormatRow(const SfLicenseNoticeEntry& entry, XpStringT* row);
    bool Append(const XpStringT& text);
    // The file read in 4096-byte blocks and converted once after the last, so that a character
    // whose bytes straddle two blocks stays whole; false when it cannot be opened or read.
    bool AppendFile(const XpStringT& path);

    static XpStringT GetLicenseFolder();
    static bool IsDiscEngineInstalled();
    // Whether a notice of the id is shown (exact comparison).
    static bool IsShown(const XpStringT& licenseId);

  private:
    XpStringT text_;
};
