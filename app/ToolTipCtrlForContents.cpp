/*
 * Describes the picture or movie under the pointer in label and value lines. GetTipText finds the
 * contents under the view's lock, keeps a shared pointer to it, and calls ContentsText after the
 * lock is released. ContentsText adds the lines whose data is available and reads movie properties
 * for movies alone. While the panel is visible, a repeated request reuses the finished text
 * instead of reading files again.
 */
#include "app/ToolTipCtrlForContents.h"

#include "app/FfViewProperty.h"
#include "browser/core/BbFileIo.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIView.h"
#include "framework/XfStringsManager.h"
#include "imaging/XpImageIoMovie.h"
#include "imaging/XpMovieProperties.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"

namespace {

constexpr uint32_t kMovieFileType = 0x20000000;
constexpr int32_t kContainerStream = -1;
constexpr int32_t kMovieDuration = 0x10002;
constexpr int32_t kStreamType = 0x20000;
constexpr int32_t kStreamCodec = 0x20001;
constexpr int32_t kStreamVideo = 2;
constexpr int32_t kStreamAudio = 3;
constexpr int32_t kStatusEdited = 1;
constexpr int kShortDate = 0;
constexpr int kTimeWithSeconds = 2;

// The tab separates the panel's two columns and the line feed closes the row. ToolTipPanel drops
// text after the last line feed, so a line without one would not appear.
void AddLine(XpStringT& text, const char16_t* key, const XpStringT& value) {
    text += XfGetString(key);
    text += u"\t";
    text += value;
    text += u"\n";
}

}  // namespace

ToolTipCtrlForContents::ToolTipCtrlForContents() : ToolTipCtrlBase(kPanelInitialDelayMs) {}

ToolTipCtrlForContents::~ToolTipCtrlForContents() {
    // Has to happen here, since panel_ is destroyed before the base destructor runs.
    Destroy();
}

XpStringT ToolTipCtrlForContents::ContentsText(const XpSharedPtr<BbContents>& contents) {
    XpStringT text;
    if (!contents) {
        return text;
    }
    const XpStringT path = contents->GetFilePath();
    AddLine(text, u"InformationPanel/0", XpPathGetFileName(path));
    XpStringT folder = XpPathGetDirectory(path);
    // The separator is removed before GetDisplayPath, which receives the folder without its
    // trailing separator.
    XpPathRemoveTrailingSeparator(folder);
    AddLine(text, u"InformationPanel/29", GetDisplayPath(folder));
    const XpDateTime taken = contents->GetOriginalDateTime();
    if (taken.IsValid()) {
        AddLine(text, u"InformationPanel/2",
                taken.FormatDateTime(kShortDate, kTimeWithSeconds, false));
    }
    const XpDateTime modified = contents->GetModifiedDateTime();
    if (modified.IsValid()) {
        AddLine(text, u"InformationPanel/28",
                modified.FormatDateTime(kShortDate, kTimeWithSeconds, false));
    }
    XpPointTemplate<int32_t> size{0, 0};
    // The file is opened only when the contents cannot give a size. A failed read resets both
    // sides to 0, so a partly filled result cannot produce a size line.
    if (!contents->GetImageSize(&size)) {
        BbFileIo fileIo;
        if (!fileIo.ReadImageSize(contents, &size)) {
            size = {0, 0};
        }
    }
    if (size.x > 0 && size.y > 0) {
        AddLine(text, u"InformationPanel/33", FfViewProperty::FormatImageSize(size.x, size.y));
    }
    const bool movie = (static_cast<uint32_t>(contents->GetFileType()) & kMovieFileType) != 0;
    if (!movie) {
        // Leaving here also skips the edited mark, which is therefore shown for movies alone.
        return text;
    }
    XpImageIoMovie reader(XpMovieHelperPriority::kNormal);
    // A null result skips duration and codecs, but the edited mark below is still tested.
    if (const XpSharedPtr<XpMovieProperties> properties = reader.GetMovieProperties(path)) {
        uint64_t duration = 0;
        if (properties->GetUInt64(kContainerStream, kMovieDuration, &duration) == kXpOk) {
            AddLine(text, u"InformationPanel/40", FfViewProperty::FormatMovieDuration(duration));
        }
        // One pass per wanted type puts video before audio whatever the stream order. With audio
        // as stream 0 and video as stream 1, the video line still comes first. Several streams of
        // one type give several lines, and a stream whose type or codec cannot be read is skipped.
        for (const int32_t wanted : {kStreamVideo, kStreamAudio}) {
            for (int32_t stream = 0; stream < properties->GetStreamCount(); ++stream) {
                int32_t type = 0;
                int32_t codec = 0;
                if (properties->GetInt32(stream, kStreamType, &type) != kXpOk || type != wanted ||
                    properties->GetInt32(stream, kStreamCodec, &codec) != kXpOk) {
                    continue;
                }
                AddLine(text,
                        wanted == kStreamVideo ? u"InformationPanel/41" : u"InformationPanel/44",
                        FfViewProperty::FormatCodecName(codec));
            }
        }
    }
    if ((contents->GetStatusFlag() & kStatusEdited) != 0) {
        AddLine(text, u"InformationPanel/46", XfGetString(u"InformationPanel/Edited"));
    }
    return text;
}

bool ToolTipCtrlForContents::GetTipText(HostPoint offset, HostToolTipNotification& request) {
    // The earlier tipRect_ stays in force along with the text, so the cursor is not hit-tested
    // again until the panel is hidden.
    if (panel_.IsVisible() && !text_.IsEmpty()) {
        return GiveText(request);
    }
    text_ = XpStringT();
    const XpSharedPtr<BbUIView> view = view_.Lock();
    if (!view) {
        return NoTip(request);
    }
    const HostPoint point = CursorPoint(offset);
    XpSharedPtr<BbContents> contents;
    XpRect rect;
    {
        // A miss and an object of another class both leave contents null, because dynamic_cast
        // passes null through.
        XpSingleLock lock(&view->GetLock());
        const auto* object =
            dynamic_cast<const BbUIObjectContents*>(HitTestLayer(*view, point, kHitFlags, kLayer));
        if (object != nullptr) {
            rect = object->GetRect();
            contents = object->GetContents();
        }
    }
    if (!contents) {
        return NoTip(request);
    }
    SetTipRectFromClient(rect, offset);
    // The files are read after the model is let go: the browser's threads need not wait.
    text_ = ContentsText(contents);
    return GiveText(request);
}
