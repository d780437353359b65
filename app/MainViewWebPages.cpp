/*
 * Builds the addresses of the support and feedback pages and opens them, and opens the help when
 * its file exists. An address comes from the machine's registry key or a built-in default, gains
 * its parameters with percent-encoded values, and reaches the shell only if its scheme is http or
 * https. The builders take their inputs as arguments and read no settings themselves; the commands
 * at the end fetch the region and version and put the pieces together.
 */
#include "app/MainViewWebPages.h"

#include <cstdio>
#include <string>

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostCommands.h"
#include "host/ui/HostShell.h"
#include "platform/XpFileOperations.h"

namespace {

// Spelled out as ranges because isalnum depends on the locale; bytes of 0x80 and above fail every
// test and get encoded.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The separator before the next parameter: "?" for the first, "&" after a query.
const char16_t* NextSeparator(const XpStringT& url) {
    return url.FindChar(u'?') >= 0 ? u"&" : u"?";
}

// The separator is worked out anew for each parameter, so a stored address that already has a
// query is continued: "page" with REGION and VER becomes "page?REGION=..&VER=..", and "page?a=1"
// goes on with "&REGION=..". Only the value is encoded, so the name must be plain already.
void AppendParameter(XpStringT& url, const char16_t* name, const XpStringT& value) {
    url += NextSeparator(url);
    url += name;
    url += u"=";
    url += MainViewPercentEncode(value);
}

// A value that is missing, unreadable or empty gives the fallback.
XpStringT PageAddress(const char16_t* valueName, const char16_t* fallback) {
    const XfRegistryKeyPtr key(XfOpenSuiteMachineKeyForRead(u"GlobalSettings", true));
    XpStringT address;
    if (!XfRegistryReadString(key.get(), valueName, &address) || address.IsEmpty()) {
        return XpStringT(fallback);
    }
    return address;
}

}  // namespace

// Encodes the UTF-8 bytes, not the characters: a space becomes "%20", and "é" with its bytes C3 A9
// becomes "%C3%A9".
XpStringT MainViewPercentEncode(const XpStringT& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char byte : XpToUtf8(text)) {
        // Where char is signed, a byte such as C3 would be negative and c >> 4 would index outside
        // kHex; as unsigned it gives 12 and so "C".
        const auto c = static_cast<unsigned char>(byte);
        if (IsUnreserved(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
    return XpFromUtf8(encoded);
}

XpStringT MainViewShortVersion(const XpStringT& versionText) {
    int major = 0;
    int minor = 0;
    int revision = 0;
    int build = 0;
    if (std::sscanf(XpToUtf8(versionText).c_str(), "%d.%d.%d.%d", &major, &minor, &revision,
                    &build) != 4) {
        return XpStringT();
    }
    XpStringT version;
    version.Format(u"%d.%d.%02d", major, minor, revision);
    return version;
}

// An unknown region leaves the address without the parameter, whereas the feedback address always
// carries one and falls back to a default.
XpStringT MainViewSupportPageUrl(const XpStringT& address, const XpStringT& region) {
    XpStringT url = address;
    if (!region.IsEmpty()) {
        AppendParameter(url, u"REGION", region);
    }
    return url;
}

XpStringT MainViewFeedbackPageUrl(const XpStringT& address, const XpStringT& region,
                                  const XpStringT& versionText) {
    XpStringT url = address;
    AppendParameter(url, u"REGION", region.IsEmpty() ? XpStringT(kMainViewDefaultRegion) : region);
    const XpStringT version = MainViewShortVersion(versionText);
    AppendParameter(url, u"VER", version.IsEmpty() ? XpStringT(kMainViewDefaultVersion) : version);
    return url;
}

XpStringT MainViewSupportPageAddress() {
    return PageAddress(u"SupportURL", kMainViewSupportPageDefault);
}

XpStringT MainViewFeedbackPageAddress() {
    return PageAddress(u"FeedbackURL", kMainViewFeedbackPageDefault);
}

bool MainViewIsWebAddress(const XpStringT& url) {
    const int colon = url.FindChar(u':');
    // Turns away both an address without a colon (-1) and one that begins with it (0), as neither
    // has a scheme.
    if (colon <= 0) {
        return false;
    }
    const XpStringT scheme = url.Left(colon);
    return scheme.CompareNoCase(u"https") == 0 || scheme.CompareNoCase(u"http") == 0;
}

// The check comes first, so an address with another scheme, such as "file:", is never handed to
// the shell.
bool MainViewOpenWebPage(const XpStringT& url) {
    return MainViewIsWebAddress(url) && HostShell::OpenUrl(url);
}

// ---- the main view's commands ----

void MainView::OnHelp() {
    // The key reaches the command also while its item is disabled.
    if (!XpFileExists(SfGetHelpFilePath())) {
        return;
    }
    // The help is opened by the frame class, so a top-level window of another type is passed over.
    if (auto* frame = dynamic_cast<MainFrame*>(GetTopLevel())) {
        frame->WinHelp();
    }
}

void MainView::OnUpdateHelp(HostCommandUi& ui) {
    ui.Enable(XpFileExists(SfGetHelpFilePath()));
}

void MainView::OnSupportPage() {
    (void)MainViewOpenWebPage(
        MainViewSupportPageUrl(MainViewSupportPageAddress(), SfGetCountryOrAreaCode()));
}

void MainView::OnFeedbackPage() {
    (void)MainViewOpenWebPage(MainViewFeedbackPageUrl(
        MainViewFeedbackPageAddress(), SfGetCountryOrAreaCode(), SfGetSuiteVersionText()));
}
