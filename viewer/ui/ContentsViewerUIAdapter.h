// The viewer controller's way into the viewer dialog: the controller's notifier calls this
// adapter on the thread that notifies (the UI thread, the viewer's command thread or the browser
// core's sender thread), and the adapter turns each notification into a private message of the
// dialog: posted with integers (a movie's path as an owned payload, freed even when the dialog is
// gone), or, for the two save questions, sent on the UI thread with the handler's result stored
// as the answer. A question that cannot be delivered answers Cancel (2), so that the edits stay.
//
// Threads: OnControllerNotify and RequestRedraw on any thread (they only post or send); the
// constructor, the destructor and SetCallbacks on the UI thread.
#pragma once

#include <cstdint>

#include "host/uicore/HostMessage.h"
#include "host/uicore/HostWindowHandle.h"
#include "ui/UIAdapterForWin.h"

class FfContentsViewerControllerNotifier;
class HostWindow;

// The dialog's messages from the adapter.
struct ContentsViewerMsg {
    static constexpr uint32_t kRedraw = HostMsg::App(1);
    static constexpr uint32_t kMovieOpen = HostMsg::App(2);  // payload: the path (XpStringT)
    static constexpr uint32_t kPlaybackStarted = HostMsg::App(3);
    static constexpr uint32_t kPlaybackPaused = HostMsg::App(4);
    static constexpr uint32_t kPlaybackClosed = HostMsg::App(5);
    static constexpr uint32_t kDecodeComplete = HostMsg::App(6);  // wParam result, lParam 1 applied
    static constexpr uint32_t kPictureShown = HostMsg::App(7);
    static constexpr uint32_t kBurstDecoded = HostMsg::App(9);
    static constexpr uint32_t kUnused10 = HostMsg::App(10);
    static constexpr uint32_t kAskSave = HostMsg::App(12);    // sent; the answer's button
    static constexpr uint32_t kAskSaveAs = HostMsg::App(13);  // sent; wParam the operation info
    static constexpr uint32_t kSaveFinished = HostMsg::App(14);
    static constexpr uint32_t kOpenEntryRequest = HostMsg::App(15);  // wParam the index
    static constexpr uint32_t kBusyEnd = HostMsg::App(16);
    static constexpr uint32_t kEditResult = HostMsg::App(17);
    static constexpr uint32_t kPictureRefreshed = HostMsg::App(18);
    static constexpr uint32_t kStateChanged = HostMsg::App(19);  // wParam the index
};

class ContentsViewerUIAdapter : public UIAdapterForWin<ContentsViewerUIAdapter> {
  public:
    // Binds the notifier to this adapter; `dialog` receives the messages.
    ContentsViewerUIAdapter(HostWindow& dialog, FfContentsViewerControllerNotifier& plug);
    ~ContentsViewerUIAdapter() override;
    ContentsViewerUIAdapter(const ContentsViewerUIAdapter&) = delete;
    ContentsViewerUIAdapter& operator=(const ContentsViewerUIAdapter&) = delete;

    // True for every id of the table (consumed), false for any other.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    // Posts kRedraw.
    void RequestRedraw() override;
    // Binds the plug again with this adapter as user data; two nulls detach it.
    void SetCallbacks(XfUIPlug::NotifyCallback notify, XfUIPlug::UpdateCallback redraw);

    // The dialog's handle (atomic: safe from any thread).
    HostWindowHandle Handle() const;

  private:
    bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) const;
    // Sends the question and stores the answer; Cancel when the send fails.
    void Ask(XfNotification& question, uint32_t message, uintptr_t wParam) const;

    HostWindow* dialog_;
    FfContentsViewerControllerNotifier* plug_;
};
