// The addresses of the maker's support and feedback pages as the main view opens them: the
// address (the machine hive's "SupportURL" or "FeedbackURL" of the suite's "GlobalSettings",
// else the default under the reserved domain "kivo.example"), then the region and, on the
// feedback page, the suite's version as query parameters, each percent-encoded as UTF-8. Only
// "https" and "http" addresses are handed to the desktop's web browser, so an address from the
// store cannot start another scheme's handler. Safe from any thread; nothing keeps state.
#pragma once

#include "platform/XpStringT.h"

inline constexpr char16_t kMainViewSupportPageDefault[] = u"https://support.kivo.example/orvanta/";
inline constexpr char16_t kMainViewFeedbackPageDefault[] =
    u"https://support.kivo.example/orvanta/feedback/";
// The region and the version the feedback page gets when the suite has none.
inline constexpr char16_t kMainViewDefaultRegion[] = u"JPN";
inline constexpr char16_t kMainViewDefaultVersion[] = u"2.1.00";

// Every byte of the text's UTF-8 form except the unreserved characters (letters, digits,
// "-", ".", "_", "~") as "%XX".
XpStringT MainViewPercentEncode(const XpStringT& text);

// "%d.%d.%02d" of the first three numbers when the text reads as four numbers "%d.%d.%d.%d",
// else empty.
XpStringT MainViewShortVersion(const XpStringT& versionText);

// The support page: `address`, then "REGION=" and the region when there is one.
XpStringT MainViewSupportPageUrl(const XpStringT& address, const XpStringT& region);
// The feedback page: `address`, "REGION=" and the region ("JPN" when empty), "VER=" and the
// short version of `versionText` ("2.1.00" when it has none).
XpStringT MainViewFeedbackPageUrl(const XpStringT& address, const XpStringT& region,
                                  const XpStringT& versionText);

// The page's address in the store, or the default.
XpStringT MainViewSupportPageAddress();
XpStringT MainViewFeedbackPageAddress();

// Whether the address's scheme is "https" or "http" (any case).
bool MainViewIsWebAddress(const XpStringT& url);
// Opens a web address in the desktop's browser; false, without starting anything, for any other.
bool MainViewOpenWebPage(const XpStringT& url);
