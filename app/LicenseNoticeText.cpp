/*
 * Assembles an HTML page in text_ from a header file, generated table rows and a footer file.
 * Build drives the three steps and hands the page out only when all of them succeed; a missing
 * file therefore yields no page, while a notice that is not shown just yields no row.
 */
#include "app/LicenseNoticeText.h"

#include <string>

#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpSpecialFolder.h"

namespace {

constexpr int64_t kBlockSize = 4096;

}  // namespace

bool LicenseNoticeText::Build(XpStringT* out) {
    // Emptied first, so that a second Build does not append to the page of the first.
    text_ = XpStringT();
    if (!AppendHeader() || !AppendRows() || !AppendFooter()) {
        return false;
    }
    *out = text_;
    return true;
}

bool LicenseNoticeText::AppendHeader() {
    return AppendFile(XpPathCombine(GetLicenseFolder(), u"LiHeader"));
}

bool LicenseNoticeText::AppendFooter() {
    return AppendFile(XpPathCombine(GetLicenseFolder(), u"LiFooter"));
}

bool LicenseNoticeText::AppendRows() {
    SfLicenseNoticeList list;
    for (const SfLicenseNoticeEntry& entry : list.GetEntries()) {
        XpStringT row;
        if (IsShown(entry.LicenseID) && FormatRow(entry, &row)) {
            (void)Append(row);
        }
    }
    return true;
}

bool LicenseNoticeText::IsShown(const XpStringT& licenseId) {
    if (licenseId == XpStringT(u"jpeg") || licenseId == XpStringT(u"AVCHD") ||
        licenseId == XpStringT(u"DolbyAC3")) {
        return true;
    }
    return licenseId == XpStringT(u"SonicSolutions") && IsDiscEngineInstalled();
}

bool LicenseNoticeText::FormatRow(const SfLicenseNoticeEntry& entry, XpStringT* row) {
    const XpStringT logo = SfHtmlEscape(entry.LogoPath);
    // Three shapes: no logo gives the text across both columns, no text gives the logo across
    // both, otherwise each has its own cell.
    if (entry.LogoPath.IsEmpty()) {
        *row = XpStringT(u"<tr><td colspan=\"2\">") + entry.LicenseString + u"</td></tr>\n";
    } else if (entry.LicenseString.IsEmpty()) {
        *row = XpStringT(u"<tr><td colspan=\"2\"><img border=\"0\" src=\"") + logo +
               u"\"></td></tr>\n";
    } else {
        *row = XpStringT(u"<tr><td><img border=\"0\" src=\"") + logo + u"\"></td><td>" +
               entry.LicenseString + u"</td></tr>\n";
    }
    return true;
}

bool LicenseNoticeText::Append(const XpStringT& text) {
    text_ += text;
    return true;
}

bool LicenseNoticeText::AppendFile(const XpStringT& path) {
    XpFile file(path);
    if (file.Open(kXpFileRead | kXpFileSequential) != kXpOk) {
        return false;
    }
    std::string bytes;
    char block[kBlockSize];
    for (;;) {
        int64_t got = 0;
        const XpResult result = file.Read(block, kBlockSize, &got);
        // The end of the file is no failure here: the bytes that came with it are still appended
        // below.
        if (result != kXpOk && result != kXpErrFileEof) {
            (void)file.Close();
            return false;
        }
        bytes.append(block, static_cast<size_t>(got));
        // A file of 5000 bytes ends after reads of 4096 and 904. One of exactly 8192 needs a third
        // read to find the end.
        if (result == kXpErrFileEof || got < kBlockSize) {
            break;
        }
    }
    (void)file.Close();
    return Append(XpFromUtf8(bytes));
}

XpStringT LicenseNoticeText::GetLicenseFolder() {
    return XpPathCombine(XpGetSpecialFolderPath(kXpSpecialFolderProgram, false), u"license");
}

bool LicenseNoticeText::IsDiscEngineInstalled() {
    XpStringT program = XpGetSpecialFolderPath(kXpSpecialFolderProgram, false);
    // With a separator left at the end, the directory step could yield the program folder itself
    // instead of its parent, where the disc engine's folder is looked for.
    XpPathRemoveTrailingSeparator(program);
    const XpStringT suite = XpPathGetDirectory(program);
    return XpFileExists(
        XpPathCombine(XpPathCombine(suite, kDiscEngineFolder), kDiscEngineVersionFile));
}
