/*
 * Proposes a numbered name for a copy of a source file in a target folder, then checks the name
 * the user types. The constructor settles the proposal once, and Validate later compares the typed
 * title with it to decide whether the title belongs in the name history. Validate shows its
 * messages through Warn, which blocks until the notification is answered, and sets the chosen name
 * only when it accepts. GetNameHistory reads the list that Validate writes back, and both leave
 * the registry alone while the history section is empty.
 */
#include "framework/SfSaveAsOperationInfo.h"

#include <algorithm>
#include <memory>

#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

namespace {

using Key = XfRegistryKeyPtr;

// The title without a numbering suffix "(<digits>)" that does not start it.
XpStringT StripNumbering(const XpStringT& title) {
    // Scans backwards over the digits before a closing bracket: for "Photo(12)" the index stops at
    // 5, the opening bracket, and the first five characters, "Photo", remain.
    const int32_t length = title.GetLength();
    if (length < 3 || *title.GetAt(length - 1) != u')') {
        return title;
    }
    int32_t i = length - 2;
    while (i >= 0 && *title.GetAt(i) >= u'0' && *title.GetAt(i) <= u'9') {
        --i;
    }
    // "Photo()" has no digits and "(12)" would leave nothing, so both stay whole. For "12)" the
    // index reaches -1, and the i <= 0 test must come before the character is read.
    if (i == length - 2 || i <= 0 || *title.GetAt(i) != u'(') {
        return title;
    }
    return title.Left(i);
}

bool EndsWithNoCase(const XpStringT& text, const XpStringT& ending) {
    const int32_t n = ending.GetLength();
    return text.GetLength() >= n && text.Right(n).CompareNoCase(ending.GetCStr()) == 0;
}

}  // namespace

SfSaveAsOperationInfo::SfSaveAsOperationInfo(const XpStringT& folder, const XpStringT& sourcePath,
                                             bool limit)
    : folder_(folder), sourcePath_(sourcePath) {
    extension_ = XfGetString(u"Strings/FileFilter/Jpeg/Extension");
    const XpStringT title = XpPathGetTitle(sourcePath);
    const XpStringT stripped = StripNumbering(title);
    // Counting starts at 1 whatever number the source carries, so "Photo(7)" can yield "Photo(1)"
    // if that is free.
    for (int32_t i = 1; !limit || i <= 999; ++i) {
        XpStringT name;
        name.Format(u"%s(%d)", stripped.GetCStr(), i);
        if (!XpFileExistsWithAnyExtension(XpPathCombine(folder_, name))) {
            proposedName_ = name;
            return;
        }
    }
    // Reached with the limit on when all 999 numbers are taken; the title keeps its own numbering
    // here.
    proposedName_ = title;
}

SfSaveAsOperationInfo::~SfSaveAsOperationInfo() = default;

bool SfSaveAsOperationInfo::GetNameHistory(std::vector<XpStringT>& names) const {
    if (historySection_.IsEmpty()) {
        return false;
    }
    const Key key(XfOpenRegistryKeyForRead(historySection_));
    if (key) {
        names = key->GetStringList(u"SaveName", {});
    }
    // True even when the key did not open, in which case the caller's vector is left as it was.
    return true;
}

int32_t SfSaveAsOperationInfo::Warn(const XpStringT& message, bool question) {
    XfApplication* application = XfGetApplication();
    auto warning = XpMakeShared<XfNotificationWarning>(
        nullptr, XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)), 0, nullptr);
    warning->SetMessage(message);
    if (question) {
        warning->SetButtons(kXfButtonYes | kXfButtonNo);
    }
    if (application == nullptr) {
        // Nobody can be asked: the question's own default.
        return warning->GetDefaultAnswer();
    }
    XfPostNotification(warning);
    if (warning->WaitForAnswer(-1) != kXpOk) {
        return warning->GetDefaultAnswer();
    }
    return warning->GetAnswer();
}

int32_t SfSaveAsOperationInfo::Validate(const XpStringT& typedName) {
    const XpStringT invalid = XpPathGetInvalidNameChars();
    bool holdsInvalid = false;
    for (const char16_t c : typedName.GetView()) {
        holdsInvalid = holdsInvalid || c == u'\0' || invalid.FindChar(c) >= 0;
    }
    const auto refuse = [&] {
        XpStringT list;
        for (const char16_t c : invalid.GetView()) {
            list.AppendChars(&c, 1);
            list += u" ";
        }
        (void)Warn(XfFormatString(u"Errors/File/InvalidFileName", list.GetCStr()), false);
        return kRejected;
    };
    if (holdsInvalid) {
        return refuse();
    }
    XpStringT name = typedName;
    const XpStringT dotExtension = XpStringT(u".") + extension_;
    // One typed extension is cut here and added again below, so with "jpg" both "a" and "a.JPG"
    // end as "a.jpg".
    if (!extension_.IsEmpty() && EndsWithNoCase(name, dotExtension)) {
        name = name.Left(name.GetLength() - dotExtension.GetLength());
    }
    if (name.IsEmpty() || name == XpStringT(u".") || name == XpStringT(u"..")) {
        (void)Warn(XfGetString(u"Errors/File/EmptyFileName"), false);
        return kRejected;
    }
    const XpStringT title = name;
    name += dotExtension;
    // A file name holds at most 255 bytes: a longer one is refused here, not by the write.
    if (XpToUtf8(name).size() > kMaxNameBytes) {
        return refuse();
    }
    if (XpFileExistsWithAnyExtension(XpPathCombine(folder_, name)) &&
        Warn(XfGetString(u"Errors/File/SameNameExist"), true) != kXfButtonYes) {
        // Leaves before the history and the chosen name are touched.
        return kReplaceDeclined;
    }
    if (!historySection_.IsEmpty() && title != proposedName_) {
        std::vector<XpStringT> old;
        (void)GetNameHistory(old);
        // The new title goes first and repeats are dropped: typing B over a history of A, B, C
        // stores B, A, C.
        std::vector<XpStringT> names{title};
        for (const XpStringT& entry : old) {
            if (static_cast<int32_t>(names.size()) >= kHistoryLength) {
                break;
            }
            if (!entry.IsEmpty() && std::find(names.begin(), names.end(), entry) == names.end()) {
                names.push_back(entry);
            }
        }
        const Key key(XfOpenRegistryKeyForWrite(historySection_));
        if (key) {
            (void)key->SetStringList(u"SaveName", names);
        }
    }
    chosenName_ = name;
    return kAccepted;
}
